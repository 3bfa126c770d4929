// The codes of a TaviText text, as pasted from the clipboard or read from a
// file: the first line is the text, the lines after it the macro texts from
// 001 on. The preview must end, and its verdict must hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tools/tavitext/rk4_types.h"
#include "tools/tavitext/table_list.h"
#include "tools/tavitext/text_codes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tavitext;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t end = input.find('\n');
  const std::string text(input.substr(0, end));
  TTableList macros(TableMacroText);
  macros.Resize(100);
  int number = 0;
  for (size_t at = end; at != std::string_view::npos && number < 100; ++number) {
    const size_t next = input.find('\n', at + 1);
    const std::string line(input.substr(at + 1, next == std::string_view::npos ? next : next - at - 1));
    try {
      macros.Entry(number).Text->SetText(line);
    } catch (const std::invalid_argument&) {
    }
    at = next;
  }
  compat::CalendarTime now;
  now.year = 2024;
  now.month = 2;
  now.day = 29;
  now.hour = 23;
  now.minute = 59;
  now.second = 7;
  const TTextExpansion expansion = ExpandText(text, now, macros);
  if (!expansion.Invalid && expansion.Expanded.find('\\') != std::string::npos) std::abort();
  if (expansion.MacroWithCodes && !expansion.Invalid) std::abort();
  (void)RefersToMacroWithCodes(text, macros);
  (void)HasTextCode(text);
  return 0;
}
