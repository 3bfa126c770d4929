#include "setup/toolkit/temporary_file.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

int CreateTemporaryFile(std::string& path) {
  const char* folder = getenv("TMPDIR");
  std::string pattern = folder != nullptr && *folder != '\0' ? folder : P_tmpdir;
  if (pattern.back() != '/') pattern += '/';
  pattern += "TaviSet.XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkstemp makes the file 0600.
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) path.assign(name.data());
  return fd;
}
