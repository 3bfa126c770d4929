// The MrvXML and compact XML texts of the configuration tree.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "framework/base/date_text.h"
#include "framework/base/date_time.h"
#include "framework/base/element_text.h"
#include "framework/base/number_text.h"
#include "framework/base/text_convert.h"
#include "framework/comm/text_escape.h"
#include "platform/dbi/registry/reg_link.h"
#include "platform/dbi/registry/reg_xml.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/var_size_value.h"

namespace Zantor {

namespace {

std::string HexBits(uint64_t bits) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%" PRIX64, bits);
  return text;
}

template <typename Real, typename Slot>
Real AsReal(Slot bits) {
  static_assert(sizeof(Real) == sizeof(Slot));
  Real value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

void AppendAttribute(const char* name, const std::string& value, std::string& out) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendEscapedXmlText(value, out);
  out += '"';
}

void Indent(const int* level, int extra, std::string& text) {
  if (level != nullptr) text.append(2 * static_cast<size_t>(*level + extra), ' ');
}

void LineEnd(const int* level, std::string& text) {
  if (level != nullptr) text += "\r\n";
}

// XML carries no zero byte, not even as a reference: such a text is refused.
const std::string& WithoutZeroByte(const TPlxRegBase* value, const std::string& text) {
  if (text.find('\0') != std::string::npos) {
    throw EMrvRegistry(std::string("The value ") + value->Name() + " holds a zero byte, which the XML form cannot carry.",
                       kRegistryInvalidCharacter);
  }
  return text;
}

void WriteValueElement(const TPlxRegNode& node, const TPlxRegBase* value, const int* level, std::string& text) {
  Indent(level, 1, text);
  XMLTextWriter(text).ValueElement(value->Name(), NodeTypeName(value->Type()),
                                   WithoutZeroByte(value, ValueToMrvXMLText(node, value)));
  LineEnd(level, text);
}

}  // namespace

std::string ValueToMrvXMLText(const TPlxRegNode& /*node*/, const TPlxRegBase* value) {
  const int type = value->Type();
  const uint32_t slot32 = IsSlot32Type(type) ? static_cast<const TPlxRegValue32*>(value)->slot : 0;
  const uint64_t slot64 = IsSlot64Type(type) ? static_cast<const TPlxRegValue64*>(value)->slot : 0;
  const TPlxRegVarSizeData* data = AsVarSize(value);
  switch (type) {
    case ntBool:
      // The byte as stored: 0 and 1, and any other byte it was given.
      return std::to_string(slot32 & 0xFF);
    case ntInt8:
      return HexBits(slot32 & 0xFF);
    case ntInt16:
      return HexBits(slot32 & 0xFFFF);
    case ntInt32:
      return HexBits(slot32);
    case ntInt64:
    case ntGenerator:
      return HexBits(slot64);
    case ntFileTime:
      return FileTimeToText(FileTime::From(slot64), 0);
    case ntDateTime:
      return TZantorDateTime(static_cast<int64_t>(slot64 & ((uint64_t(1) << 48) - 1)),
                             static_cast<int16_t>(slot64 >> 48))
          .ToText();
    case ntFloat:
      return FloatToString(AsReal<float>(slot32));
    case ntDouble:
      return DoubleToString(AsReal<double>(slot64));
    case ntString:
      return std::string(reinterpret_cast<const char*>(data->Data()), data->Size());
    case ntBytes:
      return BytesToHexString(data->Data(), data->Size());
    case ntWideString:
    case ntWords: {
      std::u16string units(data->Size() / 2, u'\0');
      if (!units.empty()) std::memcpy(units.data(), data->Data(), units.size() * 2);
      if (type == ntWideString) return WideToUtf8(units);
      return WordsToHexString(reinterpret_cast<const uint16_t*>(units.data()), units.size());
    }
    default: {
      // A target outside the tree keeps its GUID, as in the binary form.
      const auto* link = static_cast<const TPlxRegLink*>(value);
      return link->HasTarget() ? GuidToString(link->Target()) : "NULL";
    }
  }
}

void TPlxRegNode::WriteMrvXML(const int* level, bool with_ids, std::string& text) const {
  XMLTextWriter writer(text);
  Indent(level, 0, text);
  // The two words only when set, so that a node without them is written as ever.
  std::string tag = "<Node";
  AppendAttribute("Name", name_, tag);
  if (with_ids) AppendAttribute("NodeID", GuidToString(guid_), tag);
  if (class_word_ != 0) AppendAttribute(kMrvXMLClassWord, HexBits(class_word_), tag);
  if (second_word_ != 0) AppendAttribute(kMrvXMLSecondWord, HexBits(second_word_), tag);
  writer.Raw(tag + ">");
  LineEnd(level, text);
  for (int32_t k = 0; k < ValueCount(); ++k) WriteValueElement(*this, Value(k), level, text);
  const int deeper = level != nullptr ? *level + 1 : 0;
  for (int32_t k = 0; k < SubNodeCount(); ++k) SubNode(k)->WriteMrvXML(level != nullptr ? &deeper : nullptr, with_ids, text);
  Indent(level, 0, text);
  writer.EndTag("Node");
  LineEnd(level, text);
}

std::string TPlxRegNode::AsMrvXML() const {
  std::string text = kMrvXMLDeclaration;
  text += "\r\n";
  const int level = 0;
  WriteMrvXML(&level, true, text);
  return text;
}

std::string TPlxRegNode::AsCompactXML(bool with_ids) const {
  std::string text;
  WriteMrvXML(nullptr, with_ids, text);
  return text;
}

void TPlxRegNode::WriteValueListMrvXML(const int* level, const char* selection, std::string& text) const {
  XMLTextWriter writer(text);
  Indent(level, 0, text);
  writer.StartTag("ValueList", "Name", name_, "NodeID", GuidToString(guid_));
  LineEnd(level, text);
  const int deeper = level != nullptr ? *level + 1 : 0;
  const std::string items = selection != nullptr ? selection : "";
  size_t start = 0;
  while (start <= items.size()) {
    size_t end = items.find(';', start);
    if (end == std::string::npos) end = items.size();
    const std::string item = items.substr(start, end - start);
    start = end + 1;
    if (!item.empty() && item[0] == '/') {
      if (const TPlxRegNode* sub = FindSubNode(item.c_str() + 1)) {
        sub->WriteMrvXML(level != nullptr ? &deeper : nullptr, true, text);
      }
    } else if (const TPlxRegBase* value = FindValue(item.c_str())) {
      WriteValueElement(*this, value, level, text);
    }
  }
  Indent(level, 0, text);
  writer.EndTag("ValueList");
  LineEnd(level, text);
}

std::string TPlxRegNode::ValuesAsMrvXML(const char* selection) const {
  std::string text = kMrvXMLDeclaration;
  text += "\r\n";
  const int level = 0;
  WriteValueListMrvXML(&level, selection, text);
  return text;
}

}  // namespace Zantor
