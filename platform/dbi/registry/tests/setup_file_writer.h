#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

#include "framework/base/buffer_pool.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/setup/setup_file_stream.h"
#include "platform/dbi/registry/setup/tree_streams.h"

// Setup files for tests: the 512-byte header before the bytes of a tree.

namespace Zantor {

// The whole tree's binary form, marks kept.
inline std::string TreeBytes(TPlxRegistry& tree) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  CSetupTCPOutStream out(buffer);
  tree.SaveToStream(out, "", kRegSaveKeepMarks);
  return std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->DataSize());
}

// data_size: the size the header states (default: the data's).
inline std::string SetupFileBytes(const std::string& data, int32_t tag = 0x55544553, int64_t data_size = -1) {
  TSetupFileHeader header{};
  std::memcpy(header.magic, "PLXR", 4);
  header.version = 1;
  header.content_tag = tag;
  header.header_size = 512;
  header.data_size = static_cast<uint32_t>(data_size < 0 ? data.size() : static_cast<uint64_t>(data_size));
  header.data_crc = SetupFileCrc(data.data(), data.size());
  header.header_crc = SetupFileCrc(&header, 508);
  return std::string(reinterpret_cast<const char*>(&header), sizeof header) + data;
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace Zantor
