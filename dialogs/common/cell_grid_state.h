// TCellGridState: a grid of cells of one fixed size that the presenter paints:
// a colour and a hint per cell, a focused cell, and texts above the columns
// (a ruler). It has no texts in its cells and no editor.
//
// Events (TFormPresenter): MouseDown and MouseUp with the button, MouseMove,
// each with the cell under the pointer (TCellPoint) and the shift state; the
// moves come while a mouse button is held, while MouseCapture is set, or
// always with TrackMouse. The keys go to the key handlers; those the
// handlers leave move the focused cell (arrows, Home, End) through
// SelectCell, which a handler may refuse. The presenter moves the focused
// cell itself on a click, if it wants that.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/control_state.h"

// A text above the cells, centred on the left edge of column Col (ColCount:
// the right edge of the last column).
struct TCellGridMark {
  int Col = 0;
  std::string Text;
  bool operator==(const TCellGridMark&) const = default;
};

struct TCellGridState : TControlState {
  static constexpr TControlKind kKind = TControlKind::CellGrid;
  explicit TCellGridState(std::string name);

  int CellWidth = 16;  // pixels, grid line included
  int CellHeight = 16;
  bool GridLines = true;
  int Col = 0;  // the focused cell; the host frames it while the grid has the focus
  int Row = 0;
  // While set, the grid gets the mouse's moves and its release wherever the
  // pointer goes; the presenter clears it to let the mouse go.
  bool MouseCapture = false;
  bool TrackMouse = false;  // the moves come also while no button is held
  std::vector<TCellGridMark> ColumnMarks;

  int ColCount() const { return m_cols; }
  int RowCount() const { return m_rows; }
  // Keeps the cells that stay inside the new size; new cells have the
  // Default colour (the grid's background) and no hint.
  void SetSize(int cols, int rows);
  TColour& CellColour(int col, int row);
  TColour CellColour(int col, int row) const;
  std::string& CellHint(int col, int row);
  const std::string& CellHint(int col, int row) const;
  bool Contains(int col, int row) const { return col >= 0 && col < m_cols && row >= 0 && row < m_rows; }

 private:
  size_t Index(int col, int row) const;

  int m_cols = 0;
  int m_rows = 0;
  std::vector<TColour> m_colours;  // row by row
  std::vector<std::string> m_hints;
};
