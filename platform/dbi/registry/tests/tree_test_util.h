#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/registry_error.h"

namespace Zantor {

// Runs the call and expects an EMrvRegistry with the code and message.
inline void ExpectRegistryError(const std::function<void()>& call, int32_t code, const std::string& message) {
  try {
    call();
    ADD_FAILURE() << "no error, expected " << message;
  } catch (const EMrvRegistry& e) {
    EXPECT_EQ(e.ErrorCode(), code);
    EXPECT_EQ(e.ClassValue(), 6);
    EXPECT_EQ(e.Message(), message);
    EXPECT_EQ(e.Description(), "");
  }
}

inline Guid TestGuid(uint32_t number) {
  Guid guid;
  // Big-endian in the first bytes, so the memory order follows the number.
  guid.data1 = ((number & 0xFF) << 24) | ((number & 0xFF00) << 8) | ((number >> 8) & 0xFF00) | (number >> 24);
  guid.data4[7] = 0x5A;
  return guid;
}

}  // namespace Zantor
