#include "platform/dbi/support/callback_target.h"

void TCallbackTarget::SendText(std::u16string_view text) const {
  SendData(text.data(), int32_t(text.size()));
}

void TCallbackTarget::SendData(const void* data, int32_t count) const {
  if (callback != nullptr && user != nullptr) callback(user, data, count);
}
