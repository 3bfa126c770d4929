#pragma once
// The input of the setup fuzz targets: the bytes read as a setup tree as far
// as they go, and the GUIDs of its first nodes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/buffer.h"
#include "framework/base/exception.h"
#include "platform/dbi/registry/reg_node.h"
#include "platform/dbi/registry/reg_stream.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/tests/memory_streams.h"

namespace setup_input {

// The tree's binary form loaded from the bytes (at most `most` of them); a
// load that raises keeps what was read before the error.
inline void LoadSetupInput(Zantor::TPlxRegistry& setup, const uint8_t* data, size_t size, size_t most = SIZE_MAX) {
  if (size > most) size = most;
  try {
    Zantor::MemoryInStream in(Zantor::BufferOf(std::string(reinterpret_cast<const char*>(data), size)));
    setup.LoadFromStream(in, Zantor::kRegLoadKeepMarks);
  } catch (const Zantor::ZantorException&) {
  }
}

// The GUIDs of the first nodes of the index, at most `most`, after those
// already in the list.
inline void AddNodeGuids(const Zantor::TPlxRegistry& setup, int32_t most, std::vector<Zantor::Guid>& guids) {
  for (int32_t i = 0; i < setup.NodeIndex().Count() && i < most; ++i) {
    guids.push_back(static_cast<Zantor::TPlxRegNode*>(setup.NodeIndex().Get(i))->NodeGuid());
  }
}

}  // namespace setup_input
