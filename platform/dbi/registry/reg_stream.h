#pragma once

#include <cstdint>

// The byte streams the tree's binary form is read from and written to.

namespace Zantor {

class TPlxRegInStream {
 public:
  virtual ~TPlxRegInStream() = default;
  // Delivers exactly length bytes or raises the stream's end-of-data error.
  virtual void Read(void* data, int32_t length) = 0;
  // The bytes the stream can still deliver.
  virtual uint64_t Remaining() const = 0;
  // Raises the error Read gives when it runs out of data.
  [[noreturn]] virtual void RaiseEndOfData() const = 0;
};

class TPlxRegOutStream {
 public:
  virtual ~TPlxRegOutStream() = default;
  // Takes all length bytes or raises.
  virtual void Write(const void* data, uint32_t length) = 0;
};

}  // namespace Zantor

namespace Zantor {

// Flags of the saves: keep the modified marks of the saved nodes.
inline constexpr uint32_t kRegSaveKeepMarks = 2;
// Of TPlxRegistry::SaveToStream: only the addressed node's record, no chain.
inline constexpr uint32_t kRegSaveNoChain = 1;
// Flags of the loads: keep the marks the load computed.
inline constexpr uint32_t kRegLoadKeepMarks = 1;
// Read a node's values only: stop at its first sub-node record.
inline constexpr uint32_t kRegLoadValuesOnly = 2;

}  // namespace Zantor
