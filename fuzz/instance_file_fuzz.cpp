// An instance file of the special conditions: its lines and their fields in
// each of the three delimiters. The fields of a line, written again and read
// back, give the same fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "setup/logic/delimited_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = SplitTextLines(text);
  size_t bytes = 0;
  for (const std::string& line : lines) {
    if (line.find_first_of("\r\n") != std::string::npos) abort();
    bytes += line.size();
    for (const char delimiter : {',', '\t', ';'}) {
      const TDelimitedFormat format{delimiter, '"'};
      const std::vector<std::string> fields = SplitDelimited(line, format);
      if (fields.empty() != line.empty()) abort();
      if (SplitDelimited(JoinDelimited(fields, format), format) != fields) abort();
    }
  }
  if (bytes > size) abort();
  return 0;
}
