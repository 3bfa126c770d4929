// The widget of a cell grid: cells of a fixed size in the colours the
// presenter set, grid lines, the texts above the columns, a frame on the
// focused cell while the grid has the focus, and a tool tip per cell. Its
// mouse events go to the handler with the cell under the pointer.
#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "dialogs/common/cell_grid_state.h"
#include "dialogs/common/form_event.h"

class THostCellGrid : public QWidget {
 public:
  using TMouseHandler = std::function<void(TEventKind kind, TMouseButton button, TCellPoint at, uint32_t shift)>;

  explicit THostCellGrid(QWidget* parent);
  void SetMouseHandler(TMouseHandler handler) { m_mouse = std::move(handler); }
  // Takes what the widget shows from the state; repaints when it changed.
  void Show(const TCellGridState& state);

  // The cell under a point of the widget, and a cell's rectangle inside the grid lines.
  TCellPoint CellAt(const QPoint& point) const;
  QRect CellRect(int col, int row) const;
  QColor CellColour(int col, int row) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  // A hidden or disabled grid lets the mouse go.
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  struct TShown {
    int Cols = 0;
    int Rows = 0;
    int CellWidth = 0;
    int CellHeight = 0;
    bool GridLines = true;
    int Col = 0;
    int Row = 0;
    std::vector<TColour> Colours;
    std::vector<std::string> Hints;
    std::vector<TCellGridMark> Marks;
    bool operator==(const TShown&) const = default;
  };

  // Where the cells start: room for the marks above and for half a mark at each side.
  QPoint Origin() const;
  int MarkHeight() const;
  void Report(TEventKind kind, const QMouseEvent& event);

  TShown m_shown;
  TMouseHandler m_mouse;
};
