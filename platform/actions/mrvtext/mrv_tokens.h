#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The Mrv action text, the action text of the recording product, as the
// restore conversion reads it:
//
//   [@|!|?] Name ( item {, item} )
//   item   [Label :] value
//   value  whole number | decimal number | "text" | { n, n, n, n } |
//          { id, number, "name" } | { id, "name" } | { "guid", "name" }
//
// Quoted texts keep their backslash sequences. The parameter pattern's groups
// fill the fifteen members of a token in order; a member whose alternative did
// not match is empty.

namespace PlxPLC {

struct ParameterToken {
  std::u16string Label;
  std::u16string Integer;
  std::u16string Decimal;
  std::u16string Text;
  std::u16string RectA;
  std::u16string RectB;
  std::u16string RectC;
  std::u16string RectD;
  std::u16string ChannelId;
  std::u16string ChannelNumber;
  std::u16string ChannelName;
  std::u16string EventTypeId;
  std::u16string EventTypeName;
  std::u16string ResourceId;
  std::u16string ResourceName;
};

// The tokens of one text and the one the next restore step looks at.
struct TokenList {
  std::vector<ParameterToken> Tokens;
  uint32_t NextToken = 0;
};

// The items a description writes, in order.
using ItemList = std::vector<std::u16string>;

// The action name and the tokens of a text.
struct TMrvParsedText {
  std::u16string Name;
  TokenList Tokens;
};

// Builds the character class tables (once; later calls return at once).
void CompileMrvTextPatterns();

// Nothing for a text without header, with a prefix character before the name
// or whose tokens are not followed by the closing parenthesis. The time taken
// grows with the text's length, no faster.
std::optional<TMrvParsedText> ReadMrvText(std::u16string_view text);

}  // namespace PlxPLC
