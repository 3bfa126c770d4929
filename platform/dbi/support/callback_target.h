#pragma once

#include <cstdint>
#include <string_view>

// Where one text or byte range of a setting export goes: the caller's
// callback (user value, first element, element count) and its user value. A
// null callback or a user value of 0 means the caller wants nothing.
struct TCallbackTarget {
  using Callback = void (*)(void* user, const void* first, int32_t count);

  // UTF-16 code units and their number; an empty text is a call with count 0.
  void SendText(std::u16string_view text) const;
  // The pointer and count as given.
  void SendData(const void* data, int32_t count) const;

  Callback callback = nullptr;
  void* user = nullptr;
};
