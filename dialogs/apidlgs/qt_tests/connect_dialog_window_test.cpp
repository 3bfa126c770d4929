// The connection list dialog, the wizard, the properties form and the
// transfer dialog in their real windows.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "../tests/apidlgs_test_support.h"
#include "dialog_checks.h"
#include "dialogs/apidlgs/connect_dialog.h"
#include "dialogs/apidlgs/edit_connection_form.h"
#include "dialogs/apidlgs/new_connection_form.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/apidlgs/transfer_dialog.h"
#include "dialogs/common/host/form_host.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/qt_test_main/showing_counter.h"

namespace {

using apidlgs_test::kDigestOfGeheim;
using apidlgs_test::WriteConnection;

void ShowActive(THostWindow& window) {
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

class ConnectDialogWindow : public apidlgs_test::RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    EnsureApplication();  // the Qt services of this copy of the host
    WriteConnection(Connection("Lab"), "127.0.0.1", "Sysadmin", 1, kDigestOfGeheim, 1);
    WriteConnection(Connection("Office"), "10.0.0.5", "Sysadmin", 1, kDigestOfGeheim, 0);
  }
  QTreeWidget* Tree(THostWindow& window) { return window.findChild<QTreeWidget*>("ServerList"); }
  void ClickRow(QTreeWidget* tree, int row) {
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(row)).center());
  }
  apidlgs_test::TRecordingClientApi api_;
  TRemoteConnectionList list_{api_};
  int32_t handle_ = 0;
};

TEST_F(ConnectDialogWindow, TheMenusThePopUpMenuAndTheKeysOfTheListWork) {
  TConnectDlg dialog(ClientKind::Setup, handle_, list_);
  THostWindow& window = HostWindowOf(dialog);
  ShowActive(window);
  QTreeWidget* tree = Tree(window);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Office");  // by name, downwards
  EXPECT_EQ(window.findChild<QPushButton*>("BtnConnect")->isDefault(), true);
  EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
  QMenuBar* bar = window.findChild<QMenuBar*>("MainMenu1");
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[0]->text(), "&Connections");
  EXPECT_FALSE(bar->actions()[1]->isVisible());  // "&View"
  QAction* deleteItem = window.ControlAction("ItemDeleteConnection");
  EXPECT_TRUE(deleteItem->isEnabled());  // the first row is selected at once

  // The pop-up menu on the selected row: its items as the row allows, naming
  // the main menu's short cuts after a tab.
  ClickRow(tree, 1);
  std::vector<std::string> popup;
  QTimer::singleShot(0, [&popup] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
      popup.push_back(action->isSeparator() ? "-" : action->text().toStdString() + (action->isEnabled() ? "" : " (off)"));
    menu->close();
  });
  QContextMenuEvent request(QContextMenuEvent::Mouse, tree->visualItemRect(tree->topLevelItem(1)).center(),
                            tree->viewport()->mapToGlobal(tree->visualItemRect(tree->topLevelItem(1)).center()));
  QApplication::sendEvent(tree->viewport(), &request);
  EXPECT_EQ(popup, (std::vector<std::string>{"&Connect", "D&isconnect (off)", "-", "&New connection",
                                             "&Delete connection\tDel", "&Rename connection\tF2", "-",
                                             "Connection &properties"}));

  // The offscreen platform gives the activation back to no one after a pop-up.
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  tree->setFocus();
  // Del: the menu's short cut asks before deleting; No keeps the row.
  EXPECT_TRUE(deleteItem->isEnabled());  // the selected row enabled it
  std::string asked;
  AnswerMessageBox(&asked, QMessageBox::No);
  QTest::keyClick(tree, Qt::Key_Delete);
  EXPECT_EQ(asked, "Do you really want to delete this connection permanently ?");
  EXPECT_EQ(tree->topLevelItemCount(), 2);
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  // F2: the caption is edited in place; Enter renames the connection.
  QTest::keyClick(tree, Qt::Key_F2);
  auto* editor = tree->viewport()->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "Lab");
  editor->selectAll();
  QTest::keyClicks(editor, "Workshop");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return Exists(std::string(kConnectionsKey) + "\\Workshop"); }, 10000));
  EXPECT_FALSE(Exists(std::string(kConnectionsKey) + "\\Lab"));
  EXPECT_EQ(tree->topLevelItem(1)->text(0), "Workshop");
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(api_.Calls.empty());

  // A header click sorts by its column.
  QHeaderView* header = tree->header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                    QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
  EXPECT_EQ(tree->topLevelItem(0)->text(1), "10.0.0.5");  // upwards: 10... before 127...

  // Enter on the selected row connects and closes the dialog.
  ClickRow(tree, 1);
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_TRUE(dialog.IsConnected());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(handle_, api_.NextHandle - 1);
  EXPECT_EQ(api_.Calls.front().rfind("TaviAPI_SetupClient_Create(\"Workshop\", \"127.0.0.1\"", 0), 0u) << api_.Calls.front();
}

// The list opens with its first row current and selected, so Enter connects
// it at once: a connection without a saved password asks for it first.
TEST_F(ConnectDialogWindow, TheListOpensWithItsFirstRowSelectedAndEnterStartsItsConnection) {
  WriteConnection(Connection("Yard"), "10.0.0.7", "Guard", 0, "", 1);  // first by name, downwards
  TConnectDlg dialog(ClientKind::Setup, handle_, list_);
  THostWindow& window = HostWindowOf(dialog);
  ShowActive(window);
  QTreeWidget* tree = Tree(window);
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  QTreeWidgetItem* first = tree->topLevelItem(0);
  EXPECT_EQ(first->text(0), "Yard");
  EXPECT_EQ(tree->currentItem(), first);
  EXPECT_EQ(tree->selectedItems(), QList<QTreeWidgetItem*>{first});
  ASSERT_TRUE(QTest::qWaitFor([tree] { return QApplication::focusWidget() == tree; }, 10000));
  TShowingCounter passwordDialogs("TTaviAPIDlgs_PasswordDialog");  // each one cancelled
  QTest::keyClick(tree, Qt::Key_Return);
  EXPECT_EQ(passwordDialogs.Count(), 1);
  EXPECT_TRUE(api_.Calls.empty());  // cancelled: no connection
  EXPECT_FALSE(dialog.IsConnected());
  window.done(0);
}

TEST_F(ConnectDialogWindow, NewConnectionOpensTheWizardWhosePagesTurnWithoutTabs) {
  TConnectDlg dialog(ClientKind::Database, handle_, list_);
  THostWindow& window = HostWindowOf(dialog);
  ShowActive(window);
  bool checked = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    ASSERT_EQ(modal->objectName(), "TNewConnectionForm");
    ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
    EXPECT_EQ(modal->windowTitle(), "Create new server connection");
    auto* pages = modal->findChild<QTabWidget*>("Notebook");
    auto* name = modal->findChild<QLineEdit*>("edConnectionName");
    auto* forward = modal->findChild<QPushButton*>("BtnFwd");
    ASSERT_TRUE(pages && name && forward);
    EXPECT_FALSE(pages->tabBar()->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([name] { return QApplication::focusWidget() == name; }, 10000));
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_FALSE(modal->findChild<QRadioButton*>("RBConnectViaModem")->isEnabled());  // no remote access
    QTest::keyClicks(name, "Archive");
    EXPECT_TRUE(forward->isEnabled());
    SaveWindowGrab(*modal, "taviapidlgs_wizard_name.png");
    QTest::keyClick(name, Qt::Key_Return);  // the default button
    EXPECT_EQ(pages->currentIndex(), 1);
    auto* address = modal->findChild<QLineEdit*>("edAddress");
    EXPECT_EQ(QApplication::focusWidget(), address);
    EXPECT_FALSE(forward->isEnabled());
    QTest::keyClicks(address, "10.0.0.8");
    EXPECT_TRUE(forward->isEnabled());
    EXPECT_FALSE(modal->findChild<QLineEdit*>("edPassword")->isEnabled());
    SaveWindowGrab(*modal, "taviapidlgs_wizard_logon.png");
    checked = true;
    QTest::mouseClick(forward, Qt::LeftButton);
  });
  // Without a selected row (the first one is selected at the opening) Connect does nothing.
  dialog.Form().Get<TListViewState>("ServerList").SelectOnly(nullptr);
  dialog.Refresh();
  ASSERT_TRUE(Tree(window)->selectedItems().isEmpty());
  QTest::mouseClick(window.findChild<QPushButton*>("BtnConnect"), Qt::LeftButton);  // no row: nothing
  EXPECT_TRUE(api_.Calls.empty());
  // The user opens "&Connections" and clicks "&New connection".
  QMenuBar* bar = window.findChild<QMenuBar*>("MainMenu1");
  QAction* connections = window.ControlAction("ItemConnections");
  QMenu* menu = connections->menu();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(connections).center());
  ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 10000));
  QAction* add = window.ControlAction("ItemNewConnection");
  EXPECT_TRUE(add->isEnabled());
  // Without a row the items keep the state the first row gave them.
  EXPECT_TRUE(window.ControlAction("ItemConnect")->isEnabled());
  QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(add).center());
  EXPECT_TRUE(checked);
  QTreeWidget* tree = Tree(window);
  ASSERT_EQ(tree->topLevelItemCount(), 3);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "Office");
  EXPECT_EQ(tree->topLevelItem(2)->text(0), "Archive");
  EXPECT_EQ(tree->topLevelItem(2)->text(2), "LAN");
  EXPECT_TRUE(Exists(std::string(kConnectionsKey) + "\\Archive"));
  window.done(0);
}

TEST_F(ConnectDialogWindow, ThePropertiesFormShowsTheSavedPasswordAsTenStars) {
  list_.Load();
  TRemoteConnection& lab = list_.Item(0).Name == "Lab" ? list_.Item(0) : list_.Item(1);
  bool checked = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(modal, nullptr);
    ASSERT_EQ(modal->objectName(), "TFrmEditConnection");
    ASSERT_TRUE(QTest::qWaitForWindowActive(modal));
    EXPECT_EQ(modal->windowTitle(), "Configure server connection");
    auto* password = modal->findChild<QLineEdit*>("edPassword");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->displayText(), "**********");
    EXPECT_EQ(modal->findChild<QLineEdit*>("edConnectionName")->text(), "Lab");
    EXPECT_TRUE(modal->findChild<QRadioButton*>("RBConnectViaLAN")->isChecked());
    SaveWindowGrab(*modal, "taviapidlgs_properties.png");
    auto* local = modal->findChild<QRadioButton*>("RBConnectLocal");
    QTest::mouseClick(local, Qt::LeftButton, {}, QPoint(6, local->height() / 2));  // on its button: the row is wider
    EXPECT_FALSE(modal->findChild<QLineEdit*>("edAddress")->isEnabled());
    checked = true;
    QTest::mouseClick(modal->findChild<QPushButton*>("BtnOk"), Qt::LeftButton);
  });
  EXPECT_TRUE(lab.EditProperties(list_));
  EXPECT_TRUE(checked);
  EXPECT_EQ(lab.ConnectionType, ConnectionType::Local);
  EXPECT_EQ(lab.PasswordDigest, kDigestOfGeheim);
}

TEST_F(ConnectDialogWindow, TheTransferDialogShowsWhileTheTransferBlocks) {
  bool seen = false;
  api_.DuringTransfer = [&] {
    // The transfer runs on the GUI thread: what the window shows now is what the user sees.
    QWidget* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->objectName() == "TTransferDlg" && w->isVisible()) dialog = w;
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Transferring data...");
    EXPECT_FALSE(dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    auto* from = dialog->findChild<QLabel*>("FromLabel");
    auto* to = dialog->findChild<QLabel*>("ToLabel");
    auto* busy = dialog->findChild<QProgressBar*>("Animate");
    ASSERT_TRUE(from && to && busy);
    EXPECT_EQ(from->text(), "Client");
    EXPECT_EQ(to->text(), "Server");
    EXPECT_LT(from->geometry().left(), to->geometry().left());
    EXPECT_EQ(busy->maximum(), 0);  // a busy indicator
    SaveWindowGrab(*dialog, "taviapidlgs_transfer_writing.png");
    seen = true;
  };
  EXPECT_TRUE(WriteSetupWithDialog(api_, 3, 4));
  EXPECT_TRUE(seen);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->objectName() == "TTransferDlg" && w->isVisible());
}

}  // namespace
