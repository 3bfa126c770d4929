// Showing a form's window and saving its picture, for the Qt checks of the
// device dialogs.
#pragma once

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_window.h"

namespace device_windows {

inline THostWindow& Show(TFormPresenter& form) {
  THostWindow& window = HostWindowOf(form);
  window.Open();
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  return window;
}

// Under <build>/screenshots.
inline void Save(QWidget& window, const char* file) {
  QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
  EXPECT_TRUE(window.grab().save(QString(HALCYRA_SCREENSHOT_DIR) + "/" + file));
}

}  // namespace device_windows
