// The logging dialogs shown by the host on the offscreen platform: the list
// with its category box and four columns, and the settings dialog that
// "Edit ..." opens with its three boxes, each saved as a screenshot.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/logic/foreign_action_names.h"
#include "setup/logic/logging_catalogue.h"
#include "setup/logic/logging_dialog.h"
#include "setup/logic/logging_list_dialog.h"
#include "setupmodel/log_settings.h"

namespace {

// Runs the check on the modal window of that name once it is open and
// active; Escape in its focused control ends the window when the check left
// it open.
void WhenModal(const char* name, std::function<void(THostWindow&)> check, int triesLeft = 1000) {
  // Looks every 10 ms and, with the default of 1000 retries, gives up after roughly ten seconds
  // without running the check or reporting anything; callers notice through a flag set in their
  // check. The lambda is mutable because check is moved out of it for the next try.
  QTimer::singleShot(10, [name, check = std::move(check), triesLeft]() mutable {
    auto* modal = dynamic_cast<THostWindow*>(QApplication::activeModalWidget());
    // The cast gives null for a modal widget that is not a host window. The name keeps a check
    // from running on another dialog that happens to be on top.
    if (modal == nullptr || !modal->isVisible() || !modal->isActiveWindow() || modal->objectName() != name) {
      // Each retry is a new timer started from the event loop, so the calls do not pile up on the
      // stack.
      if (triesLeft > 0) WhenModal(name, std::move(check), triesLeft - 1);
      return;
    }
    check(*modal);
    // The check may have closed the window itself, and then no key is sent.
    if (modal->isVisible()) QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : modal, Qt::Key_Escape);
  });
}

TEST(LoggingWindows, TheListShowsItsCategoryAndColumnsAndEditOpensTheThreeBoxes) {
  TQtDialogServices services;
  // The services are global. An ASSERT inside the lambdas below leaves only that lambda, so the
  // restoring call at the end is still reached.
  IDialogServices* former = SetDialogServices(&services);
  CSetupLogInfoList settings;
  settings.ReadFromRegistry(nullptr);
  const TLoggingCatalogue catalogue(&MrvActionNames(), nullptr);
  TFormRegistry forms;
  forms.Register(kLoggingListDialogName, [&] {
    return std::make_unique<TLoggingListDlg>(forms, catalogue, [&settings] { return &settings; });
  });
  forms.Register(kLoggingDialogName, [] { return std::make_unique<TLoggingDlg>(); });
  forms.CreateAll({});

  // Show that the checks ran at all; without them a window that never opened would pass unnoticed.
  bool listSeen = false, settingsSeen = false;
  // Has to be armed before ShowModal, which returns only after the list is closed; the timer fires
  // inside its event loop.
  WhenModal(kLoggingListDialogName, [&](THostWindow& window) {
    listSeen = true;
    auto* label = Child<QLabel>(window, "LG_L_ActionCategory");
    auto* combo = Child<QComboBox>(window, "CbActionCategory");
    auto* list = Child<QTreeWidget>(window, "LG_LV_Logging");
    // Leaves the list open, and the Escape in WhenModal then ends it.
    if (!label || !combo || !list) return;
    EXPECT_EQ(label->text().toStdString(), "Action category:");
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(combo->currentText().toStdString(), "All Halcyra actions");
    EXPECT_EQ(combo->maxVisibleItems(), 11);
    ASSERT_EQ(list->columnCount(), 4);
    const char* columns[] = {"Action", "Log into database", "Notify user", "Notify TaviCom"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(list->headerItem()->text(i).toStdString(), columns[i]) << i;
    EXPECT_EQ(list->topLevelItemCount(), CSetupLogInfoList::kTypeIdCount);
    ASSERT_GT(list->topLevelItemCount(), 0);
    // The mask drops the vertical alignment bits, leaving only the horizontal centring to compare.
    EXPECT_EQ(list->headerItem()->textAlignment(1) & Qt::AlignHCenter, Qt::AlignHCenter);
    EXPECT_EQ(list->topLevelItem(0)->text(1).toStdString(), "X");
    SaveScreenshot(window, "logging_list.png");

    // Armed before the click on Edit for the same reason: the click returns only when the settings
    // dialog has closed.
    WhenModal(kLoggingDialogName, [&](THostWindow& dialog) {
      settingsSeen = true;
      const char* boxes[][2] = {{"LG_CB_LogIntoDB", "Log into database"},
                                {"LG_CB_InformUser", "Notify user"},
                                {"LG_CB_InformTaviCom", "Notify TaviCom"}};
      for (const auto& box : boxes) {
        auto* check = Child<QCheckBox>(dialog, box[0]);
        if (!check) continue;
        EXPECT_EQ(check->text().toStdString(), box[1]);
        EXPECT_TRUE(check->isVisible());
      }
      SaveScreenshot(dialog, "logging_settings.png");
      // Escape in the focused box cancels the dialog.
      ASSERT_NE(QApplication::focusWidget(), nullptr);
      EXPECT_EQ(QApplication::focusWidget()->objectName().toStdString(), "LG_CB_LogIntoDB");
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
      // Already closed here, so the inner WhenModal sends no second Escape. The list is still open
      // and is ended by the outer one.
      EXPECT_FALSE(dialog.isVisible());
    });
    auto* edit = Child<QPushButton>(window, "LG_BT_Edit");
    if (edit) QTest::mouseClick(edit, Qt::LeftButton);
  });
  DialogServices().ShowModal(*forms.Find(kLoggingListDialogName));
  EXPECT_TRUE(listSeen);
  EXPECT_TRUE(settingsSeen);
  SetDialogServices(former);
}

}  // namespace
