// The style file of the platform action dialogs: its bytes are taken whole as
// a style sheet when they are UTF-8, else not at all.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dialogs/plavik/style_helper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string sheet = Stylehelper::StyleSheetOf(text);
  if (!sheet.empty() && sheet != text) std::abort();
  // A sheet taken is taken again.
  if (!sheet.empty() && Stylehelper::StyleSheetOf(sheet) != sheet) std::abort();
  return 0;
}
