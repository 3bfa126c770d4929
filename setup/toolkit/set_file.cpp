#include "setup/toolkit/set_file.h"

#include <exception>

#include "compat/file_util.h"
#include "setupmodel/registry.h"

bool WriteSetFile(const TQsmRegistry& tree, const std::string& path) {
  try {
    TRegMemoryStream bytes;
    tree.Write(bytes);
    return compat::ReplaceFile(path, bytes.Written(), 0600);
  } catch (const std::exception&) {
    return false;
  }
}
