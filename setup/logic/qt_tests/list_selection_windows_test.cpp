// Edit and Remove of the logic list dialogs follow the selection the list
// shows, also after a click on the empty space below the rows, which takes
// the selection away until the list's Click handler gives it back to the
// focused row: a click on that row then leaves both enabled, and Edit opens
// the settings of the row's object.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/showing_counter.h"
#include "setup/logic/cycle_config_dialog.h"
#include "setup/logic/logic_list_dialogs.h"
#include "setup/logic/right_profile_dialog.h"
#include "setup/logic/right_profile_list_dialog.h"
#include "setup/logic/state_profile_dialog.h"
#include "setup/logic/state_profile_list_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/profile_lists.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/state_profile.h"
#include "setupmodel/tours_cycles.h"

namespace {

class ListSelectionWindows : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  ListSelectionWindows() : m_former(SetDialogServices(&m_services)) {}
  ~ListSelectionWindows() override { SetDialogServices(m_former); }
  TSetupSource SetupSource() {
    return [this] { return &Model(); };
  }

 private:
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

// A list dialog and its settings dialog, whose controls are named with the
// prefix; the list shows two objects, the second named "Second".
struct TListDialog {
  const char* What;
  void (*Register)(TFormRegistry&, TSetupSource, const char* settings, const char* list);
  const char* ListForm;
  const char* List;
  const char* SettingsForm;
  std::string Prefix;
};

// Registers the settings dialog and the list dialog that finds it in forms.
template <class Settings, class List>
void Register(TFormRegistry& forms, TSetupSource setup, const char* settings, const char* list) {
  forms.Register(settings, [&forms, setup] {
    if constexpr (std::is_constructible_v<Settings, const TFormRegistry&, TSetupSource>)
      return std::make_unique<Settings>(forms, setup);
    else
      return std::make_unique<Settings>(setup);
  });
  forms.Register(list, [&forms, setup] { return std::make_unique<List>(forms, setup); });
}

void ExpectTheButtonsFollowTheSecondRow(THostWindow& window, const TListDialog& d) {
  auto* list = window.findChild<QTreeWidget*>(d.List);
  auto* edit = window.findChild<QAbstractButton*>(QString::fromStdString(d.Prefix + "_BT_Edit"));
  auto* remove = window.findChild<QAbstractButton*>(QString::fromStdString(d.Prefix + "_BT_Remove"));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(edit, nullptr);
  ASSERT_NE(remove, nullptr);
  ASSERT_EQ(list->topLevelItemCount(), 2);
  QTreeWidgetItem* row = list->topLevelItem(1);
  const QPoint onRow = list->visualItemRect(row).center();
  const QPoint belowRows(onRow.x(), list->viewport()->height() - 4);
  ASSERT_GT(belowRows.y(), list->visualItemRect(row).bottom());
  ASSERT_EQ(list->itemAt(belowRows), nullptr);

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRow);
  ASSERT_TRUE(row->isSelected());
  EXPECT_TRUE(edit->isEnabled());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, belowRows);
  // Whatever the row shows, the buttons show the same.
  EXPECT_EQ(list->currentItem(), row);
  EXPECT_EQ(edit->isEnabled(), row->isSelected());
  EXPECT_EQ(remove->isEnabled(), row->isSelected());
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, onRow);
  EXPECT_TRUE(row->isSelected());
  EXPECT_FALSE(list->topLevelItem(0)->isSelected());
  EXPECT_TRUE(edit->isEnabled());
  EXPECT_TRUE(remove->isEnabled());

  TShowingCounter settings(d.SettingsForm);
  std::string shownName = "(no name edit)";
  settings.Look = [&](QWidget& shown) {
    if (auto* name = shown.findChild<QLineEdit*>(QString::fromStdString(d.Prefix + "_E_Name")))
      shownName = name->text().toStdString();
  };
  QTest::mouseClick(edit, Qt::LeftButton);
  EXPECT_EQ(settings.Count(), 1);
  EXPECT_EQ(shownName, "Second");
}

TEST_F(ListSelectionWindows, AClickBelowTheRowsAndThenOnARowLeavesEditAndRemoveEnabledAndEditOpensIt) {
  for (int32_t id : {3, 7}) {
    const std::string name = id == 3 ? "First" : "Second";
    ASSERT_TRUE(Model().RightProfiles().Add(new CRightProfile(&Model().ServerInterface(), id, name, "", true)));
    ASSERT_TRUE(Model().StateProfiles().Add(new CStateProfile(&Model().ServerInterface(), id, name, "", true)));
    ASSERT_TRUE(Model().MonitorCycles().Add(new CMonitorCycle(&Model().ServerInterface(), id, name, "", true, 5000)));
  }
  const TListDialog dialogs[] = {
      {"right profiles", Register<TRightProfileDlg, TRightProfileListDlg>, kRightProfileListDialogName,
       "RP_LV_ProfileList", kRightProfileDialogName, "RP"},
      {"state profiles", Register<TStateProfileDlg, TStateProfileListDlg>, kStateProfileListDialogName,
       "SP_LV_ProfileList", kStateProfileDialogName, "SP"},
      {"camera cycles", Register<TCycleConfigDlg, TCycleListDlg>, kCycleListDialogName, "CC_LV_CycleList",
       kCycleConfigDialogName, "CC"},
  };
  for (const TListDialog& d : dialogs) {
    SCOPED_TRACE(d.What);
    TFormRegistry forms;
    d.Register(forms, SetupSource(), d.SettingsForm, d.ListForm);
    forms.CreateAll({});
    THostWindow& window = HostWindowOf(*forms.Find(d.ListForm));
    window.Open();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ExpectTheButtonsFollowTheSecondRow(window, d);
    window.done(0);
  }
}

}  // namespace
