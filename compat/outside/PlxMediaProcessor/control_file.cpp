#include "control_file.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace plxmedia {

namespace {

std::atomic<unsigned> served_failures{0};

const char* ControlPath() {
  const char* path = std::getenv("HALCYRA_PLXMEDIA_CONTROL");
  return path != nullptr && *path != '\0' ? path : nullptr;
}

}  // namespace

void AppendControlLine(const std::string& line) {
  const char* path = ControlPath();
  if (path == nullptr) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

bool TakeWriteFailureRequest() {
  const char* path = ControlPath();
  if (path == nullptr) return false;
  std::ifstream file(path);
  unsigned requested = 0;
  for (std::string line; std::getline(file, line);)
    if (line == "fail-write") ++requested;
  unsigned served = served_failures.load();
  while (served < requested) {
    if (served_failures.compare_exchange_weak(served, served + 1)) return true;
  }
  return false;
}

}  // namespace plxmedia
