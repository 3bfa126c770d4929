// The user configuration dialog shown by the host on the offscreen platform:
// the rights box with the thirteen rights under the setup's generic names,
// the right profile field, the second users and the buttons, saved as a
// screenshot.
#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/logic/add_second_user_dialog.h"
#include "setup/logic/user_config_dialog.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"
#include "setup/toolkit/setup_connection.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setup/toolkit/tests/shell_test_support.h"
#include "setupmodel/users.h"

namespace {

// Combines the gtest fixture with the browse test setup, whose Model() gives both tests the setup
// they add users to.
class UserConfigWindow : public ::testing::Test, public browse_test::TBrowseTestSetup {};

TEST_F(UserConfigWindow, ShowsTheRightsTheirGenericNamesAndTheSecondUsers) {
  const char* generics[] = {"Open doors", "Arm zones", "Print", "Export", "Archive"};
  // The index is zero-based but the box names start at one: Names[0], "Open doors", must appear on
  // UC_CB_Generic1 and Names[4], "Archive", on UC_CB_Generic5.
  for (int i = 0; i < 5; ++i) Model().GenericRights.Names[i] = generics[i];
  // The raw pointer is used again after AddUser, so the test relies on the user list keeping this
  // very object.
  auto* anna = new CUser(&Model(), 20, "Anna", "", "", "", "", 0, 2);
  ASSERT_TRUE(Model().Users().AddUser(anna, true));
  // Locals are destroyed in reverse order, so the port has to be declared before the connection
  // that is built on it.
  shell_test::TScriptedSetupPort port;
  CQX_Connection connection(port);
  // A manager of its own would delete the test's setup: it only names the login user here.
  auto manager = std::make_unique<CQX_SetupObjectManager>(nullptr, connection);
  manager->LoginUserID = 1;
  TFormRegistry forms;
  TUserConfigDlg dialog(forms);
  dialog.SetUser(manager.get(), anna);
  dialog.Create();
  THostWindow& window = HostWindowOf(dialog);
  window.Open();
  window.activateWindow();
  // The wait gives up after a timeout and returns false; ASSERT then ends the test before the
  // checks that need an open window.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(window.windowTitle(), "User configuration (Anna)");

  auto* rights = window.findChild<QGroupBox*>("UC_GB_Administration");
  ASSERT_NE(rights, nullptr);
  EXPECT_EQ(rights->title(), "Access authorization");
  // Pairs a control name with the caption expected on it. The five generic captions repeat the
  // names set above, the other eight are fixed texts of the dialog.
  const std::pair<const char*, std::string> boxes[] = {
      {"UC_CB_Setup", "Setup"},
      {"UC_CB_Supervisor", "Administrator"},
      {"UC_CB_MultiLogin", "Multilogin"},
      {"UC_CB_AccessDatabase", "Database access"},
      {"UC_CB_ControlDatabase", "Database control"},
      {"UC_CB_Generic1", "Open doors"},
      {"UC_CB_Generic2", "Arm zones"},
      {"UC_CB_Generic3", "Print"},
      {"UC_CB_Generic4", "Export"},
      {"UC_CB_Generic5", "Archive"},
      {"UC_CB_DirectActions", "Direct actions"},
      {"UC_CB_SpecialActions", "Special actions"},
      {"UC_CB_AlarmActions", "Alarm actions"},
  };
  for (const auto& [name, caption] : boxes) {
    auto* box = window.findChild<QCheckBox*>(name);
    ASSERT_NE(box, nullptr) << name;
    // Qt reports a widget as visible only while its parents are shown too, so this check needs the
    // window opened above.
    EXPECT_TRUE(box->isVisible()) << name;
    EXPECT_TRUE(box->isEnabled()) << name;
    EXPECT_EQ(box->text().toStdString(), caption) << name;
  }
  // The loop above has already asserted that this box exists, so the result of findChild can be
  // used directly.
  EXPECT_TRUE(window.findChild<QCheckBox*>("UC_CB_Setup")->isChecked());
  auto* seconds = window.findChild<QGroupBox*>("UC_GB_SecondUsers");
  ASSERT_NE(seconds, nullptr);
  EXPECT_EQ(seconds->title(), "Force presence of a second user");
  auto* label = window.findChild<QLabel*>("UC_L_UserList");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "List of second users:");
  EXPECT_EQ(window.findChild<QLabel*>("UC_L_RightProfile")->text(), "Right profile:");
  for (const char* name : {"UC_BT_RightProfile", "UC_BT_Add", "UC_BT_Delete", "UC_BT_DeleteAll", "UC_BT_Password",
                           "UC_BT_Ok", "UC_BT_Cancel"}) {
    // Searching by the base class finds push buttons and tool buttons alike, so the test does not
    // depend on the kind of button.
    auto* button = window.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isVisible()) << name;
  }
  SaveScreenshot(window, "taviset_user_configuration.png");
  window.done(0);
  // The manager must not delete the test's setup.
  CurrentSetupReference() = nullptr;
  manager.reset();
  // The reference is shared beyond this test, so it is put back once the manager is gone.
  CurrentSetupReference() = &Model();
}

// The dialog that adds a second user, drawn whole.
TEST_F(UserConfigWindow, TheSecondUserDialogIsDrawnWhole) {
  auto* anna = new CUser(&Model(), 20, "Anna", "", "", "", "", 0, 2);
  ASSERT_TRUE(Model().Users().AddUser(anna, true));
  TAddSecondUserDlg dialog(Model(), *anna);
  dialog.Create();
  THostWindow& window = HostWindowOf(dialog);
  window.Open();
  // EXPECT prints the returned verdict on failure and carries on, so the window is still closed
  // below.
  EXPECT_EQ(ShownFormVerdict(window), "");
  window.done(0);
}

}  // namespace
