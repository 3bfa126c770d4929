// Language modules of the dialog libraries and the choice among them.
//
// A language module translates a library: a shared library beside it that
// holds only a version record and a string table (the CMake function
// halcyra_language_module), named like the library with the extension
// replaced by "." and the language's abbreviation cut to three, then to two
// letters: libMrvActionsDlgs.so -> libMrvActionsDlgs.DEU, libMrvActionsDlgs.DE.
// A library's forms take their captions from its string table, so its
// language module translates forms and texts alike.
//
// Each library that links this code keeps its own module list: it registers
// itself in its start-up (RegisterResourceModule, which takes the language
// module of the locale, as far as it belongs to the library), then runs
// InitializeResourceLanguage with its own path: the version guard, which
// refuses language modules of another version with a warning, and the
// override of the "RESOURCE:" argument or the environment variable
// QUANDREL_RESOURCE. Texts are then read with LoadResourceString from the
// language module in force or the library itself.
//
// A warning goes to the debug output and to the library warning sink
// (dialogs/common/library_warning.h) that the dialog host installs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/module.h"

namespace Zantor {

// The size of the override's buffer, in UTF-16 units with the terminating zero.
inline constexpr uint32_t kResourceLanguageBufferSize = 100;
// The environment variable of the override.
inline constexpr char kResourceLanguageVariable[] = "QUANDREL_RESOURCE";

// An entry of the module list. A module's resource instance is its language
// module in force or the module itself.
struct TResourceModule {
  ModuleHandle Instance = nullptr;  // the load base of the module's code
  ModuleHandle CodeInstance = nullptr;
  ModuleHandle DataInstance = nullptr;
  ModuleHandle ResourceInstance = nullptr;  // load base of the language module, or Instance
  void* ResourceLibrary = nullptr;          // its handle; null when it is the module itself
};

// Adds the module (its load base) to this library's module list, with the
// language module of the locale that LoadResourceDll accepts as its resource
// instance, else the module itself. A module registered before is left as it is.
void RegisterResourceModule(ModuleHandle module);
// Removes the module from the list and unloads its language module.
void UnregisterResourceModule(ModuleHandle module);
// A copy of the module list, in registration order.
std::vector<TResourceModule> ResourceModules();

// The start-up entry: nothing for an empty path. Checks the language modules
// of the locale's language (its abbreviation cut to three, then to two
// letters) against the version of the module at the path, then applies an
// override language with SetResourceLanguage.
void InitializeResourceLanguage(const std::u16string& module_path);

// The language module of the module for the language (cut to three, then to
// two letters) that loads and belongs to it (IsResourceDllOfModule): its
// handle, or null. One that loads but is refused is unloaded again.
void* LoadResourceDll(ModuleHandle module, std::u16string_view language);

// Makes the language module of the language the resource instance of the
// calling module (the library holding this code), or the module itself when
// there is none; the language module it replaces is unloaded. False when the
// calling module is not registered.
bool SetResourceLanguage(std::u16string_view language);

// The same for every module of the list, in list order: each language module
// in force is unloaded, then, for a non-empty language, the module takes the
// one that LoadResourceDll gives, else itself.
void SetResourceLanguageForAllModules(std::u16string_view language);

// The version guard: nothing when no file exists at the path or its version
// text equals module_version; otherwise the warning (caption: the file's name
// without extension; text: "Warning:\n\nVersion of resource DLL <name> (<its
// version or Unknown>) does not match original file version (<module_version>)
// !\n\nLanguage will not be loaded.") and every module falls back to itself.
void CheckResourceDllVersion(const std::u16string& path, const std::string& module_version);

// The explicit language: the last "RESOURCE:" argument of the process's
// command line after the program's name (one that does not fit the buffer
// counts as none), else the environment variable QUANDREL_RESOURCE (false
// when it is missing or does not fit; an empty value gives true and "").
// The language goes into buffer, which holds size units with the zero.
bool GetResourceLanguageOverride(char16_t* buffer, uint32_t size);

// The command line's part of the override: the language of the last
// "RESOURCE:" argument (UTF-8) copied into the buffer, true when it fit;
// false without one.
bool GetResourceLanguageOfArguments(const std::vector<std::string>& arguments, char16_t* buffer, uint32_t size);

// The language of an argument: one leading "-" or "/" skipped, then
// "RESOURCE:" in any letter case and the text after it; none otherwise.
std::optional<std::u16string> ParseResourceArgument(std::u16string_view argument);

// The file version text of a file ("a.b.c.d" of its version record, high word
// first): the file is loaded (lazily, locally) and unloaded again; "" for a
// file that does not load or has no version record.
std::string GetFileVersionText(const std::u16string& file);
// The version text of a loaded module's own version record ("" without one).
std::string ModuleOwnVersionText(ModuleHandle module);

// True when the version text of the loaded library (a handle of the dynamic
// loader) equals that of the module that holds this code.
bool IsResourceDllOfModule(void* library);

// True when something that is no folder exists at the path.
bool FileExistsW(const std::u16string& file);

// The text of the id in the module's resource instance (the module itself
// when it is not registered); the empty text for a missing id. A copy.
std::u16string LoadResourceString(ModuleHandle module, uint32_t id);

// The language abbreviation of a locale name ("de_DE.UTF-8" -> "DEU"):
// the table's three letters for its locales, "ENU" for "C", "POSIX" and the
// empty name, else the first two letters of the language in upper case.
std::u16string ResourceLanguageOfLocale(std::string_view locale);
// The same for the locale the process runs in: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty.
std::u16string LocaleResourceLanguage();

// The path with the extension of its file name replaced ("/a/x.so", ".DEU" ->
// "/a/x.DEU"); a file name without one gets it appended.
std::u16string RenameExtension(const std::u16string& path, std::u16string_view extension);

// Called with the path before every attempt of LoadResourceDll to load a
// language module (tracing, tests); null for none.
using TResourceLoadObserver = void (*)(const std::u16string& path);
void SetResourceLoadObserver(TResourceLoadObserver observer);

}  // namespace Zantor
