// IPrintCanvas: one print job's pages as the print service hands them to a
// program. Coordinates are tenths of a millimetre, x to the right and y
// downwards from the top left corner of the printable area. The job ends
// (and goes to the printer) when the canvas is destroyed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct TPrintFont {
  std::string Name = "Arial";
  int Height = 28;  // tenths of a millimetre
  bool Bold = false;
};

class IPrintCanvas {
 public:
  virtual ~IPrintCanvas() = default;
  virtual void NewPage() = 0;
  virtual void SetFont(const TPrintFont& font) = 0;
  // A black frame, filled with the colour (0xRRGGBB) when one is given.
  virtual void Rectangle(int left, int top, int right, int bottom, std::optional<uint32_t> fill = std::nullopt) = 0;
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // The text with its top left corner at (x, y).
  virtual void Text(int x, int y, const std::string& text) = 0;
  // The text word-wrapped inside the rectangle.
  virtual void WrappedText(int left, int top, int right, int bottom, const std::string& text) = 0;
};
