// Counts the showings of the windows of one object name (a form's class name)
// and ends each showing with Escape once it is the active window (else with
// its close button), so that a check can tell how often a user's action
// opened a dialog (and Look at what it showed); and the check that each
// double click on a list row shows the counted window once.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

class TShowingCounter : public QObject {
 public:
  explicit TShowingCounter(QString windowName) : m_name(std::move(windowName)) { qApp->installEventFilter(this); }
  ~TShowingCounter() override { qApp->removeEventFilter(this); }
  TShowingCounter(const TShowingCounter&) = delete;
  TShowingCounter& operator=(const TShowingCounter&) = delete;

  int Count() const { return m_count; }
  // Runs in each showing once the window is active, before it is ended.
  std::function<void(QWidget& window)> Look;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType() || watched->objectName() != m_name) return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow()) return false;
    ++m_count;
    EndOnceActive(window, 1000);
    return false;
  }

 private:
  // Escape in the focused control of the window once it is the active window.
  void EndOnceActive(QWidget* window, int triesLeft) {
    QPointer<QWidget> shown(window);
    QTimer::singleShot(10, this, [this, shown, triesLeft] {
      if (!shown || !shown->isVisible()) return;
      if (!shown->isActiveWindow() && triesLeft > 0) return EndOnceActive(shown, triesLeft - 1);
      if (Look) Look(*shown);
      QWidget* focus = QApplication::focusWidget();
      QTest::keyClick(focus && focus->window() == shown ? focus : shown.data(), Qt::Key_Escape);
      // A window that Escape does not end is closed as its title bar would.
      QTimer::singleShot(0, shown, [shown] {
        if (shown && shown->isVisible()) shown->close();
      });
    });
  }

  QString m_name;
  int m_count = 0;
};

// Double-clicks the list's first row twice, each time after a click (as a
// user's double click begins), in the active window of the list: each double
// click shows the counted window once more, also the first one, whose window
// is made then.
inline void ExpectEachDoubleClickShowsOnce(QTreeWidget& list, const TShowingCounter& showings) {
  ASSERT_GT(list.topLevelItemCount(), 0);
  const QPoint row = list.visualItemRect(list.topLevelItem(0)).center();
  const int before = showings.Count();
  for (int round = 1; round <= 2; ++round) {
    SCOPED_TRACE(round);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, row);
    EXPECT_EQ(showings.Count(), before + round);
    list.window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(list.window()));
  }
}
