#include "compat/library_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace compat {

namespace {

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  const std::string file(path, static_cast<size_t>(n));
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// A path with a slash is never looked up through the search path.
void* OpenPath(const std::string& path, std::string* error) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr && error != nullptr) {
    const char* text = dlerror();
    *error = text != nullptr ? text : "unknown error";
  }
  return module;
}

}  // namespace

std::string LibraryFolder() {
  const char* folder = std::getenv("HALCYRA_LIB_DIR");
  if (folder == nullptr || *folder == '\0') return ProgramFolder();
  std::string result(folder);
  if (result.back() != '/') result += '/';
  return result;
}

std::string LibraryPath(const std::string& file_name) { return LibraryFolder() + file_name; }

void* LoadLibrary(const std::string& file_name, std::string* error) {
  const std::string folder = LibraryFolder();
  if (folder.empty()) {
    if (error != nullptr) *error = "the program's folder is unknown";
    return nullptr;
  }
  return OpenPath(folder + file_name, error);
}

void* LoadLibraryBeside(const void* address, const std::string& file_name, std::string* error) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) {
    if (error != nullptr) *error = "the module's folder is unknown";
    return nullptr;
  }
  const std::string path(info.dli_fname);
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
  return OpenPath(folder + file_name, error);
}

void UnloadLibrary(void* module) {
  if (module != nullptr) dlclose(module);
}

void* LibrarySymbol(void* module, const char* name) {
  return module != nullptr && name != nullptr ? dlsym(module, name) : nullptr;
}

}  // namespace compat
