#include "dialogs/mirrane/match_action_bytes.h"

namespace MrvPLC {

namespace {

constexpr size_t kFirstSize = 240;
constexpr int32_t kMatchAction = 2;

}  // namespace

int32_t StoreMatchActionToBytes(MRVACTIONHANDLE match, std::vector<uint8_t>& bytes) {
  if (bytes.size() < kFirstSize) bytes.resize(kFirstSize);
  int32_t count = 0;
  if (MrvAct_StoreToBinBuffer(match, bytes.data(), static_cast<int32_t>(bytes.size()), &count)) return count;
  if (count <= 0) return 0;
  if (bytes.size() < static_cast<size_t>(count)) bytes.resize(static_cast<size_t>(count));
  int32_t again = 0;
  if (!MrvAct_StoreToBinBuffer(match, bytes.data(), static_cast<int32_t>(bytes.size()), &again)) return 0;
  return again;
}

MRVACTIONHANDLE CreateMatchActionFromBytes(const void* data, int32_t size) {
  return MrvAct_CreateFromBinBuffer(data, size, kMatchAction, nullptr);
}

}  // namespace MrvPLC
