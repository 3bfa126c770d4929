// The host's paint box: figures painted at their bounds (solid, outlined,
// hatched, ellipses, texts), a tool tip per figure, presses and releases with
// the figure under the pointer and no context menu; and a form shown without
// modality that another form's handler closes goes at its next refresh.
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "dialogs/common/host/host_paint_box.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "sample_form.h"

namespace {

class TFigureForm : public TFormPresenter {
 public:
  TFigureForm() : TFormPresenter("TFigureForm") {
    Form().Caption = "Figures";
    Form().Layout = TLayout::Absolute;
    Form().ClientWidth = 200;
    Form().ClientHeight = 100;
    auto& box = Form().Add<TPaintBoxState>("PB_Figures");
    box.Bounds = {0, 0, 200, 100};
    auto figure = [&box](TFigureKind kind, TBounds bounds, TColour brush, TColour pen, TBrushStyle style,
                         const char* hint) {
      TFigure f;
      f.Kind = kind;
      f.Bounds = bounds;
      f.Brush = brush;
      f.Pen = pen;
      f.BrushStyle = style;
      f.Hint = hint;
      box.Figures.push_back(f);
    };
    figure(TFigureKind::Rectangle, {10, 10, 30, 20}, TColour::Red, TColour::Default, TBrushStyle::Solid, "red");
    figure(TFigureKind::Rectangle, {50, 10, 30, 20}, TColour::Gray, TColour::Black, TBrushStyle::DiagCross, "");
    figure(TFigureKind::Ellipse, {90, 10, 20, 20}, TColour::Navy, TColour::Default, TBrushStyle::Solid, "circle");
    TFigure text;
    text.Kind = TFigureKind::Text;
    text.Bounds = {120, 10, 60, 20};
    text.Text = "12345";
    text.TextColour = TColour::Lime;
    text.Alignment = TAlignment::Right;
    box.Figures.push_back(text);
    for (TEventKind kind : {TEventKind::MouseDown, TEventKind::MouseUp})
      On("PB_Figures", kind, [this](TFormEvent& e) {
        Log += std::string(e.Kind == TEventKind::MouseDown ? "down " : "up ") +
               std::to_string(static_cast<int>(e.Button)) + " #" + std::to_string(e.Index) + ";";
      });
  }
  std::string Log;
};

TEST(HostPaintBox, FiguresArePaintedAtTheirBoundsWithTheirHintsAndThePressesNameThem) {
  TFigureForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* box = window.findChild<THostPaintBox*>("PB_Figures");
  ASSERT_NE(box, nullptr);
  // Figures and points are design pixels, drawn times the window's scale.
  const auto at = [&](int x, int y) { return DesignScaled(*box, QPoint(x, y)); };
  const auto last = [&](int x, int y) { return DesignScaled(*box, QPoint(x + 1, y + 1)) - QPoint(1, 1); };
  EXPECT_EQ(box->geometry(), DesignScaled(*box, QRect(0, 0, 200, 100)));
  const QImage image = box->grab().toImage();
  EXPECT_EQ(image.pixelColor(at(25, 20)), QColor(0xFF, 0x00, 0x00));
  EXPECT_EQ(image.pixelColor(at(50, 10)), QColor(0x00, 0x00, 0x00));  // the outline
  EXPECT_EQ(image.pixelColor(last(79, 29)), QColor(0x00, 0x00, 0x00));
  int gray = 0, other = 0;
  for (int x = at(52, 0).x(); x < at(78, 0).x(); ++x)
    for (int y = at(0, 12).y(); y < at(0, 28).y(); ++y) (image.pixelColor(x, y) == QColor(0x80, 0x80, 0x80) ? gray : other)++;
  EXPECT_GT(gray, 20);  // the hatch's lines, with the ground between them
  EXPECT_GT(other, 100);
  EXPECT_EQ(image.pixelColor(at(100, 20)), QColor(0x00, 0x00, 0x80));
  EXPECT_NE(image.pixelColor(at(91, 11)), QColor(0x00, 0x00, 0x80));  // outside the circle
  // The text: green ink inside its bounds only, nearer the right edge than
  // the left (whatever the face: its glyphs' pixels are the face's own).
  const auto green = [&image](int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return c.green() - std::max(c.red(), c.blue()) > 64;
  };
  const QPoint from = at(120, 10), to = at(180, 30);
  int ink = 0, stray = 0, left = image.width(), right = -1;
  for (int x = at(112, 0).x(); x < image.width(); ++x)
    for (int y = 0; y < at(0, 40).y(); ++y) {
      if (!green(x, y)) continue;
      if (x < from.x() || x >= to.x() || y < from.y() || y >= to.y()) {
        ++stray;
        continue;
      }
      ++ink;
      left = std::min(left, x);
      right = std::max(right, x);
    }
  EXPECT_EQ(stray, 0);
  EXPECT_GT(ink, 10);
  EXPECT_GE(right, at(170, 0).x());
  EXPECT_LT(to.x() - right, left - from.x());

  for (auto [point, hint] : {std::pair{at(20, 15), "red"}, std::pair{at(100, 20), "circle"}}) {
    QHelpEvent help(QEvent::ToolTip, point, box->mapToGlobal(point));
    QApplication::sendEvent(box, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), hint);
    QToolTip::hideText();
  }

  QWindow* screen = window.windowHandle();
  QTest::mouseClick(screen, Qt::RightButton, {}, box->mapTo(&window, at(60, 20)));
  QTest::mouseClick(screen, Qt::LeftButton, {}, box->mapTo(&window, at(5, 90)));
  EXPECT_EQ(form.Log, "down 2 #1;up 2 #1;down 1 #-1;up 1 #-1;");
  window.done(0);
}

TEST(HostPaintBox, AFormClosedByAnotherFormsHandlerIsHiddenAtItsNextRefresh) {
  TFigureForm shown;
  THostWindow& window = HostWindowOf(shown);
  window.Open();
  ASSERT_TRUE(window.isVisible());
  shown.Close();
  EXPECT_FALSE(shown.IsShowing());
  shown.Refresh();
  EXPECT_FALSE(window.isVisible());
}

}  // namespace
