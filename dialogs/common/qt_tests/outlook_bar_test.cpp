// The navigation bar's widgets: the picture buttons' clicks, hot state and
// painting, the bar's arrangement of headers and panels, and the bar on a
// host form, whose clicks reach the presenter.
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/common/host/host_outlook.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "sample_form.h"

namespace {

// The rows of the image holding a white pixel inside its edge lines, counted
// as runs (one per text line).
int WhiteRowRuns(const QImage& image, int fromRow) {
  // For example, white in rows 40 to 48 and 54 to 62 gives 2. Lines without a dark row between
  // them would count as one. The first and last columns and the last row are left out, so a white
  // edge is not taken for text.
  int runs = 0;
  bool inRun = false;
  for (int y = fromRow; y < image.height() - 1; ++y) {
    bool white = false;
    for (int x = 1; x < image.width() - 1 && !white; ++x) {
      const QColor c = image.pixelColor(x, y);
      white = c.red() > 230 && c.green() > 230 && c.blue() > 230;
    }
    if (white && !inRun) ++runs;
    inRun = white;
  }
  return runs;
}

void Move(QWidget& widget, QPoint at) {
  // The event goes straight to the widget and is handled before sendEvent returns. The real
  // pointer does not move, and the point may lie outside the widget.
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(widget.mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(&widget, &move);
}

}  // namespace

TEST(OutlookButton, CheckTogglesDownAtEachClickAndAPlainButtonStaysDown) {
  TOutlookButton toggle, plain;
  toggle.SetCheck(true);
  for (TOutlookButton* b : {&toggle, &plain}) {
    b->resize(80, 58);
    b->show();
  }
  // As the checks below show, 1 is the state at rest, 0 an up button under the mouse and 2 a
  // button that was clicked down.
  EXPECT_EQ(plain.HotState(), 1);
  int changes = 0;
  bool inEvent = false;
  // InEvent is sampled inside the handler, since it is true only while the handler runs; the test
  // reads it again afterwards.
  plain.OnChange = [&] {
    ++changes;
    inEvent = plain.InEvent();
  };
  const bool expected[] = {true, false, true};
  for (bool down : expected) {
    QTest::mouseClick(&toggle, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_EQ(toggle.Down(), down);
    // After the second click the toggle is up but the pointer is still over it, so it is hot (0)
    // and not at rest (1).
    EXPECT_EQ(toggle.HotState(), down ? 2 : 0);
  }
  for (int click = 1; click <= 3; ++click) {
    QTest::mouseClick(&plain, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(plain.Down());
    // A plain button that is already down still reports each click, so three clicks make three
    // changes.
    EXPECT_EQ(changes, click);
  }
  EXPECT_TRUE(inEvent);
  EXPECT_FALSE(plain.InEvent());
  // The right button changes nothing.
  QTest::mouseClick(&toggle, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_TRUE(toggle.Down());
}

TEST(OutlookButton, TheMouseOverAnUpButtonMakesItHotAndOutsideNormalAgain) {
  TOutlookButton button;
  button.resize(80, 58);
  button.show();
  Move(button, {5, 5});
  EXPECT_EQ(button.HotState(), 0);
  // Negative coordinates lie outside, as do those at the width or height.
  Move(button, {-3, 5});
  EXPECT_EQ(button.HotState(), 1);
  Move(button, {5, 5});
  // The width is 80, so the columns run from 0 to 79 and 80 is the first one outside.
  Move(button, {80, 5});
  EXPECT_EQ(button.HotState(), 1);
  // A button that is down does not turn hot.
  button.SetDown(true);
  Move(button, {5, 5});
  // SetDown leaves the hot state as it was, here 1; only a click brings it to 2.
  EXPECT_EQ(button.HotState(), 1);
  // A button may still hold the mouse at this point, and a grab left behind would draw the mouse
  // events of later tests to it.
  if (QWidget::mouseGrabber()) QWidget::mouseGrabber()->releaseMouse();
}

TEST(OutlookButton, PaintsItsEdgesByStateAndWrapsAWideCaptionBelowThePicture) {
  TOutlookButton button;
  button.resize(60, 70);
  button.SetPicture(QIcon(QApplication::style()->standardIcon(QStyle::SP_DirIcon)).pixmap(32, 32));
  button.SetCaption("Input");
  QImage image = button.grab().toImage();
  EXPECT_EQ(image.pixelColor(20, 1).rgb(), QColor(128, 128, 128).rgb());
  EXPECT_EQ(image.pixelColor(0, 0).rgb(), button.palette().color(QPalette::Dark).rgb());
  // The scan starts below the 32 pixel high picture, so light pixels of the icon are not counted
  // as text.
  EXPECT_EQ(WhiteRowRuns(image, 36), 1);
  button.SetDown(true);
  image = button.grab().toImage();
  EXPECT_EQ(image.pixelColor(0, 0).rgb(), QColor(Qt::black).rgb());
  // The last pixel of the 60 by 70 button: the edge at the bottom right changes with the state as
  // well as the one at the top left.
  EXPECT_EQ(image.pixelColor(59, 69).rgb(), button.palette().color(QPalette::Button).rgb());
  // Wider than the button less 4 pixels: two lines under the picture (the
  // button as wide as the caption less 2 pixels, whatever the font).
  button.SetCaption("Output text");
  button.resize(button.fontMetrics().horizontalAdvance("Output text") + 2, 70);
  // With a caption of 70 pixels the button is 72 wide and offers 68, so the whole does not fit.
  // The next line makes sure that the first word does, or the break could not fall at the space.
  ASSERT_GE(button.fontMetrics().horizontalAdvance("Output text"), button.width() - 4);
  ASSERT_LT(button.fontMetrics().horizontalAdvance("Output"), button.width() - 4);
  image = button.grab().toImage();
  SaveScreenshot(button, "outlook_button_wrapped.png");
  EXPECT_EQ(WhiteRowRuns(image, 34), 2);
}

class OutlookBar : public ::testing::Test {
 protected:
  // Three sheets on a bar of 100 by 300, none of them active. The panels are children of the bar,
  // which deletes them, and they are added before show() so that they appear with it.
  OutlookBar() {
    m_bar.resize(100, 300);
    for (int i = 0; i < 3; ++i) {
      TOutlookSheet& sheet = m_bar.Sheets().Add();
      sheet.SetCaption(QString("Sheet %1").arg(i));
      sheet.SetPanel(new QWidget(&m_bar));
    }
    m_bar.show();
  }
  QRect Header(int i) { return m_bar.Sheets().Sheet(i).Header()->geometry(); }
  QWidget* Panel(int i) { return m_bar.Sheets().Sheet(i).Panel(); }

  TOutlookPanel1 m_bar;
};

TEST_F(OutlookBar, HeadersUpToTheActiveSheetAreAtTheTopTheOthersAtTheBottom) {
  EXPECT_EQ(m_bar.ActivePanel(), -1);
  m_bar.SetActivePanel(1);
  // The bar keeps a border of one pixel, so a header is 100 - 2 = 98 wide, and with a height of 22
  // the next one starts at 1 + 22 = 23.
  EXPECT_EQ(Header(0), QRect(1, 1, 98, 22));
  EXPECT_EQ(Header(1), QRect(1, 23, 98, 22));
  EXPECT_EQ(Header(2), QRect(1, 300 - 1 - 22, 98, 22));
  // The panel fills what the headers leave: from 1 + 2 * 22 = 45 down to the third header at 277,
  // a height of 232.
  EXPECT_EQ(Panel(1)->geometry(), QRect(1, 45, 98, 277 - 45));
  // The active panel lies on top of the others.
  EXPECT_TRUE(Panel(1)->isVisible());
  // childAt gives the topmost visible child at the point, so this tests the stacking and not just
  // the visibility.
  EXPECT_EQ(m_bar.childAt(50, 100), Panel(1));
  m_bar.SetActivePanel(2);
  EXPECT_FALSE(Panel(1)->isVisible());
  EXPECT_EQ(Header(2), QRect(1, 45, 98, 22));
  // With the last sheet active no header is left at the bottom, so the panel reaches the border at
  // 299.
  EXPECT_EQ(Panel(2)->geometry(), QRect(1, 67, 98, 299 - 67));
  SaveScreenshot(m_bar, "outlook_bar.png");
}

TEST_F(OutlookBar, NoActiveSheetPutsEveryHeaderAtTheTopAndLeavesThePanelVisible) {
  m_bar.SetActivePanel(1);
  const QRect panel = Panel(1)->geometry();
  m_bar.SetActivePanel(-1);
  EXPECT_EQ(m_bar.ActivePanel(), -1);
  EXPECT_EQ(Header(0).top(), 1);
  EXPECT_EQ(Header(1).top(), 23);
  EXPECT_EQ(Header(2).top(), 45);
  // Passing -1 rearranges the headers only; the panel shown last keeps both its visibility and its
  // place.
  EXPECT_TRUE(Panel(1)->isVisible());
  EXPECT_EQ(Panel(1)->geometry(), panel);
}

TEST_F(OutlookBar, AValueOutsideTheSheetsChangesNothing) {
  m_bar.SetActivePanel(1);
  // 3 is the first number past the last sheet and -2 the first below -1, which is itself valid and
  // means no sheet.
  for (int value : {3, 7, -2}) {
    m_bar.SetActivePanel(value);
    EXPECT_EQ(m_bar.ActivePanel(), 1) << value;
    EXPECT_EQ(Header(2).top(), 277) << value;
    EXPECT_TRUE(Panel(1)->isVisible()) << value;
    EXPECT_EQ(m_bar.childAt(50, 100), Panel(1)) << value;
  }
}

TEST_F(OutlookBar, AHeaderClickMakesItsSheetActive) {
  int changes = 0;
  m_bar.OnActivePanelChange = [&] { ++changes; };
  m_bar.SetActivePanel(0);
  QTest::mouseClick(m_bar.Sheets().Sheet(2).Header(), Qt::LeftButton);
  EXPECT_EQ(m_bar.ActivePanel(), 2);
  // One change in all, although SetActivePanel(0) ran with the handler in place: the click is
  // reported, the setting from code is not.
  EXPECT_EQ(changes, 1);
  QTest::mouseClick(m_bar.Sheets().Sheet(2).Header(), Qt::LeftButton);
  EXPECT_EQ(changes, 1);
}

namespace {

class TBarForm : public TFormPresenter {
 public:
  TBarForm() : TFormPresenter("TBarForm") {
    TFormState& f = Form();
    f.Caption = "Bar";
    f.ClientWidth = 120;
    f.ClientHeight = 320;
    auto& bar = f.Add<TOutlookBarState>("Bar");
    bar.Bounds = {0, 0, 110, 300};
    // Each sheet names its panel, and the names must match the panel controls added below.
    bar.Sheets = {{"First", "FirstPanel"}, {"Second", "SecondPanel"}};
    f.Add<TOutlookPanelState>("FirstPanel", "Bar");
    auto& button = f.Add<TOutlookButtonState>("Button", "FirstPanel");
    button.Caption = "Input text";
    button.Bounds = {8, 8, 80, 58};
    f.Add<TOutlookPanelState>("SecondPanel", "Bar").Visible = false;
    // This writes through a reference taken before three further Add calls, so it relies on Add
    // leaving earlier controls in place.
    bar.ActivePanel = 0;
    // Both handlers log what the form's state holds at that moment, which shows that the state is
    // updated before the event.
    On("Button", TEventKind::Change, [this](TFormEvent&) { Downs += Form().Get<TOutlookButtonState>("Button").Down ? "down;" : "up;"; });
    On("Bar", TEventKind::Change, [this](TFormEvent&) {
      Sheets += std::to_string(Form().Get<TOutlookBarState>("Bar").ActivePanel) + ";";
    });
  }
  std::string Downs;
  std::string Sheets;
};

}  // namespace

TEST(HostOutlookBar, ClicksOfButtonsAndHeadersReachThePresenterWithTheNewState) {
  TBarForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* button = window.findChild<TOutlookButton*>("Button");
  auto* bar = window.findChild<TOutlookPanel1*>("Bar");
  ASSERT_TRUE(button && bar);
  EXPECT_EQ(button->Caption(), "Input text");
  EXPECT_TRUE(button->isVisible());
  EXPECT_FALSE(window.findChild<QWidget*>("SecondPanel")->isVisible());
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  EXPECT_EQ(form.Downs, "down;");
  EXPECT_TRUE(form.Form().Get<TOutlookButtonState>("Button").Down);
  // The presenter's changes reach the widgets.
  form.Form().Get<TOutlookButtonState>("Button").Check = true;
  form.Form().Get<TOutlookButtonState>("Button").Down = false;
  form.Refresh();
  EXPECT_FALSE(button->Down());
  QTest::mouseClick(bar->Sheets().Sheet(1).Header(), Qt::LeftButton);
  EXPECT_EQ(form.Sheets, "1;");
  // The click changes more than the bar's ActivePanel: the Visible of both panel states follows,
  // so the presenter's view agrees with the screen.
  EXPECT_TRUE(form.Form().Get<TOutlookPanelState>("SecondPanel").Visible);
  EXPECT_FALSE(form.Form().Get<TOutlookPanelState>("FirstPanel").Visible);
  EXPECT_TRUE(window.findChild<QWidget*>("SecondPanel")->isVisible());
  form.Form().Get<TOutlookBarState>("Bar").ActivePanel = 0;
  form.Refresh();
  // The button's own state was not touched; it is visible again because its parent panel is.
  EXPECT_TRUE(button->isVisible());
  EXPECT_FALSE(window.findChild<QWidget*>("SecondPanel")->isVisible());
  // Only ActivePanel was set, so the host has written this value back into the panel's state.
  EXPECT_TRUE(form.Form().Get<TOutlookPanelState>("FirstPanel").Visible);
  // A disabled bar takes no click.
  form.Form().Get<TOutlookBarState>("Bar").Enabled = false;
  form.Refresh();
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
  // Still the single entry of the first click, so neither raising the button through Refresh nor
  // the click on the disabled bar raised a Change.
  EXPECT_EQ(form.Downs, "down;");
  window.close();
}
