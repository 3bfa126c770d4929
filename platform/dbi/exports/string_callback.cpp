#include "platform/dbi/exports/string_callback.h"

#include <cstdint>

void DeliverString(TPlxDBIStringCallbackA callback, void* user, const std::string& text) {
  if (callback != nullptr) callback(user, text.c_str(), static_cast<int32_t>(text.size()));
}

void DeliverString(TPlxDBIStringCallbackW callback, void* user, const std::u16string& text) {
  if (callback != nullptr) callback(user, text.c_str(), static_cast<int32_t>(text.size()));
}
