// Showing a form's window and saving its picture, for the Qt checks of the
// device dialogs.
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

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
// Every caption the window shows: labels, buttons and boxes, group boxes, tabs.
inline QStringList Captions(QWidget& window) {
  QStringList texts;
  for (QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
  for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) texts << button->text();
  for (QGroupBox* group : window.findChildren<QGroupBox*>()) texts << group->title();
  for (QTabWidget* pages : window.findChildren<QTabWidget*>())
    for (int i = 0; i < pages->count(); ++i) texts << pages->tabText(i);
  return texts;
}

inline void ExpectCaptions(QWidget& window, std::initializer_list<const char*> expected) {
  const QStringList shown = Captions(window);
  for (const char* text : expected) EXPECT_TRUE(shown.contains(text)) << text;
}

// The column captions of a list view.
inline QStringList Headers(QTreeWidget* list) {
  QStringList headers;
  for (int c = 0; list && c < list->columnCount(); ++c) headers << list->headerItem()->text(c);
  return headers;
}

}  // namespace device_windows
