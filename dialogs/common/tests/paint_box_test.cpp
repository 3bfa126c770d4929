// The paint box's model: the figure under a point, and its mouse events with
// the figure there.
#include <gtest/gtest.h>

#include <string>

#include "dialogs/common/form_presenter.h"

namespace {

TFigure At(TBounds bounds) {
  TFigure figure;
  figure.Bounds = bounds;
  return figure;
}

TEST(PaintBox, TheFigureUnderAPointIsTheTopmostWhoseBoundsHoldIt) {
  TPaintBoxState box("PB");
  box.Figures = {At({0, 0, 100, 50}), At({10, 10, 20, 20}), At({60, 10, 5, 5})};
  struct TCase {
    int X, Y, Figure;
  };
  const TCase cases[] = {{15, 15, 1}, {10, 10, 1}, {29, 29, 1}, {30, 30, 0}, {0, 0, 0}, {99, 49, 0},
                         {100, 10, -1}, {50, 50, -1}, {-1, 5, -1}, {64, 14, 2}, {65, 14, 0}};
  for (const TCase& c : cases) EXPECT_EQ(box.FigureAt(c.X, c.Y), c.Figure) << c.X << "," << c.Y;
}

TEST(PaintBox, MouseEventsCarryTheButtonThePointAndTheFigureThere) {
  TFormPresenter form("TPaintForm");
  auto& box = form.Form().Add<TPaintBoxState>("PB");
  box.Figures = {At({0, 0, 10, 10}), At({20, 0, 10, 10})};
  std::string log;
  for (TEventKind kind : {TEventKind::MouseDown, TEventKind::MouseUp})
    form.On("PB", kind, [&log](TFormEvent& e) {
      log += std::string(EventKindName(e.Kind)) + " " + std::to_string(static_cast<int>(e.Button)) + " " +
             std::to_string(e.X) + "," + std::to_string(e.Y) + " #" + std::to_string(e.Index) + ";";
    });
  EXPECT_TRUE(form.MouseDown("PB", TMouseButton::Right, {-1, -1, 25, 5}));
  EXPECT_TRUE(form.MouseUp("PB", TMouseButton::Right, {-1, -1, 15, 5}));
  box.Enabled = false;
  EXPECT_FALSE(form.MouseDown("PB", TMouseButton::Left, {-1, -1, 5, 5}));  // a disabled box takes no press
  EXPECT_EQ(log, std::string(EventKindName(TEventKind::MouseDown)) + " 2 25,5 #1;" +
                     EventKindName(TEventKind::MouseUp) + " 2 15,5 #-1;");
}

}  // namespace
