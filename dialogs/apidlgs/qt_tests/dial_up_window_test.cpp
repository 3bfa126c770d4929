// The dial dialog during a real dial against the remote-access stand-in, and
// the dial-up settings dialog over the stand-in's phone book, as windows.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "dialogs/apidlgs/client_api.h"
#include "dialogs/apidlgs/edit_dial_up_form.h"
#include "dialogs/apidlgs/ras_dial_links.h"
#include "dialogs/apidlgs/remote_connection.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "dialogs/common/host/qt_dialog_services.h"

namespace {

// Waits pass at once; at each the test may act on the windows.
class TStepClock : public IDialClock {
 public:
  TStepClock() : m_former(SetDialClock(this)) {}
  ~TStepClock() override { SetDialClock(m_former); }
  void Wait(uint32_t) override {
    QApplication::processEvents();
    if (OnWait) OnWait();
  }
  std::function<void()> OnWait;

 private:
  IDialClock* m_former;
};

QWidget* TopLevel(const char* name) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->objectName() == name && widget->isVisible()) return widget;
  }
  return nullptr;
}

// The stand-in through HALCYRA_LIB_DIR with a script in a folder of the test.
class DialUpWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/halcyra-dialup-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    setenv("HALCYRA_LIB_DIR", RASAPI32_STANDIN_DIR, 1);
    setenv("HALCYRA_RAS_SCRIPT", (folder_ + "/script").c_str(), 1);
    setenv("HALCYRA_RAS_LOG", (folder_ + "/log").c_str(), 1);
    SetRasAvailable(true);
    former_services_ = SetDialogServices(&services_);
  }
  void TearDown() override {
    SetDialogServices(former_services_);
    SetRasAvailable(false);
    std::filesystem::remove_all(folder_);
  }
  void Script(const std::string& text) { std::ofstream(folder_ + "/script") << text; }
  std::string folder_;
  TQtDialogServices services_;
  IDialogServices* former_services_ = nullptr;
};

TEST_F(DialUpWindow, TheDialDialogDuringACountdown) {
  Script("text 678 There was no answer.\nentry ISP\nevent 0 1 0 678\n");
  TRemoteConnectionList list(ProcApiClient());
  TNewConnectionInput input;
  input.Name = "Office";
  input.ConnectionType = ConnectionType::DialUp;
  input.DialUpEntry = "ISP";
  input.DialUpAttempts = 3;
  input.DialUpDelay = 5;
  TRemoteConnection connection(list, input);
  TStepClock clock;
  bool grabbed = false;
  clock.OnWait = [&] {
    QWidget* window = TopLevel("TRasDialDlg");
    if (window == nullptr || grabbed) return;
    auto* delay = window->findChild<QLabel*>("lbDelay");
    ASSERT_NE(delay, nullptr);
    if (delay->text() != "Delay 3 seconds") return;
    grabbed = true;
    EXPECT_EQ(window->windowTitle(), "Connecting to ISP");
    EXPECT_EQ(QApplication::activeModalWidget(), window);  // the other windows take no input
    EXPECT_EQ(window->findChild<QPlainTextEdit*>("StatusMemo")->toPlainText(),
              "Dialing (1. try)\nThere was no answer.");
    auto* retry = window->findChild<QPushButton*>("BtnRetry");
    auto* abort = window->findChild<QPushButton*>("BtnAbort");
    ASSERT_TRUE(retry && abort);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_EQ(abort->text(), "Abort");
    SaveScreenshot(*window, "taviapidlgs_dial_countdown.png");
    QTest::mouseClick(abort, Qt::LeftButton);
  };
  EXPECT_FALSE(ExecuteDialDlg(*connection.DialUp));
  EXPECT_TRUE(grabbed);
  EXPECT_EQ(TopLevel("TRasDialDlg"), nullptr);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(DialUpWindow, TheSettingsDialogShowsThePhoneBookAndTheLogonData) {
  Script("entry ISP\nlogon alice secret office 0301234\nentry Backup\n");
  TFrmEditDialUp form;
  form.Attempts = 3;
  form.Delay = 20;
  THostWindow& window = HostWindowOf(form);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(window.windowTitle(), "Configure Dial-Up connection");
  auto* entries = window.findChild<QComboBox*>("cbDialUpConnections");
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(entries->count(), 2);
  EXPECT_EQ(entries->currentText(), "ISP");
  EXPECT_EQ(window.findChild<QLineEdit*>("edUsername")->text(), "alice");
  EXPECT_EQ(window.findChild<QLineEdit*>("edPassword")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(window.findChild<QLineEdit*>("edDomain")->text(), "office");
  EXPECT_EQ(window.findChild<QLineEdit*>("edCallback")->text(), "0301234");
  EXPECT_EQ(window.findChild<QSpinBox*>("edDialRepeatCount")->value(), 3);
  EXPECT_EQ(window.findChild<QSpinBox*>("edDialDelay")->value(), 20);
  EXPECT_EQ(window.findChild<QSpinBox*>("edDialDelay")->maximum(), 999);
  SaveScreenshot(window, "taviapidlgs_dial_up_settings.png");
}

}  // namespace
