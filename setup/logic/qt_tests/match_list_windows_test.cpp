// The named action and mapping rule dialogs shown by the host on the
// offscreen platform: the lists' columns, the settings dialogs' captions and
// controls, each saved as a screenshot.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "server/match/match_type_table.h"
#include "server/match/setup_action_lists.h"
#include "setup/logic/mapping_list_dialog.h"
#include "setup/logic/named_action_list_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"

namespace {

// Fills a setup model with one named action and one mapping rule, then opens the list dialog and
// the settings dialog for both kinds and compares captions, columns, rows and buttons with fixed
// texts. The fixture's constructor adds the data before a test body runs, and the dialogs reach
// the lists through callbacks into that model. Within a test the list window is ended with done(0)
// before the settings dialog is built. Current is set before Show, which creates and opens the
// form, because the field texts are compared right after.
CMatchAction* Template(const std::string& text) {
  CMatchAction* made = NewMatchTemplateOfType(3);
  made->SetName(text);
  return made;
}

// The base classes are constructed before the constructor body runs, so Model() can already be
// used there. The member forms outlives the dialogs, which are locals of the test bodies.
class MatchListWindows : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  MatchListWindows() {
    CMatchSetupActionLists& lists = *MatchActionListsOf(Model());
    // The entry's name and its action's text differ, so the settings test would notice if
    // NA_E_Name and NA_E_Comment were swapped.
    lists.NamedActions().Add(new TNamedAction("Open gate", Template("Gate opens")));
    auto* rule = new TMappingRule(Template("Contact 1 closed"));
    // The order counts: the outputs fill the columns from "Output action 1" on, so "Call guard",
    // added second, is expected in column 3.
    for (const char* output : {"Light on", "Call guard"}) rule->GetActions().Add(Template(output));
    lists.MappingRules().Add(rule);
  }
  THostWindow& Show(TFormPresenter& form) {
    form.Create();
    THostWindow& window = HostWindowOf(form);
    window.Open();
    window.activateWindow();
    // A method that returns a value can't use ASSERT_TRUE, which returns without one. A window
    // that stays inactive is therefore recorded as a failure and the test goes on.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }
  // Reads the captions by column index, so comparing the result checks number, order and text of
  // the columns at once.
  static std::vector<std::string> Headers(QTreeWidget* list) {
    std::vector<std::string> headers;
    for (int i = 0; i < list->columnCount(); ++i) headers.push_back(list->headerItem()->text(i).toStdString());
    return headers;
  }
  // Needs an open window, since isVisible() is false for a child of a hidden one. A missing button
  // ends only this helper, with its name in the message; the calling test carries on.
  static void ExpectButtons(THostWindow& window, const std::vector<std::pair<const char*, const char*>>& buttons) {
    for (const auto& [name, caption] : buttons) {
      auto* button = window.findChild<QAbstractButton*>(name);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_TRUE(button->isVisible()) << name;
      EXPECT_EQ(button->text().toStdString(), caption) << name;
    }
  }
  TFormRegistry forms;
  TNamedActionList& Named() { return MatchActionListsOf(Model())->NamedActions(); }
  TMappingRuleList& Rules() { return MatchActionListsOf(Model())->MappingRules(); }
};

TEST_F(MatchListWindows, NamedActionListAndSettings) {
  TNamedActionListDlg list(forms, [this] { return &Named(); });
  THostWindow& window = Show(list);
  EXPECT_EQ(window.windowTitle(), "Named actions");
  auto* rows = window.findChild<QTreeWidget*>("NA_LV_Actions");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(Headers(rows), (std::vector<std::string>{"Name", "Log into database", "Notify user", "Notify TaviCom"}));
  // One pixel of tolerance leaves room for rounding when the design width 190 is scaled.
  EXPECT_NEAR(rows->header()->sectionSize(0), DesignScaled(*rows, 190), 1);  // column edges are scaled
  EXPECT_NEAR(rows->header()->sectionSize(3), DesignScaled(*rows, 90), 1);  // column edges are scaled
  ASSERT_EQ(rows->topLevelItemCount(), 1);
  EXPECT_EQ(rows->topLevelItem(0)->text(0), "Open gate");
  // Column 1 is "Log into database". The fixture sets no flags itself, so this mark and the three
  // checked boxes below are what a newly built entry is expected to have.
  EXPECT_EQ(rows->topLevelItem(0)->text(1), "X");
  ExpectButtons(window, {{"NA_BT_Add", "Add ..."}, {"NA_BT_Edit", "Edit ..."}, {"NA_BT_Remove", "Remove"},
                         {"NA_BT_Ok", "OK"}, {"NA_BT_Cancel", "Cancel"}});
  SaveScreenshot(window, "taviset_named_actions.png");
  window.done(0);

  TNamedActionDlg settings([this] { return &Named(); });
  settings.Current = Named().FindByName("Open gate");
  THostWindow& dialog = Show(settings);
  EXPECT_EQ(dialog.windowTitle(), "Named action settings");
  auto* name = dialog.findChild<QLineEdit*>("NA_E_Name");
  auto* action = dialog.findChild<QLineEdit*>("NA_E_Comment");
  // Both pointers are tested before either is used; one missing field ends the test here.
  ASSERT_TRUE(name && action);
  EXPECT_EQ(name->text(), "Open gate");
  // The dialog shows an existing entry, whose name is expected to be locked against editing.
  EXPECT_TRUE(name->isReadOnly());
  EXPECT_EQ(action->text(), "Gate opens");
  for (const char* box : {"NA_CB_LogIntoDB", "NA_CB_InformUser", "NA_CB_InformTaviCom"}) {
    auto* check = dialog.findChild<QCheckBox*>(box);
    ASSERT_NE(check, nullptr) << box;
    EXPECT_TRUE(check->isChecked()) << box;
  }
  ExpectButtons(dialog, {{"NA_BT_Action", "..."}, {"NA_BT_Ok", "OK"}, {"NA_BT_Cancel", "Cancel"}});
  SaveScreenshot(dialog, "taviset_named_action_settings.png");
  dialog.done(0);
}

TEST_F(MatchListWindows, MappingListAndSettings) {
  TMappingListDlg list(forms, [this] { return &Rules(); });
  THostWindow& window = Show(list);
  EXPECT_EQ(window.windowTitle(), "Action mapping");
  auto* rows = window.findChild<QTreeWidget*>("MR_LV_Mapping");
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(Headers(rows), (std::vector<std::string>{"Input action", "Actions", "Output action 1", "Output action 2",
                                                     "Output action 3", "Output action 4", "Output action 5"}));
  EXPECT_NEAR(rows->header()->sectionSize(1), DesignScaled(*rows, 70), 1);  // column edges are scaled
  ASSERT_EQ(rows->topLevelItemCount(), 1);
  // The count of output actions: the fixture gave the rule two.
  EXPECT_EQ(rows->topLevelItem(0)->text(1), "2");
  // The alignment is a set of flags. Masking it tests the horizontal part alone, whatever vertical
  // flag is set with it.
  EXPECT_TRUE(rows->topLevelItem(0)->textAlignment(1) & Qt::AlignRight);
  EXPECT_EQ(rows->topLevelItem(0)->text(3), "Call guard");
  // text() returns the caption with its mnemonic ampersand, so it belongs to the expected string.
  // The settings dialog's buttons further down have none.
  ExpectButtons(window, {{"MR_BT_Add", "&Add ..."}, {"MR_BT_Edit", "&Edit ..."}, {"MR_BT_Remove", "&Remove"},
                         {"MR_BT_Ok", "&OK"}, {"MR_BT_Cancel", "&Cancel"}});
  SaveScreenshot(window, "taviset_action_mapping.png");
  window.done(0);

  TMappingDlg settings([this] { return &Rules(); }, false);
  settings.Current = Rules().Get(Rules().First());
  THostWindow& dialog = Show(settings);
  EXPECT_EQ(dialog.windowTitle(), "Action mapping settings");
  auto* input = dialog.findChild<QGroupBox*>("GroupBox1");
  auto* outputs = dialog.findChild<QGroupBox*>("GroupBox2");
  ASSERT_TRUE(input && outputs);
  EXPECT_EQ(input->title(), "Input action");
  EXPECT_EQ(outputs->title(), "Output actions");
  auto* field = dialog.findChild<QLineEdit*>("MR_E_Action");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->text(), "Contact 1 closed");
  auto* frame = dialog.findChild<QWidget*>("EffectActionsLV");
  ASSERT_NE(frame, nullptr);
  EXPECT_GE(frame->width(), 160);
  EXPECT_GE(frame->height(), 150);
  // The dot is a plain part of the object name; findChild compares the whole name and does not
  // walk a path.
  auto* frameRows = dialog.findChild<QTreeWidget*>("EffectActionsLV.ListView");
  ASSERT_NE(frameRows, nullptr);
  EXPECT_EQ(frameRows->topLevelItemCount(), 2);
  EXPECT_FALSE(dialog.findChild<QWidget*>("EffectActionsLV.lrEditField")->isVisible());
  ExpectButtons(dialog, {{"MR_BT_Action", "..."}, {"MR_BT_Ok", "OK"}, {"MR_BT_Cancel", "Cancel"}});
  SaveScreenshot(dialog, "taviset_action_mapping_settings.png");
  settings.Frame().ClearItems();
  dialog.done(0);
}

}  // namespace
