// The stand-alone utility exports: system error texts, code-page conversions,
// Base64, process privileges, buffer references and the test function.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "framework/base/base64.h"
#include "framework/base/exception.h"
#include "framework/base/privilege.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/exports/export_arguments.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/string_callback.h"
#include "platform/dbi/include/PlxDBI.h"

namespace {

// Conversion flags of the callers; the system code page (UTF-8) has no use for them.
constexpr uint32_t kPrecomposed = 0x1;
constexpr uint32_t kCompositeCheck = 0x200;

}  // namespace

extern "C" {

PLXDBI_API bool PlxDBI_SystemErrorAsStringA(uint32_t code, const char* location, TPlxDBIStringCallbackA callback,
                                            void* user) {
  return ExportGuard("PlxDBI_SystemErrorAsStringA", [&](const ExportCall& call) {
    RequireDestination(call, callback != nullptr);
    std::string text;
    Zantor::SystemErrorTextA(text, code, location);
    DeliverString(callback, user, text);
  });
}

PLXDBI_API bool PlxDBI_SystemErrorAsStringW(uint32_t code, const char* location, TPlxDBIStringCallbackW callback,
                                            void* user) {
  return ExportGuard("PlxDBI_SystemErrorAsStringW", [&](const ExportCall& call) {
    RequireDestination(call, callback != nullptr);
    std::u16string text;
    Zantor::SystemErrorTextW(text, code, location);
    DeliverString(callback, user, text);
  });
}

PLXDBI_API bool PlxDBI_WideToAnsiString(TPlxDBIStringCallbackA callback, void* user, const char16_t* text,
                                        int32_t length) {
  return ExportGuard("PlxDBI_WideToAnsiString", [&](const ExportCall& call) {
    RequireDestination(call, callback != nullptr);
    DeliverString(callback, user, Zantor::WideToMultiByte(Zantor::kCodePageAnsi, kCompositeCheck, text, length));
  });
}

PLXDBI_API bool PlxDBI_AnsiToWideString(TPlxDBIStringCallbackW callback, void* user, const char* text,
                                        int32_t length) {
  return ExportGuard("PlxDBI_AnsiToWideString", [&](const ExportCall& call) {
    RequireDestination(call, callback != nullptr);
    DeliverString(callback, user, Zantor::MultiByteToWide(Zantor::kCodePageAnsi, kPrecomposed, text, length));
  });
}

PLXDBI_API bool PlxDBI_Base64Encode(const void* data, int32_t length, char* buffer, int32_t* text_length) {
  const size_t count = data != nullptr && length > 0 ? static_cast<size_t>(length) : 0;
  // Four characters for every three bytes begun; more than an int32 counts is refused.
  if ((count + 2) / 3 * 4 > static_cast<size_t>(INT32_MAX)) return false;
  size_t written = 0;
  Zantor::Base64EncodeToBuffer(data, count, buffer, &written);
  if (text_length != nullptr) *text_length = static_cast<int32_t>(written);
  return true;
}

PLXDBI_API bool PlxDBI_Base64Decode(const char* text, int32_t length, void* buffer, int32_t* byte_count) {
  size_t decoded = 0;
  const bool valid =
      Zantor::Base64DecodeToBuffer(text, length > 0 ? static_cast<size_t>(length) : 0, buffer, &decoded);
  if (byte_count != nullptr) *byte_count = static_cast<int32_t>(decoded);
  return valid;
}

PLXDBI_API bool PlxDBI_SetProcessPrivilege(const char* name, bool enable, int32_t process) {
  try {
    return Zantor::SetProcessPrivilege(name, enable, static_cast<pid_t>(process));
  } catch (...) {
    return false;
  }
}

PLXDBI_API bool PlxDBI_SetProcessPrivilegeW(const char16_t* name, bool enable, int32_t process) {
  try {
    return Zantor::SetProcessPrivilege(name, enable, static_cast<pid_t>(process));
  } catch (...) {
    return false;
  }
}

PLXDBI_API bool PlxDBI_ReleaseReference(const void* pointer) {
  return ExportGuard("PlxDBI_ReleaseReference", [&](const ExportCall& call) {
    if (!TDBIBufferList::Release(pointer)) FailExport(call, "Invalid pointer.");
  });
}

PLXDBI_API bool PlxDBI_TestFunction() {
  return ExportGuard("PlxDBI_TestFunction", [] {});
}

}  // extern "C"
