#include "dialogs/mirrane/model/item_list_text.h"

#include "dialogs/mirrane/model/number_reader.h"

namespace MrvPLC {

namespace {

size_t SkipWhiteSpace(std::u16string_view text, size_t position) {
  while (position < text.size() && IsWhiteSpace(text[position])) ++position;
  return position;
}

}  // namespace

std::u16string NormalItemListText(std::u16string_view text) {
  NumberReader reader(text);
  std::u16string result;
  size_t rest = 0;
  for (;;) {
    int16_t words[4] = {};
    int32_t number = 0;
    size_t position = rest;
    bool whole = true;
    for (int16_t& word : words) whole = whole && reader.Read(position, word);
    if (!whole || !reader.Read(position, number)) break;
    const size_t open = text.find(u'\'', position);
    if (open == std::u16string_view::npos) break;
    const size_t close = text.find(u'\'', open + 1);
    if (close == std::u16string_view::npos) break;

    if (!result.empty()) result += u", ";
    for (const int16_t word : words) result += DecimalText(word) + u' ';
    result += DecimalText(number) + u' ';
    result += text.substr(open, close - open + 1);

    rest = SkipWhiteSpace(text, close + 1);
    const size_t commas = rest;
    while (rest < text.size() && text[rest] == u',') ++rest;
    if (rest == commas) break;
    rest = SkipWhiteSpace(text, rest);
  }
  return result.empty() ? std::u16string(kEmptyItemListText) : result;
}

}  // namespace MrvPLC
