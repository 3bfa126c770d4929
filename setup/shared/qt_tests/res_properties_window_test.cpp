/*
 * Opens the real host window for a form whose text is already set, then checks that the text chose
 * the page and radio button, that controls sit at their scaled design places, and that clicks
 * travel back into the text. The text goes in before the window opens because the form reads it on
 * activation. The second half drives the tabs by mouse and ends with OK, so one run covers both
 * directions between text and controls.
 */
#include <QAbstractButton>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_pages.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "setup/shared/res_properties.h"

namespace {

TEST(ResPropertiesWindow, ShowsTheFlatTabsInRowsAndTheDigitalInputPage) {
  TResProperties form;
  form.Create();
  form.SetText("digital input 3 is closed");
  THostWindow& window = HostWindowOf(form);
  window.Open();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  EXPECT_EQ(window.windowTitle(), "Ressource's properties");

  auto* tabs = window.findChild<QTabWidget*>("PageControl");
  ASSERT_NE(tabs, nullptr);
  auto* pages = dynamic_cast<THostPages*>(tabs->parentWidget());
  ASSERT_NE(pages, nullptr);
  // Twelve resource pages plus the formula page, which comes last at index 12.
  ASSERT_EQ(tabs->count(), 13);
  EXPECT_EQ(tabs->currentIndex(), 0);
  // The tab buttons wrap: the first and the last lie in different rows.
  const QRect first = pages->TabRect(0), last = pages->TabRect(12);
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(last.isNull());
  EXPECT_NE(first.top(), last.top());

  auto* label = window.findChild<QLabel*>("tsDigitalInputs_Label");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "The digital input");
  EXPECT_TRUE(label->isVisible());
  auto* id = window.findChild<QWidget*>("tsDigitalInputs_ID");
  ASSERT_NE(id, nullptr);
  EXPECT_TRUE(id->isVisible());
  // At its place, never narrower than its numbers need.
  EXPECT_EQ(id->geometry().topLeft(), DesignScaled(window, QPoint(228, 7)));
  EXPECT_GE(id->width(), DesignScaled(window, 88));
  EXPECT_GE(id->width(), id->minimumSizeHint().width());
  auto* select = window.findChild<QAbstractButton*>("tsDigitalInputs_Select");
  ASSERT_NE(select, nullptr);
  EXPECT_EQ(select->text(), "...");
  EXPECT_EQ(select->toolTip(), "Select digital input...");
  for (int k = 0; k < 7; ++k) {
    auto* radio = window.findChild<QRadioButton*>(QString("tsDigitalInputs_RB%1").arg(k));
    ASSERT_NE(radio, nullptr) << k;
    EXPECT_TRUE(radio->isVisible()) << k;
    EXPECT_EQ(radio->geometry().topLeft(), DesignScaled(window, QPoint(3, 42 + 24 * k))) << k;
    // The words "is closed" are the fourth state on this page, so RB3 is ticked and the six others
    // are not.
    EXPECT_EQ(radio->isChecked(), k == 3) << k;
  }
  EXPECT_TRUE(window.findChild<QWidget*>("tsDigitalInputs_Line3")->isVisible());
  EXPECT_TRUE(window.findChild<QWidget*>("tsDigitalInputs_Select1")->isVisible());
  for (const char* name : {"Button1", "Button2"}) {
    auto* button = window.findChild<QAbstractButton*>(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isVisible()) << name;
  }

  SaveScreenshot(window, "taviset_res_properties.png");

  // A click on the "alarm" tab button shows its page; OK writes its text.
  const QRect alarm = pages->TabRect(5);
  QWidget* rows = pages->childAt(alarm.center());
  ASSERT_NE(rows, nullptr);
  // The hit widget is a child of the page area, so the point is mapped into its coordinates before
  // the click.
  QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, rows->mapFrom(pages, alarm.center()));
  EXPECT_EQ(tabs->currentIndex(), 5);
  auto* quitted = window.findChild<QRadioButton*>("tsAlarms_RB4");
  ASSERT_NE(quitted, nullptr);
  // The press lands near the left edge, on the indicator side, since the control is wider than its
  // short text.
  QTest::mouseClick(quitted, Qt::LeftButton, Qt::NoModifier, QPoint(6, quitted->height() / 2));
  auto* alarmId = window.findChild<QSpinBox*>("tsAlarms_ID");
  ASSERT_NE(alarmId, nullptr);
  alarmId->setValue(4);
  QTest::mouseClick(window.findChild<QAbstractButton*>("Button1"), Qt::LeftButton);
  // Page caption, ID and radio caption, joined by single spaces.
  EXPECT_EQ(form.GetText(), "alarm 4 is quitted");
}

}  // namespace
