#include "dialogs/common/string_table.h"

#include <dlfcn.h>
#include <link.h>

#include <algorithm>

namespace {

// The loaded object that holds the address; the program for null.
const link_map* ObjectOf(const void* address) {
  link_map* map = nullptr;
  if (address == nullptr) {
    void* program = dlopen(nullptr, RTLD_LAZY);
    if (program == nullptr) return nullptr;
    if (dlinfo(program, RTLD_DI_LINKMAP, &map) != 0) map = nullptr;
    dlclose(program);
    return map;
  }
  Dl_info info{};
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return nullptr;
  return map;
}

// The symbol when the object itself defines it.
const void* OwnSymbol(const link_map* object, const char* name) {
  const bool program = object->l_prev == nullptr;  // the program heads the list of loaded objects
  void* handle = dlopen(program ? nullptr : object->l_name, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return nullptr;
  const void* symbol = dlsym(handle, name);
  dlclose(handle);
  return symbol != nullptr && ObjectOf(symbol) == object ? symbol : nullptr;
}

}  // namespace

std::u16string_view LookUpString(const TStringTable& table, uint32_t id) {
  const TStringEntry* end = table.Entries + table.Count;
  const TStringEntry* it =
      std::lower_bound(table.Entries, end, id, [](const TStringEntry& e, uint32_t wanted) { return e.Id < wanted; });
  if (it == end || it->Id != id || !it->Text) return {};
  return it->Text;
}

std::string FormatText(std::string_view format, std::initializer_list<std::string_view> arguments) {
  std::string out;
  auto next = arguments.begin();
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '%' && i + 1 < format.size()) {
      const char kind = format[i + 1];
      if (kind == '%') {
        out += '%';
        ++i;
        continue;
      }
      if ((kind == 's' || kind == 'd') && next != arguments.end()) {
        out += *next++;
        ++i;
        continue;
      }
    }
    out += c;
  }
  return out;
}

const void* ModuleOwnSymbol(const void* module, const char* name) {
  const link_map* object = ObjectOf(module);
  return object == nullptr ? nullptr : OwnSymbol(object, name);
}

TStringTable ModuleStringTable(const void* module) {
  const link_map* object = ObjectOf(module);
  if (object == nullptr) return {nullptr, 0};
  const auto* entries = static_cast<const TStringEntry*>(OwnSymbol(object, kStringTableSymbol));
  const auto* count = static_cast<const uint32_t*>(OwnSymbol(object, kStringTableCountSymbol));
  if (entries == nullptr || count == nullptr) return {nullptr, 0};
  return {entries, *count};
}

std::u16string LoadStringW(const void* module, uint32_t id) {
  return std::u16string(LookUpString(ModuleStringTable(module), id));
}
