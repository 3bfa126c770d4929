#include "tools/tavitext/tavitext_text.h"

#include "dialogs/common/string_table.h"

std::string TaviTextString(uint32_t id) {
  return Utf16ToUtf8(LoadStringW(reinterpret_cast<const void*>(&TaviTextString), id));
}
