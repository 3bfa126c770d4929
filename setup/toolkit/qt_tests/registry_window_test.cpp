#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/host/host_list.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "dialogs/common/tree_view_state.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/registry/registry_editor.h"
#include "setup/toolkit/registry/value_editors.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

namespace {

// The editor over the tree of a new setup, in its window.
class RegistryWindow : public testing::Test {
 protected:
  RegistryWindow() {
    CServerSetupObject setup(&TaviSetSetupFactory());
    setup.LoadFromTree(TQsmRegistry(CServerSetupObject::kRootName));
    setup.SaveToTree(*tree);
    editor = std::make_unique<TRegistryEditorDlg>(halcyra, tree,
                                                  TRegistryValueEditors{integer, boolean, dateTime, text, binary});
  }
  ~RegistryWindow() override {
    if (editor->IsShowing()) editor->EndShow();
  }

  THostWindow& Show() {
    THostWindow& window = HostWindowOf(*editor);
    window.Open();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    return window;
  }
  static QTreeWidgetItem* ItemNamed(QTreeWidget& tree, const QString& text) {
    const QList<QTreeWidgetItem*> found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  static void ClickItem(QTreeWidget& tree, QTreeWidgetItem* item, Qt::KeyboardModifiers keys = Qt::NoModifier) {
    tree.scrollToItem(item);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, keys, tree.visualItemRect(item).center());
  }

  TEditValueDlg integer;
  TEditBoolDlg boolean;
  TEditDateTimeDlg dateTime;
  TEditStringDlg text;
  TEditBinaryDlg binary;
  bool halcyra = true;
  std::unique_ptr<TQsmRegistry> tree = std::make_unique<TQsmRegistry>(CServerSetupObject::kRootName);
  std::unique_ptr<TRegistryEditorDlg> editor;
};

TEST_F(RegistryWindow, ShowsTheDefaultSetupWithMenusGridAndPath) {
  THostWindow& window = Show();
  EXPECT_EQ(window.windowTitle(), "Halcyra Editor");
  auto* menuBar = window.findChild<QMenuBar*>();
  ASSERT_NE(menuBar, nullptr);
  QStringList menus;
  for (QAction* action : menuBar->actions()) menus << action->text();
  EXPECT_EQ(menus, (QStringList{"Halcyra", "Edit", "View", "Options", "Help"}));

  auto* keys = window.findChild<QTreeWidget*>("TreeView");
  ASSERT_NE(keys, nullptr);
  ASSERT_EQ(keys->topLevelItemCount(), 1);
  QTreeWidgetItem* root = keys->topLevelItem(0);
  EXPECT_EQ(root->text(0), "Halcyra Parameters");
  ASSERT_GT(root->childCount(), 3);
  EXPECT_TRUE(root->isExpanded());

  auto* grid = window.findChild<QTableWidget*>("KeyList");
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), "Name");
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), "Data");
  EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);

  // The user picks a key with values: the status bar shows its path.
  QTreeWidgetItem* chosen = nullptr;
  for (int i = 0; i < root->childCount() && !chosen; ++i) {
    auto* node = reinterpret_cast<TTreeNode*>(root->child(i)->data(0, Qt::UserRole + 1).value<quintptr>());
    auto* key = node ? static_cast<TQsmRegNode*>(node->Data) : nullptr;
    TQsmRegBase* value = nullptr;
    if (key && key->FirstValue(value) >= 0) chosen = root->child(i);
  }
  ASSERT_NE(chosen, nullptr);
  ClickItem(*keys, chosen);
  auto* status = window.findChild<QStatusBar*>("StatusBar");
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->currentMessage(), "Halcyra Parameters\\" + chosen->text(0));
  EXPECT_GE(grid->rowCount(), 1);
  EXPECT_FALSE(grid->item(0, 0)->text().isEmpty());
  SaveScreenshot(window, "taviset_registry_editor.png");
  EXPECT_EQ(ShownFormVerdict(window), "");
}

TEST_F(RegistryWindow, RenamesAKeyInPlace) {
  tree->Root().OpenKey("Zeta", true);
  THostWindow& window = Show();
  auto* keys = window.findChild<QTreeWidget*>("TreeView");
  QTreeWidgetItem* item = ItemNamed(*keys, "Zeta");
  ASSERT_NE(item, nullptr);
  ClickItem(*keys, item);
  QTest::keyClick(keys, Qt::Key_F2);
  auto* line = keys->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  line->selectAll();
  QTest::keyClicks(line, "Alpha Key");
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tree->Root().OpenKey("Alpha Key") != nullptr; }, 5000));
  EXPECT_EQ(tree->Root().OpenKey("Zeta"), nullptr);
  EXPECT_NE(ItemNamed(*keys, "Alpha Key"), nullptr);
  // A new key opens its caption's editor at once.
  window.ControlAction("NewKey")->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return keys->findChild<QLineEdit*>() != nullptr; }, 5000));
  line = keys->findChild<QLineEdit*>();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->text(), "New Key");
  line->selectAll();
  QTest::keyClicks(line, "Cameras");
  QTest::keyClick(line, Qt::Key_Return);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tree->OpenKeyPath("Alpha Key/Cameras", false) != nullptr; }, 5000));
  // The root's caption cannot be edited.
  ClickItem(*keys, keys->topLevelItem(0));
  QTest::keyClick(keys, Qt::Key_F2);
  EXPECT_EQ(keys->findChild<QLineEdit*>(), nullptr);
}

TEST_F(RegistryWindow, DraggingAKeyWithCtrlCopiesIt) {
  tree->Root().OpenKey("Aaa Source", true)->WriteInt("x", 1);
  tree->Root().OpenKey("Aab Target", true);
  THostWindow& window = Show();
  auto* keys = window.findChild<QTreeWidget*>("TreeView");
  QTreeWidgetItem* source = ItemNamed(*keys, "Aaa Source");
  QTreeWidgetItem* target = ItemNamed(*keys, "Aab Target");
  ASSERT_NE(source, nullptr);
  ASSERT_NE(target, nullptr);
  ClickItem(*keys, source);
  const QPoint from = keys->visualItemRect(source).center();
  const QPoint to = keys->visualItemRect(target).center();
  // The mouse starts the drag (the offscreen platform runs no drag loop); the
  // drop is what the widget's drop event hands on.
  QTest::mousePress(keys->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  for (int step = 1; step <= 4; ++step)
    QTest::mouseMove(keys->viewport(), from + QPoint(0, step * QApplication::startDragDistance()));
  QTest::mouseRelease(keys->viewport(), Qt::LeftButton, Qt::NoModifier, from);
  ASSERT_TRUE(editor->HasClipboard());
  static_cast<THostTreeWidget*>(keys)->DropAt(to, Qt::ControlModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tree->OpenKeyPath("Aab Target/Aaa Source", false) != nullptr; }, 5000));
  EXPECT_NE(tree->Root().OpenKey("Aaa Source"), nullptr);
  EXPECT_NE(ItemNamed(*keys, "Aaa Source")->parent(), nullptr);
  // Without Ctrl the key moves below the target's copy... which already holds it: refused.
  EXPECT_EQ(keys->findItems("Aaa Source", Qt::MatchExactly | Qt::MatchRecursive).size(), 2);
}

TEST_F(RegistryWindow, ADoubleClickOnAValueOpensItsEditor) {
  tree->Root().OpenKey("Aaa Values", true)->WriteChar("Level", 25);
  THostWindow& window = Show();
  auto* keys = window.findChild<QTreeWidget*>("TreeView");
  ClickItem(*keys, ItemNamed(*keys, "Aaa Values"));
  auto* grid = window.findChild<QTableWidget*>("KeyList");
  ASSERT_EQ(grid->rowCount(), 1);
  EXPECT_EQ(grid->item(0, 1)->text(), "25(0x19)");
  TScriptedDialogServices dialogs;
  dialogs.ExpectModal("TEditValueDlg", [](TFormPresenter& form) {
    EXPECT_EQ(form.Form().Get<TEditState>("EditValue").Text, "25");
    form.Type("EditValue", "0");
    form.Click("OKBtn");
  });
  const QPoint cell = grid->visualItemRect(grid->item(0, 0)).center();
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
  QTest::mouseDClick(grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell);
  EXPECT_EQ(dialogs.Problems(), "");
  EXPECT_EQ(grid->item(0, 1)->text(), "-6(0xFA)");
}

TEST_F(RegistryWindow, TheTextEditorOpensOnTheNameAndTabbingOntoOkConfirms) {
  text.BeginNew();
  text.SetValue("");
  THostWindow& window = HostWindowOf(text);
  bool driven = false;
  QTimer::singleShot(0, &window, [&] {
    auto* name = window.findChild<QLineEdit*>("EditName");
    auto* value = window.findChild<QLineEdit*>("EditValue");
    ASSERT_NE(name, nullptr);
    ASSERT_NE(value, nullptr);
    // Opening gave the name the focus and confirmed nothing.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == name; }, 2000));
    EXPECT_TRUE(text.IsShowing());
    QTest::keyClicks(name, "Title");
    QTest::keyClick(name, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), value);
    QTest::keyClicks(value, "some text");
    SaveScreenshot(window, "taviset_edit_string.png");
    driven = true;
    QTest::keyClick(value, Qt::Key_Tab);  // the tab order wraps round to OK
  });
  QTimer::singleShot(10000, &window, [&] {
    if (text.IsShowing()) window.Input([&] { text.Close(ModalResult::Cancel); });
  });
  EXPECT_EQ(window.RunModal(), 1);
  EXPECT_TRUE(driven);
  EXPECT_EQ(text.ValueName(), "Title");
  EXPECT_EQ(text.GetValue(), "some text");
}

}  // namespace

namespace {

// A new size of the editor's window takes the focus from the grid to the tree.
TEST_F(RegistryWindow, AResizeMovesTheFocusFromTheGridToTheTree) {
  THostWindow& window = Show();
  auto* keys = window.findChild<QTreeWidget*>("TreeView");
  auto* grid = window.findChild<QTableWidget*>("KeyList");
  ASSERT_TRUE(keys && grid);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
  ASSERT_TRUE(QTest::qWaitFor([grid] { return QApplication::focusWidget() == grid; }, 5000));
  EXPECT_EQ(editor->Form().ActiveControl, "KeyList");
  window.resize(window.width() + 60, window.height() + 40);
  EXPECT_TRUE(QTest::qWaitFor([keys] { return QApplication::focusWidget() == keys; }, 5000));
  EXPECT_EQ(editor->Form().ActiveControl, "TreeView");
}

}  // namespace
