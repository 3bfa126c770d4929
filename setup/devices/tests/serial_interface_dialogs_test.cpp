// The dialogs of the plain serial interfaces of an I/O client (TaviCom, HVX
// and RAW device) as the I/O client dialog opens them from the program's form
// registry.
#include <gtest/gtest.h>

#include <string>

#include "device_fixture.h"
#include "dialogs/common/form_registry.h"
#include "setup/devices/device_forms.h"
#include "setup/devices/io_client_dialog.h"
#include "setup/devices/raw_interface_dialog.h"
#include "setup/devices/tavicom_dialogs.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/right_profile.h"

namespace device_test {
namespace {

// Runs the three serial interface dialogs through shared scenarios by driving their form state
// directly, while scripted services answer message boxes and modal windows. A table of control
// names per dialog lets one test body loop over the kinds; the controls of the port page have the
// same names in each. A test makes an interface in the fixture's setup, opens the registry's
// dialog on it, types or clicks, and then compares the interface with what the dialog should have
// written. Expected messages and modals are queued before the click that raises them, and TearDown
// requires the services to report no problems.
constexpr const char* kPortInUse =
    "The specified port is already in use. Please choose another port or deactivate the interface.";

// The names of one dialog's own controls.
struct TKind {
  // Doubles as the key of the kind: Make compares this pointer and not the text, so a TKind has to
  // be one of the three constants below or a copy of one.
  const char* form;
  const char* prefix;  // of the general fields
  // The page control whose ActivePage tells the general page from the port page.
  const char* pages;
  const char* ok;
  const char* cancel;
};
const TKind kTaviCom{"TTaviComIfDlg", "TC", "TC_PC_InputOutput", "TC_BT_Ok", "TC_BT_Cancel"};
const TKind kHVX{"TTaviHVXIfDlg", "TH", "TH_PC_InputOutput", "TH_BT_Ok", "TH_BT_Cancel"};
const TKind kRAW{"TRAWIfDlg", "RD", "RD_PC_InputOutput", "RD_BT_Ok", "RD_BT_Cancel"};

class SerialInterfaceDialogs : public testing::Test {
 protected:
  // The setup reference is global state and is set before the forms exist, so whatever a form
  // looks up there while it is created finds this fixture's setup.
  SerialInterfaceDialogs() {
    CurrentSetupReference() = &s.setup;
    RegisterDeviceForms(forms);
    forms.CreateAll();
  }
  // The body runs before the members are destroyed, so the global reference is cleared while the
  // setup is still alive and no later test finds a dangling pointer.
  ~SerialInterfaceDialogs() override { CurrentSetupReference() = nullptr; }
  // Part of every test's result: a problem the scripted services recorded fails the test even when
  // the expectations in its body hold.
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }

  // Picks the interface class by the form it belongs to; a kind that is neither TaviCom nor HVX
  // falls through to the RAW device.
  CKC0_SO_InterfaceComPort* Make(const TKind& kind, const std::string& name, int port, bool enabled) {
    if (kind.form == kTaviCom.form) return s.Interface<CTaviComInterface>(name, port, enabled);
    if (kind.form == kHVX.form) return s.Interface<CTaviHVXInterface>(name, port, enabled);
    return s.Interface<CRAWDeviceInterface>(name, port, enabled);
  }
  // Sets the interface before BeginShow, so the fields are filled from it. The returned reference
  // is the registry's own dialog, so one kept from an earlier Open stays usable after the dialog
  // is opened again.
  TSerialInterfaceDlg& Open(const TKind& kind, CKC0_SO_Interface* iface) {
    auto* dialog = forms.FindAs<TSerialInterfaceDlg>(kind.form);
    EXPECT_NE(dialog, nullptr);
    dialog->SetInterface(iface);
    dialog->BeginShow(true);
    return *dialog;
  }
  // Builds a control name from the kind's prefix: kHVX with "_E_Name" gives "TH_E_Name".
  static std::string Field(const TKind& kind, const char* suffix) { return std::string(kind.prefix) + suffix; }
  static int Page(TSerialInterfaceDlg& d, const TKind& kind) {
    return d.Form().Get<TPageControlState>(kind.pages).ActivePage;
  }
  // Puts the profile into the setup's list, where an interface finds it by id: after
  // SetRightProfile(7) the dialog shows the name of profile 7.
  CRightProfile* Profile(int32_t id, const std::string& name) {
    auto* profile = new CRightProfile(&s.setup.ServerInterface(), id, name, "", true);
    EXPECT_TRUE(s.setup.RightProfiles().Add(profile));
    return profile;
  }
  void ExpectProfileChoice(const std::string& name, bool ok = true) { device_test::ExpectProfileChoice(dialogs, name, ok); }

  // Members are destroyed in reverse order: the forms go first, then the scripted services, and
  // the setup with its interfaces goes last. Keep the setup on top when adding members.
  TDeviceSetup s;
  TScriptedDialogServices dialogs;
  TFormRegistry forms;
};

// Switches from the general page to the port page and back twice, because the control that gets
// the focus depends on both the page and the chosen connection.
TEST_F(SerialInterfaceDialogs, EachOpensWithTheClientTheInterfaceAndItsPortOnTheGeneralPage) {
  struct Case {
    const TKind* kind;
    const char* caption;
    const char* generalFocus;
  };
  // The general page starts at a different control for each kind, so the expected focus is part of
  // the table.
  const Case cases[] = {{&kTaviCom, "TaviCom interface settings", "TC_CB_Timeout"},
                        {&kHVX, "TaviHVX interface settings", "TH_BT_RightProfile"},
                        {&kRAW, "RAW Device interface settings", "RD_E_Preamble"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind->form);
    CKC0_SO_InterfaceComPort* iface = Make(*c.kind, std::string(c.kind->prefix) + "1", 4, false);
    // Differs from the 9600 a fixture interface starts with, so the text in the combo box must
    // come from this interface.
    iface->Port().Baud = 19200;
    TSerialInterfaceDlg& d = Open(*c.kind, iface);
    const TFormState& f = d.Form();
    EXPECT_EQ(f.Caption, c.caption);
    EXPECT_EQ(f.Get<TEditState>(Field(*c.kind, "_E_ClientName")).Text, "Io1");
    EXPECT_EQ(f.Get<TEditState>(Field(*c.kind, "_E_ClientDescription")).Text, "Hall");
    EXPECT_EQ(f.Get<TEditState>(Field(*c.kind, "_E_Name")).Text, iface->GetName());
    EXPECT_TRUE(f.Get<TEditState>(Field(*c.kind, "_E_Name")).ReadOnly);
    EXPECT_EQ(f.Get<TEditState>(Field(*c.kind, "_E_Description")).Text, iface->GetName() + " text");
    EXPECT_FALSE(f.Get<TCheckBoxState>(Field(*c.kind, "_CB_Enabled")).Checked());
    EXPECT_EQ(f.Get<TSpinEditState>("SP_SE_PortNumber").Value, 4);
    EXPECT_EQ(f.Get<TComboBoxState>("SP_CB_Baud").Text, "19200");
    EXPECT_EQ(f.Get<TComboBoxState>("SP_CB_Baud").Items.size(), 10u);
    EXPECT_EQ(Page(d, *c.kind), TSerialInterfaceDlg::kGeneralPage);
    EXPECT_EQ(f.ActiveControl, c.generalFocus);
    // Assigning ActivePage only alters the state; the Change call after it delivers the event on
    // which the dialog moves the focus.
    d.Form().Get<TPageControlState>(c.kind->pages).ActivePage = TSerialInterfaceDlg::kPortPage;
    d.Change(c.kind->pages);
    EXPECT_EQ(f.ActiveControl, "SP_SE_PortNumber");
    // With the redirector chosen, the next visit to the port page starts at the host field instead
    // of the port number.
    d.Click("RbSerialIp");
    d.Form().Get<TPageControlState>(c.kind->pages).ActivePage = TSerialInterfaceDlg::kGeneralPage;
    d.Change(c.kind->pages);
    EXPECT_EQ(f.ActiveControl, c.generalFocus);
    d.Form().Get<TPageControlState>(c.kind->pages).ActivePage = TSerialInterfaceDlg::kPortPage;
    d.Change(c.kind->pages);
    EXPECT_EQ(f.ActiveControl, "EdIpHost");
    d.Click(c.kind->cancel);
    EXPECT_FALSE(d.IsShowing());
    // The radio button was clicked in the dialog only. A 1 here would mean that Cancel had stored
    // the redirector.
    EXPECT_EQ(iface->Port().ConnectionType, 0);
  }
}

// The interface has no separate flag for the time-out: 0 stands for off. The box therefore opens
// ticked just when the stored value is not 0, and OK writes either the spin value or 0.
TEST_F(SerialInterfaceDialogs, TheTimeOutIsStoredOnlyWithItsBoxTicked) {
  struct Case {
    int32_t stored;
    bool clickBox;
    int interval;  // set before OK; 0 leaves it
    bool boxBefore;
    int32_t storedAfter;
  };
  // Traced: 5000 with the box clicked off stores 0, although the spin edit still shows 5000; 5000
  // with the box left ticked and 700 entered stores 700.
  const Case cases[] = {{0, false, 0, false, 0},
                        {0, true, 2500, false, 2500},
                        {5000, true, 0, true, 0},
                        {5000, false, 700, true, 700}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.stored) + (c.clickBox ? " clicked" : ""));
    // The position in the table gives each case its own name and port, so case 2 is Com2 on port
    // 3. The interfaces are active and pile up in the setup, and a shared port would make OK
    // refuse.
    const auto index = static_cast<int>(&c - cases);
    auto* iface = s.Interface<CTaviComInterface>("Com" + std::to_string(index), 1 + index, true);
    iface->TimeoutInterval = c.stored;
    TSerialInterfaceDlg& d = Open(kTaviCom, iface);
    TFormState& f = d.Form();
    auto& interval = f.Get<TSpinEditState>("TC_SE_TimeoutInterval");
    EXPECT_EQ(f.Get<TCheckBoxState>("TC_CB_Timeout").Checked(), c.boxBefore);
    EXPECT_EQ(interval.Enabled, c.boxBefore);
    EXPECT_EQ(f.Get<TLabelState>("TC_LB_ms").Enabled, c.boxBefore);
    // A stored 0 is shown as 100. The first case proves that this is only a proposal: with the box
    // unticked OK still stores 0.
    EXPECT_EQ(interval.Value, c.stored == 0 ? 100 : c.stored);
    EXPECT_EQ(interval.Increment, 100);
    EXPECT_EQ(interval.MaxValue, 2000000000);
    if (c.clickBox) d.Click("TC_CB_Timeout");
    // The inequality works as an exclusive or: one click flips the state the box opened with, no
    // click leaves it.
    EXPECT_EQ(interval.Enabled, c.boxBefore != c.clickBox);
    if (c.interval) interval.SetValue(c.interval);
    d.Click("TC_BT_Ok");
    EXPECT_FALSE(d.IsShowing());
    EXPECT_EQ(iface->TimeoutInterval, c.storedAfter);
  }
}

// Takes each kind through three tries with OK: inactive, active on the taken port, active through
// a redirector. Each round leaves its interface active but redirected, so only Matrix holds port 3
// when the next kind starts.
TEST_F(SerialInterfaceDialogs, OnlyAnActiveInterfaceConflictsOnAnotherActiveInterfacesComPort) {
  s.Interface<CBrillaxIIIInterface>("Matrix", 3, true);
  for (const TKind* kind : {&kTaviCom, &kHVX, &kRAW}) {
    SCOPED_TRACE(kind->form);
    CKC0_SO_InterfaceComPort* iface = Make(*kind, std::string(kind->prefix) + "1", 3, false);
    const std::string active = Field(*kind, "_CB_Enabled");
    // Inactive on the taken port: accepted.
    TSerialInterfaceDlg& d = Open(*kind, iface);
    // The description shows whether OK wrote anything: it has to change with the accepted try and
    // stay "inactive" after the refused one.
    d.Form().Get<TEditState>(Field(*kind, "_E_Description")).Text = "inactive";
    d.Click(kind->ok);
    EXPECT_FALSE(d.IsShowing());
    EXPECT_EQ(iface->GetDescription(), "inactive");
    // Ticking Active: refused on the port page, nothing written.
    Open(*kind, iface);
    // The reference d names the dialog that was just opened again. The box opened unticked, so
    // this click makes the interface active.
    d.Click(active);
    d.Form().Get<TEditState>(Field(*kind, "_E_Description")).Text = "active";
    dialogs.ExpectMessage("TaviSet", kPortInUse, ModalResult::Ok);
    d.Click(kind->ok);
    EXPECT_TRUE(d.IsShowing());
    EXPECT_EQ(Page(d, *kind), TSerialInterfaceDlg::kPortPage);
    EXPECT_EQ(d.Form().ActiveControl, "SP_SE_PortNumber");
    EXPECT_FALSE(iface->IsEnabled());
    EXPECT_EQ(iface->GetDescription(), "inactive");
    // Through a redirector the port counts as 0: no conflict.
    d.Click("RbSerialIp");
    // The dialog still holds the edits of the refused try, so this OK stores the tick, the
    // connection type and the text "active" together.
    d.Click(kind->ok);
    EXPECT_FALSE(d.IsShowing());
    EXPECT_TRUE(iface->IsEnabled());
    EXPECT_EQ(iface->Port().ConnectionType, 1);
    EXPECT_EQ(iface->GetDescription(), "active");
  }
}

TEST_F(SerialInterfaceDialogs, AnIncompletePortOrABadBaudKeepsTheDialogOnThePortPage) {
  struct Case {
    const TKind* kind;
    bool redirector;
    const char* host;
    const char* typedBaud;
    const char* focus;
  };
  // A host of one space counts as missing, a baud rate of 100 is refused like an empty one, and
  // the host of a direct connection is not what stops OK.
  const Case cases[] = {{&kTaviCom, false, "localhost", "100", "SP_CB_Baud"},
                        {&kHVX, true, " ", "9600", "EdIpHost"},
                        {&kRAW, false, "localhost", "", "SP_CB_Baud"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind->form);
    // The active interfaces get ports 6, 7 and 8, so no case can fail on a port in use instead of
    // on its own bad field.
    CKC0_SO_InterfaceComPort* iface = Make(*c.kind, std::string(c.kind->prefix) + "2", 6 + static_cast<int>(&c - cases), true);
    TSerialInterfaceDlg& d = Open(*c.kind, iface);
    TFormState& f = d.Form();
    if (c.redirector) d.Click("RbSerialIp");
    f.Get<TEditState>("EdIpHost").Text = c.host;
    auto& baud = f.Get<TComboBoxState>("SP_CB_Baud");
    // Text, caret and chosen item are all reset, so that typing starts in an empty field and
    // leaves exactly the text of the case.
    baud.Text.clear();
    baud.SelStart = 0;
    baud.ItemIndex = -1;
    d.Type("SP_CB_Baud", c.typedBaud);
    d.Click(c.kind->ok);
    EXPECT_TRUE(d.IsShowing());
    EXPECT_EQ(Page(d, *c.kind), TSerialInterfaceDlg::kPortPage);
    EXPECT_EQ(f.ActiveControl, c.focus);
    // These are the values the interface had before the dialog opened; a refused OK writes neither
    // the baud rate nor the connection type.
    EXPECT_EQ(iface->Port().Baud, 9600);
    EXPECT_EQ(iface->Port().ConnectionType, 0);
    d.Click(c.kind->cancel);
  }
  // Unlike a port in use, these refusals raise no message box; page and focus alone show where the
  // input is wrong.
  EXPECT_EQ(dialogs.Messages().size(), 0u);
}

// A choice in the browser lives in the dialog until OK. Traced: from profile 7, choosing Night and
// Cancel leaves 7, Night and OK stores 8, and None with OK stores 0.
TEST_F(SerialInterfaceDialogs, TheRightProfileChangesOnlyWithOk) {
  struct Case {
    const TKind* kind;
    bool checkValueTrue;  // as read from a setup; else a new interface's placeholder
    const char* chosen;   // in the browser; "" for None
    bool ok;
    int32_t storedAfter;
  };
  const Case cases[] = {{&kTaviCom, true, "Night", false, 7}, {&kHVX, true, "", true, 0},
                        {&kTaviCom, true, "Night", true, 8},  {&kHVX, false, "Night", true, 8}};
  Profile(7, "Guards");
  Profile(8, "Night");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind->form) + " " + c.chosen + (c.ok ? " OK" : " Cancel"));
    CKC0_SO_InterfaceComPort* iface = Make(*c.kind, "Rp" + std::to_string(&c - cases), 5, false);
    iface->SetRightProfile(7);
    // Makes the check value match the interface's present values; the other case keeps the one
    // from creation, which does not verify.
    if (c.checkValueTrue) iface->ComputeChecksum();
    const std::string checkValue = iface->GetChecksum();
    TSerialInterfaceDlg& d = Open(*c.kind, iface);
    auto& shown = d.Form().Get<TEditState>(Field(*c.kind, "_E_RightProfile"));
    EXPECT_EQ(shown.Text, "Guards");
    ExpectProfileChoice(c.chosen);
    d.Click(Field(*c.kind, "_BT_RightProfile"));
    EXPECT_EQ(shown.Text, *c.chosen ? c.chosen : "");
    // A cancelled browser changes nothing.
    ExpectProfileChoice("Guards", false);
    d.Click(Field(*c.kind, "_BT_RightProfile"));
    EXPECT_EQ(shown.Text, *c.chosen ? c.chosen : "");
    EXPECT_EQ(iface->GetRightProfileID(), 7);
    d.Click(c.ok ? c.kind->ok : c.kind->cancel);
    EXPECT_FALSE(d.IsShowing());
    EXPECT_EQ(iface->GetRightProfileID(), c.storedAfter);
    // The stored id and the profile object bound to it have to agree; no bound profile counts as
    // 0, which is what None stores.
    CRightProfile* bound = iface->GetConfiguredRightProfile();
    EXPECT_EQ(bound ? bound->GetGlobalID() : 0, c.storedAfter);
    // A true check value has to be true again after the profile changed, while a placeholder must
    // not turn into a valid one through an edit.
    EXPECT_EQ(iface->VerifyChecksum(), c.checkValueTrue);
    if (!c.checkValueTrue) {
      EXPECT_EQ(iface->GetChecksum(), checkValue);
    }
  }
}

TEST_F(SerialInterfaceDialogs, TheRawDeviceStoresItsFramingAndSharesAPortWhileInactive) {
  s.Interface<CTaviComInterface>("Com", 2, true);
  // Shares port 2 with the active TaviCom interface. OK accepts that because this one stays
  // inactive, and the port number is kept.
  auto* raw = s.Interface<CRAWDeviceInterface>("Raw1", 2, false);
  raw->Preamble = "<";
  raw->Postamble = ">";
  TSerialInterfaceDlg& d = Open(kRAW, raw);
  TFormState& f = d.Form();
  EXPECT_FALSE(f.Get<TEditState>("RD_E_Name").TabStop);
  EXPECT_EQ(f.Get<TEditState>("RD_E_Preamble").Text, "<");
  EXPECT_EQ(f.Get<TEditState>("RD_E_Postamble").Text, ">");
  EXPECT_FALSE(f.Get<TCheckBoxState>("RD_CB_Checksum").Checked());
  // The RAW dialog has no time-out box. Find is used here because it returns null for a missing
  // control.
  EXPECT_EQ(f.Find<TCheckBoxState>("RD_CB_Timeout"), nullptr);
  f.Get<TEditState>("RD_E_Preamble").Text.clear();
  f.Get<TEditState>("RD_E_Preamble").SelStart = 0;
  // Of the 21 characters typed only the first 16 reach the interface: "STX-0123456789-" is 15
  // long, so just the "A" of the letters is kept.
  d.Type("RD_E_Preamble", "STX-0123456789-ABCDEF");
  f.Get<TEditState>("RD_E_Postamble").Text.clear();
  d.Click("RD_CB_Checksum");
  d.Click("RD_BT_Ok");
  EXPECT_FALSE(d.IsShowing());
  EXPECT_EQ(raw->Preamble, "STX-0123456789-A");
  EXPECT_EQ(raw->Postamble, "");
  EXPECT_TRUE(raw->Checksum);
  EXPECT_FALSE(raw->IsEnabled());
  EXPECT_EQ(raw->Port().PortNr, 2);
}

// Ports 9, 10 and 11 keep the active interfaces apart, so the OK in each inner dialog meets no
// port conflict.
TEST_F(SerialInterfaceDialogs, TheIOClientDialogOpensEachInTheDialogOfItsType) {
  int port = 9;
  for (const TKind* kind : {&kTaviCom, &kHVX, &kRAW}) {
    SCOPED_TRACE(kind->form);
    CKC0_SO_InterfaceComPort* iface = Make(*kind, std::string(kind->prefix) + "9", port++, true);
    auto* io = forms.FindAs<TTaviIOClientConfigDlg>(kIOClientDialogName);
    io->BeginShow(true);
    auto& list = io->Form().Get<TListViewState>("TC_LV_InterfaceView");
    // Finds the row by the interface it holds, which does not depend on the order or the caption
    // of the rows.
    io->SelectItem("TC_LV_InterfaceView", list.IndexOf(list.FindData(iface)));
    // The handler runs inside the Edit click below, while the modal dialog shows, so its captures
    // by reference are still alive.
    dialogs.ExpectModal(kind->form, [&](TFormPresenter& form) {
      EXPECT_EQ(static_cast<TSerialInterfaceDlg&>(form).Interface(), iface);
      form.Form().Get<TEditState>(Field(*kind, "_E_Description")).Text = "edited";
      form.Click(kind->ok);
    });
    io->Click("TC_BT_Edit");
    // Checked before the client dialog is cancelled: the inner OK writes to the interface at once.
    EXPECT_EQ(iface->GetDescription(), "edited");
    io->Click("TC_BT_Cancel");
  }
}

}  // namespace
}  // namespace device_test
