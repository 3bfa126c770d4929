// The right profile settings dialog shown by the host on the offscreen
// platform: the profile's fields and the five resource groups, each with its
// list, "Disabled", the two list kinds and its three buttons; saved as a
// screenshot.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/logic/right_profile_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setupmodel/right_profile.h"

namespace {

// Adds one right profile to the setup model, opens the settings dialog on it and checks the
// profile's fields, then goes through the resource groups the dialog itself reports. Groups()
// supplies the widget names, while the expected captions stand in the test and are matched to the
// groups by position. Widgets of a group are looked up inside that group's box, so a control
// placed in the wrong box counts as missing. Current is set before Create, and the visibility
// checks need the window to be open.
class RightProfileWindow : public ::testing::Test, public browse_test::TBrowseTestSetup {};

TEST_F(RightProfileWindow, ShowsTheFiveGroupsWithTheirControls) {
  auto* profile = new CRightProfile(&Model().ServerInterface(), 4, "Guards", "night shift", true);
  // A refused profile ends the test before the dialog is given the pointer.
  ASSERT_TRUE(Model().RightProfiles().Add(profile));
  TRightProfileDlg dialog([this] { return &Model(); });
  dialog.Current = profile;
  dialog.Create();
  THostWindow& window = HostWindowOf(dialog);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(window.windowTitle(), "Right profile settings");
  EXPECT_EQ(window.findChild<QLineEdit*>("RP_E_Name")->text(), "Guards");
  EXPECT_EQ(window.findChild<QLineEdit*>("RP_E_ProfileID")->text(), "4");
  EXPECT_EQ(window.findChild<QCheckBox*>("RP_CB_Enabled")->text(), "Active");

  // Needs one caption for each entry of dialog.Groups(), in the same order, because the loop below
  // uses one index for both.
  const char* captions[] = {"Video inputs", "Video outputs", "Digital outputs", "PTZ heads", "Video sensors"};
  for (size_t i = 0; i < dialog.Groups().size(); ++i) {
    const auto& group = dialog.Groups()[i];
    // Adds the box name to the failures of this pass; the checks are the same for all groups and
    // could not be told apart otherwise.
    SCOPED_TRACE(group.Box);
    auto* box = window.findChild<QGroupBox*>(group.Box);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->title(), captions[i]);
    auto* rows = box->findChild<QTreeWidget*>(group.List);
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->headerItem()->text(0), "Global ID");
    EXPECT_EQ(rows->headerItem()->text(1), "Name");
    EXPECT_NEAR(rows->header()->sectionSize(1), DesignScaled(*rows, 90), 1);  // column edges are scaled
    auto* disabled = box->findChild<QCheckBox*>(group.Disabled);
    ASSERT_NE(disabled, nullptr);
    EXPECT_EQ(disabled->text(), "Disabled");
    EXPECT_EQ(box->findChild<QRadioButton*>(group.Block)->text(), "Blocking list");
    EXPECT_EQ(box->findChild<QRadioButton*>(group.Allowed)->text(), "Allowed list");
    // The profile was built without any resource lists, and "Allowed list" is the choice expected
    // in that state.
    EXPECT_TRUE(box->findChild<QRadioButton*>(group.Allowed)->isChecked());
    for (auto [name, caption] : {std::pair{group.Add, "Add ..."}, std::pair{group.Remove, "Remove"},
                                 std::pair{group.RemoveAll, "Remove All"}}) {
      auto* button = box->findChild<QAbstractButton*>(name);
      ASSERT_NE(button, nullptr) << name;
      EXPECT_TRUE(button->isVisible()) << name;
      EXPECT_EQ(button->text().toStdString(), caption) << name;
    }
  }
  // Taken before done(0), while the window is still shown.
  SaveScreenshot(window, "taviset_right_profile.png");
  window.done(0);
}

}  // namespace
