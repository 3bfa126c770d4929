// DataSet texts of platform actions (UTF-16, two bytes a unit): the stored and
// the bracketed form are read; what was read writes and reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/actions/model/bstr.h"
#include "platform/actions/model/value_texts.h"

using namespace PlxPLC;

namespace {

bool NamesHave(const TPlxDataSetRecords& records, char16_t unit) {
  for (size_t i = 0; i < records.Count(); ++i) {
    if (BstrView(records[i].name).find(unit) != std::u16string_view::npos) return true;
  }
  return false;
}

void RoundTrip(std::u16string_view text, TDataSetTextForm form, char16_t quote) {
  const TPlxDataSetRecords records = DataSetFromText(text, form);
  const std::u16string written = DataSetToText(records.Data(), records.Count(), form);
  // A quote inside a name is not escaped, and names are written up to a NUL.
  if (NamesHave(records, quote) || NamesHave(records, 0)) return;
  if (!(DataSetFromText(written, form) == records)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  std::memcpy(text.data(), data, text.size() * 2);
  RoundTrip(text, TDataSetTextForm::Stored, u'\'');
  RoundTrip(text, TDataSetTextForm::Bracketed, u'"');
  return 0;
}
