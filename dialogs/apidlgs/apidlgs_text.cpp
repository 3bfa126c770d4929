#include "dialogs/apidlgs/apidlgs_text.h"

#include "dialogs/common/string_table.h"

std::string ApiDlgsString(uint32_t id) {
  return Utf16ToUtf8(LoadStringW(reinterpret_cast<const void*>(&ApiDlgsString), id));
}
