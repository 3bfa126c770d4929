// Run-time binding of shared libraries. A library is looked up in
// HALCYRA_LIB_DIR when that is set, else in the running program's folder;
// never through the dynamic linker's search path.
#pragma once

#include <string>

namespace compat {

// The folder libraries are loaded from, with a trailing slash; empty when the
// program's folder is unknown and HALCYRA_LIB_DIR is not set.
std::string LibraryFolder();

// The full path of the library file `file_name` (e.g. "libTaviDB.so").
std::string LibraryPath(const std::string& file_name);

// Loads the library by its full path (RTLD_NOW | RTLD_LOCAL). Null on failure,
// with the loader's text in *error when given. The library is never unloaded.
void* LoadLibrary(const std::string& file_name, std::string* error = nullptr);

// Loads the library from the folder of the program or library that holds
// `address` (RTLD_NOW | RTLD_LOCAL); null on failure.
void* LoadLibraryBeside(const void* address, const std::string& file_name, std::string* error = nullptr);

// Unloads a library that LoadLibrary returned and nothing uses.
void UnloadLibrary(void* module);

// The address of a symbol of a loaded library, or null.
void* LibrarySymbol(void* module, const char* name);

// Binds fn to the symbol; false (fn null) when the library lacks it.
template <class Fn>
bool BindSymbol(void* module, const char* name, Fn& fn) {
  fn = reinterpret_cast<Fn>(LibrarySymbol(module, name));
  return fn != nullptr;
}

// Loads the library and binds its calls with bind(module), which returns false
// when one is missing. Null when the library cannot be loaded or bind fails (it
// is then unloaded); a bound library stays loaded for the life of the process.
template <class Bind>
void* LoadBoundLibrary(const std::string& file_name, Bind&& bind) {
  void* module = LoadLibrary(file_name);
  if (module != nullptr && !bind(module)) {
    UnloadLibrary(module);
    return nullptr;
  }
  return module;
}

}  // namespace compat
