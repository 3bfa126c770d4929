// The setup program's main window in the Qt host: its menu bar, tool bar,
// groups and lists, the import's refusal of a bad file, and (RealServer.*, run
// by acceptance.test_taviset_program in a network namespace with a real server)
// a connect through the connection dialog library, a new user sent to the
// server and a disconnect, and a setup too large for the server refused with
// the transfer's error box; ReadmeLogin.* (run by
// acceptance.test_readme_taviset_login under Xvfb) the README's login.
#include <QApplication>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../../dialogs/apidlgs/qt_tests/dialog_checks.h"
#include "base/tests/test_support.h"
#include "base/version.h"
#include "compat/registry.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_tool_bar.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/showing_counter.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "procapi/exports/tavi_api.h"
#include "setup/app/dialog_port/taviapidlgs_setup_port.h"
#include "setup/app/main_form.h"
#include "setup/devices/device_forms.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/setup_stream_file.h"

namespace {

constexpr char kSysadminDigest[] = "7f31c0e95b2d8a4617c3e0b9d5a28f14";  // the server's default

QStringList MenuTitles(QWidget& window) {
  QStringList titles;
  if (auto* bar = window.findChild<QMenuBar*>())
    for (QAction* action : bar->actions()) titles << action->text();
  return titles;
}

// The program's forms with the Qt services and the dialog library's port.
class MainWindow : public ::testing::Test {
 protected:
  MainWindow() : m_former(SetDialogServices(&m_services)) {
    RegisterShellForms(
        forms, TaviApiDlgsSetupPort(), [](std::function<void()> call) { return PostToApplication(std::move(call)); });
    forms.CreateAll(TaviSetFormOrder());
    form = forms.FindAs<TMainForm>(kMainFormName);
  }
  ~MainWindow() override {
    if (form->Connection.Connected) form->CloseConnection();
    form->Manager.Modified = false;
    SetDialogServices(m_former);
    SetRegistryEditorFactory(nullptr);  // the shell forms' tree editor over these forms
  }
  THostWindow& Show() {
    THostWindow& window = HostWindowOf(*form);
    window.Open();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }
  void CheckFrame(THostWindow& window) {
    EXPECT_EQ(window.windowTitle(), "Halcyra - TaviSet");
    EXPECT_EQ(MenuTitles(window), (QStringList{"&File", "&Server", "&Client", "&User", "&Tools", "&Help"}));
    auto* bar = window.findChild<THostToolBar*>("ToolBar1");
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(window.findChild<QGroupBox*>("M_GB_Server")->title(), "TaviSet server connection");
    EXPECT_EQ(window.findChild<QGroupBox*>("MF_GB_Users")->title(), "Users");
    EXPECT_EQ(window.findChild<QGroupBox*>("GroupBox1")->title(), "Clients");
    EXPECT_EQ(Headers(window.findChild<QTreeWidget*>("MF_LV_Users")), (QStringList{"Name", "Status"}));
    EXPECT_EQ(Headers(window.findChild<QTreeWidget*>("MF_LV_Clients")), (QStringList{"Type", "Name", "Status"}));
    for (const char* button : {"MF_BT_AddUser", "MF_BT_RemoveUser", "MF_BT_ConfigureUser", "MF_B_AddClient",
                               "MF_B_RemoveClient", "MF_B_ConfigureClient"})
      ASSERT_NE(window.findChild<QPushButton*>(button), nullptr) << button;
    EXPECT_EQ(window.findChild<QPushButton*>("MF_BT_AddUser")->text(), "&Add");
    EXPECT_EQ(window.findChild<QPushButton*>("MF_B_RemoveClient")->text(), "&Remove");
    EXPECT_EQ(window.findChild<QPushButton*>("MF_B_ConfigureClient")->text(), "Configure");
  }

  TFormRegistry forms;
  TMainForm* form = nullptr;

 private:
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

// Answers the message boxes that come up one after the other, each with its
// button, and keeps their captions and texts; gives up 20 s after the last.
void AnswerMessageBoxes(std::vector<std::pair<std::string, std::string>>* seen,
                        std::vector<QMessageBox::StandardButton> buttons) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, seen, buttons, ticks = 0, last = (QMessageBox*)nullptr]() mutable {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr && box != last && box->isVisible() && seen->size() < buttons.size()) {
      last = box;
      ticks = 0;
      seen->emplace_back(box->windowTitle().toStdString(), box->text().toStdString());
      if (QAbstractButton* answer = box->button(buttons[seen->size() - 1])) answer->click();
    }
    if (seen->size() < buttons.size() && ++ticks < 2000) return;
    poll->stop();
    poll->deleteLater();
  });
  poll->start();
}

TEST_F(MainWindow, StartsWithOnlyConnectNewAndImportAndANewSetupFillsTheLists) {
  THostWindow& window = Show();
  CheckFrame(window);
  auto* users = window.findChild<QTreeWidget*>("MF_LV_Users");
  EXPECT_FALSE(users->isEnabled());
  EXPECT_FALSE(window.findChild<QPushButton*>("MF_B_AddClient")->isEnabled());
  EXPECT_FALSE(window.findChild<QLineEdit*>("MF_E_Computername")->isEnabled());

  // New from the File menu.
  QMenu* file = window.findChild<QMenuBar*>()->actions().value(0)->menu();
  ASSERT_NE(file, nullptr);
  QAction* newSetup = nullptr;
  for (QAction* action : file->actions())
    if (action->text() == "New setup") newSetup = action;
  ASSERT_NE(newSetup, nullptr);
  EXPECT_TRUE(newSetup->isEnabled());
  newSetup->trigger();
  EXPECT_TRUE(users->isEnabled());
  EXPECT_EQ(ItemCaptions(users), (QStringList{"Sysadmin"}));
  EXPECT_TRUE(window.findChild<QPushButton*>("MF_B_AddClient")->isEnabled());
  SaveWindowGrab(window, "taviset_main_window_new_setup.png");
  window.hide();
  form->EndShow();
}

// The action of the File menu with that text, or null.
QAction* FileAction(THostWindow& window, const char* text) {
  QMenu* file = window.findChild<QMenuBar*>()->actions().value(0)->menu();
  if (file != nullptr)
    for (QAction* a : file->actions())
      if (a->text() == text) return a;
  return nullptr;
}

// File, "Import setup from file" with the path typed into the file dialog's
// name field and Return (a dialog still open 10 s later is cancelled, so that
// the test ends); the caption and text of the one box that follows go to boxes.
void ImportFromTheMenu(THostWindow& window, const std::string& path,
                       std::vector<std::pair<std::string, std::string>>* boxes) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, path, ticks = 0, entered = false]() mutable {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog != nullptr && !entered) {
      entered = true;
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      if (name != nullptr) {
        name->setText(QString::fromStdString(path));
        QTest::keyClick(name, Qt::Key_Return);
      }
    } else if (dialog != nullptr && ticks > 1000) {
      ADD_FAILURE() << "the file dialog did not take the path";
      dialog->reject();
    }
    if ((dialog != nullptr || !entered) && ++ticks < 3000) return;
    poll->stop();
    poll->deleteLater();
  });
  poll->start();
  AnswerMessageBoxes(boxes, {QMessageBox::Ok});
  QAction* import = FileAction(window, "Import setup from file");
  if (import == nullptr)
    ADD_FAILURE() << "no import in the File menu";
  else
    import->trigger();
}

// File, "Import setup from file" over a new setup: the file is refused with the
// import's error box showing the text, and the new setup stays.
void ExpectImportRefused(THostWindow& window, TMainForm& form, const std::string& path, const std::string& text) {
  FileAction(window, "New setup")->trigger();
  CServerSetupObject* before = CurrentSetup();
  ASSERT_NE(before, nullptr);
  auto* users = window.findChild<QTreeWidget*>("MF_LV_Users");
  EXPECT_EQ(ItemCaptions(users), (QStringList{"Sysadmin"}));

  std::vector<std::pair<std::string, std::string>> boxes;
  ImportFromTheMenu(window, path, &boxes);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Import");
  EXPECT_EQ(boxes[0].second, text);
  EXPECT_EQ(CurrentSetup(), before);
  EXPECT_EQ(form.Manager.Source, SetupSource::New);
  EXPECT_FALSE(form.Manager.Modified);
  EXPECT_EQ(ItemCaptions(users), (QStringList{"Sysadmin"}));
}

TEST_F(MainWindow, AnImportedFileWithANegativeCountIsRefusedAndTheSetupStays) {
  test_support::TempDir dir;
  const std::string path = dir.path() + "/negative.set";
  {
    std::ofstream file(path, std::ios::binary);
    file << std::string("\x00\x12Halcyra Parameters\xfb\xff\xff\xff", 24);  // count -5
  }
  THostWindow& window = Show();
  ExpectImportRefused(window, *form, path, "Error\n\nCannot open QUASMERE file");
  window.hide();
  form->EndShow();
}

// A good setup (a new setup's tree) made sparse to one byte over the .set
// files' size limit: the box says why.
TEST_F(MainWindow, AnImportedFileOverTheSizeLimitIsRefusedWithItsSizeAndTheSetupStays) {
  THostWindow& window = Show();
  FileAction(window, "New setup")->trigger();
  ASSERT_TRUE(form->Manager.Committed);
  test_support::TempDir dir;
  const std::string path = dir.path() + "/large.set";
  {
    TRegMemoryStream bytes;
    form->Manager.Committed->Write(bytes);
    std::ofstream(path, std::ios::binary) << bytes.Written();
  }
  ASSERT_EQ(truncate(path.c_str(), kSetFileMaxBytes + 1), 0);
  ExpectImportRefused(window, *form, path, "Error\n\nCannot open QUASMERE file\nThe file is larger than 64 MB.");
  window.hide();
  form->EndShow();
}

// A double click on a client of the main window's list opens the client's
// dialog once: after its Cancel no second one opens (also at the first
// showing, when its window is made).
TEST(MainWindowClients, ADoubleClickOnAClientOpensItsDialogOnce) {
  TQtDialogServices services;
  IDialogServices* former = SetDialogServices(&services);
  {
    TFormRegistry forms;
    TMainFormHooks hooks;
    hooks.Lists.IOClientDialog = [&forms] { return forms.Find(kIOClientDialogName); };
    RegisterShellForms(
        forms, TaviApiDlgsSetupPort(), [](std::function<void()> call) { return PostToApplication(std::move(call)); },
        std::move(hooks));
    RegisterDeviceForms(forms);
    forms.CreateAll(TaviSetFormOrder());
    auto* form = forms.FindAs<TMainForm>(kMainFormName);
    THostWindow& window = HostWindowOf(*form);
    window.Open();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    form->Execute("MF_AL_New");
    CServerSetupObject& setup = *form->Manager.Setup;
    auto* client = new CTIO_SO_Client(&setup, setup.Users().NextFreeID(), "Io1", "", "");
    ASSERT_TRUE(setup.Users().AddUser(client, true));
    const int64_t clientId = client->GetUserID();
    ASSERT_TRUE(form->Manager.Commit());  // a Cancel of its dialog goes back to this
    form->Clients->Fill(clientId);
    form->Refresh();
    auto* clients = window.findChild<QTreeWidget*>("MF_LV_Clients");
    ASSERT_EQ(clients->topLevelItemCount(), 1);
    TShowingCounter dialogs(kIOClientDialogName);
    ExpectEachDoubleClickShowsOnce(*clients, dialogs);
    form->Manager.Modified = false;
    window.hide();
    form->EndShow();
    CurrentIOClient() = nullptr;
  }
  SetDialogServices(former);
  SetRegistryEditorFactory(nullptr);
}

// Each picture of the tool bar and of the menus as its pixels, at the size the
// bar shows them; two actions showing the same pixels share a picture.
TEST_F(MainWindow, EveryToolBarButtonHasAPictureOfItsOwnAndAllShowAtTheFormsWidth) {
  THostWindow& window = Show();
  auto* bar = window.findChild<THostToolBar*>("ToolBar1");
  ASSERT_NE(bar, nullptr);
  const QRect inWindow(bar->mapTo(&window, QPoint(0, 0)), bar->size());
  EXPECT_TRUE(window.rect().contains(inWindow)) << "the bar lies within the window's width " << window.width();
  // The shown buttons lie whole inside the bar, none over another; the hidden ones are hidden.
  auto shownButtons = [&] {
    std::vector<QRect> shown;
    for (QAction* action : bar->actions()) {
      QToolButton* button = bar->ButtonOf(action);
      if (action->isSeparator() || button == nullptr) continue;
      const std::string name = action->toolTip().toStdString();
      EXPECT_EQ(button->isVisible(), action->isVisible()) << name;
      if (!button->isVisible()) continue;
      EXPECT_TRUE(bar->rect().contains(button->geometry())) << name;
      for (const QRect& other : shown) EXPECT_FALSE(other.intersects(button->geometry())) << name;
      shown.push_back(button->geometry());
    }
    return shown.size();
  };
  EXPECT_EQ(shownButtons(), 26u) << "all but QUASMERE and the special conditions";
  // With a setup, Ctrl+Alt+S shows the special conditions' button as well.
  QAction* newSetup = nullptr;
  for (QAction* action : bar->actions())
    if (action->toolTip() == "New setup") newSetup = action;
  ASSERT_NE(newSetup, nullptr);
  QTest::mouseClick(bar->ButtonOf(newSetup), Qt::LeftButton);
  ASSERT_NE(CurrentSetup(), nullptr);
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
  EXPECT_EQ(shownButtons(), 27u) << "all but QUASMERE";

  // The pictures of the tool bar's actions and of the File and Server menus'
  // entries (the hidden QUASMERE button's action and Virtual PTZ are in the
  // menu only), each action once.
  std::vector<std::pair<QString, QImage>> pictures;
  std::set<const QAction*> seen;
  auto take = [&](QAction* action) {
    if (action->isSeparator() || action->menu() || !seen.insert(action).second) return;
    const QImage picture = action->icon().pixmap(bar->iconSize()).toImage();
    EXPECT_FALSE(picture.isNull()) << action->text().toStdString();
    pictures.emplace_back(action->text(), picture);
  };
  for (QAction* action : bar->actions()) take(action);
  EXPECT_EQ(pictures.size(), 27u) << "the tool bar's buttons but QUASMERE";
  for (QAction* menu : window.findChild<QMenuBar*>()->actions())
    if (menu->text() == "&File" || menu->text() == "&Server")
      for (QAction* entry : menu->menu()->actions())
        if (entry->text() != "&Exit" && entry->isVisible()) take(entry);
  EXPECT_EQ(pictures.size(), 29u) << "28 of the tool bar and Virtual PTZ";
  for (size_t i = 0; i < pictures.size(); ++i)
    for (size_t j = i + 1; j < pictures.size(); ++j)
      EXPECT_NE(pictures[i].second, pictures[j].second)
          << pictures[i].first.toStdString() << " and " << pictures[j].first.toStdString() << " share a picture";
  SaveScreenshot(*bar, "taviset_tool_bar.png");
  SaveWindowGrab(window, "taviset_main_window.png");
  window.hide();
  form->EndShow();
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

class RealServer : public MainWindow {
 protected:
  void SetUp() override {
    if (!std::getenv("HALCYRA_REAL_SERVER")) GTEST_SKIP() << "needs the server of acceptance.test_taviset_program";
    // The saved connection "Lab" with the administrator's default digest.
    compat::RegistryKey key;
    ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kCurrentUser,
                                          "Software\\Quandrel\\Halcyra\\Connections\\Lab", &key),
              compat::RegistryStatus::kOk);
    key.WriteString("Address", "127.0.0.1");
    key.WriteString("UserName", "Sysadmin");
    key.WriteDword("ConfigBool", 1);
    key.WriteDword("AutoConnect", 0);
    key.WriteString("ConfigState", kSysadminDigest);
    key.WriteDword("ConnectionType", 1);
  }
  test_support::TempDir dir;
  test_support::ScopedEnv socket{"HALCYRA_SYSLOG_SOCKET", dir.path() + "/syslog"};
  test_support::DatagramListener syslog{dir.path() + "/syslog"};
  // The next line of this program's, from "TAVISET: " on.
  std::string NextLine() {
    for (;;) {
      auto datagram = syslog.Receive(10000);
      if (!datagram) return "<nothing>";
      const size_t start = datagram->find("TAVISET: ");
      if (start != std::string::npos) return datagram->substr(start);
    }
  }
};

// Acts on the modal window of that name once it is up (from a timer, while
// the main window's step runs its modal loop).
void WhenModal(const char* name, std::function<void(QWidget&)> script) {
  QTimer::singleShot(0, [name, script] {
    QWidget* window = ActiveModal(name);
    ASSERT_NE(window, nullptr) << "no window " << name;
    script(*window);
  });
}

// Ctrl+M: the connection list of the dialog library, its saved connection.
void ConnectLab(QWidget& window) {
  WhenModal("TConnectDlg", [](QWidget& dialog) {
    auto* tree = dialog.findChild<QTreeWidget*>("ServerList");
    ASSERT_NE(tree, nullptr);
    ASSERT_GE(tree->topLevelItemCount(), 1);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    QTest::keyClick(tree, Qt::Key_Return);
  });
  QTest::keyClick(&window, Qt::Key_M, Qt::ControlModifier);
}

TEST_F(RealServer, ConnectReadsTheSetupANewUserGoesToTheServerAndDisconnectIsLogged) {
  ASSERT_TRUE(syslog.valid());
  THostWindow& window = Show();

  ConnectLab(window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Connection.Connected && CurrentSetup(); }, 30000));
  EXPECT_EQ(NextLine().substr(0, 19), "TAVISET: CONNECTED;");
  EXPECT_EQ(window.findChild<QLineEdit*>("MF_E_Computername")->text(), "127.0.0.1");
  EXPECT_EQ(window.findChild<QLineEdit*>("MF_E_Username")->text(), "Sysadmin");
  auto* users = window.findChild<QTreeWidget*>("MF_LV_Users");
  EXPECT_TRUE(ItemCaptions(users).contains("Sysadmin"));
  CheckFrame(window);
  SaveWindowGrab(window, "taviset_main_window_connected.png");

  // A new user "Anna" through the user list.
  WhenModal("TTQX_DlgNewUser", [](QWidget& dialog) {
    EXPECT_EQ(ShownFormVerdict(dialog), "");
    auto* name = dialog.findChild<QLineEdit*>("Edit_Name");
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "Anna");
    QTest::mouseClick(dialog.findChild<QPushButton*>("ButtonOk"), Qt::LeftButton);
  });
  QTest::mouseClick(window.findChild<QPushButton*>("MF_BT_AddUser"), Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ItemCaptions(users).contains("Anna"); }, 20000));

  // Ctrl+S, Yes: a database client hears of the new setup.
  TNotifications notes;
  int32_t watcher = 0;
  int32_t result = -1;
  ASSERT_TRUE(TaviAPI_Database_Create(&watcher, "Watcher", "127.0.0.1", "Sysadmin", kSysadminDigest, "", ""));
  ASSERT_TRUE(TaviAPI_Database_SetCBNotification(watcher, &TNotifications::Callback, &notes));
  ASSERT_TRUE(TaviAPI_Database_Connect(watcher, &result, nullptr, nullptr));
  ASSERT_EQ(result, 0);
  std::string question;
  AnswerMessageBox(&question, QMessageBox::Yes);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !question.empty(); }, 20000));
  EXPECT_NE(question.find("Setup to server"), std::string::npos) << question;
  EXPECT_EQ(NextLine().substr(0, 29), "TAVISET: DATA SENT TO SERVER;");
  EXPECT_TRUE(notes.WaitFor(0)) << "no setup-changed notification";
  TaviAPI_Database_Disconnect(watcher);
  TaviAPI_Database_Destroy(watcher);

  // A new read of the server's setup lists Anna.
  ASSERT_TRUE(form->Manager.ReadFromServer());
  EXPECT_NE(CurrentSetup()->Users().FindByName("Anna"), nullptr);

  // Disconnect from the File menu.
  form->Manager.Modified = false;
  QMenu* file = window.findChild<QMenuBar*>()->actions().value(0)->menu();
  for (QAction* action : file->actions())
    if (action->text() == "Disconnect server connection") action->trigger();
  EXPECT_FALSE(form->Connection.Connected);
  EXPECT_EQ(NextLine().substr(0, 22), "TAVISET: DISCONNECTED;");
  EXPECT_EQ(window.findChild<QLineEdit*>("MF_E_Computername")->text(), "");
  window.hide();
  form->EndShow();
}

// A setup larger than the server's database can store: "Setup to server" (Ctrl+S,
// Yes) shows the transfer error, and the server runs the setup it had.
TEST_F(RealServer, ASetupTooLargeForTheServerShowsTheTransferErrorAndTheServerKeepsItsSetup) {
  ASSERT_TRUE(syslog.valid());
  THostWindow& window = Show();
  ConnectLab(window);
  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Connection.Connected && CurrentSetup(); }, 30000));
  EXPECT_EQ(NextLine().substr(0, 19), "TAVISET: CONNECTED;");
  auto* users = window.findChild<QTreeWidget*>("MF_LV_Users");
  const QStringList listed = ItemCaptions(users);

  // 18 MB of blocks in the committed tree, which is what goes to the server.
  TQsmRegNode* blobs = form->Manager.Committed->Root().OpenKey("Blobs", true);
  const std::string blob(60000, 'x');
  for (int i = 0; i < 300; ++i) blobs->WriteBytes("Blob" + std::to_string(i), blob.data(), blob.size());

  std::vector<std::pair<std::string, std::string>> boxes;
  AnswerMessageBoxes(&boxes, {QMessageBox::Yes, QMessageBox::Ok});
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QTest::keyClick(&window, Qt::Key_S, Qt::ControlModifier);
  ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.size() == 2; }, 60000)) << boxes.size() << " boxes";
  EXPECT_NE(boxes[0].second.find("Setup to server"), std::string::npos) << boxes[0].second;
  EXPECT_EQ(boxes[1].first, "Setup to server");
  EXPECT_EQ(boxes[1].second, "Unable to transfer the setup data!");
  EXPECT_EQ(NextLine().substr(0, 29), "TAVISET: DATA SENT TO SERVER;");
  EXPECT_EQ(ItemCaptions(users), listed);

  ASSERT_TRUE(form->Manager.ReadFromServer());
  EXPECT_EQ(form->Manager.Committed->Root().OpenKey("Blobs"), nullptr) << "the server took the setup";
  EXPECT_EQ(ItemCaptions(users), listed);

  form->Manager.Modified = false;
  QMenu* file = window.findChild<QMenuBar*>()->actions().value(0)->menu();
  for (QAction* action : file->actions())
    if (action->text() == "Disconnect server connection") action->trigger();
  EXPECT_EQ(NextLine().substr(0, 22), "TAVISET: DISCONNECTED;");
  window.hide();
  form->EndShow();
}

// Help, About: the about box through the menu, as a user opens it.
TEST_F(MainWindow, HelpAboutShowsTheVersionThatTheServerAndTaviTextReport) {
  THostWindow& window = Show();
  auto* bar = window.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QAction* help = nullptr;
  for (QAction* action : bar->actions())
    if (action->text() == "&Help") help = action;
  ASSERT_NE(help, nullptr);
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(help).center());
  QMenu* menu = help->menu();
  ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 5000));
  QAction* about = nullptr;
  for (QAction* action : menu->actions())
    if (action->text() == "&About ...") about = action;
  ASSERT_NE(about, nullptr);
  QString title;
  QString version;
  WhenModal("TAboutDlg", [&](QWidget& dialog) {
    title = dialog.windowTitle();
    if (auto* label = dialog.findChild<QLabel*>("AD_LB_VersionName")) version = label->text();
    SaveWindowGrab(dialog, "taviset_about.png");
    QTest::mouseClick(dialog.findChild<QPushButton*>("AD_BT_Ok"), Qt::LeftButton);
  });
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !version.isEmpty() && !QApplication::activeModalWidget(); }, 20000));
  EXPECT_EQ(title, "About HALCYRA - TaviSet");
  // TaviText's about box says "Version 6.0.1.5", the server's start banner 6.0.1.5.
  EXPECT_EQ(version, "Version 6.0.1.5");
  EXPECT_EQ(version, QString("Version ") + kServerVersion);
  window.hide();
  form->EndShow();
}

// The README's TaviSet login as it reads, against the server as ./run.sh starts
// it after the README's password recipe and setup step: "File", "Halcyra
// server connections"; in the connection list the pop-up menu's "New
// connection"; in the wizard the name, "Forward >", computer name and user
// name, "Forward >"; the new row, "Connect", the password, OK. The values are
// the README's, handed over by the acceptance script.
class ReadmeLogin : public MainWindow {
 protected:
  void SetUp() override {
    if (!std::getenv("HALCYRA_README_LOGIN")) GTEST_SKIP() << "needs the server of acceptance.test_readme_taviset_login";
  }
  static QString Value(const char* name) {
    const char* value = std::getenv(name);
    return value ? QString::fromUtf8(value) : QString();
  }
  // Clicks the entry of that text in a menu that is open.
  static void ClickEntry(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
      if (action->text().remove('&').section('\t', 0, 0) == text) {
        QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(action).center());
        return;
      }
    ADD_FAILURE() << "no entry " << text.toStdString();
    menu.close();
  }
};

// Every column's texts of a list's rows.
QStringList RowTexts(const QTreeWidget* list) {
  QStringList texts;
  for (int i = 0; list && i < list->topLevelItemCount(); ++i)
    for (int c = 0; c < list->columnCount(); ++c) texts << list->topLevelItem(i)->text(c);
  return texts;
}

TEST_F(ReadmeLogin, TheReadmesLinesReachTheMainWindowWithSysadminAndTheDeviceClient) {
  const QString name = Value("HALCYRA_README_CONNECTION"), computer = Value("HALCYRA_README_COMPUTER");
  const QString user = Value("HALCYRA_README_USER"), password = Value("HALCYRA_README_PASSWORD");
  THostWindow& window = Show();
  bool wizardDone = false, passwordTyped = false, listDone = false;

  // The wizard: the name, "Forward >", computer and user name, "Forward >".
  auto wizard = [&](QWidget& dialog) {
    auto* nameEdit = dialog.findChild<QLineEdit*>("edConnectionName");
    auto* forward = dialog.findChild<QPushButton*>("BtnFwd");
    ASSERT_TRUE(nameEdit && forward);
    QTest::keyClicks(nameEdit, name);
    QTest::mouseClick(forward, Qt::LeftButton);
    auto* address = dialog.findChild<QLineEdit*>("edAddress");
    auto* userName = dialog.findChild<QLineEdit*>("edUsername");
    ASSERT_TRUE(address && userName);
    ASSERT_TRUE(address->isVisible()) << "the second page shows";
    QTest::mouseClick(address, Qt::LeftButton);
    QTest::keyClicks(address, computer);
    QTest::mouseClick(userName, Qt::LeftButton);
    QTest::keyClicks(userName, user);
    wizardDone = true;
    QTest::mouseClick(forward, Qt::LeftButton);
  };
  // The password dialog: the password, OK.
  auto passwordDialog = [&](QWidget& dialog) {
    auto* edit = dialog.findChild<QLineEdit*>("edPassword");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(dialog.findChild<QLineEdit*>("edUsername")->text(), user);
    QTest::mouseClick(edit, Qt::LeftButton);
    QTest::keyClicks(edit, password);
    passwordTyped = true;
    QTest::mouseClick(dialog.findChild<QPushButton*>("OKBtn"), Qt::LeftButton);
  };
  // The connection list: its pop-up menu's "New connection", then the new
  // row and "Connect".
  WhenModal("TConnectDlg", [&](QWidget& dialog) {
    EXPECT_EQ(dialog.windowTitle(), "Connect...");
    auto* tree = dialog.findChild<QTreeWidget*>("ServerList");
    ASSERT_NE(tree, nullptr);
    const QPoint at(tree->viewport()->width() / 2, tree->viewport()->height() - 10);
    bool popped = false;
    QTimer::singleShot(0, [&] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr) << "no pop-up menu";
      popped = true;
      WhenModal("TNewConnectionForm", wizard);
      ClickEntry(*menu, "New connection");
    });
    QTest::mouseClick(tree->viewport(), Qt::RightButton, {}, at);
    // The platform turns the right button into the pop-up request.
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &request);
    ASSERT_TRUE(popped && wizardDone);
    QTreeWidgetItem* row = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
      const auto rows = tree->findItems(name, Qt::MatchExactly, 0);
      row = rows.isEmpty() ? nullptr : rows.first();
      return row != nullptr;
    }, 10000)) << "no row " << name.toStdString();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
    listDone = true;
    WhenModal("TTaviAPIDlgs_PasswordDialog", passwordDialog);
    QTest::mouseClick(dialog.findChild<QPushButton*>("BtnConnect"), Qt::LeftButton);
  });
  // "File", "Halcyra server connections".
  QMenuBar* bar = window.findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QAction* fileEntry = bar->actions().value(0);
  ASSERT_TRUE(fileEntry && fileEntry->text() == "&File");
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(fileEntry).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return fileEntry->menu()->isVisible(); }, 10000));
  ClickEntry(*fileEntry->menu(), "Halcyra server connections");
  ASSERT_TRUE(listDone && passwordTyped);

  ASSERT_TRUE(QTest::qWaitFor([&] { return form->Connection.Connected && CurrentSetup(); }, 30000));
  EXPECT_EQ(window.findChild<QLineEdit*>("MF_E_Computername")->text(), computer);
  EXPECT_EQ(window.findChild<QLineEdit*>("MF_E_Username")->text(), user);
  auto* users = window.findChild<QTreeWidget*>("MF_LV_Users");
  auto* clients = window.findChild<QTreeWidget*>("MF_LV_Clients");
  EXPECT_TRUE(QTest::qWaitFor([&] { return RowTexts(users).contains("Sysadmin"); }, 10000)) << RowTexts(users).join(",").toStdString();
  const QString client = Value("HALCYRA_README_CLIENT");
  EXPECT_TRUE(RowTexts(clients).contains(client)) << RowTexts(clients).join(",").toStdString();
  SaveWindowGrab(window, "taviset_readme_login.png");
  window.hide();
  form->EndShow();
}

}  // namespace
