// An instance file of the special conditions, read as the import reads it in
// each of the three delimiters: within the limit, marked UTF-16 converted,
// rows with a NUL refused and named. No header or row field the import takes
// holds a NUL; every refused row is named by a line that exists; the fields of
// a row, written again and read back, give the same fields. The same bytes
// under a limit one byte short are refused unread.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "setup/logic/delimited_text.h"
#include "setup/logic/instance_file.h"

namespace {

bool HoldsNul(const std::vector<std::string>& fields) {
  for (const std::string& field : fields)
    if (field.find('\0') != std::string::npos) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  constexpr size_t kLimit = size_t{10} << 20;
  for (const char delimiter : {',', '\t', ';'}) {
    const TDelimitedFormat format{delimiter, '"'};
    TInstanceFile file = TInstanceFile::FromBytes(text, kLimit, format);
    if ((file.Outcome() == TInstanceFile::TOutcome::Refused) == file.RefusalText().empty()) abort();
    if ((file.Outcome() == TInstanceFile::TOutcome::Read) == file.Header().empty()) abort();
    if (HoldsNul(file.Header())) abort();
    std::vector<std::string> fields;
    size_t rows = 0;
    while (file.NextRow(fields)) {
      if (fields.empty() || HoldsNul(fields)) abort();
      if (SplitDelimited(JoinDelimited(fields, format), format) != fields) abort();
      ++rows;
    }
    if (rows + file.RefusedRows().size() > size) abort();
    for (const std::string& refused : file.RefusedRows())
      if (refused.rfind("Line ", 0) != 0) abort();
    if (size > 0 && TInstanceFile::FromBytes(text, size - 1, format).RefusalText() != "The file is larger than 0 MB.")
      abort();
  }
  return 0;
}
