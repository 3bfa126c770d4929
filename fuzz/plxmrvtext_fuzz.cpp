// Mrv action texts through the restore conversion, and the restored action
// through the description conversion, whose text is restored again. Byte 0
// bit 0: the rest is UTF-16 (two bytes a unit), else UTF-8. A restored action
// has one reference; no conversion leaves an action alive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "framework/base/text_convert.h"
#include "platform/actions/catalogue/catalogue_builder.h"
#include "platform/actions/model/action.h"
#include "platform/actions/mrvtext/mrv_maps.h"

using namespace PlxPLC;

namespace {

// Releases the action; false when it had another reference than the caller's.
bool ReleaseOnly(IPlavikAction* action) {
  const bool single = static_cast<TPlxAction*>(action)->ReferenceCount() == 1;
  action->Release();
  return single;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    BuildActionCatalogue(TPlxActionCatalogue::Instance());
    InitializeMrvTextMaps();
    return true;
  }();
  (void)ready;
  // Each token is searched from where the last one ended: quadratic in the text.
  if (size < 1 || size > 4096) return 0;
  std::u16string text;
  if (data[0] & 1) {
    text.resize((size - 1) / 2);
    std::memcpy(text.data(), data + 1, text.size() * 2);
  } else {
    text = Zantor::Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }
  const int32_t open = OpenHandleCount();
  try {
    IPlavikAction* action = RestoreFromMrvText(text);
    if (action != nullptr) {
      std::u16string described;
      try {
        described = DescribeAsMrvText(*action);
      } catch (const std::exception&) {
        // A date/time that has no text.
      }
      if (!ReleaseOnly(action)) abort();
      if (!described.empty()) {
        IPlavikAction* again = RestoreFromMrvText(described);
        if (again != nullptr && !ReleaseOnly(again)) abort();
      }
    }
  } catch (const std::exception&) {
    // A restore step that fails.
  }
  if (OpenHandleCount() != open) abort();
  return 0;
}
