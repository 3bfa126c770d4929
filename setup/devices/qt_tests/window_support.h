// Showing a form's window and saving its picture, for the Qt checks of the
// device dialogs.
#pragma once

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"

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

// The Qt dialog services installed for a test's lifetime.
class TQtServices {
 public:
  TQtServices() : m_former(SetDialogServices(&m_services)) {}
  ~TQtServices() { SetDialogServices(m_former); }
  TQtServices(const TQtServices&) = delete;
  TQtServices& operator=(const TQtServices&) = delete;

 private:
  TQtDialogServices m_services;
  IDialogServices* m_former;
};

}  // namespace device_windows
