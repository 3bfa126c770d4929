// libTaviAPIDlgs.so through its exports only, as a program links it: its
// dialogs are found among the application's windows and driven with QTest.
// RealServer.* run against the server that acceptance.test_taviapidlgs_library
// starts in a network namespace of its own (HALCYRA_REAL_SERVER set).
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/registry_folder.h"
#include "dialog_checks.h"
#include "compat/registry.h"
#include "dialogs/apidlgs/tavi_api_dlgs.h"
#include "procapi/exports/tavi_api.h"

namespace {

constexpr char kSysadminDigest[] = "7f31c0e95b2d8a4617c3e0b9d5a28f14";  // the server's default
constexpr char kConnectionsKey[] = "Software\\Quandrel\\Halcyra\\Connections";

TaviAPIDlgs_ConnectParams Params(const std::string& caption) {
  TaviAPIDlgs_ConnectParams params{};
  params.Size = sizeof params;
  std::strncpy(params.Caption, caption.c_str(), sizeof params.Caption - 1);
  return params;
}

// Calls the export while script acts on the connection list dialog it shows.
bool WithListDialog(const std::function<void(QWidget&)>& script, const std::function<bool()>& call) {
  return WithModal<bool>("TConnectDlg", script, call);
}

QTreeWidget* ServerList(QWidget& dialog) { return dialog.findChild<QTreeWidget*>("ServerList"); }

std::vector<std::string> Row(QTreeWidget* tree, int row) {
  std::vector<std::string> texts;
  for (int column = 0; column < tree->columnCount(); ++column)
    texts.push_back(tree->topLevelItem(row)->text(column).toStdString());
  return texts;
}

// Selects the first row with the mouse and presses Enter in the list.
void ConnectFirstRow(QWidget& dialog) {
  QTreeWidget* tree = ServerList(dialog);
  ASSERT_NE(tree, nullptr);
  ASSERT_GE(tree->topLevelItemCount(), 1);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
  QTest::keyClick(tree, Qt::Key_Return);
}

// A registry of the test's own with the saved connection "Lab" (LAN,
// 127.0.0.1, Sysadmin with the saved default digest). Afterwards a disconnect
// export makes the library forget the list it read.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<apidlgs_test::TRegistryFolder>();
    compat::RegistryKey key;
    ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kCurrentUser, std::string(kConnectionsKey) + "\\Lab", &key),
              compat::RegistryStatus::kOk);
    key.WriteString("Address", "127.0.0.1");
    key.WriteString("UserName", "Sysadmin");
    key.WriteDword("ConfigBool", 1);
    key.WriteDword("AutoConnect", 0);
    key.WriteString("ConfigState", kSysadminDigest);
    key.WriteDword("ConnectionType", 1);
  }
  void TearDown() override {
    int32_t none = 0;
    TaviAPIDlgs_Database_Disconnect(&none);
    folder_.reset();
  }
  std::unique_ptr<apidlgs_test::TRegistryFolder> folder_;
};

using LibraryDialog = LibraryTest;

TEST_F(LibraryDialog, AnEmptyCaptionShowsConnectWithTheSavedConnectionAndEveryCloseAnswersFalse) {
  EXPECT_TRUE(TaviAPIDlgs_Initialize(0));
  const std::vector<std::function<void(QWidget&)>> closes = {
      [](QWidget& dialog) { QTest::mouseClick(dialog.findChild<QPushButton*>("BtnClose"), Qt::LeftButton); },
      [](QWidget& dialog) { QTest::keyClick(ServerList(dialog), Qt::Key_Escape); },
      [](QWidget& dialog) { dialog.close(); },  // the window's close button
  };
  for (size_t i = 0; i < closes.size(); ++i) {
    int32_t handle = 77;
    const bool connected = WithListDialog(
        [&](QWidget& dialog) {
          EXPECT_EQ(dialog.windowTitle(), "Connect...");
          auto* bar = dialog.findChild<QMenuBar*>("MainMenu1");
          ASSERT_NE(bar, nullptr);
          EXPECT_EQ(bar->actions().value(0)->text(), "&Connections");
          QTreeWidget* tree = ServerList(dialog);
          ASSERT_NE(tree, nullptr);
          std::vector<std::string> headers;
          for (int c = 0; c < tree->columnCount(); ++c) headers.push_back(tree->headerItem()->text(c).toStdString());
          EXPECT_EQ(headers, (std::vector<std::string>{"Name of connection", "Computer name", "Type of connection", "Status"}));
          ASSERT_EQ(tree->topLevelItemCount(), 1);
          EXPECT_EQ(Row(tree, 0), (std::vector<std::string>{"Lab", "127.0.0.1", "LAN", ""}));
          EXPECT_EQ(dialog.findChild<QPushButton*>("BtnConnect")->text(), "Connect");
          EXPECT_EQ(dialog.findChild<QPushButton*>("BtnClose")->text(), "Close");
          if (i == 0) {
            tree->topLevelItem(0)->setSelected(true);
            SaveWindowGrab(dialog, "taviapidlgs_connect_list.png");
          }
          closes[i](dialog);
        },
        [&] { return TaviAPIDlgs_DevicePort_Connect(Params(""), &handle); });
    EXPECT_FALSE(connected) << i;
    EXPECT_EQ(handle, 77) << i;
  }
}

TEST_F(LibraryDialog, ANullHandleVariableOrAnotherThreadFailsTheExportWithoutADialog) {
  EXPECT_FALSE(TaviAPIDlgs_Database_Connect(Params("x"), nullptr));
  EXPECT_FALSE(TaviAPIDlgs_SetupPort_Disconnect(nullptr));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  int32_t handle = 8;
  bool result = true;
  std::thread other([&] { result = TaviAPIDlgs_Database_Connect(Params("x"), &handle); });
  other.join();
  EXPECT_FALSE(result);  // dialogs run on the GUI thread only
  EXPECT_EQ(handle, 8);
}

// What a database client of the server was told.
struct TNotifications {
  std::mutex Lock;
  std::condition_variable Arrived;
  std::vector<int32_t> Kinds;

  static void Callback(void* user, int32_t kind, intptr_t) {
    auto* self = static_cast<TNotifications*>(user);
    std::lock_guard<std::mutex> guard(self->Lock);
    self->Kinds.push_back(kind);
    self->Arrived.notify_all();
  }
  bool WaitFor(int32_t kind) {
    std::unique_lock<std::mutex> guard(Lock);
    return Arrived.wait_for(guard, std::chrono::seconds(30), [&] {
      for (int32_t k : Kinds)
        if (k == kind) return true;
      return false;
    });
  }
};

class RealServer : public LibraryTest {
 protected:
  void SetUp() override {
    if (!std::getenv("HALCYRA_REAL_SERVER")) GTEST_SKIP() << "needs the server of acceptance.test_taviapidlgs_library";
    LibraryTest::SetUp();
  }
};

TEST_F(RealServer, ASetupLoginConnectsTransfersTheSetupAndRefusesASecondConnectUntilDisconnected) {
  // Connected through the dialog captioned by the caller.
  int32_t handle = 0;
  ASSERT_TRUE(WithListDialog(
      [](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Setup login");
        QTreeWidget* tree = ServerList(dialog);
        ASSERT_NE(tree, nullptr);
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(Row(tree, 0), (std::vector<std::string>{"Lab", "127.0.0.1", "LAN", ""}));
        ConnectFirstRow(dialog);
      },
      [&] { return TaviAPIDlgs_SetupPort_Connect(Params("Setup login"), &handle); }));
  bool connected = false;
  ASSERT_TRUE(TaviAPI_SetupClient_Connected(handle, &connected));
  EXPECT_TRUE(connected);

  // The server's setup into an empty file.
  char path[] = "/tmp/apidlgs-setup-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  unlink(path);
  EXPECT_TRUE(TaviAPIDlgs_SetupPort_ReadSetup(handle, fd));
  const off_t size = lseek(fd, 0, SEEK_CUR);
  ASSERT_GT(size, 20);
  std::string head(20, '\0');
  ASSERT_EQ(pread(fd, head.data(), head.size(), 0), 20);
  EXPECT_EQ(head, std::string("\x00\x12Halcyra Parameters", 20));

  // Written back from the end of the file: the whole file goes, and a database client hears of it.
  TNotifications notes;
  int32_t watcher = 0;
  int32_t result = -1;
  ASSERT_TRUE(TaviAPI_Database_Create(&watcher, "Watcher", "127.0.0.1", "Sysadmin", kSysadminDigest, "", ""));
  ASSERT_TRUE(TaviAPI_Database_SetCBNotification(watcher, &TNotifications::Callback, &notes));
  ASSERT_TRUE(TaviAPI_Database_Connect(watcher, &result, nullptr, nullptr));
  ASSERT_EQ(result, 0);
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), size);
  EXPECT_TRUE(TaviAPIDlgs_SetupPort_WriteSetup(handle, fd));
  EXPECT_TRUE(notes.WaitFor(0)) << "no setup-changed notification";
  close(fd);

  // The same saved connection again without a disconnect: refused inside the dialog.
  int32_t second = 9;
  std::string refused;
  EXPECT_FALSE(WithListDialog(
      [&](QWidget& dialog) {
        AnswerMessageBox(&refused, QMessageBox::Ok);
        ConnectFirstRow(dialog);
        EXPECT_TRUE(dialog.isVisible());
        QTest::mouseClick(dialog.findChild<QPushButton*>("BtnClose"), Qt::LeftButton);
      },
      [&] { return TaviAPIDlgs_SetupPort_Connect(Params("Setup login"), &second); }));
  EXPECT_EQ(refused, "There is already a connection established to that server!");
  EXPECT_EQ(second, 9);

  // Disconnected through the library: the client stays the caller's to destroy.
  EXPECT_TRUE(TaviAPIDlgs_SetupPort_Disconnect(&handle));
  ASSERT_TRUE(TaviAPI_SetupClient_Connected(handle, &connected));
  EXPECT_FALSE(connected);
  EXPECT_TRUE(TaviAPI_SetupClient_Destroy(handle));

  // Now a new connect works again.
  int32_t again = 0;
  EXPECT_TRUE(WithListDialog(ConnectFirstRow, [&] { return TaviAPIDlgs_SetupPort_Connect(Params(""), &again); }));
  ASSERT_TRUE(TaviAPI_SetupClient_Connected(again, &connected));
  EXPECT_TRUE(connected);
  EXPECT_TRUE(TaviAPIDlgs_SetupPort_Disconnect(&again));
  EXPECT_TRUE(TaviAPI_SetupClient_Destroy(again));
  TaviAPI_Database_Disconnect(watcher);
  TaviAPI_Database_Destroy(watcher);
}

}  // namespace
