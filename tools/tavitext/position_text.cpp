/*
 * Turns a position record into display text by picking string table entries and filling them into
 * a format. Values outside the known range still give a text.
 */
#include "tools/tavitext/position_text.h"

#include "dialogs/common/string_table.h"
#include "tools/tavitext/tavitext_text.h"

namespace tavitext {

std::string DescribePosition(const TTextPosition& position) {
  using namespace TaviTextText;
  if (!position.Active) return TaviTextString(PositionOff);
  const std::string side = TaviTextString(position.VerticalAlign == 0 ? PositionTop : PositionBottom);
  const std::string line = position.LineNo >= 1 && position.LineNo <= 4
                               ? TaviTextString(PositionLines + static_cast<uint32_t>(position.LineNo - 1))
                               : TaviTextString(PositionInvalidLine);
  // Alignments 0 to 2 have a string; a higher value leaves that part empty.
  const std::string align =
      position.HorizontalAlign <= 2 ? TaviTextString(PositionAlignments + position.HorizontalAlign) : std::string();
  return FormatText(TaviTextString(PositionFormat), {side, line, align});
}

}  // namespace tavitext
