// Reading a setup tree from a .set stream file: an open one, or one by name
// within a size limit.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "setupmodel/reg_stream.h"

class TQsmRegistry;

// The largest .set file read by name. 64 MB: four times the largest setup a
// server stores (its setup area, 16 MB - 4 KB), room for the larger files the
// setup program and the registry editor may open.
inline constexpr int64_t kSetFileMaxBytes = int64_t{64} << 20;

// A .set file refused for its size; its message is the sentence that tells the
// user ("The file is larger than 64 MB.").
class ESetFileTooLarge : public EQsmRegistry {
 public:
  explicit ESetFileTooLarge(int64_t limit);
};

// The tree of the .set stream in the file (read from its start), or null when
// the stream is refused (reported). The file is left open.
TQsmRegistry* ReadSetupTreeFromFile(int fd);

// The tree of the .set file at path, whose root key must be named root_name. A
// file larger than limit bytes is refused before anything is read
// (ESetFileTooLarge); one that does not open or whose stream the tree refuses
// raises EQsmRegistry.
std::unique_ptr<TQsmRegistry> ReadSetFile(const std::string& path, std::string_view root_name,
                                          int64_t limit = kSetFileMaxBytes);
