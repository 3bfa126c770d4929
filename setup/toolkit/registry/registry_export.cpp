#include "setup/toolkit/registry/registry_export.h"

#include <cstdio>
#include <cstdlib>

#include "compat/file_util.h"
#include "dialogs/common/utf_text.h"
#include "setup/toolkit/hex_text.h"
#include "setup/toolkit/registry/registry_values.h"
#include "setupmodel/registry.h"

namespace {

// Lines are built with LF and written as a text-mode file writes them: every
// LF, one inside a name or text too, becomes CR LF.
constexpr char kLineEnd[] = "\n";

std::string InTextMode(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}
// The most bytes of a block the exports write: what a line of 1024 bytes holds.
constexpr size_t kExportedBytes = 511;

bool IsNameStart(char32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (c >= 0xC0 && c <= 0xD6) ||
         (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
         (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
         (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
         (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(char32_t c) {
  return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F) ||
         (c >= 0x203F && c <= 0x2040);
}

// One character of UTF-8 text at i (moved past it); an invalid byte gives
// U+FFFD and moves one byte.
char32_t NextCharacter(const std::string& text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  size_t length = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++i;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    c = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    c = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    c = lead & 0x07;
  }
  if (length == 0 || i + length > text.size()) {
    ++i;
    return 0xFFFD;
  }
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = c << 6 | (byte(i + k) & 0x3F);
  }
  const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += length;
  return c;
}

// The name made an XML name: characters no name may hold become "_", and
// one that may not begin a name gets "_" before it.
std::string AsXmlName(const std::string& name) {
  std::string out;
  bool first = true;
  for (size_t i = 0; i < name.size();) {
    const char32_t c = NextCharacter(name, i);
    if (first && !IsNameStart(c) && IsNameChar(c)) out += '_';
    if (IsNameChar(c))
      AppendUtf8(out, c);
    else
      out += '_';
    first = false;
  }
  return out.empty() ? "_" : out;
}

std::string WithoutBlanksAndSlashes(const std::string& name) {
  std::string out;
  for (char c : name)
    if (c != ' ' && c != '/') out += c;
  return out;
}

// Text content: "&", "<", ">" escaped; line breaks as character references so
// a value keeps its one line; characters XML cannot carry become "?".
std::string XmlText(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const char32_t c = NextCharacter(text, i);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      default:
        if ((c < 0x20 && c != '\t') || c == 0xFFFE || c == 0xFFFF || c == 0xFFFD)
          out += '?';
        else
          AppendUtf8(out, c);
    }
  }
  return out;
}

// The exports' text of a value.
std::string ExportedValueText(const TQsmRegBase& entry) {
  switch (entry.TypeCode()) {
    case setfile::kTypeBool:
      return static_cast<const TQsmRegBoolValue&>(entry).Value() != 0 ? "True" : "False";
    case setfile::kTypeInt8: return Int64ToText(static_cast<const TQsmRegInt8Value&>(entry).Value());
    case setfile::kTypeInt16: return Int64ToText(static_cast<const TQsmRegInt16Value&>(entry).Value());
    case setfile::kTypeInt32: return Int64ToText(static_cast<const TQsmRegInt32Value&>(entry).Value());
    case setfile::kTypeInt64: return Int64ToText(static_cast<const TQsmRegInt64Value&>(entry).Value());
    case setfile::kTypeDateTime: {
      const TQsmSystemTime t = TimeStampToBrokenDown(static_cast<const TQsmRegDateTimeValue&>(entry).Value());
      char text[40];
      std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", t.Year, t.Month, t.Day, t.Hour, t.Minute,
                    t.Second, t.Millisecond);
      return text;
    }
    case setfile::kTypeText: {
      const std::string& data = static_cast<const TQsmRegTextValue&>(entry).Data();
      if (data.size() <= RegistryLimits::TextBytes) return data;
      size_t end = RegistryLimits::TextBytes;
      while (end > 0 && (static_cast<unsigned char>(data[end]) & 0xC0) == 0x80) --end;
      return data.substr(0, end);
    }
    case setfile::kTypeBytes: {
      const std::string& data = static_cast<const TQsmRegBytesValue&>(entry).Data();
      return BytesToHexText(std::string_view(data).substr(0, kExportedBytes));
    }
    default:
      return {};
  }
}

void WriteXmlKey(const TQsmRegNode& key, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(3 * depth), ' ');
  const std::string element = XmlKeyElementName(key.Name());
  out += indent + "<" + element + ">" + kLineEnd;
  TQsmRegNode* sub = nullptr;
  for (int32_t i = key.FirstSubNode(sub); i >= 0; i = key.NextSubNode(i, sub)) WriteXmlKey(*sub, depth + 1, out);
  TQsmRegBase* value = nullptr;
  for (int32_t i = key.FirstValue(value); i >= 0; i = key.NextValue(i, value)) {
    const std::string name = XmlValueElementName(value->Name());
    out += "   " + indent + "<" + name + ">" + XmlText(ExportedValueText(*value)) + "</" + name + ">" + kLineEnd;
  }
  out += indent + "</" + element + ">" + kLineEnd;
}

void WriteTextKey(const TQsmRegNode& key, int depth, std::string& out) {
  const std::string indent(static_cast<size_t>(3 * depth), ' ');
  out += indent + (key.Name().empty() ? std::string("root") : key.Name()) + kLineEnd;
  TQsmRegNode* sub = nullptr;
  for (int32_t i = key.FirstSubNode(sub); i >= 0; i = key.NextSubNode(i, sub)) WriteTextKey(*sub, depth + 1, out);
  TQsmRegBase* value = nullptr;
  for (int32_t i = key.FirstValue(value); i >= 0; i = key.NextValue(i, value))
    out += "   " + indent + value->Name() + ": " + ExportedValueText(*value) + "  " + kLineEnd;
}


}  // namespace

std::string XmlKeyElementName(const std::string& name) {
  std::string element = WithoutBlanksAndSlashes(name);
  if (element.empty()) return "root";
  if (std::strtol(element.c_str(), nullptr, 10) != 0) element = "E-" + element;
  return AsXmlName(element);
}

std::string XmlValueElementName(const std::string& name) {
  std::string element = name;
  if (name == "@")
    element = "Caption";
  else if (name == "@!")
    element = "TimeOut";
  else if (name == "@@")
    element = "ActionCode";
  else if (name == "@@@")
    element = "ActionName";
  if (!element.empty() && element[0] == '.') element[0] = '_';
  return AsXmlName(WithoutBlanksAndSlashes(element));
}

std::string XmlExportOf(const TQsmRegNode& root) {
  std::string out = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + kLineEnd;
  WriteXmlKey(root, 0, out);
  return InTextMode(out);
}

std::string TextExportOf(const TQsmRegNode& root) {
  std::string out;
  WriteTextKey(root, 0, out);
  return InTextMode(out);
}

// A file that cannot be written is left as it was.
bool ExportXml(const TQsmRegistry& tree, const std::string& fileName) {
  return compat::ReplaceFile(fileName, XmlExportOf(tree.Root()));
}

bool ExportText(const TQsmRegistry& tree, const std::string& fileName) {
  return compat::ReplaceFile(fileName, TextExportOf(tree.Root()));
}
