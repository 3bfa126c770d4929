// The binary form of a handle of the recording product's action library, for comparing handles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "mrv_actions.h"

inline std::vector<uint8_t> MrvHandleBytes(MRVACTIONHANDLE handle) {
  std::vector<uint8_t> bytes(4096);
  int32_t written = 0;
  EXPECT_TRUE(MrvAct_StoreToBinBuffer(handle, bytes.data(), static_cast<int32_t>(bytes.size()), &written));
  bytes.resize(static_cast<size_t>(written));
  return bytes;
}
