// TStringGridState: a grid of texts addressed as (column, row), with fixed
// header rows and columns, a current cell and an editor per row.
//
// Events (TFormPresenter): SelectCell asks whether the user may move to a cell
// (the handler sets Allow false to refuse); LeaveCell and Exit report the
// edited text of the cell the user leaves, or of the grid; PickList asks for
// the items of a pick-list editor before it opens (an editor opens only on
// the current cell); ContextPopup gives the cell
// and the position, (-1, -1) when it comes from the keyboard. Click reports a
// left click on a cell, after the move to it.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/control_state.h"

enum class TGridEditor : uint8_t { Edit, PickList };

struct TStringGridState : TControlState {
  static constexpr TControlKind kKind = TControlKind::StringGrid;
  explicit TStringGridState(std::string name);

  int FixedCols = 1;  // 0 or 1: the fixed column shows as row headers
  int FixedRows = 1;  // 0 or 1: the fixed row shows as column headers
  int Col = 1;        // the current cell
  int Row = 1;
  bool Editing = false;           // the user may edit the cells
  bool AlwaysShowEditor = false;  // the current cell's editor stays open
  bool RowSelect = false;         // the whole current row shows selected
  std::vector<int> ColWidths;     // per column; 0 the default
  int DefaultColWidth = 64;
  int DefaultRowHeight = 24;
  std::vector<std::string> PickList;  // the items of the open pick-list editor
  int ClientWidth = 0;                // the width of the cells' area as shown (0 before)
  // The cell of the latest context request in the grid's coordinates, as the
  // host shows it (zero width: not known, or no cell).
  TBounds ContextCell;

  int ColCount() const { return m_cols; }
  int RowCount() const { return m_rows; }
  // Keeps the cells that stay inside the new size; new cells are empty.
  void SetSize(int cols, int rows);
  // A row of empty cells (Edit editor) before row at (0 <= at <= RowCount); the rows from at move down.
  void InsertRow(int at);
  // Removes the row; the rows after it move up.
  void DeleteRow(int row);
  std::string& Cell(int col, int row);
  const std::string& Cell(int col, int row) const;
  // The editor of a row (Edit unless set).
  TGridEditor RowEditor(int row) const;
  void SetRowEditor(int row, TGridEditor editor);

 private:
  int m_cols = 0;
  int m_rows = 0;
  std::vector<std::string> m_cells;  // row by row
  std::vector<TGridEditor> m_rowEditors;
};
