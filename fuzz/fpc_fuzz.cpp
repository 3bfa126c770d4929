// A folder of two firmware package files from any bytes, read and merged into
// a package set, then every package number it knows asked for its image.
//
// Input: byte 0 flags (bit 0: the first part gets a correct setup file header,
// bit 1: the second part too, bit 2: no second file), bytes 1-2 the first
// part's length (little-endian), then the two parts. A part without header is
// the file itself. The firmware key is configured once.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/base/reference.h"
#include "framework/base/registry.h"
#include "platform/dbi/card/function_packages.h"
#include "platform/dbi/registry/tests/setup_file_writer.h"

namespace {

std::string g_root;
std::string g_folder;

void RemoveRoot() {
  std::error_code ignored;
  std::filesystem::remove_all(g_root, ignored);
}

std::string Part(const uint8_t* data, size_t size, bool with_header) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  return with_header ? Zantor::SetupFileBytes(bytes) : bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char base[] = "/tmp/fpc-fuzz-XXXXXX";
  if (mkdtemp(base) == nullptr) abort();
  g_root = base;
  std::atexit(RemoveRoot);
  setenv("HALCYRA_REGISTRY", (g_root + "/registry").c_str(), 1);
  g_folder = g_root + "/packages";
  if (mkdir(g_folder.c_str(), 0700) != 0) abort();
  const Zantor::TWindowsRegistry dbi(Zantor::kLocalMachine, FPC::kFirmwareKeyPath,
                                     Zantor::kKeyRead | Zantor::kKeyWrite, true);
  if (!dbi.WriteString("", FPC::kFirmwareKeyName, "0123456789abcdefFEDCBA9876543210")) abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const uint8_t flags = data[0];
  size_t first = static_cast<size_t>(data[1]) | static_cast<size_t>(data[2]) << 8;
  data += 3;
  size -= 3;
  if (first > size) first = size;
  Zantor::WriteFileBytes(g_folder + "/a.fpc", Part(data, first, flags & 1));
  const std::string second = g_folder + "/b.fpc";
  if (flags & 4) {
    unlink(second.c_str());
  } else {
    Zantor::WriteFileBytes(second, Part(data + first, size - first, flags & 2));
  }
  Zantor::ReferencePointer<Plx::FunctionPackages> packages(new Plx::FunctionPackages(g_folder.c_str()));
  const auto& api = packages->Api();
  if (!api) return 0;
  for (const auto& [number, id] : api->PackagesByNumber()) {
    std::string found;
    const Zantor::Buffer::PtrType image = packages->GetFirmware(number, found);
    if (found != id) abort();
    if (image) {
      const Zantor::TPlxRegNode* bin = api->FindPackage(id)->FindSubNode("Bin");
      std::string sealed;
      bin->ReadString("Data", sealed);
      // Deciphering only takes padding away.
      const size_t removed = sealed.size() - image->DataSize();
      if (image->DataSize() > sealed.size() || (!sealed.empty() && (removed < 1 || removed > 8))) abort();
    }
  }
  std::string none = "x";
  if (packages->GetFirmware(-1, none) || !none.empty()) abort();
  packages->LastErrorText();
  return 0;
}
