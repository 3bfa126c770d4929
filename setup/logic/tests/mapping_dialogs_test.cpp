// The mapping rule list and settings dialogs over a current setup: the rows,
// the input check of OK, Cancel leaving the rule as it was, the output list
// stored at OK, the buttons' rules with several rows, confirmed removal and
// the logical-resource line under the resource prototype.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/match/mapping_rules.h"
#include "setup/logic/tests/match_lists_fixture.h"
#include "setup/toolkit/taviset_string.h"

namespace {

using match_lists_test::TMatchListsTest;

// Works on mapping rules through two dialogs: the list, shown by the constructor, and the settings
// dialog that its Add and Edit buttons open modally. Within the modal script, ExpectEditor
// supplies the action that the next editor call returns. What the user changes there stays with
// the dialog until OK, and the tests prove it by comparing object pointers and reference counts as
// well as names. Rules added straight to the setup need FillList before they have a row.
class MappingDialogs : public TMatchListsTest {
 protected:
  // The default argument lets the plain tests run without the resource prototype; the derived
  // fixture passes true.
  explicit MappingDialogs(bool resourcePrototype = false) : TMatchListsTest(resourcePrototype) {
    list().BeginShow(true);
  }

  TMappingListDlg& list() { return Form<TMappingListDlg>(kMappingListDialogName); }
  TMappingDlg& settings() { return Form<TMappingDlg>(kMappingDialogName); }
  TListViewState& Rows() { return list().Form().Get<TListViewState>("MR_LV_Mapping"); }
  // Puts the rule directly into the setup, past both dialogs. An empty output list is allowed, and
  // the rule then counts 0 actions.
  TMappingRule* AddRule(const std::string& input, const std::vector<std::string>& outputs) {
    auto* rule = new TMappingRule(Template(input));
    for (const std::string& output : outputs) rule->GetActions().Add(Template(output));
    Lists().MappingRules().Add(rule);
    return rule;
  }
  static std::vector<std::string> Outputs(TMappingRule& rule) {
    std::vector<std::string> names;
    rule.GetActions().ForEach([&names](CMatchAction* a) { names.push_back(a->GetName()); });
    return names;
  }
  // Returns the objects themselves, so a test can tell a kept template from an equal-looking copy
  // that Outputs would not distinguish.
  static std::vector<CMatchAction*> OutputObjects(TMappingRule& rule) {
    std::vector<CMatchAction*> objects;
    rule.GetActions().ForEach([&objects](CMatchAction* a) { objects.push_back(a); });
    return objects;
  }
  // Reads the setup's rules in their stored order, independent of what the list dialog shows.
  std::vector<std::string> Inputs() {
    std::vector<std::string> names;
    Lists().MappingRules().ForEach([&names](TMappingRule* r) { names.push_back(r->GetTrigger()->GetName()); });
    return names;
  }
};

TEST_F(MappingDialogs, RowsShowTheInputTheCountAndTheFirstFiveOutputs) {
  AddRule("Contact 1 closed", {"o1", "o2", "o3", "o4", "o5", "o6", "o7"});
  AddRule("Contact 2 closed", {"o1"});
  list().FillList();
  ASSERT_EQ(Rows().Count(), 2);
  EXPECT_EQ(Rows().Item(0).Caption, "Contact 1 closed");
  // Seven outputs are counted, but o6 and o7 get no column. The second row has just two texts, as
  // missing outputs are not padded.
  EXPECT_EQ(Rows().Item(0).SubItems, (std::vector<std::string>{"7", "o1", "o2", "o3", "o4", "o5"}));
  EXPECT_EQ(Rows().Item(1).SubItems, (std::vector<std::string>{"1", "o1"}));
  const auto& columns = Rows().Columns;
  ASSERT_EQ(columns.size(), 7u);
  EXPECT_EQ(columns[0].Caption, "Input action");
  EXPECT_EQ(columns[1].Caption, "Actions");
  EXPECT_EQ(columns[1].Width, 70);
  EXPECT_EQ(columns[1].Alignment, TAlignment::Right);
  EXPECT_EQ(columns[6].Caption, "Output action 5");
  EXPECT_EQ(columns[6].Width, 100);
}

TEST_F(MappingDialogs, AddWithoutAnInputIsRefusedAndWithOneAppendsTheRule) {
  AddRule("Existing", {});
  list().FillList();
  dialogs.ExpectModal(kMappingDialogName, [&](TFormPresenter& form) {
    // Scripted inside the modal callback, because this message appears while the settings dialog
    // is still open.
    dialogs.ExpectMessage(TaviSetString(10950), "Input action expected!", ModalResult::Ok);
    form.Click("MR_BT_Ok");
    EXPECT_TRUE(form.IsShowing());
    EXPECT_EQ(form.Form().ActiveControl, "MR_E_Action");
    // The refused OK has added nothing: the count is still that of "Existing".
    EXPECT_EQ(Lists().MappingRules().Count(), 1);
    ExpectEditor("Door opened");
    form.Click("MR_BT_Action");
    EXPECT_EQ(form.Form().Get<TEditState>("MR_E_Action").Text, "Door opened");
    ExpectEditor("Light on");
    form.Click("EffectActionsLV.ButtonAdd");
    form.Click("MR_BT_Ok");
  });
  list().Click("MR_BT_Add");
  EXPECT_EQ(Inputs(), (std::vector<std::string>{"Existing", "Door opened"}));
  // Current still points to the rule after the dialog has closed, which is how the test gets hold
  // of the new one.
  TMappingRule* added = settings().Current;
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(Outputs(*added), (std::vector<std::string>{"Light on"}));
  EXPECT_EQ(added->GetTrigger()->RefCount(), 2);  // the trigger and the effective trigger
  EXPECT_EQ(Rows().Selected()->Caption, "Door opened");
  // The input without a delay and named actions allowed; outputs with both.
  ASSERT_EQ(editorCalls.size(), 2u);
  // Calls are recorded in the order they were made: 0 is the input from MR_BT_Action, 1 the output
  // from the frame's Add button.
  EXPECT_FALSE(editorCalls[0].DelayShown);
  EXPECT_TRUE(editorCalls[0].NamedActionsAllowed);
  EXPECT_TRUE(editorCalls[1].DelayShown);
  EXPECT_TRUE(editorCalls[1].NamedActionsAllowed);
}

TEST_F(MappingDialogs, CancelLeavesTheRuleWithItsOwnTemplates) {
  TMappingRule* rule = AddRule("Contact 1 closed", {"Light on", "Call guard"});
  CMatchAction* input = rule->GetTrigger();
  const std::vector<CMatchAction*> outputs = OutputObjects(*rule);
  // The count before editing is the measure afterwards: a reference the dialog took and did not
  // give back would show as a higher number.
  const int inputRefs = input->RefCount();
  list().FillList();
  // Runs once with the Cancel button and once with the close box. The second round expects the
  // original texts again, so it also checks what the first left behind.
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox);
    dialogs.ExpectModal(kMappingDialogName, [&](TFormPresenter& form) {
      EXPECT_EQ(form.Form().Get<TEditState>("MR_E_Action").Text, "Contact 1 closed");
      EXPECT_EQ(Captions(settings().Frame().ListView()), (std::vector<std::string>{"Light on", "Call guard"}));
      ExpectEditor("Contact 2 closed");
      form.Click("MR_BT_Action");
      // Row 0 is deselected first, so that the frame's Edit works on "Call guard" alone.
      form.SelectItem("EffectActionsLV.ListView", 0, false);
      form.SelectItem("EffectActionsLV.ListView", 1);
      ExpectEditor("Sound horn");
      form.Click("EffectActionsLV.ButtonEdit");
      EXPECT_EQ(Captions(settings().Frame().ListView()), (std::vector<std::string>{"Light on", "Sound horn"}));
      if (closeBox)
        form.Close();
      else
        form.Click("MR_BT_Cancel");
    });
    list().Click("MR_BT_Edit");
    EXPECT_EQ(rule->GetTrigger(), input);
    EXPECT_EQ(input->RefCount(), inputRefs);
    EXPECT_EQ(OutputObjects(*rule), outputs);
    // One reference means the rule is the sole holder again, with nothing kept by the dialog or
    // its frame.
    for (CMatchAction* output : outputs) EXPECT_EQ(output->RefCount(), 1);
    EXPECT_EQ(settings().Frame().ListView().Count(), 0);
  }
}

TEST_F(MappingDialogs, OkStoresTheNewInputAndTheRowsOfTheFrame) {
  TMappingRule* rule = AddRule("Contact 1 closed", {"Light on"});
  CMatchAction* former = rule->GetTrigger();
  // Keeps the old input alive once the rule lets go of it, so that its count can still be read.
  // The rule held it twice, as trigger and as effective trigger; with this one it is 3, and 1
  // after OK.
  former->AddRef();
  list().FillList();
  dialogs.ExpectModal(kMappingDialogName, [&](TFormPresenter& form) {
    ExpectEditor("Contact 2 closed");
    form.Click("MR_BT_Action");
    form.SelectItem("EffectActionsLV.ListView", 0);
    dialogs.ExpectMessage("", "Are you sure you want to remove Light on?", ModalResult::Yes);
    form.Click("EffectActionsLV.ButtonRemove");
    form.Click("MR_BT_Ok");
  });
  list().Click("MR_BT_Edit");
  EXPECT_EQ(rule->GetTrigger()->GetName(), "Contact 2 closed");
  // Both places must change together, or the rule would go on answering to the old input.
  EXPECT_EQ(rule->GetEffectiveTrigger(), rule->GetTrigger());
  EXPECT_EQ(former->RefCount(), 1);  // the test's own
  former->Release();
  EXPECT_EQ(rule->GetActions().Count(), 0);
  EXPECT_EQ(Rows().Item(0).Caption, "Contact 2 closed");
  // An emptied output list shows "0" in the count column and no further texts.
  EXPECT_EQ(Rows().Item(0).SubItems, (std::vector<std::string>{"0"}));
}

TEST_F(MappingDialogs, SeveralRowsDisableEditAndRemoveAsksOncePerRule) {
  AddRule("a", {});
  AddRule("b", {});
  AddRule("c", {});
  list().FillList();
  // FillList has already selected row 0, and this adds row 1, which makes the two.
  list().SelectItem("MR_LV_Mapping", 1);
  EXPECT_EQ(Rows().SelCount(), 2);
  EXPECT_FALSE(list().Form().Get<TButtonState>("MR_BT_Edit").Enabled);
  EXPECT_TRUE(list().Form().Get<TButtonState>("MR_BT_Remove").Enabled);
  int key = VirtualKey::Return, character = '\r';
  list().Key("MR_LV_Mapping", key, character);  // Edit does nothing: no dialog shown
  list().Click("MR_BT_Edit");
  // Yes removes a and No keeps b. Rule c was not selected, so no question is scripted for it.
  dialogs.ExpectMessage(TaviSetString(10950), "Are you sure you want to remove mapping rule: a?", ModalResult::Yes);
  dialogs.ExpectMessage(TaviSetString(10950), "Are you sure you want to remove mapping rule: b?", ModalResult::No);
  list().Click("MR_BT_Remove");
  EXPECT_EQ(Inputs(), (std::vector<std::string>{"b", "c"}));
  EXPECT_EQ(Captions(Rows()), (std::vector<std::string>{"b", "c"}));
  // The focus arriving on a list without a focused row selects the first.
  list().Focus("MR_BT_Ok");
  // Selected and Focused are both cleared, as the rule under test applies to a list where no row
  // has the focus.
  for (int i = 0; i < Rows().Count(); ++i) Rows().Item(i).Focused = Rows().Item(i).Selected = false;
  list().Focus("MR_LV_Mapping");
  EXPECT_TRUE(Rows().Item(0).Selected);
  EXPECT_TRUE(list().Form().Get<TButtonState>("MR_BT_Edit").Enabled);
}

TEST_F(MappingDialogs, WithoutTheResourcePrototypeTheFrameHasNoResourceLine) {
  // Shown directly and not through the list, so no modal script is needed; Cancel closes it again.
  settings().BeginShow(true);
  EXPECT_FALSE(settings().Frame().Controls().lrEditField->Visible);
  EXPECT_EQ(settings().Frame().LogicalRessource(), nullptr);
  settings().Click("MR_BT_Cancel");
}

class MappingDialogsWithPrototype : public MappingDialogs {
 protected:
  // Nothing but the flag differs, so the helpers and the opened list dialog are the same as in the
  // plain fixture.
  MappingDialogsWithPrototype() : MappingDialogs(true) {}
};

TEST_F(MappingDialogsWithPrototype, TheFrameKeepsTheDialogsResourceApartFromTheRule) {
  TMappingRule* rule = AddRule("Contact 1 closed", {});
  // Set before BeginShow, so that the dialog opens on this rule and its input passes the check at
  // OK.
  settings().Current = rule;
  settings().BeginShow(true);
  EXPECT_TRUE(settings().Frame().Controls().lrEditField->Visible);
  // Compares addresses: the frame works on the object owned by the dialog, not on a copy.
  EXPECT_EQ(settings().Frame().LogicalRessource(), &settings().LogicalRessource());
  settings().Click("MR_BT_Ok");
  // Still one rule with the same input, so OK with Current set has not appended another.
  EXPECT_EQ(Inputs(), (std::vector<std::string>{"Contact 1 closed"}));
}

}  // namespace
