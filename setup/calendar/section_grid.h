// TSectionGrid: one of the two grids of a time range's quarter hours, half a
// day each: 48 columns of one row, column c standing for section c + First
// of the working sections. The left button paints sections while it is held,
// the right one erases them, Space toggles the current column's section;
// each mouse event changes at most the one column under the pointer.
#pragma once

#include <string>

#include "base/bit_array.h"
#include "dialogs/common/form_presenter.h"
#include "setupmodel/time_ranges.h"

class TSectionGrid {
 public:
  static constexpr int kColumns = DAY_SECTION_COUNT / 2;
  static constexpr int kColumnWidth = 8;
  static constexpr int kRowHeight = 16;

  TSectionGrid(TFormPresenter& form, std::string name, int first, TStaticBitArray<DAY_SECTION_COUNT>& sections);
  // Adds the grid to the container at the end of the tab order and binds its handlers.
  void Add(const std::string& parent);
  TSectionGrid(const TSectionGrid&) = delete;
  TSectionGrid& operator=(const TSectionGrid&) = delete;

  const std::string& Name() const { return m_name; }
  TCellGridState& Grid() const;
  bool Painting() const { return m_painting; }
  bool Erasing() const { return m_erasing; }
  // Colours every column by its section and the grid's enabled state.
  void Paint();

 private:
  void MouseDown(const TFormEvent& event);
  void MouseMove(const TFormEvent& event);
  void MouseUp();
  void KeyDown(TFormEvent& event);
  // The column under the pointer becomes the current one; outside the
  // columns the current one stays.
  void FollowPointer(const TFormEvent& event);
  int CurrentSection() const { return m_first + Grid().Col; }

  TFormPresenter& m_form;
  std::string m_name;
  int m_first;
  TStaticBitArray<DAY_SECTION_COUNT>& m_sections;
  bool m_painting = false;
  bool m_erasing = false;
};
