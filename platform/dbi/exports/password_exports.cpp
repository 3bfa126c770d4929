// The password exports: the one-way encoded passwords and the plug-in
// password records. Nothing of a text, a digest or a record's content is
// logged; every text that held one is wiped before it is released.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/exports/export_arguments.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/string_callback.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/passwords.h"

namespace {

constexpr uint32_t kPrecomposed = 0x1;

// Only the low byte of a mode counts.
int32_t ModeByte(int32_t mode) {
  return mode & 0xFF;
}

size_t KeyLength(const ExportCall& call, int32_t key_length) {
  if (key_length < 0) Zantor::ThrowInvalidParameter("KeyLength", call.ExportName());
  return static_cast<size_t>(key_length);
}

void EncodeAndDeliver(const ExportCall& call, TPlxDBIStringCallbackA callback, void* user, std::u16string_view text,
                      const void* key, int32_t key_length, int32_t mode) {
  std::string encoded;
  const WipeTextOnExit wipe(encoded);
  if (!EncodeString(text.data(), text.size(), key, KeyLength(call, key_length), ModeByte(mode), encoded)) {
    FailExport(call, "An error occurred during encoding.");
  }
  DeliverString(callback, user, encoded);
}

void SealAndDeliver(TPlxDBIBlobCallback callback, void* user, std::string_view text, int32_t mode) {
  const std::vector<uint8_t> record = MrvSecrets::EncodePluginPassword(text.data(), text.size(), ModeByte(mode));
  callback(user, record.data(), record.data() + record.size());
}

std::string OpenRecord(const void* blob, int32_t blob_length) {
  if (blob == nullptr || blob_length <= 0) return {};
  return MrvSecrets::DecodePluginPassword(blob, static_cast<size_t>(blob_length));
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxDBI_EncodeStringA(TPlxDBIStringCallbackA callback, void* user, const char* text, int32_t length,
                                     const void* key, int32_t key_length, int32_t mode) {
  return ExportGuard("PlxDBI_EncodeStringA", [&](const ExportCall& call) {
    RequireDestination(call, callback != nullptr && user != nullptr);
    std::u16string wide = Zantor::MultiByteToWide(Zantor::kCodePageAnsi, kPrecomposed, text, length);
    const WipeTextOnExit wipe(wide);
    EncodeAndDeliver(call, callback, user, wide, key, key_length, mode);
  });
}

PLXDBI_API bool PlxDBI_EncodeStringW(TPlxDBIStringCallbackA callback, void* user, const char16_t* text,
                                     int32_t length, const void* key, int32_t key_length, int32_t mode) {
  return ExportGuard("PlxDBI_EncodeStringW", [&](const ExportCall& call) {
    RequireDestination(call, callback != nullptr && user != nullptr);
    EncodeAndDeliver(call, callback, user, CallerText(text, length), key, key_length, mode);
  });
}

PLXDBI_API bool PlxDBI_InternalEncodeStringW(TPlxDBIStringCallbackA callback, void* user, const char16_t* text,
                                             int32_t length, const void* key, int32_t key_length) {
  return ExportGuard("PlxDBI_InternalEncodeStringW", [&](const ExportCall& call) {
    RequireDestination(call, callback != nullptr && user != nullptr);
    std::string hex = InternalEncodeString(CallerText(text, length), key, KeyLength(call, key_length));
    const WipeTextOnExit wipe(hex);
    DeliverString(callback, user, hex);
  });
}

PLXDBI_API bool PlxDBI_EncodePluginPassword(TPlxDBIBlobCallback callback, void* user, const char* text,
                                            int32_t length, int32_t mode) {
  return ExportGuard("PlxDBI_EncodePluginPassword", [&](const ExportCall& call) {
    RequireDestination(call, callback != nullptr && user != nullptr);
    SealAndDeliver(callback, user, CallerText(text, length), mode);
  });
}

PLXDBI_API bool PlxDBI_EncodePluginPasswordW(TPlxDBIBlobCallback callback, void* user, const char16_t* text,
                                             int32_t length, int32_t mode) {
  return ExportGuard("PlxDBI_EncodePluginPasswordW", [&](const ExportCall& call) {
    RequireDestination(call, callback != nullptr && user != nullptr);
    std::string utf8 = Zantor::WideToUtf8(CallerText(text, length));
    const WipeTextOnExit wipe(utf8);
    SealAndDeliver(callback, user, utf8, mode);
  });
}

PLXDBI_API bool PlxDBI_DecodePluginPasswordUTF8(TPlxDBIStringCallbackA callback, void* user, const void* blob,
                                                int32_t blob_length) {
  return ExportGuard("PlxDBI_DecodePluginPasswordUTF8", [&](const ExportCall& call) {
    RequireDestination(call, callback != nullptr && user != nullptr);
    std::string text = OpenRecord(blob, blob_length);
    const WipeTextOnExit wipe(text);
    DeliverString(callback, user, text);
  });
}

PLXDBI_API bool PlxDBI_DecodePluginPasswordW(TPlxDBIStringCallbackW callback, void* user, const void* blob,
                                             int32_t blob_length) {
  return ExportGuard("PlxDBI_DecodePluginPasswordW", [&](const ExportCall& call) {
    RequireDestination(call, callback != nullptr && user != nullptr);
    std::string text = OpenRecord(blob, blob_length);
    const WipeTextOnExit wipe(text);
    std::u16string wide = Zantor::Utf8ToWide(text);
    const WipeTextOnExit wipe_wide(wide);
    DeliverString(callback, user, wide);
  });
}

}  // extern "C"
