#include "setup/toolkit/registry/registry_values.h"

#include <cstdio>

#include "dialogs/common/regional_settings.h"
#include "setup/toolkit/hex_text.h"
#include "setupmodel/registry.h"

namespace {

std::string WithHex(const std::string& decimal, uint64_t bits, int digits) {
  char hex[20];
  std::snprintf(hex, sizeof hex, "%0*llX", digits, static_cast<unsigned long long>(bits));
  return decimal + "(0x" + hex + ")";
}

// The longest prefix of text of at most limit bytes that ends on a character.
std::string CutText(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

}  // namespace

std::string ValueText(const TQsmRegBase& entry, const IRegionalSettings& regional) {
  switch (entry.TypeCode()) {
    case setfile::kTypeBool:
      return static_cast<const TQsmRegBoolValue&>(entry).Value() != 0 ? "True" : "False";
    case setfile::kTypeInt8: {
      const int8_t v = static_cast<const TQsmRegInt8Value&>(entry).Value();
      return WithHex(Int64ToText(v), static_cast<uint8_t>(v), 2);
    }
    case setfile::kTypeInt16: {
      const int16_t v = static_cast<const TQsmRegInt16Value&>(entry).Value();
      return WithHex(Int64ToText(v), static_cast<uint16_t>(v), 4);
    }
    case setfile::kTypeInt32: {
      const int32_t v = static_cast<const TQsmRegInt32Value&>(entry).Value();
      return WithHex(Int64ToText(v), static_cast<uint32_t>(v), 8);
    }
    case setfile::kTypeInt64: {
      const int64_t v = static_cast<const TQsmRegInt64Value&>(entry).Value();
      return WithHex(Int64ToText(v), static_cast<uint64_t>(v), 16);
    }
    case setfile::kTypeDateTime: {
      const TQsmSystemTime t = TimeStampToBrokenDown(static_cast<const TQsmRegDateTimeValue&>(entry).Value());
      const TDateValue date{static_cast<int>(t.Year), static_cast<int>(t.Month), static_cast<int>(t.Day)};
      const TTimeValue time{static_cast<int>(t.Hour), static_cast<int>(t.Minute), static_cast<int>(t.Second),
                            static_cast<int>(t.Millisecond)};
      return regional.FormatDate(date) + " " + regional.FormatTime(time);
    }
    case setfile::kTypeText:
      return "'" + CutText(static_cast<const TQsmRegTextValue&>(entry).Data(), RegistryLimits::TextBytes) + "'";
    case setfile::kTypeBytes: {
      const std::string& data = static_cast<const TQsmRegBytesValue&>(entry).Data();
      std::string text = UInt64ToText(data.size()) + " Bytes [ ";
      const size_t shown = std::min(data.size(), RegistryLimits::ShownBytes);
      text.reserve(text.size() + 3 * shown + 4);
      for (size_t i = 0; i < shown; ++i) {
        text += BytesToHexText(std::string_view(data).substr(i, 1));
        text += ' ';
      }
      text += data.size() > RegistryLimits::ShownBytes ? "...]" : "]";
      return text;
    }
    default:
      return {};
  }
}

void CopyKeyContents(const TQsmRegNode& source, TQsmRegNode& target) {
  TQsmRegNode* sub = nullptr;
  for (int32_t i = source.FirstSubNode(sub); i >= 0; i = source.NextSubNode(i, sub)) {
    if (TQsmRegNode* copy = target.OpenKey(sub->Name(), true)) CopyKeyContents(*sub, *copy);
  }
  TQsmRegBase* value = nullptr;
  for (int32_t i = source.FirstValue(value); i >= 0; i = source.NextValue(i, value)) {
    const std::string& name = value->Name();
    switch (value->TypeCode()) {
      case setfile::kTypeBool:
        target.WriteBool(name, static_cast<const TQsmRegBoolValue&>(*value).Value() != 0);
        break;
      case setfile::kTypeInt8:
      case setfile::kTypeInt16:
      case setfile::kTypeInt32: {
        int32_t v = 0;
        source.ReadInt(name, v);
        target.WriteInt(name, v);
        break;
      }
      case setfile::kTypeInt64:
        target.WriteInt64(name, static_cast<const TQsmRegInt64Value&>(*value).Value());
        break;
      case setfile::kTypeDateTime:
        target.WriteDateTime(name, static_cast<const TQsmRegDateTimeValue&>(*value).Value());
        break;
      case setfile::kTypeText:
        target.WriteString(name, CutText(static_cast<const TQsmRegTextValue&>(*value).Data(), RegistryLimits::TextBytes));
        break;
      case setfile::kTypeBytes: {
        const std::string& data = static_cast<const TQsmRegBytesValue&>(*value).Data();
        target.WriteBytes(name, data.data(), std::min(data.size(), RegistryLimits::ShownBytes));
        break;
      }
      default:
        break;
    }
  }
}

bool MergeMeetsOtherKind(const TQsmRegNode& source, const TQsmRegNode& target) {
  for (int32_t i = 0; i < source.ChildCount(); ++i) {
    const TQsmRegBase* entry = source.ChildAt(i);
    const TQsmRegBase* there = target.Child(entry->Name());
    if (there == nullptr) continue;
    if (entry->IsNode() != there->IsNode()) return true;
    if (entry->IsNode() &&
        MergeMeetsOtherKind(static_cast<const TQsmRegNode&>(*entry), static_cast<const TQsmRegNode&>(*there)))
      return true;
  }
  return false;
}
