#include <QApplication>
#include <algorithm>
#include <functional>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/toolkit/browse/browse_error_codes.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/browse/tests/browse_test_setup.h"

namespace {

class BrowseWindow : public ::testing::Test, public browse_test::TBrowseTestSetup {
 protected:
  BrowseWindow() : m_former(SetDialogServices(&m_services)) {}
  ~BrowseWindow() override { SetDialogServices(m_former); }

  TQtDialogServices m_services;
  IDialogServices* m_former;
};

// Runs the check on the modal window once it is open and active.
void WhenModal(std::function<void(QWidget&)> check, int triesLeft = 1000) {
  QTimer::singleShot(10, [check = std::move(check), triesLeft]() mutable {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) {
      if (triesLeft > 0) WhenModal(std::move(check), triesLeft - 1);
      return;
    }
    check(*modal);
  });
}

QTreeWidgetItem* Row(QTreeWidget& tree, const QString& globalId) {
  for (int i = 0; i < tree.topLevelItemCount(); ++i)
    if (tree.topLevelItem(i)->text(0) == globalId) return tree.topLevelItem(i);
  return nullptr;
}

TEST_F(BrowseWindow, VideoInputsBrowserAnswersTheDoubleClickedRow) {
  CKC0_SO_Interface* matrix = AddInterface(100, 9, "Matrix");
  CKC0_SO_Interface* dome = AddInterface(101, 9, "Dome", false);
  AddInput(matrix, 1, "Gate");
  AddInput(dome, 2, "Yard");
  AddInput(matrix, 3, "Hall");
  bool checked = false;
  WhenModal([&](QWidget& window) {
    QWidget* modal = &window;
    // A failed check below leaves the browser: Escape ends it.
    struct TCloser {
      QWidget* Modal;
      bool* Done;
      ~TCloser() {
        if (!*Done) QTest::keyClick(Modal, Qt::Key_Escape);
      }
    } closer{modal, &checked};
    EXPECT_EQ(modal->objectName(), "TDlgBrowseList");
    EXPECT_EQ(modal->windowTitle(), "Video inputs ");
    auto* tree = modal->findChild<QTreeWidget*>("ListView");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->headerItem()->text(0), "Global ID");
    EXPECT_EQ(tree->headerItem()->text(1), "Name");
    EXPECT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(modal->findChild<QPushButton*>("BT_Ok")->text(), "OK");
    EXPECT_EQ(modal->findChild<QPushButton*>("BT_Cancel")->text(), "Cancel");
    EXPECT_FALSE(modal->findChild<QPushButton*>("BT_None")->isVisible());
    auto* box = modal->findChild<QComboBox*>("Category_ChooseBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 4);
    EXPECT_EQ(box->currentText(), "All usable");
    SaveScreenshot(*modal, "taviset_browse_video_inputs.png");
    EXPECT_EQ(ShownFormVerdict(*modal), "");
    QTreeWidgetItem* hall = Row(*tree, "3");
    ASSERT_NE(hall, nullptr);
    // A double click starts with a click that selects the row.
    const QPoint at = tree->visualItemRect(hall).center();
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    checked = true;
    if (!QTest::qWaitFor([modal] { return !modal->isVisible(); }, 3000)) {
      ADD_FAILURE() << "still open; selected " << tree->selectedItems().size();
      QTest::keyClick(modal, Qt::Key_Escape);
    }
  });
  int32_t id = 0;
  EXPECT_TRUE(BrowseVideoInput(nullptr, id, 0));
  EXPECT_TRUE(checked);
  EXPECT_EQ(id, 3);
}

}  // namespace

namespace {

TEST_F(BrowseWindow, SubCodeBrowserDrawsTheGroupsAtTheirTabStop) {
  bool checked = false;
  WhenModal([&](QWidget& modal) {
    auto* box = modal.findChild<QComboBox*>("Category_ChooseBox");
    auto* tree = modal.findChild<QTreeWidget*>("ListView");
    if (box != nullptr && tree != nullptr) {
      EXPECT_EQ(box->currentText(), "1000\tTaviServer");
      EXPECT_EQ(tree->selectedItems().size(), 1);
      EXPECT_EQ(tree->selectedItems().value(0)->text(0), "101");
      SaveScreenshot(modal, "taviset_browse_error_subcodes.png");
      box->showPopup();
      QWidget* popup = box->view()->window();
      EXPECT_TRUE(QTest::qWaitFor([popup] { return popup->isVisible(); }, 5000));
      SaveScreenshot(*popup, "taviset_browse_error_groups.png");
      box->hidePopup();
      checked = true;
    }
    QTest::mouseClick(modal.findChild<QPushButton*>("BT_Ok"), Qt::LeftButton);
  });
  int32_t code = 1000, sub = 101;
  EXPECT_TRUE(BrowseSystemErrorSubCode(nullptr, code, sub));
  EXPECT_TRUE(checked);
  EXPECT_EQ(code, 1000);
  EXPECT_EQ(sub, 101);
}

// The "Text" column fills the list where its texts are short, and is as wide
// as its widest text where they are longer (the list then scrolls sideways).
TEST_F(BrowseWindow, TheTextColumnFillsTheListOrHoldsItsWidestText) {
  struct TCase {
    const char* Name;
    std::function<bool()> Open;
    bool Wider;  // the texts are wider than the list
  };
  int32_t code = 0;
  int32_t sub = 0;
  const TCase cases[] = {
      {"error codes", [&] { return BrowseSystemErrorCode(nullptr, code); }, false},
      {"all error sub-codes", [&] { return BrowseSystemErrorSubCode(nullptr, code, sub); }, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    bool checked = false;
    WhenModal([&](QWidget& modal) {
      auto* tree = modal.findChild<QTreeWidget*>("ListView");
      ASSERT_NE(tree, nullptr);
      ASSERT_GT(tree->topLevelItemCount(), 1);
      EXPECT_EQ(tree->headerItem()->text(1), "Text");
      const int right = tree->header()->sectionPosition(1) + tree->columnWidth(1);
      const QFontMetrics metrics(tree->font());
      int widest = 0;
      for (int i = 0; i < tree->topLevelItemCount(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(tree->topLevelItem(i)->text(1)));
      EXPECT_GE(right, tree->viewport()->width()) << "the column reaches the list's right edge";
      EXPECT_GT(tree->columnWidth(1), widest) << "every text shows whole";
      EXPECT_EQ(right > tree->viewport()->width(), c.Wider);
      SaveScreenshot(modal, c.Wider ? "taviset_browse_error_subcodes_all.png" : "taviset_browse_error_codes.png");
      checked = true;
      QTest::mouseClick(modal.findChild<QPushButton*>("BT_Cancel"), Qt::LeftButton);
    });
    EXPECT_FALSE(c.Open());
    EXPECT_TRUE(checked);
  }
}

}  // namespace
