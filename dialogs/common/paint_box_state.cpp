/*
 * Tests the figures from last to first, so the one drawn on top wins.
 */
#include "dialogs/common/paint_box_state.h"

int TPaintBoxState::FigureAt(int x, int y) const {
  for (size_t i = Figures.size(); i-- > 0;) {
    const TBounds& b = Figures[i].Bounds;
    if (x >= b.Left && x < b.Left + b.Width && y >= b.Top && y < b.Top + b.Height) return static_cast<int>(i);
  }
  return -1;
}
