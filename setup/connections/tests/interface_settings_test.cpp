// The OPC and TRAVO settings dialogs in the setup program, shown as the main
// form shows them: what they show of the setup, the questions before OPC is
// switched on or full access granted, the enable rule and the spin ranges of
// the text action server, and what OK stores.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "setup/connections/opc_dialog.h"
#include "setup/connections/tests/connections_fixture.h"
#include "setup/connections/travo_dialog.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"

namespace {

class InterfaceSettings : public connections_test::TConnectionDialogTest {
 protected:
  // The dialog shows as the main form shows it; the script acts in it.
  void Visit(const char* form, std::function<void(TFormPresenter&)> script) {
    dialogs.ExpectModal(form, std::move(script));
    ShowSetupDialog(form);
  }
  static std::string Joined(uint32_t text, uint32_t detail) { return TaviSetString(text) + "\n\n" + TaviSetString(detail); }
  static bool Radio(TFormPresenter& f, const char* name) { return f.Form().Get<TRadioButtonState>(name).Checked; }
};

TEST_F(InterfaceSettings, TheOpcTextsAreTheSystemsOwn) {
  EXPECT_EQ(TaviSetString(10561), "Please refer Halcyra documentation for DCOM configuration.");
  EXPECT_EQ(TaviSetString(10564), "Continue anyway?");
  EXPECT_EQ(TaviSetString(10562).substr(0, 57), "You have granted full access for non logged OPC clients.\n");
  EXPECT_NE(TaviSetString(10562).find("disabled the  Halcyra access"), std::string::npos);
  EXPECT_NE(TaviSetString(10560).find("service \"Halcyra TaviServer\" under"), std::string::npos);
}

TEST_F(InterfaceSettings, OpcOpensOnANewSetupSwitchedOffAndInformsOnceWhenSwitchedOn) {
  Visit(kOpcDialogName, [this](TFormPresenter& f) {
    EXPECT_EQ(f.Form().Caption, "Halcyra OPC");
    EXPECT_FALSE(f.Form().Get<TCheckBoxState>("CbOpcEnable").Checked());
    EXPECT_FALSE(f.Form().Get<TCheckBoxState>("CbOpcAnonymousDcom").Checked());
    EXPECT_TRUE(Radio(f, "RbOpcNoLoginNoRights"));
    f.Click("CbOpcEnable");
    dialogs.ExpectMessage("TaviSet", Joined(10560, 10561), ModalResult::Ok);
    f.Click("BtnOk");
  });
  EXPECT_TRUE(Model().OPCSettings.Active);
  EXPECT_EQ(dialogs.Messages().back().Type, TMessageType::Information);
  EXPECT_EQ(dialogs.Messages().back().Buttons, ButtonsOK);
  // OPC already on: OK shows nothing.
  Visit(kOpcDialogName, [](TFormPresenter& f) {
    EXPECT_TRUE(f.Form().Get<TCheckBoxState>("CbOpcEnable").Checked());
    f.Click("BtnOk");
  });
  EXPECT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_TRUE(Model().OPCSettings.Active);
}

TEST_F(InterfaceSettings, FullAccessIsAskedForOnceWithTheTextOfTheDcomChoice) {
  for (bool anonymous : {true, false}) {
    SCOPED_TRACE(anonymous);
    Model().OPCSettings = {};
    const std::string question = Joined(anonymous ? 10563 : 10562, 10564);
    Visit(kOpcDialogName, [&](TFormPresenter& f) {
      if (anonymous) f.Click("CbOpcAnonymousDcom");
      f.Click("RbOpcNoLoginReadWrite");
      dialogs.ExpectMessage("TaviSet", question, ModalResult::No);
      f.Click("BtnOk");
      ASSERT_TRUE(f.IsShowing());
      EXPECT_EQ(dialogs.Messages().back().Buttons, ButtonsYesNo);
      EXPECT_EQ(dialogs.Messages().back().DefaultResult, ModalResult::No);
      EXPECT_EQ(dialogs.Messages().back().Type, TMessageType::Confirmation);
      EXPECT_FALSE(Model().OPCSettings.GeneralWriteAccess);
      EXPECT_FALSE(Model().OPCSettings.DcomAnonymousAccess);
      EXPECT_TRUE(Radio(f, "RbOpcNoLoginReadWrite"));
      dialogs.ExpectMessage("TaviSet", question, ModalResult::Yes);
      f.Click("BtnOk");
    });
    EXPECT_TRUE(Model().OPCSettings.GeneralReadAccess);
    EXPECT_TRUE(Model().OPCSettings.GeneralWriteAccess);
    EXPECT_EQ(Model().OPCSettings.DcomAnonymousAccess, anonymous);
    // Stored: the next visits open on full access and do not ask.
    const size_t messages = dialogs.Messages().size();
    Visit(kOpcDialogName, [this](TFormPresenter& f) {
      EXPECT_TRUE(Radio(f, "RbOpcNoLoginReadWrite"));
      f.Click("BtnOk");
    });
    EXPECT_EQ(dialogs.Messages().size(), messages);
  }
}

TEST_F(InterfaceSettings, OpcAccessChoicesStoreTheirTwoFlagsAndOpenAsStored) {
  struct TCase {
    const char* radio;
    bool read;
    bool write;
  };
  Model().OPCSettings.GeneralReadAccess = true;
  Model().OPCSettings.GeneralWriteAccess = true;
  for (const TCase& c : {TCase{"RbOpcNoLoginReadOnly", true, false}, TCase{"RbOpcNoLoginNoRights", false, false},
                         TCase{"RbOpcNoLoginReadOnly", true, false}}) {
    SCOPED_TRACE(c.radio);
    Visit(kOpcDialogName, [&](TFormPresenter& f) {
      f.Click(c.radio);
      f.Click("BtnOk");
    });
    EXPECT_EQ(Model().OPCSettings.GeneralReadAccess, c.read);
    EXPECT_EQ(Model().OPCSettings.GeneralWriteAccess, c.write);
    Visit(kOpcDialogName, [&](TFormPresenter& f) {
      EXPECT_TRUE(Radio(f, c.radio));
      f.Click("BtnCancel");
    });
  }
}

TEST_F(InterfaceSettings, TravoDisabledStillStoresEveryValueLimitedToTheSpinRanges) {
  Visit(kTravoDialogName, [](TFormPresenter& f) {
    EXPECT_EQ(f.Form().Caption, "TRAVO settings");
    // A new setup: the port is off, so all but the box and the buttons are off.
    EXPECT_FALSE(f.Form().Get<TCheckBoxState>("CbEnabled").Checked());
    EXPECT_EQ(f.Form().Get<TSpinEditState>("SePort").Value, 7707);
    EXPECT_EQ(f.Form().Get<TSpinEditState>("SeConnectionLimit").Value, 50);
    EXPECT_EQ(f.Form().Get<TEditState>("EdFormatAction").Text, ":{0}{CR}{LF}");
    for (const char* kept : {"CbEnabled", "BtnOk", "BtnCancel"}) EXPECT_TRUE(f.Form().Control(kept).Enabled) << kept;
    for (const char* name : {"SePort", "CbReply", "CbSendAllActions", "LbConnectionLimit", "SeConnectionLimit",
                             "LbTerminationCharsString", "EdTerminationCharsString", "EdFormatAction",
                             "EdFormatReplyProtocol", "EdActionFilterIn", "EdActionFilterOut"})
      EXPECT_FALSE(f.Form().Control(name).Enabled) << name;
    EXPECT_EQ(f.Form().Control("EdActionFilterIn").Colour, TColour::ButtonFace);
    f.Click("CbEnabled");
    EXPECT_TRUE(f.Form().Control("SePort").Enabled);
    EXPECT_EQ(f.Form().Control("SeConnectionLimit").Colour, TColour::Window);
    f.Click("CbReply");
    f.Click("CbEnabled");
    EXPECT_FALSE(f.Form().Control("EdFormatAction").Enabled);
    f.Form().Get<TSpinEditState>("SePort").UserText("70000");
    f.Form().Get<TSpinEditState>("SeConnectionLimit").UserText("5");
    f.Form().Get<TEditState>("EdActionFilterIn").Text = "";
    f.Form().Get<TEditState>("EdFormatReplyProtocol").Text = "{0}";
    f.Click("BtnOk");
  });
  const TTaviTRAVOSettings& travo = Model().TRAVOSettings;
  EXPECT_FALSE(travo.TCPEnabled);
  EXPECT_EQ(travo.TCPPort, 65535);
  EXPECT_EQ(travo.MaxTCPConnections, 10);
  EXPECT_EQ(travo.ActionFilterIn, "");
  EXPECT_EQ(travo.FormatASCIIReply, "{0}");
  EXPECT_FALSE(travo.TCPSendReply);
  EXPECT_TRUE(travo.SendAllActions);
}

TEST_F(InterfaceSettings, SpinTextsThatAreNoNumberGiveTheMinimum) {
  TSpinEditState spin("SePort");
  spin.MinValue = 1;
  spin.MaxValue = 65535;
  struct TCase {
    const char* text;
    int number;
  };
  for (const TCase& c : {TCase{"", 1}, TCase{"abc", 1}, TCase{"0", 1}, TCase{"-5", 1}, TCase{"8080", 8080},
                         TCase{"99999999999999999999", 65535}, TCase{"12ab", 12}}) {
    SCOPED_TRACE(c.text);
    spin.Text = c.text;
    EXPECT_EQ(TTRAVODlg::SpinNumber(spin), c.number);
  }
}

TEST_F(InterfaceSettings, TravoValuesSurviveTheSetupWrittenAndReadBack) {
  Visit(kTravoDialogName, [](TFormPresenter& f) {
    f.Click("CbEnabled");
    f.Form().Get<TSpinEditState>("SePort").UserText("8123");
    f.Form().Get<TSpinEditState>("SeConnectionLimit").UserText("77");
    f.Click("CbSendAllActions");
    const char* texts[] = {"{LF}", "#{0}", "{1}", "Gate*", ""};
    const char* edits[] = {"EdTerminationCharsString", "EdFormatAction", "EdFormatReplyProtocol", "EdActionFilterIn",
                           "EdActionFilterOut"};
    for (int i = 0; i < 5; ++i) f.Form().Get<TEditState>(edits[i]).Text = texts[i];
    f.Click("BtnOk");
  });
  manager.Revert();  // the setup rebuilt from the tree the OK committed
  const TTaviTRAVOSettings& travo = Model().TRAVOSettings;
  EXPECT_TRUE(travo.TCPEnabled);
  EXPECT_EQ(travo.TCPPort, 8123);
  EXPECT_EQ(travo.MaxTCPConnections, 77);
  EXPECT_TRUE(travo.TCPSendReply);
  EXPECT_FALSE(travo.SendAllActions);
  EXPECT_EQ(travo.CommandTerminationChars, "{LF}");
  EXPECT_EQ(travo.FormatReceivedActions, "#{0}");
  EXPECT_EQ(travo.FormatASCIIReply, "{1}");
  EXPECT_EQ(travo.ActionFilterIn, "Gate*");
  EXPECT_EQ(travo.ActionFilterOut, "");
}

TEST_F(InterfaceSettings, WithoutASetupTheDialogsShowTheirFormAndWriteNothing) {
  TTRAVODlg travo(nullptr);
  travo.BeginShow(true);
  EXPECT_EQ(travo.Form().Get<TSpinEditState>("SePort").Value, 7707);
  EXPECT_EQ(travo.Form().Get<TSpinEditState>("SeConnectionLimit").Value, 10);
  travo.Click("BtnOk");
  EXPECT_FALSE(travo.IsShowing());
  TTaviOpcDlg opc([]() -> CServerSetupObject* { return nullptr; });
  opc.BeginShow(true);
  EXPECT_TRUE(Radio(opc, "RbOpcNoLoginNoRights"));
  opc.Click("CbOpcEnable");
  opc.Click("BtnOk");
  EXPECT_FALSE(opc.IsShowing());
  EXPECT_EQ(opc.ModalResult(), ModalResult::Ok);
}

}  // namespace
