#include "dialogs/common/resource_language.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>

#include "dialogs/common/library_warning.h"
#include "dialogs/common/string_table.h"
#include "framework/base/debug_out.h"
#include "framework/base/text_convert.h"
#include "framework/base/text_format.h"

namespace Zantor {

namespace {

constexpr char16_t kWarningFormat[] =
    u"Warning:\n\nVersion of resource DLL {0} ({1}) does not match original file version ({2}) !\n\n"
    u"Language will not be loaded.";
constexpr char kDebugSource[] = "ResourceLanguage";

// An entry with the string table of its resource instance, read once when the
// instance changes.
struct TEntry {
  TResourceModule Module;
  TStringTable Table{nullptr, 0};
};

// This library's module list. The lock guards the entries and the texts of
// their resource instances: a language module is unloaded only after its
// entry stopped naming it, outside the lock.
struct TModuleList {
  std::mutex Lock;
  std::vector<TEntry> Entries;

  ~TModuleList() {
    for (TEntry& entry : Entries)
      if (entry.Module.ResourceLibrary != nullptr) dlclose(entry.Module.ResourceLibrary);
  }

  // With the lock held.
  TEntry* Find(ModuleHandle module) {
    for (TEntry& entry : Entries) {
      const TResourceModule& m = entry.Module;
      if (m.Instance == module || m.CodeInstance == module || m.DataInstance == module) return &entry;
    }
    return nullptr;
  }
};

TModuleList& List() {
  static TModuleList list;
  return list;
}

std::atomic<TResourceLoadObserver> g_observer{nullptr};

std::string Utf8(std::u16string_view text) { return WideToUtf8(text); }

// The load base of a library loaded by the dynamic loader.
ModuleHandle BaseOf(void* library) {
  link_map* map = nullptr;
  if (library == nullptr || dlinfo(library, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr) return nullptr;
  Dl_info info{};
  if (dladdr(map->l_ld, &info) == 0) return nullptr;
  return info.dli_fbase;
}

// Makes the library (null: the module itself) the entry's resource instance
// and answers the one it replaces. With the lock held.
void* Assign(TEntry& entry, void* library) {
  void* former = entry.Module.ResourceLibrary;
  entry.Module.ResourceLibrary = library;
  entry.Module.ResourceInstance = library != nullptr ? BaseOf(library) : entry.Module.Instance;
  entry.Table = ModuleStringTable(entry.Module.ResourceInstance);
  return former;
}

// Gives the registered module the library as its resource instance, or
// itself for null; unloads what it replaces. A module that is no longer
// registered keeps nothing: the library is unloaded.
void SetResourceLibrary(ModuleHandle module, void* library) {
  TModuleList& list = List();
  void* unload = library;  // not registered: the library goes again
  {
    std::lock_guard<std::mutex> guard(list.Lock);
    if (TEntry* entry = list.Find(module)) unload = Assign(*entry, library);
  }
  // The loader counts every load of a file: the former handle goes once even
  // when the new one is the same.
  if (unload != nullptr) dlclose(unload);
}

// The text cut to fit a buffer of `size` units with the zero; false when it did not fit.
bool CopyLanguage(char16_t* buffer, uint32_t size, std::u16string_view text) {
  if (buffer == nullptr || size == 0) return false;
  const bool fits = text.size() < size;
  const size_t n = fits ? text.size() : size - 1;
  std::copy_n(text.data(), n, buffer);
  buffer[n] = u'\0';
  return fits;
}

// The arguments of the process's command line, the program's name first.
std::vector<std::string> CommandLineArguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Upper(static_cast<unsigned char>(x)) == Upper(static_cast<unsigned char>(y));
         });
}

std::u16string FileNameOf(const std::u16string& path) {
  const size_t slash = path.rfind(u'/');
  return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The version text of the module at the path: the own record of the module
// holding this code when the path is its file, else that of the file.
std::string ModuleVersionTextOfPath(const std::u16string& path) {
  const ModuleHandle self = GetCurrentModuleHandle();
  try {
    if (self != nullptr && ModuleFileName(self, kModulePath) == path) return ModuleOwnVersionText(self);
  } catch (const std::exception&) {
  }
  return GetFileVersionText(path);
}

void Warn(const std::u16string& caption, const std::u16string& text) {
  DebugOut(kDebugSource, kDebugOutWarning) << caption << u": " << text;
  PostLibraryWarning({Utf8(caption), Utf8(text)});
}

struct TLocaleRow {
  const char* Locale;
  const char16_t* Language;
};

constexpr TLocaleRow kLocales[] = {
    {"de_DE", u"DEU"}, {"de_AT", u"DEA"}, {"de_CH", u"DES"}, {"en_US", u"ENU"}, {"en_GB", u"ENG"},
    {"fr_FR", u"FRA"}, {"fr_CH", u"FRS"}, {"it_IT", u"ITA"}, {"es_ES", u"ESN"}, {"nl_NL", u"NLD"},
    {"pl_PL", u"PLK"}, {"cs_CZ", u"CSY"}, {"ru_RU", u"RUS"}, {"sv_SE", u"SVE"}, {"da_DK", u"DAN"},
    {"fi_FI", u"FIN"}, {"nb_NO", u"NOR"}, {"pt_BR", u"PTB"}, {"pt_PT", u"PTG"}, {"hu_HU", u"HUN"},
    {"tr_TR", u"TRK"}, {"ja_JP", u"JPN"}, {"zh_CN", u"CHS"}, {"zh_TW", u"CHT"}, {"ko_KR", u"KOR"},
};

}  // namespace

void RegisterResourceModule(ModuleHandle module) {
  TModuleList& list = List();
  {
    std::lock_guard<std::mutex> guard(list.Lock);
    if (list.Find(module) != nullptr) return;
    TEntry entry;
    entry.Module = {module, module, module, module, nullptr};
    entry.Table = ModuleStringTable(module);
    list.Entries.push_back(entry);
  }
  if (void* library = LoadResourceDll(module, LocaleResourceLanguage())) SetResourceLibrary(module, library);
}

void UnregisterResourceModule(ModuleHandle module) {
  TModuleList& list = List();
  void* library = nullptr;
  {
    std::lock_guard<std::mutex> guard(list.Lock);
    auto at = std::find_if(list.Entries.begin(), list.Entries.end(),
                           [module](const TEntry& e) { return e.Module.Instance == module; });
    if (at == list.Entries.end()) return;
    library = at->Module.ResourceLibrary;
    list.Entries.erase(at);
  }
  if (library != nullptr) dlclose(library);
}

std::vector<TResourceModule> ResourceModules() {
  TModuleList& list = List();
  std::lock_guard<std::mutex> guard(list.Lock);
  std::vector<TResourceModule> modules;
  for (const TEntry& entry : list.Entries) modules.push_back(entry.Module);
  return modules;
}

void InitializeResourceLanguage(const std::u16string& module_path) {
  if (module_path.empty()) return;
  const std::string version = ModuleVersionTextOfPath(module_path);
  const std::u16string extension = u"." + LocaleResourceLanguage();
  std::u16string checked;
  for (const size_t cut : {4u, 3u}) {
    const std::u16string path = RenameExtension(module_path, std::u16string_view(extension).substr(0, cut));
    // A two-letter language names one file under both cuts: it is checked once.
    if (path == checked) continue;
    CheckResourceDllVersion(path, version);
    checked = path;
  }
  char16_t language[kResourceLanguageBufferSize];
  if (GetResourceLanguageOverride(language, kResourceLanguageBufferSize)) SetResourceLanguage(language);
}

void* LoadResourceDll(ModuleHandle module, std::u16string_view language) {
  if (language.empty()) return nullptr;
  std::u16string path;
  try {
    path = ModuleFileName(module, kModulePath);
  } catch (const std::exception&) {
    return nullptr;
  }
  if (path.empty()) return nullptr;
  const std::u16string extension = u"." + std::u16string(language);
  for (const size_t cut : {4u, 3u}) {
    const std::u16string candidate = RenameExtension(path, std::u16string_view(extension).substr(0, cut));
    if (const TResourceLoadObserver observer = g_observer.load()) observer(candidate);
    void* library = dlopen(Utf8(candidate).c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr) continue;
    if (IsResourceDllOfModule(library)) return library;
    dlclose(library);
  }
  return nullptr;
}

bool SetResourceLanguage(std::u16string_view language) {
  const ModuleHandle self = GetCurrentModuleHandle();
  TModuleList& list = List();
  ModuleHandle instance = nullptr;
  {
    std::lock_guard<std::mutex> guard(list.Lock);
    const TEntry* entry = list.Find(self);
    if (entry == nullptr) return false;
    instance = entry->Module.Instance;
  }
  SetResourceLibrary(instance, LoadResourceDll(instance, language));
  return true;
}

void SetResourceLanguageForAllModules(std::u16string_view language) {
  std::vector<ModuleHandle> instances;
  for (const TResourceModule& module : ResourceModules()) instances.push_back(module.Instance);
  for (const ModuleHandle instance : instances) {
    SetResourceLibrary(instance, nullptr);
    if (!language.empty()) {
      if (void* library = LoadResourceDll(instance, language)) SetResourceLibrary(instance, library);
    }
  }
}

void CheckResourceDllVersion(const std::u16string& path, const std::string& module_version) {
  if (!FileExistsW(path)) return;
  const std::string version = GetFileVersionText(path);
  if (version == module_version) return;
  const std::u16string name = FileNameOf(path);
  const size_t dot = name.rfind(u'.');
  const std::u16string caption = dot == std::u16string::npos ? name : name.substr(0, dot);
  const std::u16string text =
      Text::Format(kWarningFormat, name, version.empty() ? std::string("Unknown") : version, module_version);
  Warn(caption, text);
  SetResourceLanguageForAllModules(u"");
}

bool GetResourceLanguageOfArguments(const std::vector<std::string>& arguments, char16_t* buffer, uint32_t size) {
  bool result = false;
  for (const std::string& argument : arguments) {
    if (const std::optional<std::u16string> language = ParseResourceArgument(Utf8ToWide(argument)))
      result = CopyLanguage(buffer, size, *language);
  }
  return result;
}

bool GetResourceLanguageOverride(char16_t* buffer, uint32_t size) {
  std::vector<std::string> arguments = CommandLineArguments();
  if (!arguments.empty()) arguments.erase(arguments.begin());
  if (GetResourceLanguageOfArguments(arguments, buffer, size)) return true;
  const char* value = std::getenv(kResourceLanguageVariable);
  if (value == nullptr) return false;
  const std::u16string language = Utf8ToWide(value);
  if (language.size() >= size) return false;
  return CopyLanguage(buffer, size, language);
}

std::optional<std::u16string> ParseResourceArgument(std::u16string_view argument) {
  static constexpr std::u16string_view kPrefix = u"RESOURCE:";
  if (!argument.empty() && (argument.front() == u'-' || argument.front() == u'/')) argument.remove_prefix(1);
  if (argument.size() < kPrefix.size()) return std::nullopt;
  for (size_t i = 0; i < kPrefix.size(); ++i)
    if (Upper(argument[i]) != kPrefix[i]) return std::nullopt;
  return std::u16string(argument.substr(kPrefix.size()));
}

std::string GetFileVersionText(const std::u16string& file) {
  void* library = dlopen(Utf8(file).c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) return {};
  const std::string text = ModuleOwnVersionText(BaseOf(library));
  dlclose(library);
  return text;
}

std::string ModuleOwnVersionText(ModuleHandle module) {
  const void* record = ModuleOwnSymbol(module, "halcyra_fixed_file_info");
  if (record == nullptr) return {};
  FixedFileInfo fixed;
  std::memcpy(&fixed, record, sizeof fixed);
  return fixed.signature == 0xFEEF04BDu ? FileVersionToString(&fixed) : std::string();
}

bool IsResourceDllOfModule(void* library) {
  const ModuleHandle base = BaseOf(library);
  return base != nullptr && ModuleOwnVersionText(base) == ModuleOwnVersionText(GetCurrentModuleHandle());
}

bool FileExistsW(const std::u16string& file) {
  struct stat st{};
  return stat(Utf8(file).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::u16string LoadResourceString(ModuleHandle module, uint32_t id) {
  TModuleList& list = List();
  {
    std::lock_guard<std::mutex> guard(list.Lock);
    if (const TEntry* entry = list.Find(module)) return std::u16string(LookUpString(entry->Table, id));
  }
  return LoadStringW(module, id);
}

std::u16string ResourceLanguageOfLocale(std::string_view locale) {
  locale = locale.substr(0, locale.find_first_of(".@"));
  const std::string_view language = locale.substr(0, locale.find('_'));
  if (language.empty() || locale == "C" || locale == "POSIX") return u"ENU";
  for (const TLocaleRow& row : kLocales)
    if (EqualsIgnoringCase(locale, row.Locale)) return row.Language;
  std::u16string letters;
  for (const char c : language.substr(0, 2)) letters += Upper(static_cast<unsigned char>(c));
  return letters;
}

std::u16string LocaleResourceLanguage() {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return ResourceLanguageOfLocale(value);
  }
  return ResourceLanguageOfLocale("");
}

std::u16string RenameExtension(const std::u16string& path, std::u16string_view extension) {
  const size_t slash = path.rfind(u'/');
  const size_t name = slash == std::u16string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind(u'.');
  const size_t end = dot != std::u16string::npos && dot >= name ? dot : path.size();
  return path.substr(0, end) + std::u16string(extension);
}

void SetResourceLoadObserver(TResourceLoadObserver observer) { g_observer.store(observer); }

}  // namespace Zantor
