// A mouse click on the lists of the right profile dialogs and of the logging
// list reaches their Click handlers: the focused row becomes the selection
// again after a Ctrl+click took it out, which a selection change alone does not.
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "setup/logic/foreign_action_names.h"
#include "setup/logic/logging_catalogue.h"
#include "setup/logic/logging_dialog.h"
#include "setup/logic/logging_list_dialog.h"
#include "setup/logic/right_profile_dialog.h"
#include "setup/logic/right_profile_list_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/log_settings.h"
#include "setupmodel/profile_lists.h"
#include "setupmodel/resource.h"
#include "setupmodel/right_profile.h"

namespace {

THostWindow& Show(TFormPresenter& form) {
  THostWindow& window = HostWindowOf(form);
  window.Open();
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  return window;
}

// A Ctrl+click on the focused, selected first row takes it out of the
// selection, and the list's Click handler selects the focused row again; the
// same row taken out by a selection change stays out.
void ExpectTheClickSelectsTheFocusedRow(THostWindow& window, const std::string& name) {
  SCOPED_TRACE(name);
  auto* tree = window.findChild<QTreeWidget*>(QString::fromStdString(name));
  ASSERT_NE(tree, nullptr);
  ASSERT_GE(tree->topLevelItemCount(), 2);
  const TListViewState& rows = window.Form().Get<TListViewState>(name);
  QTreeWidgetItem* first = tree->topLevelItem(0);
  tree->scrollToItem(first);
  const QPoint at = tree->visualItemRect(first).center();
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
  ASSERT_TRUE(first->isSelected());
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::ControlModifier, at);
  EXPECT_EQ(tree->currentItem(), first);
  EXPECT_TRUE(first->isSelected());
  EXPECT_TRUE(rows.Item(0).Selected);
  first->setSelected(false);  // no click
  EXPECT_FALSE(first->isSelected());
  EXPECT_FALSE(rows.Item(0).Selected);
}

class ListClickWindows : public ::testing::Test, public browse_test::TBrowseTestSetup {};

TEST_F(ListClickWindows, TheRightProfileListAndItsFiveResourceListsSelectTheFocusedRowOnAClick) {
  for (int32_t id : {3, 7}) {
    ASSERT_TRUE(Model().RightProfiles().Add(
        new CRightProfile(&Model().ServerInterface(), id, "Profile " + std::to_string(id), "", true)));
  }
  TFormRegistry forms;
  const auto setup = [this] { return &Model(); };
  forms.Register(kRightProfileDialogName, [setup] { return std::make_unique<TRightProfileDlg>(setup); });
  forms.Register(kRightProfileListDialogName,
                 [&forms, setup] { return std::make_unique<TRightProfileListDlg>(forms, setup); });
  forms.CreateAll({});
  auto& list = *forms.FindAs<TRightProfileListDlg>(kRightProfileListDialogName);
  THostWindow& listWindow = Show(list);
  ExpectTheClickSelectsTheFocusedRow(listWindow, "RP_LV_ProfileList");
  listWindow.done(0);

  // A profile with two entries in each of its five lists.
  CKC0_SO_Interface* matrix = AddInterface(100, 9, "Matrix");
  auto* profile = static_cast<CRightProfile*>(Model().RightProfiles().FindByGlobalID(3));
  for (int32_t id : {1, 2}) {
    TVideoInput* input = AddInput(matrix, id, "Camera " + std::to_string(id));
    TVideoOutput* output = AddOutput(matrix, id, "Monitor " + std::to_string(id));
    auto* contact = new TOutputContact(matrix, id, id, "Relay " + std::to_string(id), "", true, 0, 0, 0);
    ASSERT_TRUE(Model().OutputContacts().Add(contact));
    profile->VideoInputs().AddEntry(new CVideoInputEntry(input));
    profile->VideoOutputs().AddEntry(new CVideoOutputEntry(output, true));
    profile->OutputContacts().AddEntry(new COutputContactEntry(contact, true));
    profile->PTZHeads().AddEntry(new CPTZEntry(input));
    profile->VideoSensors().AddEntry(new CVSEntry(input));
  }
  auto& settings = *forms.FindAs<TRightProfileDlg>(kRightProfileDialogName);
  settings.Current = profile;
  THostWindow& settingsWindow = Show(settings);
  for (const auto& group : settings.Groups()) ExpectTheClickSelectsTheFocusedRow(settingsWindow, group.List);
  settingsWindow.done(0);
}

TEST_F(ListClickWindows, TheLoggingListSelectsTheFocusedRowOnAClick) {
  CSetupLogInfoList entries;
  entries.ReadFromRegistry(nullptr);
  const TLoggingCatalogue catalogue(&MrvActionNames(), nullptr);
  TFormRegistry forms;
  forms.Register(kLoggingListDialogName, [&] {
    return std::make_unique<TLoggingListDlg>(forms, catalogue, [&entries] { return &entries; });
  });
  forms.Register(kLoggingDialogName, [] { return std::make_unique<TLoggingDlg>(); });
  forms.CreateAll({});
  THostWindow& window = Show(*forms.Find(kLoggingListDialogName));
  ExpectTheClickSelectsTheFocusedRow(window, "LG_LV_Logging");
  window.done(0);
}

}  // namespace
