// Showing a form's window with the Qt dialog services, for the Qt checks of
// the device dialogs.
#pragma once

#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/qt_test_main/widget_checks.h"

namespace device_windows {

inline THostWindow& Show(TFormPresenter& form) {
  THostWindow& window = HostWindowOf(form);
  window.Open();
  window.activateWindow();
  EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
  return window;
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

// Fails the check for each text the window does not show.
inline void ExpectCaptions(QWidget& window, std::initializer_list<const char*> expected) {
  const QStringList shown = Captions(window);
  for (const char* text : expected) EXPECT_TRUE(shown.contains(text)) << text;
}

}  // namespace device_windows
