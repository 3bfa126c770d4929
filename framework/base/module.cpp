#include "framework/base/module.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "compat/win_error.h"
#include "framework/base/exception.h"
#include "framework/base/last_error.h"
#include "framework/base/text_convert.h"

namespace Zantor {

namespace {

constexpr size_t kMaxPath = 1024;
constexpr uint32_t kErrorModNotFound = 126;
constexpr uint32_t kErrorCannotMake = 82;

// The load base of the program itself.
ModuleHandle ProgramBase() {
  void* handle = dlopen(nullptr, RTLD_LAZY);
  link_map* map = nullptr;
  ModuleHandle base = nullptr;
  if (handle != nullptr && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map != nullptr) {
    base = reinterpret_cast<ModuleHandle>(map->l_addr);
  }
  if (handle != nullptr) dlclose(handle);
  return base;
}

// The path of the program (null or its base) or of the library loaded at `module`.
std::string ModulePath(ModuleHandle module, const char* context) {
  std::string path;
  if (module == nullptr || module == ProgramBase()) {
    std::vector<char> buffer(kMaxPath + 1);
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n <= 0) ThrowLastSystemError(context);
    path.assign(buffer.data(), static_cast<size_t>(n));
  } else {
    Dl_info info{};
    if (dladdr(module, &info) == 0 || info.dli_fname == nullptr || info.dli_fbase != module) {
      ThrowSystemError(kErrorModNotFound, context);
    }
    char resolved[PATH_MAX];
    path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
  }
  if (path.empty() || path.size() >= kMaxPath) ThrowSystemError(compat::kErrorInsufficientBuffer, context);
  return path;
}

std::string PathOfKind(const std::string& path, int kind) {
  const size_t slash = path.rfind('/');
  switch (kind) {
    case kModuleFileNameOnly:
      return path.substr(slash + 1);
    case kModuleFolder:
      return slash == 0 ? "/" : path.substr(0, slash);
    case kModuleFolderSlash:
      return path.substr(0, slash + 1);
    default:
      return path;
  }
}

bool IsFolder(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// dlopen handle of a module already loaded (the program for null).
void* OpenLoaded(ModuleHandle module) {
  if (module == nullptr) return dlopen(nullptr, RTLD_LAZY);
  Dl_info info{};
  if (dladdr(module, &info) == 0 || info.dli_fname == nullptr) return nullptr;
  void* handle = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
  return handle ? handle : dlopen(nullptr, RTLD_LAZY);
}

}  // namespace

ModuleHandle GetModuleOfAddress(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0) return nullptr;
  return info.dli_fbase;
}

ModuleHandle GetCurrentModuleHandle() {
  return GetModuleOfAddress(reinterpret_cast<const void*>(&GetCurrentModuleHandle));
}

std::u16string ModuleFileName(ModuleHandle module, int kind) {
  return AnsiToWide(PathOfKind(ModulePath(module, "GetModuleFileNameW"), kind));
}

std::string ModuleFileNameA(ModuleHandle module, int kind) {
  return PathOfKind(ModulePath(module, "GetModuleFileNameA"), kind);
}

void AddBackslash(std::string& path) {
  if (!path.empty() && path.back() != '/') path += '/';
}

std::u16string RemoveBackslash(const char16_t* path) {
  std::u16string copy = path ? path : u"";
  if (copy.size() > 1 && copy.back() == u'/') copy.pop_back();
  return copy;
}

std::u16string ExpandFileName(const std::u16string& name) {
  std::string text = WideToAnsi(name);
  if (text.empty() || text[0] != '/') {
    std::vector<char> cwd(PATH_MAX);
    if (getcwd(cwd.data(), cwd.size()) == nullptr) ThrowLastSystemError("Zantor::ExpandFileName");
    text = std::string(cwd.data()) + "/" + text;
  }
  std::vector<std::string> parts;
  size_t start = 1;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    const std::string part = text.substr(start, end - start);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string full;
  for (const std::string& part : parts) full += "/" + part;
  if (full.empty() || (text.back() == '/' && text.size() > 1)) full += "/";
  return AnsiToWide(full);
}

bool CreateDirectoryTree(const std::u16string& path, size_t root_length) {
  const std::string text = WideToAnsi(RemoveBackslash(path.c_str()));
  if (IsFolder(text)) return true;
  const size_t m = root_length < 1 ? 1 : root_length;
  if (m >= text.size()) return false;
  const size_t slash = text.rfind('/');
  if (slash == std::string::npos) return false;
  const std::string parent = slash == 0 ? "/" : text.substr(0, slash);
  if (parent.size() < text.size() && CreateDirectoryTree(AnsiToWide(parent), m)) {
    if (mkdir(text.c_str(), 0777) == 0 || errno == EEXIST) return IsFolder(text);
    SetLastErrorFromErrno();
  }
  return false;
}

bool ForceDirectories(const char16_t* path) {
  if (path == nullptr || *path == u'\0') {
    SetLastError(kErrorCannotMake);
    return false;
  }
  const std::u16string full = RemoveBackslash(ExpandFileName(path).c_str());
  return CreateDirectoryTree(full, 1);
}

std::u16string BuildExeRelativeFilePath(const std::u16string& name) {
  const std::u16string path = ModuleFileName(nullptr, kModuleFolderSlash) + name;
  if (name.find(u'/') != std::u16string::npos) {
    const size_t slash = path.rfind(u'/');
    if (!CreateDirectoryTree(path.substr(0, slash), 1)) {
      ThrowSystemError(GetLastError(), "Zantor::BuildExeRelativeFilePath");
    }
  }
  return path;
}

bool GetVolumePath(const std::u16string& path, std::u16string& volume) {
  volume.clear();
  std::string current = WideToAnsi(RemoveBackslash(ExpandFileName(path).c_str()));
  struct stat st{};
  // The nearest part of the path that exists.
  while (stat(current.c_str(), &st) != 0) {
    if (current == "/") return false;
    const size_t slash = current.rfind('/');
    current = slash == 0 ? "/" : current.substr(0, slash);
  }
  char resolved[PATH_MAX];
  if (realpath(current.c_str(), resolved) == nullptr) return false;
  current = resolved;
  if (stat(current.c_str(), &st) != 0) return false;
  while (current != "/") {
    const size_t slash = current.rfind('/');
    const std::string parent = slash == 0 ? "/" : current.substr(0, slash);
    struct stat parent_st{};
    if (stat(parent.c_str(), &parent_st) != 0 || parent_st.st_dev != st.st_dev) break;
    current = parent;
  }
  std::string text = current;
  AddBackslash(text);
  volume = AnsiToWide(text);
  return true;
}

uint64_t GetFileSystemMaxFileSize(const std::u16string& file_system, uint64_t default_size) {
  std::string name = WideToAnsi(file_system);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  struct Row {
    const char* name;
    uint64_t size;
  };
  static const Row kRows[] = {
      {"NTFS", 0x0000FFFFFFFF0000ull}, {"EXFAT", 0x0002000000000000ull}, {"REFS", 0xFFFFFFFFFFFFFFFFull},
      {"FAT32", 0xFFFFFFFFull},        {"FAT", 0xFFFFFFFFull},           {"EXT4", 0x0000100000000000ull},
      {"XFS", 0x7FFFFFFFFFFFFFFFull},  {"BTRFS", 0x7FFFFFFFFFFFFFFFull},
  };
  for (const Row& row : kRows) {
    if (name == row.name) {
      if (name == "NTFS" && !IsWindowsVersionOrGreater(6, 2)) return 0x00000FFFFFFF0000ull;
      return row.size;
    }
  }
  return default_size;
}

bool IsWindowsVersionOrGreater(uint16_t /*major*/, uint16_t /*minor*/) {
  return true;
}

size_t GetBuildStampResource(ModuleHandle module, const void** data) {
  *data = nullptr;
  void* handle = OpenLoaded(module);
  if (handle == nullptr) return 0;
  const auto* bytes = static_cast<const unsigned char*>(dlsym(handle, "halcyra_build_stamp"));
  const auto* size = static_cast<const uint32_t*>(dlsym(handle, "halcyra_build_stamp_size"));
  dlclose(handle);
  if (bytes == nullptr || size == nullptr || *size == 0) return 0;
  *data = bytes;
  return *size;
}

TFileVersionInfo::TFileVersionInfo(ModuleHandle module) {
  void* handle = OpenLoaded(module);
  if (handle == nullptr) return;
  const auto* fixed = static_cast<const FixedFileInfo*>(dlsym(handle, "halcyra_fixed_file_info"));
  dlclose(handle);
  if (fixed == nullptr || fixed->signature != 0xFEEF04BDu) return;
  fixed_ = *fixed;
  size_ = sizeof(FixedFileInfo);
}

std::string FileVersionToString(const FixedFileInfo* info) {
  if (info == nullptr) return {};
  return std::to_string(info->file_version_ms >> 16) + "." + std::to_string(info->file_version_ms & 0xFFFF) + "." +
         std::to_string(info->file_version_ls >> 16) + "." + std::to_string(info->file_version_ls & 0xFFFF);
}

DynamicLibrary::~DynamicLibrary() {
  Free();
}

void DynamicLibrary::Free() {
  if (handle_ != nullptr) dlclose(handle_);
  handle_ = nullptr;
}

bool DynamicLibrary::SetFileName(const std::u16string& file_name) {
  Free();
  error_.clear();
  handle_ = dlopen(WideToAnsi(file_name).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* text = dlerror();
    error_ = text ? text : "";
  }
  return handle_ != nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}

std::string ModuleFileVersionText(ModuleHandle module) {
  return TFileVersionInfo(module).FileVersionText();
}

}  // namespace Zantor
