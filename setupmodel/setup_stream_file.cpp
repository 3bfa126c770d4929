#include "setupmodel/setup_stream_file.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "base/debug_out.h"
#include "compat/text_file.h"
#include "setupmodel/registry.h"

ESetFileTooLarge::ESetFileTooLarge(int64_t limit)
    : EQsmRegistry(compat::TextRefusalText(compat::TextRefusal::kTooLarge, static_cast<size_t>(limit)).c_str()) {}

TQsmRegistry* ReadSetupTreeFromFile(int fd) {
  if (fd < 0) return nullptr;
  const int copy = dup(fd);
  if (copy < 0) return nullptr;
  FILE* file = fdopen(copy, "rb");
  if (file == nullptr) {
    close(copy);
    return nullptr;
  }
  TQsmRegistry* tree = nullptr;
  try {
    fseek(file, 0, SEEK_SET);
    TRegFileStream stream(file);
    tree = new TQsmRegistry("Halcyra Parameters", stream);
  } catch (const std::exception& error) {
    DebugOutNotice("setup stream refused: %s", error.what());
  } catch (...) {
    DebugOutNotice("setup stream refused");
  }
  fclose(file);
  return tree;
}

std::unique_ptr<TQsmRegistry> ReadSetFile(const std::string& path, std::string_view root_name, int64_t limit) {
  TRegFileStream stream(path.c_str(), TRegFileStream::Mode::kRead);
  if (!stream.IsOpen()) throw EQsmRegistry("the file does not open");
  // A fresh stream's remainder is the file's size (-1 where it has none).
  if (stream.Remaining() > limit) throw ESetFileTooLarge(limit);
  return std::make_unique<TQsmRegistry>(root_name, stream);
}
