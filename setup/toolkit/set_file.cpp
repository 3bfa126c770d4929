#include "setup/toolkit/set_file.h"

#include <cerrno>
#include <exception>

#include "compat/file_util.h"
#include "setupmodel/registry.h"

bool WriteSetFile(const TQsmRegistry& tree, const std::string& path) {
  try {
    TRegMemoryStream bytes;
    tree.Write(bytes);
    return compat::ReplaceFile(path, bytes.Written(), 0600);
  } catch (const std::exception&) {
    // The tree did not go into a stream: no file was touched.
    errno = EINVAL;
    return false;
  }
}
