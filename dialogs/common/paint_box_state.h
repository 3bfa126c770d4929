// TPaintBoxState: a surface that shows the figures the presenter lists, at
// their bounds in the control, later ones above earlier ones: rectangles and
// ellipses with an outline and a brush (solid, none, or a diagonal cross
// hatch in the brush colour over the background), and texts. A figure's hint
// is its tool tip.
//
// Events (TFormPresenter): MouseDown and MouseUp with the button, the point
// (X, Y) and in Index the figure under it (FigureAt); no context menu of its own.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/control_state.h"

enum class TFigureKind : uint8_t { Rectangle, Ellipse, Text };
enum class TBrushStyle : uint8_t { Solid, Clear, DiagCross };

struct TFigure {
  TFigureKind Kind = TFigureKind::Rectangle;
  TBounds Bounds;
  TColour Pen = TColour::Default;  // the outline; Default: none
  TColour Brush = TColour::White;
  TBrushStyle BrushStyle = TBrushStyle::Solid;
  // Text figures: the text in its bounds.
  std::string Text;
  TAlignment Alignment = TAlignment::Left;
  TColour TextColour = TColour::Black;
  bool Bold = false;
  std::string Hint;
  bool operator==(const TFigure&) const = default;
};

struct TPaintBoxState : TControlState {
  static constexpr TControlKind kKind = TControlKind::PaintBox;
  explicit TPaintBoxState(std::string name) : TControlState(kKind, std::move(name)) { TabStop = false; }

  std::vector<TFigure> Figures;

  // The topmost figure whose bounds hold the point; -1 for none.
  int FigureAt(int x, int y) const;
};
