// The named action list and settings dialogs over a current setup: the name
// proposal, the duplicate and empty checks of OK, several rows edited at once
// with grey flags, confirmed removal, and Cancel or the close box dropping a
// chosen action.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/match/named_actions.h"
#include "setup/logic/tests/match_lists_fixture.h"
#include "setup/toolkit/taviset_string.h"

namespace {

using match_lists_test::TMatchListsTest;

// Works the named action list and its settings dialog against the action lists of a current setup.
// The list is opened once by the constructor; a test fills the model, refreshes and selects rows,
// queues the settings dialog with ExpectModal and clicks a list button, which runs the queued
// lambda. Inside it the action editor may be queued in the same way. Besides names and flags, the
// tests check reference counts, so the fixture keeps one reference of its own to each action it
// makes.
class NamedActionDialogs : public TMatchListsTest {
 protected:
  NamedActionDialogs() { list().BeginShow(true); }
  // Gives back the references taken in AddNamed. Until then the actions outlive their named
  // actions, which lets a test look at an action after it was replaced.
  ~NamedActionDialogs() override {
    for (CMatchAction* held : m_held) held->Release();
  }

  TNamedActionListDlg& list() { return Form<TNamedActionListDlg>(kNamedActionListDialogName); }
  TNamedActionDlg& settings() { return Form<TNamedActionDlg>(kNamedActionDialogName); }
  TListViewState& Rows() { return list().Form().Get<TListViewState>("NA_LV_Actions"); }
  // A named action with an action captioned "<name> action"; the test keeps a
  // reference of the action.
  TNamedAction* AddNamed(const std::string& name, bool log = true, bool user = true, bool taviCom = true) {
    CMatchAction* action = Template(name + " action");
    // Template comes with one reference, which passes to the named action. This second one is the
    // test's own, released in the destructor.
    action->AddRef();
    m_held.push_back(action);
    auto* named = new TNamedAction(name, action);
    named->SetSwitches(log, user, taviCom);
    Lists().NamedActions().Add(named);
    return named;
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    Lists().NamedActions().ForEach([&names](TNamedAction* a) { names.push_back(a->GetName()); });
    return names;
  }
  // FillList fetches what was added to the model directly, but it may leave a row selected. The
  // selection is therefore cleared before the wanted rows are added one by one.
  void SelectRows(const std::vector<int>& rows) {
    list().FillList();
    Rows().SelectOnly(nullptr);
    for (int row : rows) list().SelectItem("NA_LV_Actions", row);
  }
  static std::string Text(uint32_t id) { return TaviSetString(id); }
  static TCheckState Box(TFormPresenter& form, const char* name) { return form.Form().Get<TCheckBoxState>(name).State; }

 private:
  std::vector<CMatchAction*> m_held;
};

// Names are compared without regard to case: "new named action(1)" blocks number 1 although it is
// written differently, so the proposal is number 2.
TEST_F(NamedActionDialogs, AddProposesTheFirstFreeNumberedNameAndAppendsTheNewAction) {
  AddNamed("New named action");
  AddNamed("new named action(1)");
  list().FillList();
  dialogs.ExpectModal(kNamedActionDialogName, [&](TFormPresenter& form) {
    const auto& name = form.Form().Get<TEditState>("NA_E_Name");
    EXPECT_EQ(name.Text, "New named action(2)");
    EXPECT_FALSE(name.ReadOnly);
    for (const char* box : {"NA_CB_LogIntoDB", "NA_CB_InformUser", "NA_CB_InformTaviCom"})
      EXPECT_EQ(Box(form, box), TCheckState::Checked) << box;
    // The editor opens from inside the settings dialog, so its showing is queued here, just before
    // the click that opens it.
    ExpectEditor("Open the gate");
    form.Click("NA_BT_Action");
    EXPECT_EQ(form.Form().Get<TEditState>("NA_E_Comment").Text, "Open the gate");
    // All three boxes start ticked; this click clears the middle one, which is the blank in the
    // new row's "X", " ", "X".
    form.Click("NA_CB_InformUser");
    form.Click("NA_BT_Ok");
  });
  list().Click("NA_BT_Add");
  EXPECT_EQ(Names(), (std::vector<std::string>{"New named action", "new named action(1)", "New named action(2)"}));
  TNamedAction* made = Lists().NamedActions().FindByName("New named action(2)");
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->GetTemplate(), nullptr);
  EXPECT_EQ(made->GetTemplate()->GetName(), "Open the gate");
  // The named action is the sole holder: after OK neither the settings dialog nor the editor may
  // keep a reference.
  EXPECT_EQ(made->GetTemplate()->RefCount(), 1);
  // The new row is selected and shows the flags.
  ASSERT_NE(Rows().Selected(), nullptr);
  EXPECT_EQ(Rows().Selected()->Caption, "New named action(2)");
  EXPECT_EQ(Rows().Selected()->SubItems, (std::vector<std::string>{"X", " ", "X"}));
  // The editor shows no delay and refuses actions by name.
  ASSERT_EQ(editorCalls.size(), 1u);
  EXPECT_FALSE(editorCalls[0].DelayShown);
  EXPECT_FALSE(editorCalls[0].NamedActionsAllowed);
  // A new named action has no action yet, so the editor is opened without a template.
  EXPECT_FALSE(editorCalls[0].Editing);
}

TEST_F(NamedActionDialogs, OkChecksTheActionTheNameAndDuplicatesInOrder) {
  AddNamed("Alarm on");
  // The second name differs from the first in case alone. It is put straight into the list, where
  // the check made by OK does not apply.
  AddNamed("alarm ON");
  // A missing action and a missing name give the same message, 10144; the expected focus is what
  // tells the two apart.
  struct TCase {
    const char* Name;
    bool AddMode;
    int Row;            // edited row in single edit
    bool ChooseAction;  // in add mode
    const char* Typed;  // the name typed in add mode
    uint32_t Refused;   // 0: accepted
    const char* Focus;
  } const cases[] = {
      {"add without an action", true, -1, false, "Gate", 10144, "NA_E_Comment"},
      {"add without a name", true, -1, true, "", 10144, "NA_E_Name"},
      {"add a name differing in case", true, -1, true, "ALARM on", 10142, "NA_E_Name"},
      {"single edit of the first finds itself", false, 0, false, nullptr, 0, nullptr},
      {"single edit of the later finds the earlier", false, 1, false, nullptr, 10142, "NA_E_Name"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Adding needs no selection. A single edit selects just the row under test.
    SelectRows(c.AddMode ? std::vector<int>{} : std::vector<int>{c.Row});
    dialogs.ExpectModal(kNamedActionDialogName, [&](TFormPresenter& form) {
      if (!c.AddMode) {
        // An existing named action cannot be renamed here, so in single edit the duplicate check
        // runs on the name it already has. Row 0 is the first match and finds itself; row 1 finds
        // row 0 and is refused.
        EXPECT_TRUE(form.Form().Get<TEditState>("NA_E_Name").ReadOnly);
      }
      if (c.ChooseAction) {
        ExpectEditor("Sound the horn");
        form.Click("NA_BT_Action");
      }
      if (c.Typed) {
        form.Form().Get<TEditState>("NA_E_Name").Text = c.Typed;
      }
      if (c.Refused) dialogs.ExpectMessage(Text(10950), Text(c.Refused), ModalResult::Ok);
      form.Click("NA_BT_Ok");
      EXPECT_EQ(form.IsShowing(), c.Refused != 0);
      // An accepted OK has already ended the showing. A refused one leaves the dialog open, and it
      // has to be cancelled below.
      if (!c.Refused) return;
      EXPECT_EQ(form.Form().ActiveControl, c.Focus);
      form.Click("NA_BT_Cancel");
    });
    list().Click(c.AddMode ? "NA_BT_Add" : "NA_BT_Edit");
    // Holds for the accepted case too, because that edit changes no name.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Alarm on", "alarm ON"}));
  }
}

// A box is grey when the selected rows differ. Logging is true, true, false and TaviCom true,
// false, true, so both are grey; informing the user is false in all three and shows unticked.
TEST_F(NamedActionDialogs, SeveralRowsShowGreyFlagsThatOkLeavesAsTheyWere) {
  AddNamed("one", true, false, true);
  AddNamed("two", true, false, false);
  AddNamed("three", false, false, true);
  SelectRows({0, 1, 2});
  dialogs.ExpectModal(kNamedActionDialogName, [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Get<TEditState>("NA_E_Name").Text, "***");
    EXPECT_EQ(form.Form().Get<TEditState>("NA_E_Comment").Text, "***");
    EXPECT_EQ(Box(form, "NA_CB_LogIntoDB"), TCheckState::Grayed);
    EXPECT_EQ(Box(form, "NA_CB_InformUser"), TCheckState::Unchecked);
    EXPECT_EQ(Box(form, "NA_CB_InformTaviCom"), TCheckState::Grayed);
    // A click takes the grey state away for good: every selected action notifies TaviCom.
    form.Click("NA_CB_InformTaviCom");
    form.Click("NA_BT_Ok");
  });
  list().Click("NA_BT_Edit");
  std::vector<std::string> flags;
  // Writes each action's flags as three characters, such as "L-T" for logging and TaviCom without
  // the user. Logging keeps its mixture because its grey box was not clicked, while TaviCom is now
  // set in all three.
  Lists().NamedActions().ForEach([&flags](TNamedAction* a) {
    bool log, user, taviCom;
    a->GetSwitches(log, user, taviCom);
    flags.push_back(std::string(log ? "L" : "-") + (user ? "U" : "-") + (taviCom ? "T" : "-"));
  });
  EXPECT_EQ(flags, (std::vector<std::string>{"L-T", "L-T", "--T"}));
  // Row 1 is "two", whose TaviCom flag was off before. The list must show the new value and keep
  // all three rows selected.
  EXPECT_EQ(Rows().Item(1).SubItems, (std::vector<std::string>{"X", " ", "X"}));
  EXPECT_EQ(Rows().SelCount(), 3);
}

// Only a and b are selected, so c is never asked about. "Yes to all" removes both after one
// question, Cancel ends the questions with nothing removed, and No spares just its own row.
TEST_F(NamedActionDialogs, RemovalAsksPerRowUntilYesToAllOrCancel) {
  const struct {
    const char* Name;
    std::vector<int> Answers;
    std::vector<std::string> Left;
  } cases[] = {
      {"yes to all at the first", {ModalResult::YesToAll}, {"c"}},
      {"cancel at the first", {ModalResult::Cancel}, {"a", "b", "c"}},
      {"no, then yes", {ModalResult::No, ModalResult::Yes}, {"a", "c"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case needs a, b and c afresh, since the one before may have removed some. The old
    // actions live on through the references held by the fixture.
    Lists().NamedActions().Clear();
    for (const char* name : {"a", "b", "c"}) AddNamed(name);
    SelectRows({0, 1});
    const char* names[] = {"a", "b"};
    // Queues exactly as many questions as there are answers. With one answer only the question
    // about a may appear.
    for (size_t i = 0; i < c.Answers.size(); ++i)
      dialogs.ExpectMessage(Text(10950), "Are you sure you want to remove named action: " + std::string(names[i]) + "?",
                            c.Answers[i]);
    // The focus is put on the list beforehand and must be there again after the removal, whichever
    // answers were given.
    list().Focus("NA_LV_Actions");
    list().Click("NA_BT_Remove");
    EXPECT_EQ(Names(), c.Left);
    EXPECT_EQ(Captions(Rows()), c.Left);
    EXPECT_EQ(list().Form().ActiveControl, "NA_LV_Actions");
  }
}

TEST_F(NamedActionDialogs, CancelAndTheCloseBoxDropTheChosenAction) {
  TNamedAction* named = AddNamed("Gate");
  CMatchAction* before = named->GetTemplate();
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox);
    SelectRows({0});
    // Declared outside the lambda because the action is examined after the dialog has closed.
    CMatchAction* chosen = nullptr;
    dialogs.ExpectModal(kNamedActionDialogName, [&](TFormPresenter& form) {
      ExpectEditor("Other action");
      form.Click("NA_BT_Action");
      chosen = static_cast<TNamedActionDlg&>(form).ChosenAction;
      // On failure ASSERT_NE leaves only this lambda, not the test, so the pointer is checked once
      // more after the showing.
      ASSERT_NE(chosen, nullptr);
      // Keeps the action alive past the dialog, which drops its own reference on Cancel and on
      // closing. Without this the count could not be read afterwards.
      chosen->AddRef();
      // Clears the logging box, so a flag still true at the end shows that the boxes were dropped
      // along with the action.
      form.Click("NA_CB_LogIntoDB");
      if (closeBox)
        form.Close();
      else
        form.Click("NA_BT_Cancel");
    });
    list().Click("NA_BT_Edit");
    EXPECT_EQ(named->GetTemplate(), before);
    EXPECT_EQ(before->GetName(), "Gate action");
    bool log, user, taviCom;
    named->GetSwitches(log, user, taviCom);
    EXPECT_TRUE(log);
    // Only the test's own reference is left of the chosen action.
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->RefCount(), 1);
    // Gives up the last reference, so the action must not be used after this.
    chosen->Release();
  }
  // The editor edited the named action's action, not a new one.
  ASSERT_EQ(editorCalls.size(), 2u);
  EXPECT_TRUE(editorCalls[0].Editing);
}

TEST_F(NamedActionDialogs, OkInSingleEditReplacesTheActionAndKeepsTheName) {
  TNamedAction* named = AddNamed("Gate");
  CMatchAction* before = named->GetTemplate();
  SelectRows({0});
  dialogs.ExpectModal(kNamedActionDialogName, [&](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Get<TEditState>("NA_E_Comment").Text, "Gate action");
    ExpectEditor("Gate opens");
    form.Click("NA_BT_Action");
    form.Click("NA_BT_Ok");
  });
  list().Click("NA_BT_Edit");
  EXPECT_EQ(named->GetName(), "Gate");
  // OK puts a different action object in place rather than changing the old one.
  ASSERT_NE(named->GetTemplate(), before);
  EXPECT_EQ(named->GetTemplate()->GetName(), "Gate opens");
  EXPECT_EQ(named->GetTemplate()->RefCount(), 1);
  // The old action had two holders, the named action and the test. The replacement must release
  // the first.
  EXPECT_EQ(before->RefCount(), 1);  // the test's own
}

TEST_F(NamedActionDialogs, KeysDoubleClickAndPopupFollowTheSelection) {
  AddNamed("Gate");
  list().FillList();
  // No row was selected by the test: filling the list is enough to have Edit enabled, and Return
  // below relies on that selection.
  EXPECT_TRUE(list().Form().Get<TButtonState>("NA_BT_Edit").Enabled);
  // Enter edits the selected row, Insert adds, a double click without a selection adds.
  dialogs.ExpectModal(kNamedActionDialogName, ModalResult::Cancel);
  int key = VirtualKey::Return, character = '\r';
  list().Key("NA_LV_Actions", key, character);
  dialogs.ExpectModal(kNamedActionDialogName, ModalResult::Cancel);
  key = VirtualKey::Insert;
  // Insert yields no character, unlike Return, which comes with '\r'.
  character = 0;
  list().Key("NA_LV_Actions", key, character);
  // AddMode is read after the cancelled showing and still tells which way the dialog was opened.
  EXPECT_TRUE(settings().AddMode);
  // Clears the rows and then deselects row 0 through the dialog, after which Edit and Remove must
  // be off.
  Rows().SelectOnly(nullptr);
  list().SelectItem("NA_LV_Actions", 0, false);
  EXPECT_FALSE(list().Form().Get<TButtonState>("NA_BT_Edit").Enabled);
  EXPECT_FALSE(list().Form().Get<TButtonState>("NA_BT_Remove").Enabled);
  dialogs.ExpectModal(kNamedActionDialogName, ModalResult::Cancel);
  // Row -1 is a double click on no row. With nothing selected it has to add instead of edit.
  list().DoubleClick("NA_LV_Actions", -1);
  EXPECT_TRUE(settings().AddMode);
  // The popup selects the focused row first.
  Rows().Item(0).Focused = true;
  list().ContextPopup("NA_LV_Actions", 5, 5);
  EXPECT_TRUE(Rows().Item(0).Selected);
  EXPECT_TRUE(list().Form().Get<TMenuItemState>("NA_PU_Edit").Enabled);
}

}  // namespace
