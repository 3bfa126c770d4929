#include "setupmodel/setup_stream_file.h"

#include <unistd.h>

#include <cstdio>
#include <exception>

#include "base/debug_out.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"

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
