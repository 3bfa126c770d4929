// The test client as its program starts it: the real start routine in this
// process, its main window on the host, closed as a user closes it.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "compat/registry.h"
#include "compat/tests/registry_test_support.h"
#include "compat/tests/temp_dir.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "tools/testclient/client_api.h"
#include "tools/testclient/main_window.h"
#include "tools/testclient/program_start.h"
#include "tools/testclient/statistics_page.h"

namespace {

using Texts = std::vector<std::string>;

// Most tests here call the real start routine, which returns only when the program ends, so their
// checks reach the window from timers that fire inside its event loop. RunProgram polls with
// MainWindow until the window is visible, hands it to the check and closes it; BoxAnswers
// dismisses message boxes that would hold up the run. The fixture points the registry at a folder
// under its temporary directory before the program starts. The statistics test goes another way
// and builds the form itself, to reach its counters directly.
QWidget* MainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == "TForm_TaviAPITestMain" && widget->isVisible()) return widget;
  return nullptr;
}

// Runs the program with the arguments; once its main window shows, check runs
// on it and the window is closed as by its close button. A deadline closes
// whatever is left open. Answers the program's exit code.
int RunProgram(const Texts& arguments, const std::function<void(QWidget&)>& check) {
  // storage owns the characters and argv only points at them, so the pointers are taken after the
  // last string is in place; a later insertion could move them. With "/config:Lab2" argc is 2 and
  // argv has three entries, the last one null.
  std::vector<std::string> storage = {"TaviAPITestClient"};
  storage.insert(storage.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& argument : storage) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(storage.size());

  bool checked = false;
  // Both timers have to be started before RunTestClient, since nothing after that call runs until
  // the program has ended.
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* window = MainWindow();
    if (!window || checked) return;
    // Set before the check runs, because a check may wait with qWaitFor, which runs events, and
    // must not be entered a second time.
    checked = true;
    poll.stop();
    // A failed ASSERT inside the check returns from the check alone, so the window is still closed
    // and the program can end.
    check(*window);
    window->close();
  });
  poll.start();
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [] {
    ADD_FAILURE() << "the program was still running after 30 s";
    // A modal dialog can run an event loop of its own inside the program's, so it is closed ahead
    // of the main window.
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    if (QWidget* window = MainWindow()) window->close();
  });
  deadline.start(30000);
  const int code = RunTestClient(argc, argv.data());
  // Without this, a program that ended before showing its window would pass with none of the
  // check's expectations tried.
  EXPECT_TRUE(checked) << "the main window never showed";
  return code;
}

using compat::testing::CurrentUserKeyExists;

class TestClientProgram : public ::testing::Test {
 protected:
  // Declared ahead of registry_, whose value is made from its path; members are built in this
  // order and destroyed in reverse.
  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_{"HALCYRA_REGISTRY", temp_ / "registry"};
};

TEST_F(TestClientProgram, TheProgramShowsItsElevenPagesAndSharedControlsAndEndsWithExitCodeZero) {
  const std::string key = "\\Software\\Quandrel\\Halcyra\\TaviApiTestClient";
  // The key has to be absent first, or finding it after the run would prove nothing.
  ASSERT_FALSE(CurrentUserKeyExists(key));
  const int code = RunProgram({}, [&](QWidget& window) {
    EXPECT_EQ(window.windowTitle(), "TaviAPI Test Client");
    EXPECT_EQ(window.size(), DesignScaled(window, QSize(750, 644)));
    EXPECT_EQ(window.minimumSize(), DesignScaled(window, QSize(750, 640)));
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    auto* pages = Child<QTabWidget>(window, "PG_Actions");
    ASSERT_NE(pages, nullptr);
    Texts tabs;
    for (int i = 0; i < pages->count(); ++i) tabs.push_back(pages->tabText(i).toStdString());
    EXPECT_EQ(tabs, (Texts{"Server", "Video/DigIO", "Q-MakroPlayer", "Illuminators", "Global options", "DB viewer",
                           "DB filter", "System statistics", "Filter Halcyra", "Filter Mirrane", "Filter Plavik"}));
    EXPECT_EQ(pages->currentIndex(), 0);
    // Its tabs wrap into rows above it; with them it takes the top 406 design pixels.
    const int pagesHeight = DesignScaled(window, 406);
    // The tab widget sits in a parent of the same object name. The parent's height covers the rows
    // of tabs and the pages together, while the tab widget itself starts below those rows.
    QWidget* control = pages->parentWidget();
    ASSERT_EQ(control->objectName(), "PG_Actions");
    EXPECT_EQ(control->height(), pagesHeight);
    EXPECT_LT(control->mapTo(&window, QPoint(0, 0)).y(), 12);
    EXPECT_GT(pages->mapTo(control, QPoint(0, 0)).y(), 30);  // two rows of tabs at least
    for (const char* edit : {"Ed_Server", "Ed_User1", "Ed_Pwd1", "Ed_User2", "Ed_Pwd2"})
      EXPECT_TRUE(Child<QLineEdit>(window, edit)->isVisible()) << edit;
    EXPECT_EQ(Child<QLineEdit>(window, "Ed_Server")->text(), "127.0.0.1");
    EXPECT_EQ(Child<QLineEdit>(window, "Ed_User1")->text(), "sysadmin");
    EXPECT_EQ(Child<QLineEdit>(window, "Ed_Pwd1")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Child<QLineEdit>(window, "Ed_Pwd2")->echoMode(), QLineEdit::Password);
    Texts buttons;
    for (const char* name : {"Btn_Connect", "Btn_Disconnect", "Btn_RecMacro", "Btn_RunMacro", "Btn_SendCmd1",
                             "Btn_ClearLog", "Btn_LoadParams", "Btn_SaveParams"}) {
      auto* button = Child<QPushButton>(window, name);
      ASSERT_NE(button, nullptr);
      EXPECT_TRUE(button->isVisible()) << name;
      // A widget's own y() counts from its parent, so positions are mapped to the window before
      // they are compared.
      EXPECT_GT(button->mapTo(&window, QPoint(0, 0)).y(), pagesHeight) << name;  // below the pages
      buttons.push_back(button->text().toStdString());
    }
    EXPECT_EQ(buttons, (Texts{"Conn", "Dcon", "Rec", "Run", "Send", "Clear", "Load", "Save"}));
    auto* logButton = Child<QToolButton>(window, "Btn_Log");  // a toggle button, down
    ASSERT_NE(logButton, nullptr);
    EXPECT_EQ(logButton->text(), "Log");
    EXPECT_TRUE(logButton->isChecked());
    EXPECT_GT(logButton->mapTo(&window, QPoint(0, 0)).y(), pagesHeight);
    EXPECT_EQ(Child<QPushButton>(window, "Btn_Connect")->toolTipDuration(), 20000);
    auto* commands = Child<QComboBox>(window, "CB_CommandList");
    EXPECT_TRUE(commands->isEditable());
    EXPECT_EQ(commands->currentText(), "CrossSwitch(1,1,0)");
    for (const char* shape : {"Shape_Connected", "Shape_RecMacro", "Shape_RunMacro", "Shape_Refreshing"})
      EXPECT_TRUE(Child<QWidget>(window, shape)->isVisible()) << shape;
    for (const char* right : {"Lab_RightSupervisor", "Lab_RightGeneric5"})
      EXPECT_EQ(Child<QLabel>(window, right)->palette().color(QPalette::Window), QColor(0, 0, 0)) << right;
    auto* log = Child<QPlainTextEdit>(window, "Memo_Log");
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->toPlainText(), "");
    const int logBottom = log->mapTo(&window, QPoint(0, log->height())).y();
    EXPECT_GE(logBottom, window.height() - 15);  // the log fills the bottom
    SaveScreenshot(window, "testclient_main_window.png");
    // The log takes what the window grows; the pages keep their height.
    const int logHeight = log->height();
    // The layout follows the new size while events run, hence the wait. The log must gain at least
    // the full 150 pixels, which leaves nothing of the growth for the pages above it.
    window.resize(window.width() + 100, window.height() + 150);
    EXPECT_TRUE(QTest::qWaitFor([&] { return log->height() >= logHeight + 150; }, 5000));
    EXPECT_EQ(control->height(), pagesHeight);
    EXPECT_GT(control->width(), window.width() - 50);
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(CurrentUserKeyExists(key));  // written at the start, kept to the close
}

TEST_F(TestClientProgram, AConfigurationNameShowsInTheCaptionAndNamesTheSettingsKey) {
  const int code = RunProgram({"/config:Lab2"}, [](QWidget& window) {
    EXPECT_EQ(window.windowTitle(), "TaviAPI Test Client  [ Lab2 ]");
  });
  EXPECT_EQ(code, 0);
  // The name is joined to the default key with an underscore, Lab2 giving TaviApiTestClient_Lab2.
  // The plain key must stay absent, so that a named configuration does not touch the default
  // settings.
  EXPECT_TRUE(CurrentUserKeyExists("\\Software\\Quandrel\\Halcyra\\TaviApiTestClient_Lab2"));
  EXPECT_FALSE(CurrentUserKeyExists("\\Software\\Quandrel\\Halcyra\\TaviApiTestClient"));
}

// Answers every message box with OK and keeps its text.
class BoxAnswers {
 public:
  BoxAnswers() {
    timer_.setInterval(10);
    // A message box runs events while it is open, so the timer still fires and can answer it from
    // inside the blocked call. The object has to live as long as the run it serves.
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // The cast gives null when no modal window is open and also when the open one is not a
      // message box; such a window is left alone.
      if (!box) return;
      // The text is read before the box is accepted, as the box may not outlive its answer.
      shown_.push_back(box->text().toStdString());
      box->accept();
    });
    timer_.start();
  }
  const Texts& Shown() const { return shown_; }

 private:
  QTimer timer_;
  Texts shown_;
};

std::string FileBytes(const std::string& path) {
  // Binary mode keeps line ends as they are, so contents compare byte for byte. A file that cannot
  // be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Occurrences(const std::string& text, const std::string& part) {
  size_t count = 0;
  // The search goes on one character after each hit, so overlapping hits count too: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(TestClientProgram, AFailureWhileTheFormsAreMadeShowsTheErrorBoxAndTheExitCodeIsZero) {
  const std::string folder = temp_ / "registry";
  // An output stream does not create directories, so the folder must exist before a hive is
  // written into it.
  std::filesystem::create_directories(folder);
  struct Case {
    const char* what;
    std::string registry;  // the folder the program is given
    std::string hive;      // written into <registry>/HKCU.reg, none when empty
  };
  const Case cases[] = {
      // A registry folder that is a file: the settings key cannot be made.
      {"a folder that is a file", temp_ / "not-a-folder", ""},
      // A hive that does not parse stays an error; only one over the size limit is passed over.
      {"a hive that does not parse", folder,
       "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software]\n\"v\"=dword:zz\n"},
  };
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // program runs.
  std::ofstream(temp_ / "not-a-folder") << "x";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Replaces the fixture's folder for this case only and goes out of scope at the end of each
    // turn.
    compat::testing::ScopedEnv registry("HALCYRA_REGISTRY", c.registry);
    if (!c.hive.empty()) std::ofstream(c.registry + "/HKCU.reg", std::ios::binary) << c.hive;
    // A new object for each case, so the count below covers the boxes of this run alone.
    BoxAnswers boxes;
    std::vector<std::string> storage = {"TaviAPITestClient"};
    char* argv[] = {storage[0].data(), nullptr};
    int argc = 1;
    // Called directly, since RunProgram reports a failure when no main window shows, and here none
    // may.
    EXPECT_EQ(RunTestClient(argc, argv), 0);
    // Stops the test unless there is exactly one text, which makes the access to the first one
    // below valid.
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_TRUE(boxes.Shown()[0].starts_with("Failed to create key \\Software\\Quandrel\\Halcyra\\TaviApiTestClient"))
        << boxes.Shown()[0];
    EXPECT_EQ(MainWindow(), nullptr);
    if (!c.hive.empty()) {
      // The failed start must leave the unreadable hive as it was, not replace it with fresh
      // settings.
      EXPECT_EQ(FileBytes(c.registry + "/HKCU.reg"), c.hive);
    }
  }
}

TEST_F(TestClientProgram, AHiveOverTheSizeLimitLeavesTheSettingsUnreadAndTheWindowWorks) {
  // The settings key names a server; padding values carry the file over the limit.
  std::filesystem::create_directories(temp_ / "registry");
  const std::string path = temp_ / "registry/HKCU.reg";
  std::string hive =
      "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Quandrel\\Halcyra\\TaviApiTestClient]\n"
      "\"Server\"=\"10.9.9.9\"\n\n[HKEY_CURRENT_USER\\Software\\Padding]\n";
  // The loop ends only when the text is larger than the limit; a file of exactly the limit would
  // not do. Each line adds a little over 200 bytes, so about 39,600 values are needed for 8388608
  // bytes, and the index keeps their names distinct.
  for (int i = 0; hive.size() <= compat::kMaxRegistryFileBytes; ++i)
    hive += "\"P" + std::to_string(i) + "\"=\"" + std::string(200, 'p') + "\"\n";
  std::ofstream(path, std::ios::binary) << hive;
  BoxAnswers boxes;
  ::testing::internal::CaptureStderr();
  const int code = RunProgram({}, [](QWidget& window) {
    // The hive names another server, so the default in the edit shows that its settings were not
    // taken over.
    EXPECT_EQ(Child<QLineEdit>(window, "Ed_Server")->text(), "127.0.0.1");  // the default
    EXPECT_EQ(Child<QLineEdit>(window, "Ed_User1")->text(), "sysadmin");
    auto* pages = Child<QTabWidget>(window, "PG_Actions");
    // A real click in the middle of the eighth tab, "System statistics", shows that the window
    // still reacts to the user.
    QTest::mouseClick(pages->tabBar(), Qt::LeftButton, {}, pages->tabBar()->tabRect(7).center());
    EXPECT_EQ(pages->currentIndex(), 7);
  });
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 0);
  EXPECT_EQ(boxes.Shown(), Texts{});  // neither at the start nor at the close
  // Exactly one message for the whole run, from the start to the close, with the path and the true
  // size of the file in it.
  EXPECT_EQ(Occurrences(errors, "registry file '" + path + "' is " + std::to_string(hive.size()) +
                                    " bytes, over the limit of 8 MB (8388608 bytes)"),
            1u)
      << errors;
  // Compared inside EXPECT_TRUE, because EXPECT_EQ would print both texts of over 8 MB on a
  // failure.
  EXPECT_TRUE(FileBytes(path) == hive);
}

TEST_F(TestClientProgram, TheStatisticsPageShowsItsCountsAndResetClearsThem) {
  TProcTestClientApi api;
  TTestClientContext context;
  context.Api = &api;
  context.Pause = [](int) {};
  TForm_TaviAPITestMain form(context);
  THostWindow& window = HostWindowOf(form);
  window.Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* pages = Child<QTabWidget>(window, "PG_Actions");
  pages->setCurrentIndex(7);
  // The page was changed on the widget; the form's own state has to follow it.
  EXPECT_EQ(form.Form().Get<TPageControlState>("PG_Actions").ActivePage, 7);
  TStatisticsPage& statistics = form.Statistics();
  // Two notifications and one sent message lead to the 2 and the 1 below. Code 81 is the only one
  // counted twice, so the 2 at Lab_UserLogin shows that repeated events add up.
  statistics.CountNotification(12, false);
  statistics.CountSystemAction(81);
  statistics.CountSystemAction(81);
  statistics.CountNotification(11, false);
  statistics.CountMessageSent();
  // The labels are read from the widgets, so the new counts have to be carried there first.
  form.Refresh();
  auto colour = [&](const char* shape) {
    QWidget* circle = window.ControlWidget(shape);
    // The colour is read from the drawn picture, at the centre of the circle, where its edge
    // cannot mix in.
    return circle->grab().toImage().pixelColor(circle->width() / 2, circle->height() / 2);
  };
  EXPECT_EQ(Child<QLabel>(window, "Lab_UserLogin")->text(), "2");
  EXPECT_EQ(Child<QLabel>(window, "Lab_NotificationsReceived")->text(), "2");
  EXPECT_EQ(Child<QLabel>(window, "Lab_MessagesSent")->text(), "1");
  EXPECT_EQ(colour("Sh_GoingShutdown"), QColor(0xFF, 0, 0));
  EXPECT_EQ(colour("Sh_UserLogin"), QColor(0, 0xFF, 0));
  SaveScreenshot(window, "testclient_statistics.png");
  QTest::mouseClick(Child<QPushButton>(window, "Btn_ResetDisplay"), Qt::LeftButton);
  // The label names are built from the event table, UserLogin giving Lab_UserLogin, so an event
  // added to the table is checked here as well.
  for (const TStatisticsEvent& event : kStatisticsEvents)
    EXPECT_EQ(Child<QLabel>(window, ("Lab_" + std::string(event.Name)).c_str())->text(), "0") << event.Name;
  EXPECT_EQ(Child<QLabel>(window, "Lab_NotificationsReceived")->text(), "0");
  EXPECT_EQ(colour("Sh_GoingShutdown"), QColor(0, 0xFF, 0));
  window.close();
  EXPECT_FALSE(form.IsShowing());
}

}  // namespace
