#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Modules (the program and its shared libraries), paths and file systems.
// A module handle is the load base of a program or library; null is the program.
// Paths use "/".

namespace Zantor {

using ModuleHandle = const void*;

// The module that holds the address; null when no module holds it.
ModuleHandle GetModuleOfAddress(const void* address);
// The module that holds the calling code: the program or the library that this
// copy of the framework is linked into; null when the query fails.
ModuleHandle GetCurrentModuleHandle();

inline constexpr int kModulePath = 0;
inline constexpr int kModuleFileNameOnly = 1;
inline constexpr int kModuleFolder = 2;
inline constexpr int kModuleFolderSlash = 3;
// The module's file: full path, name only, folder, folder with "/". An unknown
// module or a path of 1024 characters or more raises "GetModuleFileNameW".
std::u16string ModuleFileName(ModuleHandle module, int kind);
std::string ModuleFileNameA(ModuleHandle module, int kind);

// Appends "/" unless the path ends with one; an empty path stays empty.
void AddBackslash(std::string& path);
// A copy without its trailing "/" (the root "/" keeps it).
std::u16string RemoveBackslash(const char16_t* path);
// The full path of a file name, "." and ".." resolved as text.
std::u16string ExpandFileName(const std::u16string& name);
// True when the folder exists afterwards; folders of `root_length` characters
// or fewer are never created.
bool CreateDirectoryTree(const std::u16string& path, size_t root_length);
// False (last error ERROR_CANNOT_MAKE) for an empty path.
bool ForceDirectories(const char16_t* path);
// The program's folder, "/", the name; a name with folders gets them created.
std::u16string BuildExeRelativeFilePath(const std::u16string& name);
// The mount point of the file system holding the path, ending with "/".
bool GetVolumePath(const std::u16string& path, std::u16string& volume);
// The largest file the named file system allows (name compared in upper case).
uint64_t GetFileSystemMaxFileSize(const std::u16string& file_system, uint64_t default_size);
bool IsWindowsVersionOrGreater(uint16_t major, uint16_t minor);

// The module's build stamp (halcyra_version_record in cmake/Halcyra.cmake);
// 0 and null when it has none.
size_t GetBuildStampResource(ModuleHandle module, const void** data);

// The fixed version record of a module, 52 bytes.
struct FixedFileInfo {
  uint32_t signature;  // 0xFEEF04BD
  uint32_t struct_version;
  uint32_t file_version_ms;
  uint32_t file_version_ls;
  uint32_t product_version_ms;
  uint32_t product_version_ls;
  uint32_t file_flags_mask;
  uint32_t file_flags;
  uint32_t file_os;
  uint32_t file_type;
  uint32_t file_subtype;
  uint32_t file_date_ms;
  uint32_t file_date_ls;
};
static_assert(sizeof(FixedFileInfo) == 52);

// The version block of a module: size 0 when it has none.
// "major.minor.patch.build"; null gives "".
std::string FileVersionToString(const FixedFileInfo* info);

class TFileVersionInfo {
 public:
  explicit TFileVersionInfo(ModuleHandle module);
  uint32_t Size() const { return size_; }
  // Null when the module has no version record.
  const FixedFileInfo* Fixed() const { return size_ >= sizeof(FixedFileInfo) ? &fixed_ : nullptr; }
  // "major.minor.build.private" of the fixed record; "" without one.
  std::string FileVersionText() const { return FileVersionToString(Fixed()); }

 private:
  uint32_t size_ = 0;
  FixedFileInfo fixed_{};
};

// The file version text of a module's version record ("" without one).
std::string ModuleFileVersionText(ModuleHandle module);

// A shared library loaded by file name (dlopen), unloaded with the object.
class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  explicit DynamicLibrary(const std::u16string& file_name) { SetFileName(file_name); }
  ~DynamicLibrary();
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  // Frees a library loaded before, then loads this one; false when loading failed.
  bool SetFileName(const std::u16string& file_name);
  void* Handle() const { return handle_; }
  // The dlerror text of the last failed load.
  const std::string& Error() const { return error_; }
  void* Symbol(const char* name) const;

 private:
  void Free();
  void* handle_ = nullptr;
  std::string error_;
};

}  // namespace Zantor
