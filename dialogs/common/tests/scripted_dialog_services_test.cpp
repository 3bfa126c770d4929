#include <gtest/gtest.h>

#include "dialogs/common/form_presenter.h"
#include "dialogs/common/scripted_dialog_services.h"

namespace {

TEST(ScriptedDialogServices, InstallsItselfAndAnswersInOrder) {
  EXPECT_THROW(DialogServices(), std::logic_error);
  {
    TScriptedDialogServices dialogs;
    EXPECT_EQ(&DialogServices(), &dialogs);
    dialogs.ExpectMessage("TaviSet", "Remove Cam 1?", ModalResult::No);
    dialogs.ExpectSaveFile("/tmp/out.set", 2);
    dialogs.ExpectOpenFile("");
    EXPECT_EQ(DialogServices().MessageDialog({TMessageType::Confirmation, "TaviSet", "Remove Cam 1?",
                                              ButtonYes | ButtonNo, ModalResult::Yes}),
              ModalResult::No);
    TFileDialogRequest save;
    save.Filter = "Setup (*.set)|*.set|All (*.*)|*.*";
    EXPECT_TRUE(DialogServices().SaveFileDialog(save));
    EXPECT_EQ(save.FileName, "/tmp/out.set");
    EXPECT_EQ(save.FilterIndex, 2);
    TFileDialogRequest open;
    EXPECT_FALSE(DialogServices().OpenFileDialog(open));
    EXPECT_EQ(dialogs.Problems(), "");
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const TMessageRecord& m = dialogs.Messages()[0];
    EXPECT_EQ(m.Type, TMessageType::Confirmation);
    EXPECT_EQ(m.Buttons, ButtonYes | ButtonNo);
    EXPECT_EQ(m.DefaultResult, ModalResult::Yes);
    EXPECT_EQ(m.Result, ModalResult::No);
    ASSERT_EQ(dialogs.FileDialogs().size(), 2u);
    EXPECT_TRUE(dialogs.FileDialogs()[0].Save);
    EXPECT_EQ(dialogs.FileDialogs()[0].Request.Filter, save.Filter);
    EXPECT_FALSE(dialogs.FileDialogs()[1].Chosen);
  }
  EXPECT_THROW(DialogServices(), std::logic_error);
}

TEST(ScriptedDialogServices, UnexpectedDialogsThrowAndAreReported) {
  TScriptedDialogServices dialogs;
  EXPECT_THROW(dialogs.MessageDialog({TMessageType::Error, "TaviSet", "Error", ButtonOk, 0}), TUnexpectedDialog);
  dialogs.ExpectMessage("TaviSet", "Other text", ModalResult::Ok);
  EXPECT_THROW(dialogs.MessageDialog({TMessageType::Error, "TaviSet", "Error", ButtonOk, 0}), TUnexpectedDialog);
  dialogs.ExpectMessage("TaviSet", "Left over", ModalResult::Ok);
  dialogs.ExpectMessage("TaviSet", "Yes?", ModalResult::Yes);
  EXPECT_EQ(dialogs.MessageDialog({TMessageType::Error, "TaviSet", "Left over", ButtonOk, 0}), ModalResult::Ok);
  // An answer that the dialog cannot give is reported too.
  EXPECT_EQ(dialogs.MessageDialog({TMessageType::Error, "TaviSet", "Yes?", ButtonOk, 0}), ModalResult::Yes);
  dialogs.ExpectModal("TDlgNever", ModalResult::Ok);
  EXPECT_EQ(dialogs.Problems(),
            "unexpected message \"TaviSet\": \"Error\"\n"
            "expected message \"TaviSet\": \"Other text\", got message \"TaviSet\": \"Error\"\n"
            "the answer 6 to \"Yes?\" is none of its buttons (OK)\n"
            "form TDlgNever was never shown\n");
  EXPECT_EQ(dialogs.Messages().size(), 4u);  // every dialog that came is recorded
}

class TAskForm : public TFormPresenter {
 public:
  TAskForm() : TFormPresenter("TAskForm") {
    auto& ok = Form().Add<TButtonState>("BT_Ok");
    ok.ModalResult = ModalResult::Ok;
    Form().Add<TEditState>("E_Name");
  }
};

TEST(ScriptedDialogServices, ModalFormsRunTheirScriptOrAnswerDirectly) {
  TScriptedDialogServices dialogs;
  TAskForm form;
  dialogs.ExpectModal("TAskForm", [](TFormPresenter& f) {
    f.Type("E_Name", "Anna");
    f.Click("BT_Ok");
  });
  dialogs.ExpectModal("TAskForm", ModalResult::Cancel);
  dialogs.ExpectModal("TAskForm", [](TFormPresenter&) {});
  EXPECT_EQ(DialogServices().ShowModal(form), ModalResult::Ok);
  EXPECT_EQ(form.Form().Get<TEditState>("E_Name").Text, "Anna");
  EXPECT_EQ(DialogServices().ShowModal(form), ModalResult::Cancel);
  EXPECT_EQ(DialogServices().ShowModal(form), ModalResult::None);
  EXPECT_FALSE(form.IsShowing());
  EXPECT_EQ(dialogs.Problems(), "form TAskForm is still open after its script\n");
  EXPECT_EQ(dialogs.ModalForms(), (std::vector<std::string>{"TAskForm", "TAskForm", "TAskForm"}));
}

TEST(ScriptedDialogServices, ModelessFormsAreShownAndRecordedWithoutAnExpectation) {
  TScriptedDialogServices dialogs;
  TAskForm form;
  DialogServices().ShowForm(form);
  EXPECT_TRUE(form.IsShowing());
  EXPECT_FALSE(form.IsModal());
  form.Close();
  EXPECT_FALSE(form.IsShowing());
  EXPECT_EQ(dialogs.ShownForms(), (std::vector<std::string>{"TAskForm"}));
  EXPECT_TRUE(dialogs.ModalForms().empty());
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST(ScriptedDialogServices, BeepsCursorAndTimersAreRecorded) {
  TScriptedDialogServices dialogs;
  {
    TBusyCursor busy;
    EXPECT_TRUE(dialogs.BusyCursor());
    DialogServices().Beep();
  }
  EXPECT_FALSE(dialogs.BusyCursor());
  EXPECT_EQ(dialogs.CursorChanges(), (std::vector<bool>{true, false}));
  EXPECT_EQ(dialogs.Beeps(), 1);
  int ticks = 0;
  int id = 0;
  id = DialogServices().StartTimer(250, [&] {
    if (++ticks == 2) DialogServices().StopTimer(id);
  });
  EXPECT_EQ(dialogs.TimerInterval(id), 250);
  EXPECT_TRUE(dialogs.FireTimer(id));
  EXPECT_TRUE(dialogs.FireTimer(id));
  EXPECT_FALSE(dialogs.FireTimer(id));
  EXPECT_EQ(ticks, 2);
  EXPECT_TRUE(dialogs.RunningTimers().empty());
  dialogs.SetBusyCursor(true);
  EXPECT_EQ(dialogs.Problems(), "busy cursor left on\n");
}

TEST(ScriptedDialogServices, AnEscapedExceptionIsAnErrorBoxCaptionedWithTheApplicationTitle) {
  TScriptedDialogServices dialogs;
  dialogs.ApplicationTitle = "TaviText";
  dialogs.ExpectMessage("TaviText", "Access denied", ModalResult::Ok);
  DialogServices().ShowException("Access denied");
  EXPECT_EQ(dialogs.Problems(), "");
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Type, TMessageType::Error);
  EXPECT_EQ(dialogs.Messages()[0].Buttons, ButtonOk);
  // Not expected: reported like any other dialog.
  EXPECT_THROW(DialogServices().ShowException("Second"), TUnexpectedDialog);
  EXPECT_EQ(dialogs.Problems(), "unexpected message \"TaviText\": \"Second\"\n");
}

TEST(ScriptedDialogServices, ClipboardTextsAndOpenedDocumentsAreRecorded) {
  TScriptedDialogServices dialogs;
  dialogs.Clipboard = "from elsewhere";
  EXPECT_EQ(DialogServices().ClipboardText(), "from elsewhere");
  DialogServices().SetClipboardText("first");
  DialogServices().SetClipboardText("");
  DialogServices().SetClipboardText("second line\nthird");
  EXPECT_EQ(DialogServices().ClipboardText(), "second line\nthird");
  EXPECT_EQ(dialogs.ClipboardTexts(), (std::vector<std::string>{"first", "", "second line\nthird"}));
  EXPECT_TRUE(DialogServices().OpenDocument("/tmp/report.html"));
  dialogs.OpenDocumentResult = false;
  EXPECT_FALSE(DialogServices().OpenDocument("https://example.org/help"));
  EXPECT_EQ(dialogs.OpenedDocuments(), (std::vector<std::string>{"/tmp/report.html", "https://example.org/help"}));
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST(ScriptedDialogServices, InputBoxesAreMatchedByCaptionAndPrompt) {
  TScriptedDialogServices dialogs;
  dialogs.ExpectInput("Description", "Text:", "typed");
  dialogs.ExpectInput("Description", "Text:", std::nullopt);
  std::string text = "first";
  EXPECT_TRUE(DialogServices().InputQuery("Description", "Text:", text));
  EXPECT_EQ(text, "typed");
  text = "second";
  EXPECT_FALSE(DialogServices().InputQuery("Description", "Text:", text));
  EXPECT_EQ(text, "second");
  EXPECT_EQ(dialogs.InputTexts(), (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(dialogs.Problems(), "");

  dialogs.ExpectInput("Description", "Text:", "x");
  EXPECT_THROW(DialogServices().InputQuery("Description", "Other:", text), TUnexpectedDialog);
  EXPECT_NE(dialogs.Problems().find("expected input box \"Description\": \"Text:\""), std::string::npos)
      << dialogs.Problems();
}

TEST(DialogServices, ButtonNamesFollowTheDialogOrder) {
  EXPECT_EQ(ButtonNames(ButtonYesToAll | ButtonNoToAll | ButtonCancel | ButtonNo | ButtonYes),
            "Yes, No, Cancel, No to all, Yes to all");
  EXPECT_EQ(ButtonResult(ButtonYesToAll), ModalResult::YesToAll);
  EXPECT_EQ(ButtonResult(ButtonNoToAll), ModalResult::NoToAll);
  EXPECT_EQ(ResultButton(ModalResult::Ok), ButtonOk);
  EXPECT_EQ(ResultButton(42), TMessageButton(0));
}

}  // namespace
