/*
 * Turns extension files into catalogue entries: a folder is chosen, its matching files are listed
 * and sorted, and each is parsed and walked from the root element down. Within a document,
 * enumerations are read before classes and classes before actions, because parameters look up
 * enumeration names and actions look up classes in the catalogue being filled. Entries that lack a
 * required attribute are skipped one by one, without an error. The catalogue is the only state
 * carried from file to file, so an earlier file's declarations are there for later ones.
 */
#include "platform/actions/extensions/xml_extensions.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "framework/base/text_convert.h"
#include "framework/base/xml_node.h"
#include "platform/actions/model/catalogue_names.h"
#include "platform/actions/model/value_texts.h"
#include "platform/common/debugger_line.h"

namespace PlxPLC {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameAscii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return Lower(x) == Lower(y);
         });
}

// Case-insensitive "plc*.xml".
bool IsExtensionName(std::string_view name) {
  // The shortest match is "plc.xml", 3 + 4 = 7 characters. The length test comes first because
  // size() - 4 would wrap around for a shorter name and make substr throw.
  return name.size() >= 7 && SameAscii(name.substr(0, 3), "plc") && SameAscii(name.substr(name.size() - 4), ".xml");
}

// The number at the start of the text as the C runtime's atoi reads it
// (blanks, a sign, digits; none gives 0), held to the int32 range.
int32_t AtoI(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    // Capping at 2147483648 on each digit keeps a long run of digits from overflowing the int64.
    // The cap is one above INT32_MAX so that "-2147483648" still comes out exactly, while
    // "2147483648" is clamped to 2147483647 below.
    if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

using Node = Zantor::XMLNode;

// The first child element named exactly `name`.
const Node* Child(const Node& node, std::string_view name) {
  // The match is exact here, while Items ignores case: a section must be spelled "enums", but the
  // entries inside it may be "Enum" or "ENUM".
  for (const Node* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->GetName() == name) return child;
  }
  return nullptr;
}

// The children whose names match `name` without regard to ASCII case.
std::vector<const Node*> Items(const Node* section, std::string_view name) {
  std::vector<const Node*> items;
  // A null section gives an empty list, so callers can pass the result of Child straight in and an
  // absent section simply yields no entries.
  if (section == nullptr) return items;
  for (const Node* child = section->FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (SameAscii(child->GetName(), name)) items.push_back(child);
  }
  return items;
}

std::optional<std::string> Attribute(const Node& node, const std::string& name) {
  if (!node.HasAttribute(name)) return std::nullopt;
  return Zantor::WideToUtf8(node.GetAttributeText(Zantor::Utf8ToWide(name)));
}

// The fallback stands in for an absent attribute only. One that is present without a leading
// number gives 0, so priority="high" is 0 and not the default 5.
int32_t Number(const Node& node, const std::string& name, int32_t fallback) {
  const std::optional<std::string> text = Attribute(node, name);
  return text ? AtoI(*text) : fallback;
}

// "name" as attribute, else as a child's text.
std::optional<std::u16string> Name(const Node& node) {
  // The attribute wins even when it is empty; the child is looked at only if the attribute is
  // absent. Callers therefore test for both no name and an empty one.
  if (node.HasAttribute("name")) return node.GetAttributeText(u"name");
  if (const Node* child = Child(node, "name")) return Zantor::Utf8ToWide(child->GetText());
  return std::nullopt;
}

// The text of the child `name`, or `fallback` when there is none.
std::u16string ChildText(const Node& node, std::string_view name, const std::u16string& fallback) {
  const Node* child = Child(node, name);
  return child != nullptr ? Zantor::Utf8ToWide(child->GetText()) : fallback;
}

struct TTypeName {
  const char* name;
  int32_t type;
};

// Several spellings share one type number. They are compared without regard to case, and the first
// match ends the search.
constexpr TTypeName kTypeNames[] = {
    {"Boolean", 1},        {"Bool", 1},         {"Numeric32Bit", 2},    {"32Bit", 2},          {"Int32", 2},
    {"__int32", 2},        {"Numeric64Bit", 3}, {"64Bit", 3},           {"Int64", 3},          {"__int64", 3},
    {"NumericFloat", 4},   {"Float", 4},        {"NumericDouble", 4},   {"Double", 4},         {"String", 5},
    {"WideString", 5},     {"DateTime", 6},     {"TZantorDateTime", 6}, {"Guid", 7},           {"EventType", 8},
    {"TEventTypeID", 8},   {"MediaChannel", 9}, {"TMediaChannelID", 9}, {"Resource", 10},      {"TResourceID", 10},
    {"Rect", 11},          {"TPlcRect", 11},
};

// Value type and enumeration code of a "type" text: an enumeration's name
// gives Int32 with its code, a type name its type, anything else Int32.
std::pair<int32_t, int32_t> ParameterType(const TPlxActionCatalogue& catalogue, const std::string& text) {
  // Enumerations are tried before the built-in names, so a declared enumeration called "Float"
  // would hide that type. A code of 0 means no such enumeration, which works because ReadEnums
  // registers no code of 0.
  if (const int32_t code = catalogue.FindEnumType(MakeParameterKey(Zantor::Utf8ToWide(text)))) return {2, code};
  for (const TTypeName& entry : kTypeNames) {
    if (SameAscii(entry.name, text)) return {entry.type, 0};
  }
  return {2, 0};
}

int32_t Domain(const std::string& text) { return ParameterDomainFromName(text).value_or(0); }

// One field name, or at least two non-zero parts joined by "|"; else 0.
int32_t EventFieldMask(std::string_view text) {
  if (text.find('|') == std::string_view::npos) return EventFieldMaskFromName(text).value_or(0);
  int32_t mask = 0;
  int parts = 0;
  for (size_t begin = 0;;) {
    const size_t end = text.find('|', begin);
    // For the last part, end is npos and end - begin is still larger than what remains, so substr
    // stops at the end of the text.
    const int32_t bit = EventFieldMaskFromName(text.substr(begin, end - begin)).value_or(0);
    if (bit != 0) {
      mask |= bit;
      ++parts;
    }
    if (end == std::string_view::npos) break;
    begin = end + 1;
  }
  // Unknown parts are dropped, and one known part beside a separator is not enough: a known name
  // followed by "|" and an unknown one gives 0, though the name alone would give its mask. Parts
  // are counted, not distinct bits, so a known name given twice passes.
  return parts >= 2 ? mask : 0;
}

// The display name ("plain") and description of an entry, both defaulting to its name.
void InstallTexts(TPlxBaseNameInfo& entry, const Node& node, const std::u16string& name) {
  entry.SetTextsInBothSlots(ChildText(node, "plain", name), ChildText(node, "description", name));
}

void ReadEnums(const Node& root, TPlxActionCatalogue& catalogue) {
  const Node* enums = Child(root, "enums");
  for (const Node* item : Items(enums, "enum")) {
    const std::optional<std::u16string> name = Name(*item);
    const Node* values = Child(*item, "values");
    if (!name || name->empty() || !item->HasAttribute("code") || values == nullptr) continue;
    // Setting bit 0x1000 keeps the code from being 0, which ParameterType takes as "not found". A
    // declared code of 5 becomes 0x1005 (4101), and 4101 stays as it is. Values and type must
    // carry this same code to belong together.
    const int32_t code = Number(*item, "code", 0) | 0x1000;
    for (const Node* value : Items(values, "value")) {
      // A value's name has to be an attribute; the child form that Name accepts for the
      // enumeration itself is not read here.
      if (!value->HasAttribute("name") || !value->HasAttribute("value")) continue;
      const std::u16string value_name = value->GetAttributeText(u"name");
      if (value_name.empty()) continue;
      TPlxEnumRef entry(new TPlxEnumInternalInfo(value_name, code, Number(*value, "value", 0)));
      const std::u16string text = value->HasAttribute("text") ? value->GetAttributeText(u"text") : value_name;
      entry->SetTextsInBothSlots(text, u"");
      catalogue.AddEnumValue(entry);
    }
    // The key is built with MakeParameterKey, as in the lookup in ParameterType; the two must stay
    // alike or declared enumerations would no longer be found. The type is registered even if none
    // of its values was usable.
    catalogue.AddEnumType(MakeParameterKey(*name), code);
  }
}

void ReadClasses(const Node& root, TPlxActionCatalogue& catalogue) {
  for (const Node* item : Items(Child(root, "actionclasses"), "actionclass")) {
    const std::optional<std::u16string> name = Name(*item);
    const int32_t code = Number(*item, "code", 0);
    // Code 0 is refused, which also drops a class whose code has no leading number. ReadActions
    // relies on 0 meaning "no class number given".
    if (!name || name->empty() || !item->HasAttribute("code") || code == 0) continue;
    TPlxActionClassRef entry(
        new TPlxActionClassInternalInfo(*name, code, Number(*item, "priority", 5), Number(*item, "flags", 0)));
    InstallTexts(*entry, *item, *name);
    catalogue.AddActionClass(entry);
  }
}

void ReadParameters(const Node& action, const TPlxActionCatalogue& catalogue, TPlxActionInternalInfo& entry) {
  const Node* list = Child(action, "parameters");
  // "params" is consulted only when there is no "parameters" element; an empty "parameters" still
  // hides it.
  if (list == nullptr) list = Child(action, "params");
  for (const Node* item : Items(list, "parameter")) {
    const std::optional<std::u16string> name = Name(*item);
    const std::optional<std::string> type = Attribute(*item, "type");
    // Only the faulty parameter is left out; the action keeps its others and is still added.
    if (!name || name->empty() || !type) continue;
    const auto [value_type, enum_type] = ParameterType(catalogue, *type);
    TPlxParameterInternalInfo parameter(*name, value_type, Domain(Attribute(*item, "view").value_or("")),
                                        Number(*item, "priority", 5), enum_type,
                                        EventFieldMask(Attribute(*item, "dbfield").value_or("")));
    InstallTexts(parameter, *item, *name);
    entry.AddParameter(parameter);
  }
}

void ReadActions(const Node& root, TPlxActionCatalogue& catalogue) {
  for (const Node* item : Items(Child(root, "actions"), "action")) {
    const std::optional<std::u16string> name = Name(*item);
    const int32_t code = Number(*item, "code", 0);
    const std::optional<std::string> class_text = Attribute(*item, "class");
    if (!name || name->empty() || !item->HasAttribute("code") || code == 0 || !class_text) continue;
    // The class may be given by number or by name. "7" is used as code 7, and a text that reads as
    // 0 is looked up as a name. A name that starts with digits, such as "3D", is taken as code 3
    // and never looked up.
    int32_t class_code = AtoI(*class_text);
    if (class_code == 0) {
      const TPlxActionClassRef named = catalogue.FindActionClassByName(Zantor::Utf8ToWide(*class_text));
      class_code = named ? named->Code() : 0;
    }
    TPlxActionRef entry(
        new TPlxActionInternalInfo(*name, code, Number(*item, "priority", 5), Number(*item, "flags", 0)));
    // The action is added whatever this lookup finds, so an unknown class does not drop it.
    entry->SetActionClass(catalogue.FindActionClass(class_code).Get());
    ReadParameters(*item, catalogue, *entry);
    InstallTexts(*entry, *item, *name);
    catalogue.AddAction(entry);
  }
}

std::string ProgramFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  // readlink writes no terminating zero, so the string is built from the returned length.
  std::string folder(path, static_cast<size_t>(n));
  const size_t slash = folder.rfind('/');
  return slash == std::string::npos ? std::string() : folder.substr(0, slash + 1);
}

}  // namespace

void ReadXMLExtension(const std::string& text, TPlxActionCatalogue& catalogue) {
  Zantor::XMLTree tree;
  // Parsing finishes before anything is added, so malformed text leaves the catalogue as it was.
  tree.Parse(text);
  const Zantor::XMLNode::Ptr root = tree.GetRootNode();
  if (!root || !SameAscii(root->GetName(), "PLC")) return;
  ReadEnums(*root, catalogue);
  ReadClasses(*root, catalogue);
  ReadActions(*root, catalogue);
}

void LoadXMLExtension(const std::string& path) {
  WriteDebuggerLine("++++: " + path);
  try {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened is passed over without the failure line; only the "++++: " line
    // shows it was tried.
    if (!file) return;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return;
    ReadXMLExtension(text.str(), TPlxActionCatalogue::Instance());
  } catch (...) {
    WriteDebuggerLine("PlxPLC::LoadXMLExtension(\"" + path + "\") failed!");
  }
}

std::string ExtensionFolder() {
  const char* configured = getenv("HALCYRA_DATA_DIR");
  // An empty variable counts as unset. The slash is added if missing because callers join folder
  // and file name directly.
  if (configured != nullptr && *configured != '\0') {
    std::string folder(configured);
    if (folder.back() != '/') folder += '/';
    return folder;
  }
  return ProgramFolder();
}

std::vector<std::string> ExtensionFiles(const std::string& folder) {
  std::vector<std::string> names;
  DIR* directory = opendir(folder.c_str());
  if (directory == nullptr) return names;
  while (const dirent* entry = readdir(directory)) {
    const std::string name = entry->d_name;
    if (!IsExtensionName(name)) continue;
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted, and a directory named
    // like an extension is not.
    if (stat((folder + name).c_str(), &info) == 0 && S_ISREG(info.st_mode)) names.push_back(name);
  }
  closedir(directory);
  // readdir promises no order. Sorting makes the load order repeatable, which matters since
  // "plc_b.xml" can use classes declared in "plc_a.xml".
  std::sort(names.begin(), names.end());
  return names;
}

void LoadXMLExtensions() {
  try {
    const std::string folder = ExtensionFolder();
    if (folder.empty()) throw std::runtime_error("the program's folder is unknown");
    // LoadXMLExtension catches its own exceptions, so one bad file does not keep the rest from
    // loading.
    for (const std::string& name : ExtensionFiles(folder)) LoadXMLExtension(folder + name);
  } catch (...) {
    WriteDebuggerLine("PlxPLC::LoadXMLExtensions() failed!");
  }
}

}  // namespace PlxPLC
