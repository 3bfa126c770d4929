// The text of an ItemList parameter: items of four 16-bit numbers, one 32-bit
// number and a name in single quotes, separated by commas.
#pragma once

#include <string>
#include <string_view>

namespace MrvPLC {

// What an ItemList without items is written and shown as.
inline constexpr char16_t kEmptyItemListText[] = u"0 0 0 0 0 ''";

// The items that text holds, in the normal form "1 2 3 4 5 'a', 6 7 8 9 10 'b'";
// reading stops at the first item that is not whole and after an item that
// no comma follows.
std::u16string NormalItemListText(std::u16string_view text);

}  // namespace MrvPLC
