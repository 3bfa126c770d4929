// The panel's window in the Qt checks: made on the generic host, shown and
// active, its widgets found by control name.
#pragma once

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

#include "dialogs/common/host/host_window.h"
#include "tools/dask/dask_model.h"

template <class W>
W* Widget(THostWindow& window, const char* name) {
  auto* widget = window.findChild<W*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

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

inline void SaveScreenshot(QWidget& window, const char* name) {
  QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
  const QString path = QString(HALCYRA_SCREENSHOT_DIR) + "/" + name;
  EXPECT_TRUE(window.grab().save(path)) << path.toStdString();
}

inline QColor Background(QLabel* label) { return label->palette().color(QPalette::Window); }
