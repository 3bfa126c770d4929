#pragma once

#include <cstdint>

// The record a server listener's connection work item hands to the listener's
// callback; the words after Size are filled before each call.
struct TServerNotificationInfo {
  int32_t Size;
  int32_t Word2;
  uint32_t Words3To8[6];
  uint8_t Value[16];
  int32_t Word13;
  uint8_t Words14To15[8];
  uint32_t Word16;

  // Size, 10, six zero words, 16 zero bytes, 2147483647, 8 zero bytes, 0.
  static void Init(TServerNotificationInfo& info);
};
static_assert(sizeof(TServerNotificationInfo) == 64);
