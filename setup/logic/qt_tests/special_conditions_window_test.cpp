// The special conditions dialog shown by the host on the offscreen platform:
// a condition text with a warning opens the warnings dialog first; then the
// dialog itself with its buttons, hints and the condition tree.
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/logic/special_conditions_dlg.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/server_setup.h"

namespace {

// Runs the check on the modal window of that name once it is open and active;
// Escape ends the window when the check left it open (a failed step).
void WhenModal(const QString& name, std::function<void(THostWindow&)> check, int triesLeft = 1000) {
  // Polls instead of waiting, because the modal window's own event loop has to keep running. A
  // miss starts a new 10 ms timer with one try less, so 1000 tries last about ten seconds; after
  // that the check is dropped without a failure, and only the caller can notice that it never ran.
  QTimer::singleShot(10, [name, check = std::move(check), triesLeft]() mutable {
    auto* modal = dynamic_cast<THostWindow*>(QApplication::activeModalWidget());
    // The null test comes first, as the others use the pointer. The name test keeps a check meant
    // for the main dialog from running on the warnings dialog while that is still open.
    if (modal == nullptr || !modal->isVisible() || !modal->isActiveWindow() || modal->objectName() != name) {
      if (triesLeft > 0) WhenModal(name, std::move(check), triesLeft - 1);
      return;
    }
    check(*modal);
    if (modal->isVisible()) QTest::keyClick(modal, Qt::Key_Escape);
  });
}

TEST(SpecialConditionsWindow, WarningsThenTheDialogWithItsTree) {
  TQtDialogServices services;
  // The former services are kept and put back at the end, since the new ones are a local of this
  // test.
  IDialogServices* former = SetDialogServices(&services);
  CServerSetupObject setup;
  CurrentSetupReference() = &setup;
  // The AND node inside start-by causes the one warning expected below, yet the condition "Door"
  // still has to appear in the tree.
  setup.SpecialConditions.ConditionText =
      "<condition-list><condition name=\"Door\"><instance-list><instance name=\"front\"/></instance-list>"
      "<start-by><AND/></start-by><on-start/><on-stop/></condition></condition-list>";
  TFormRegistry forms;
  RegisterSpecialConditionsForms(forms);
  // The forms must be registered before CreateAll, and created before Find can return the dialog.
  forms.CreateAll();
  TFormPresenter* dialog = forms.Find("TSpecialConditionsDlg");
  ASSERT_NE(dialog, nullptr);

  // Both flags are captured by reference. That works because the checks run while ShowModal below
  // is still on the stack.
  bool warned = false, shown = false;
  // Queued before ShowModal, which does not return until the dialog has ended.
  WhenModal("TSpecialConditionsWarningsDlg", [&](THostWindow& window) {
    warned = true;
    EXPECT_EQ(window.windowTitle(), "Warning!");
    EXPECT_GE(window.width(), 400);
    EXPECT_GE(window.height(), 300);
    bool label = false;
    for (QLabel* l : window.findChildren<QLabel*>()) label = label || l->text() == "There are some warnings / errors:";
    EXPECT_TRUE(label);
    if (auto* memo = Child<QPlainTextEdit>(window, "Memo")) {
      EXPECT_TRUE(memo->isReadOnly());
      EXPECT_EQ(memo->toPlainText().toStdString(), "Warning: condition 'Door' ['start-by']: unexpected node 'AND'!");
    }
    auto* close = Child<QPushButton>(window, "Button1");
    SaveScreenshot(window, "special_conditions_warnings.png");
    // Queued before the click on Button1 closes the warnings, so the wait for the main dialog is
    // already running when it opens.
    WhenModal("TSpecialConditionsDlg", [&](THostWindow& main) {
      shown = true;
      EXPECT_EQ(main.windowTitle(), "Special conditions");
      EXPECT_GE(main.width(), 500);
      EXPECT_GE(main.height(), 400);
      struct TExpected {
        const char* Name;
        const char* Caption;
        const char* Hint;
      };
      for (const TExpected& e :
           {TExpected{"BtImport", "&Import", "Import special conditions"},
            TExpected{"BtExport", "&Export", "Export special conditions.\nHold CTRL pressed to export just the parsed file."},
            TExpected{"BtClear", "C&lear", "Delete all conditions"}, TExpected{"BtOk", "&Ok", ""},
            TExpected{"BtCancel", "&Cancel", ""}}) {
        if (auto* button = Child<QPushButton>(main, e.Name)) {
          EXPECT_EQ(button->text().toStdString(), e.Caption);
          EXPECT_EQ(button->toolTip().toStdString(), e.Hint);
        }
      }
      if (auto* tree = Child<QTreeWidget>(main, "TreeView")) {
        // A failed ASSERT leaves only this lambda. The click on BtOk is then skipped and the
        // Escape in WhenModal ends the dialog.
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* root = tree->topLevelItem(0);
        EXPECT_EQ(root->text(0), "Conditions");
        ASSERT_EQ(root->childCount(), 1);
        EXPECT_EQ(root->child(0)->text(0), "Door");
        EXPECT_TRUE(root->isExpanded());
        // Del on the tree disables the clicked template; on a button it does nothing.
        QTreeWidgetItem* door = root->child(0);
        // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to
        // the tree itself.
        const QPoint at = tree->visualItemRect(door).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::keyClick(tree, Qt::Key_Delete);
        EXPECT_EQ(setup.SpecialConditions.DisabledTemplates, (std::set<std::string>{"Door"}));
        // With the focus on the button, Insert must not reach the tree: "Door" has to stay in the
        // set.
        if (auto* ok = Child<QPushButton>(main, "BtOk")) ok->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        EXPECT_EQ(setup.SpecialConditions.DisabledTemplates, (std::set<std::string>{"Door"}));
        // Clicking the item again selects it and takes the focus back from the button, so the next
        // Insert enables "Door" again.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::keyClick(tree, Qt::Key_Insert);
        EXPECT_TRUE(setup.SpecialConditions.DisabledTemplates.empty());
        // Disables "Door" once more, so the screenshot shows a disabled template.
        QTest::keyClick(tree, Qt::Key_Delete);
      }
      SaveScreenshot(main, "special_conditions.png");
      if (auto* ok = Child<QPushButton>(main, "BtOk")) QTest::mouseClick(ok, Qt::LeftButton);
    });
    if (close != nullptr) QTest::mouseClick(close, Qt::LeftButton);
  });
  EXPECT_EQ(DialogServices().ShowModal(*dialog), ModalResult::Ok);
  // Without the two flags, a window that never appeared would leave its checks unrun and
  // unnoticed.
  EXPECT_TRUE(warned);
  EXPECT_TRUE(shown);
  // The reference points to the local setup, so it is cleared before that goes out of scope.
  CurrentSetupReference() = nullptr;
  SetDialogServices(former);
}

}  // namespace
