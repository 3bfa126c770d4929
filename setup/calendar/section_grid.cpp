/*
 * Edits half a day of a shared bit array through a one-row grid. The mouse and key handlers write
 * the bits in place and Paint then derives the colours from them, so the array alone holds the
 * result. A press sets a flag, moves act only while one is set, and the release clears both. Add
 * has to run first, because the other methods find the grid in the form by its name.
 */
#include "setup/calendar/section_grid.h"

#include <cstdio>

namespace {

// The hour is neither padded nor wrapped: 75 gives "1:15", and 1440, the right edge of the day's
// second half, gives "24:00".
std::string ClockText(int minutes) {
  char text[16];
  std::snprintf(text, sizeof text, "%d:%02d", minutes / 60, minutes % 60);
  return text;
}

}  // namespace

TSectionGrid::TSectionGrid(TFormPresenter& form, std::string name, int first,
                           TStaticBitArray<DAY_SECTION_COUNT>& sections)
    : m_form(form), m_name(std::move(name)), m_first(first), m_sections(sections) {}

void TSectionGrid::Add(const std::string& parent) {
  auto& grid = m_form.Form().Add<TCellGridState>(m_name, parent);
  grid.SetSize(kColumns, 1);
  grid.CellWidth = kColumnWidth;
  grid.CellHeight = kRowHeight;
  grid.GridLines = true;
  grid.FontHeight = 10;  // the hour labels fit their four columns
  // An hour label every fourth column, the last one on the grid's right edge.
  for (int col = 0; col <= kColumns; col += 4) grid.ColumnMarks.push_back({col, ClockText((m_first + col) * 15)});
  for (int col = 0; col < kColumns; ++col)
    grid.CellHint(col, 0) = ClockText((m_first + col) * 15) + " - " + ClockText((m_first + col + 1) * 15);
  // The handlers capture this, so the object must outlive the form's last event.
  m_form.On(m_name, TEventKind::MouseDown, [this](TFormEvent& e) { MouseDown(e); });
  m_form.On(m_name, TEventKind::MouseMove, [this](TFormEvent& e) { MouseMove(e); });
  m_form.On(m_name, TEventKind::MouseUp, [this](TFormEvent&) { MouseUp(); });
  m_form.On(m_name, TEventKind::KeyDown, [this](TFormEvent& e) { KeyDown(e); });
}

TCellGridState& TSectionGrid::Grid() const { return m_form.Form().Get<TCellGridState>(m_name); }

void TSectionGrid::Paint() {
  TCellGridState& grid = Grid();
  for (int col = 0; col < kColumns; ++col) {
    const bool set = m_sections.Test(m_first + col);
    grid.CellColour(col, 0) = set ? (grid.Enabled ? TColour::Green : TColour::InactiveCaption)
                                  : (grid.Enabled ? TColour::Default : TColour::ButtonFace);
  }
}

void TSectionGrid::FollowPointer(const TFormEvent& event) {
  if (event.Col >= 0 && event.Col < kColumns) Grid().Col = event.Col;
}

void TSectionGrid::MouseDown(const TFormEvent& event) {
  if (event.Button != TMouseButton::Left && event.Button != TMouseButton::Right) return;
  // Capture keeps moves and the release coming when the pointer leaves the grid during a stroke.
  Grid().MouseCapture = true;
  FollowPointer(event);
  if (event.Button == TMouseButton::Left) {
    m_painting = true;
    m_sections.Set(CurrentSection());
  } else {
    m_erasing = true;
    m_sections.Clear(CurrentSection());
  }
  Paint();
}

void TSectionGrid::MouseMove(const TFormEvent& event) {
  if (!m_painting && !m_erasing) return;
  FollowPointer(event);
  // Painting wins if both flags are set; false here means erasing.
  m_sections.Assign(CurrentSection(), m_painting);
  Paint();
}

void TSectionGrid::MouseUp() {
  if (!m_painting && !m_erasing) return;
  m_painting = m_erasing = false;
  Grid().MouseCapture = false;
}

void TSectionGrid::KeyDown(TFormEvent& event) {
  if (event.Key != VirtualKey::Space) return;
  m_sections.Toggle(CurrentSection());
  Paint();
}
