#include "dialogs/common/string_grid_state.h"

#include <stdexcept>

TStringGridState::TStringGridState(std::string name) : TControlState(kKind, std::move(name)) { SetSize(5, 5); }

void TStringGridState::SetSize(int cols, int rows) {
  if (cols < 0 || rows < 0) throw std::invalid_argument("a grid's size cannot be negative");
  if (cols == m_cols) {
    // Rows only: the cells stay where they are (row by row), the vector grows as vectors do.
    m_cells.resize(static_cast<size_t>(cols) * static_cast<size_t>(rows));
    m_rows = rows;
    m_rowEditors.resize(static_cast<size_t>(rows), TGridEditor::Edit);
    return;
  }
  std::vector<std::string> cells(static_cast<size_t>(cols) * static_cast<size_t>(rows));
  for (int r = 0; r < rows && r < m_rows; ++r)
    for (int c = 0; c < cols && c < m_cols; ++c)
      cells[static_cast<size_t>(r) * cols + c] = std::move(m_cells[static_cast<size_t>(r) * m_cols + c]);
  m_cells = std::move(cells);
  m_cols = cols;
  m_rows = rows;
  m_rowEditors.resize(static_cast<size_t>(rows), TGridEditor::Edit);
  ColWidths.resize(static_cast<size_t>(cols), 0);
}

void TStringGridState::InsertRow(int at) {
  if (at < 0 || at > m_rows) throw std::out_of_range(Name + ": no row " + std::to_string(at) + " to insert before");
  m_cells.insert(m_cells.begin() + static_cast<ptrdiff_t>(at) * m_cols, static_cast<size_t>(m_cols), std::string());
  m_rowEditors.insert(m_rowEditors.begin() + at, TGridEditor::Edit);
  ++m_rows;
}

void TStringGridState::DeleteRow(int row) {
  if (row < 0 || row >= m_rows) throw std::out_of_range(Name + ": no row " + std::to_string(row));
  const auto first = m_cells.begin() + static_cast<ptrdiff_t>(row) * m_cols;
  m_cells.erase(first, first + m_cols);
  m_rowEditors.erase(m_rowEditors.begin() + row);
  --m_rows;
}

std::string& TStringGridState::Cell(int col, int row) {
  if (col < 0 || col >= m_cols || row < 0 || row >= m_rows)
    throw std::out_of_range(Name + ": no cell (" + std::to_string(col) + ", " + std::to_string(row) + ")");
  return m_cells[static_cast<size_t>(row) * m_cols + col];
}

const std::string& TStringGridState::Cell(int col, int row) const {
  return const_cast<TStringGridState*>(this)->Cell(col, row);
}

TGridEditor TStringGridState::RowEditor(int row) const {
  return row >= 0 && row < m_rows ? m_rowEditors[static_cast<size_t>(row)] : TGridEditor::Edit;
}

void TStringGridState::SetRowEditor(int row, TGridEditor editor) {
  if (row < 0 || row >= m_rows) throw std::out_of_range(Name + ": no row " + std::to_string(row));
  m_rowEditors[static_cast<size_t>(row)] = editor;
}
