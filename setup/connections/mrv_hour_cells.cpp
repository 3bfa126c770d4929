#include "setup/connections/mrv_hour_cells.h"

#include <cstdio>
#include <utility>

#include "dialogs/common/cell_grid_state.h"
#include "dialogs/common/form_presenter.h"

TColour HourCellColour(int hour) { return hour >= 8 && hour <= 15 ? TColour::Gray : TColour::White; }

THourCells::THourCells(TFormPresenter& form, std::string grid, const std::string& parent, int rows, int cellWidth,
                       std::function<bool()> paintable)
    : m_form(form), m_grid(std::move(grid)), m_paintable(std::move(paintable)) {
  auto& cells = m_form.Form().Add<TCellGridState>(m_grid, parent);
  cells.SetSize(24, rows);
  cells.CellWidth = cellWidth;
  cells.CellHeight = 16;
  for (int row = 0; row < rows; ++row)
    for (int hour = 0; hour < 24; ++hour) {
      char hint[32];
      std::snprintf(hint, sizeof hint, "%02d:00 - %02d:59", hour, hour);
      cells.CellHint(hour, row) = hint;
      cells.CellColour(hour, row) = HourCellColour(hour);
    }
  m_form.On(m_grid, TEventKind::MouseDown, [this](TFormEvent& e) { MouseDown(e); });
  m_form.On(m_grid, TEventKind::MouseMove, [this](TFormEvent& e) { MouseMove(e); });
  m_form.On(m_grid, TEventKind::MouseUp, [this](TFormEvent&) {
    m_held = TMouseButton::None;
    Grid().MouseCapture = false;
  });
}

TCellGridState& THourCells::Grid() const { return m_form.Form().Get<TCellGridState>(m_grid); }

THourFlags THourCells::Read(int row) const {
  THourFlags flags{};
  for (int hour = 0; hour < 24; ++hour) {
    const TColour colour = Grid().CellColour(hour, row);
    flags[hour] = colour == TColour::Lime || colour == TColour::Green;
  }
  return flags;
}

THourFlags THourCells::ReadActive(int row) const {
  THourFlags flags{};
  for (int hour = 0; hour < 24; ++hour) flags[hour] = Grid().CellColour(hour, row) == TColour::Lime;
  return flags;
}

void THourCells::Show(int row, const THourFlags& flags, bool active) {
  m_active = active;
  for (int hour = 0; hour < 24; ++hour) Paint(hour, row, flags[hour]);
}

void THourCells::Repaint(bool active) {
  for (int row = 0; row < Grid().RowCount(); ++row) Show(row, Read(row), active);
}

void THourCells::Paint(int col, int row, bool set) {
  Grid().CellColour(col, row) =
      m_active ? (set ? TColour::Lime : HourCellColour(col)) : (set ? TColour::Green : TColour::ButtonFace);
}

void THourCells::MouseDown(const TFormEvent& event) {
  if (event.Button != TMouseButton::Left && event.Button != TMouseButton::Right) return;
  if (m_paintable && !m_paintable()) return;
  m_held = event.Button;
  Grid().MouseCapture = true;
  MouseMove(event);
}

void THourCells::MouseMove(const TFormEvent& event) {
  if (m_held == TMouseButton::None || !Grid().Contains(event.Col, event.Row)) return;
  Paint(event.Col, event.Row, m_held == TMouseButton::Left);
}
