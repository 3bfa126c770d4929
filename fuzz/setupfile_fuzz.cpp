// A setup file from any bytes loaded into a setup; what loads is saved into a
// second file, loaded back and cloned, and must come back with the same bytes
// and content tag.
//
// Input: byte 0 flags (bit 0: the rest gets a correct header with the tag of
// bytes 1-4; bit 1: the load keeps its marks), then the file or the data.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/tests/setup_file_writer.h"

namespace {

std::string g_root;

void RemoveRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(g_root, ignored);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char base[] = "/tmp/setupfile-fuzz-XXXXXX";
  if (mkdtemp(base) == nullptr) abort();
  g_root = base;
  std::atexit(RemoveRoot);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint8_t flags = data[0];
  int32_t tag = 0;
  std::memcpy(&tag, data + 1, 4);
  const std::string rest(reinterpret_cast<const char*>(data + 5), size - 5);
  const std::string in_path = g_root + "/in.set";
  const std::string out_path = g_root + "/out.set";
  Zantor::WriteFileBytes(in_path, (flags & 1) ? Zantor::SetupFileBytes(rest, tag) : rest);
  CPlxCommonRegistry setup;
  int32_t loaded_tag = 0;
  try {
    setup.LoadFromFile(in_path, loaded_tag, (flags & 2) != 0);
  } catch (const Zantor::ZantorException&) {
    return 0;  // the tree's, the stream's or the buffer's error
  }
  const std::string bytes = Zantor::TreeBytes(setup);
  setup.SaveToFile(out_path, loaded_tag);
  CPlxCommonRegistry again;
  int32_t again_tag = 0;
  again.LoadFromFile(out_path, again_tag, false);
  if (again_tag != loaded_tag || Zantor::TreeBytes(again) != bytes) abort();
  CPlxCommonRegistry clone;
  again.CloneTo(&clone, "/");
  if (Zantor::TreeBytes(clone) != bytes) abort();
  return 0;
}
