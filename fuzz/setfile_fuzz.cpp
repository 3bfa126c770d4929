// A .set file (setup download, setup import) read as the setup program reads
// it, through the file reader and its size limit, into the setup tree, the tree
// into a whole server setup object, which is written out again. The same file
// with a limit one byte short is refused unread.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/setup_stream_file.h"

namespace {

// The input's file in memory, opened again by its name in /proc.
int InputFile() {
  static const int fd = memfd_create("setfile", MFD_CLOEXEC);
  return fd;
}

std::string InputPath() { return "/proc/self/fd/" + std::to_string(InputFile()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (InputFile() < 0 || ftruncate(InputFile(), 0) != 0) return 0;
  if (size > 0 && pwrite(InputFile(), data, size, 0) != static_cast<ssize_t>(size)) return 0;
  try {
    std::unique_ptr<TQsmRegistry> tree = ReadSetFile(InputPath(), CServerSetupObject::kRootName);
    CServerServerSetup setup;
    setup.LoadFromTree(*tree);
    TRegMemoryStream written;
    setup.SaveToStream(written);
  } catch (const ESetFileTooLarge&) {
    std::abort();  // within the limit
  } catch (const EQsmRegistry&) {
    // A stream the reader refuses.
  }
  if (size > 0) {
    try {
      ReadSetFile(InputPath(), CServerSetupObject::kRootName, static_cast<int64_t>(size) - 1);
      std::abort();
    } catch (const ESetFileTooLarge& refusal) {
      if (std::strcmp(refusal.what(), "The file is larger than 0 MB.") != 0) std::abort();
    }
  }
  return 0;
}
