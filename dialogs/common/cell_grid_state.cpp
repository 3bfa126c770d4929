#include "dialogs/common/cell_grid_state.h"

#include <stdexcept>

TCellGridState::TCellGridState(std::string name) : TControlState(kKind, std::move(name)) { SetSize(1, 1); }

void TCellGridState::SetSize(int cols, int rows) {
  if (cols < 0 || rows < 0) throw std::invalid_argument("a grid's size cannot be negative");
  const size_t count = static_cast<size_t>(cols) * static_cast<size_t>(rows);
  std::vector<TColour> colours(count, TColour::Default);
  std::vector<std::string> hints(count);
  for (int r = 0; r < rows && r < m_rows; ++r)
    for (int c = 0; c < cols && c < m_cols; ++c) {
      const size_t to = static_cast<size_t>(r) * static_cast<size_t>(cols) + static_cast<size_t>(c);
      colours[to] = m_colours[Index(c, r)];
      hints[to] = std::move(m_hints[Index(c, r)]);
    }
  m_colours = std::move(colours);
  m_hints = std::move(hints);
  m_cols = cols;
  m_rows = rows;
}

size_t TCellGridState::Index(int col, int row) const {
  if (!Contains(col, row))
    throw std::out_of_range(Name + ": no cell (" + std::to_string(col) + ", " + std::to_string(row) + ")");
  return static_cast<size_t>(row) * static_cast<size_t>(m_cols) + static_cast<size_t>(col);
}

TColour& TCellGridState::CellColour(int col, int row) { return m_colours[Index(col, row)]; }

TColour TCellGridState::CellColour(int col, int row) const { return m_colours[Index(col, row)]; }

std::string& TCellGridState::CellHint(int col, int row) { return m_hints[Index(col, row)]; }

const std::string& TCellGridState::CellHint(int col, int row) const { return m_hints[Index(col, row)]; }
