// Hour cells of the recording product's connections: rows of 24 cells of a
// cell grid, each showing one hour's flag by its colour and read back from it.
// Active: lime set, the hour colour clear (grey for 8 to 15, white else);
// inactive: green set, the button face clear. The mouse paints them: the left
// button sets, the right one clears, dragging paints the cells under the pointer.
#pragma once

#include <functional>
#include <string>

#include "dialogs/common/form_types.h"
#include "setupmodel/server_list_setup.h"

class TFormPresenter;
struct TCellGridState;
struct TFormEvent;

TColour HourCellColour(int hour);

class THourCells {
 public:
  // paintable: whether the mouse may paint now (none: always).
  THourCells(TFormPresenter& form, std::string grid, const std::string& parent, int rows, int cellWidth,
             std::function<bool()> paintable = {});

  TCellGridState& Grid() const;
  // Lime or green counts as set.
  THourFlags Read(int row) const;
  // Set only when lime (the active colour).
  THourFlags ReadActive(int row) const;
  void Show(int row, const THourFlags& flags, bool active);
  // Read and painted again in the active or inactive colours.
  void Repaint(bool active);
  bool Active() const { return m_active; }

 private:
  void Paint(int col, int row, bool set);
  void MouseDown(const TFormEvent& event);
  void MouseMove(const TFormEvent& event);

  TFormPresenter& m_form;
  std::string m_grid;
  std::function<bool()> m_paintable;
  bool m_active = true;
  TMouseButton m_held = TMouseButton::None;
};
