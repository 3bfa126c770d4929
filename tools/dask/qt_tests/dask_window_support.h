// The panel's window in the Qt checks: made on the generic host, shown and
// active, and where its keys go.
#pragma once

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "tools/dask/dask_model.h"

// Shows the window and waits until it is active, so the keys reach it as a user's would.
inline THostWindow& ShowPanel(TDaskModel& form) {
  THostWindow& window = HostWindowOf(form);
  window.Open();
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  return window;
}

// Where a key goes: the focused control, or the window while none has the focus.
inline QWidget* KeyTarget(THostWindow& window) {
  QWidget* focus = QApplication::focusWidget();
  return focus ? focus : &window;
}

inline QColor Background(QLabel* label) { return label->palette().color(QPalette::Window); }
