#include "platform/actions/model/bstr.h"

#include <new>

#include "compat/com/com.h"

namespace PlxPLC {

BSTR NewBstr(std::u16string_view text) {
  BSTR result = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
  if (result == nullptr) throw std::bad_alloc();
  return result;
}

std::u16string_view BstrView(BSTR text) {
  return text ? std::u16string_view(text, SysStringLen(text)) : std::u16string_view();
}

}  // namespace PlxPLC
