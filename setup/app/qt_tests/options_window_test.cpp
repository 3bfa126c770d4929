/*
 * Opens the options dialog over a hand-filled setup in a real Qt window and checks its title, tab
 * captions and the figures it shows. One key press then raises the alarm share, and OK has to
 * carry the new value back into the setup object.
 */
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/app/options_dialog.h"
#include "setup/toolkit/current_setup.h"
#include "setupmodel/server_setup.h"

namespace {

TEST(OptionsWindow, PagesCaptionsAndReadOnlyFigures) {
  CServerSetupObject setup;
  setup.Internals.DatabaseSize = 700;
  setup.Internals.DatabaseInRingMode = true;
  setup.Internals.AlarmRingPercent = 40;
  // The dialog works on the process's current setup, so the pointer is set before the form exists
  // and cleared before the local object goes out of scope.
  CurrentSetupReference() = &setup;
  {
    TOptionsDlg form;
    form.Create();
    THostWindow& window = HostWindowOf(form);
    window.Open();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_EQ(window.windowTitle(), "Options");
    auto* pages = window.findChild<QTabWidget*>("PageControl1");
    ASSERT_NE(pages, nullptr);
    QStringList captions;
    for (int i = 0; i < pages->count(); ++i) captions << pages->tabText(i);
    EXPECT_EQ(captions, (QStringList{"Time ranges", "Generic rights", "Database settings", "Server settings",
                                     "MDASK PTZ priority"}));
    auto* size = window.findChild<QSpinBox*>("SE_DBSize");
    ASSERT_NE(size, nullptr);
    EXPECT_TRUE(size->isReadOnly());
    EXPECT_EQ(size->value(), 700);
    auto* ring = window.findChild<QSlider*>("TB_AlarmRelation");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->minimum(), 10);
    EXPECT_EQ(ring->maximum(), 90);
    EXPECT_EQ(ring->tickInterval(), 5);
    EXPECT_EQ(ring->value(), 40);
    SaveScreenshot(window, "taviset_options_time_ranges.png");
    pages->setCurrentIndex(2);
    ring->setFocus();
    // One press moves the slider by a single step, 40 to 41, and not by its tick interval of 5;
    // the label has to follow at once.
    QTest::keyClick(ring, Qt::Key_Right);
    EXPECT_EQ(window.findChild<QLabel*>("L_AlarmRelation")->text(), "41");
    SaveScreenshot(window, "taviset_options_database.png");
    pages->setCurrentIndex(4);
    SaveScreenshot(window, "taviset_options_priority.png");
    QTest::mouseClick(window.findChild<QPushButton*>("RP_BT_Ok"), Qt::LeftButton);
    EXPECT_EQ(form.ModalResult(), 1);
  }
  // Read only after the form is gone: the value must live in the setup.
  EXPECT_EQ(setup.Internals.AlarmRingPercent, 41);
  CurrentSetupReference() = nullptr;
}

}  // namespace
