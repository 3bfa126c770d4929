// The readers of the MrvXML form: nodes, values and links from an XML text.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "framework/base/date_text.h"
#include "framework/base/date_time.h"
#include "framework/base/number_text.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/registry/reg_xml.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/registry_error.h"

namespace Zantor {

namespace {

bool IsNamed(const std::string& text, const char* name) {
  if (text.size() != std::strlen(name)) return false;
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k] >= 'a' && text[k] <= 'z' ? static_cast<char>(text[k] - 'a' + 'A') : text[k];
    const char n = name[k] >= 'a' && name[k] <= 'z' ? static_cast<char>(name[k] - 'a' + 'A') : name[k];
    if (c != n) return false;
  }
  return true;
}

// The name, or "name (1)", "name (2)", ... while taken.
template <typename Taken>
std::string UniqueName(const std::string& name, Taken taken) {
  std::string candidate = name;
  for (uint64_t counter = 1; taken(candidate.c_str()); ++counter) {
    candidate = name + " (" + std::to_string(counter) + ")";
  }
  return candidate;
}

std::string UniqueValueName(const TPlxRegNode* node, const std::string& name) {
  return UniqueName(name, [node](const char* candidate) { return node->FindValue(candidate) != nullptr; });
}

// Whitespace-separated hexadecimal numbers up to the first item that is not one.
template <typename T>
std::vector<T> HexItems(const std::string& text) {
  std::istringstream stream(text);
  stream >> std::hex;
  std::vector<T> items;
  unsigned long number = 0;
  while (stream >> number) items.push_back(static_cast<T>(number));
  return items;
}

// The writer's texts of NaN and the infinities, which the stream parser refuses.
float ParseFloat(const std::string& text) {
  if (text == "nan" || text == "-nan" || text == "inf" || text == "-inf") return std::strtof(text.c_str(), nullptr);
  return StringToFloat(text);
}

// The stored byte of a bool: the writer gives it in decimal, 0 to 255.
uint8_t BoolByte(const std::string& text) {
  uint32_t value = 0;
  size_t k = 0;
  for (; k < text.size() && k < 4 && text[k] >= '0' && text[k] <= '9'; ++k) {
    value = value * 10 + static_cast<uint32_t>(text[k] - '0');
  }
  // Any other text is read as before: 0 and 1, or the conversion error.
  if (k == 0 || k != text.size() || value > 0xFF) return StringToBool(text) ? 1 : 0;
  return static_cast<uint8_t>(value);
}

// The class word and the second word of a Node element, when it gives them.
void ReadNodeWords(const XMLNode* element, TPlxRegNode* node) {
  if (element->HasAttribute(kMrvXMLClassWord)) {
    node->SetClassWord(HexStringToUInt32(element->FindAttribute(kMrvXMLClassWord)));
  }
  if (element->HasAttribute(kMrvXMLSecondWord)) {
    node->SetSecondWord(HexStringToUInt32(element->FindAttribute(kMrvXMLSecondWord)));
  }
}

XMLNode::Ptr ParsedRoot(XMLTree& tree, const std::string& text) {
  tree.Parse(text);
  return tree.GetRootNode();
}

}  // namespace

int MrvXMLElementKind(const std::string& element_name) {
  if (IsNamed(element_name, "Node")) return 1;
  if (IsNamed(element_name, "Value")) return 2;
  if (IsNamed(element_name, "ValueList")) return 3;
  return 0;
}

void ReadMrvXMLElements(const XMLNode* first, TPlxRegNode* node, MrvXMLGuidMap* map, uint32_t depth) {
  if (first != nullptr && depth > kMaxNodeLevel) throw EMrvRegistry(kTextNestingTooDeep, kRegistryInvalidType);
  for (const XMLNode* element = first; element != nullptr; element = element->NextSibling()) {
    const int kind = MrvXMLElementKind(element->GetName());
    TPlxRegNode* into = node;
    if (kind == 1 && element->HasAttribute("Name")) {
      const std::string name = UniqueName(element->FindAttribute("Name"), [node](const char* candidate) {
        return node->FindSubNode(candidate) != nullptr;
      });
      const bool has_id = element->HasAttribute("NodeID");
      if (map == nullptr) {
        Guid guid;
        if (has_id) StrToGuid(element->FindAttribute("NodeID").c_str(), guid);
        into = node->CreateSubNode(name.c_str(), has_id ? &guid : nullptr);
      } else {
        into = node->CreateSubNode(name.c_str());
        const std::string id = has_id ? element->FindAttribute("NodeID") : GuidToString(into->NodeGuid());
        (*map)[id] = into->NodeGuid();
      }
      ReadNodeWords(element, into);
    } else if (kind == 2) {
      ReadMrvXMLValue(element, node);
      if (map == nullptr) ReadMrvXMLLink(element, node, nullptr);
    }
    ReadMrvXMLElements(element->FirstChild(), into, map, depth + 1);
  }
}

void ReadMrvXMLValue(const XMLNode* element, TPlxRegNode* node) {
  if (!element->HasAttribute("Name") || !element->HasAttribute("ValueType") || !element->HasAttribute("Value")) return;
  const TPlxRegNodeType type = NodeTypeFromName(element->FindAttribute("ValueType").c_str());
  if (type < ntBool || type > ntWords || IsLinkType(type)) return;
  const std::string name = UniqueValueName(node, element->FindAttribute("Name"));
  const char* n = name.c_str();
  const std::string text = element->FindAttribute("Value");
  switch (type) {
    case ntBool: {
      TPlxRegVariant byte{};
      byte.type = ntBool;
      byte.bool_value = BoolByte(text);
      node->WriteVariant(n, byte);
      break;
    }
    case ntInt8:
      node->WriteInt8(n, static_cast<int8_t>(HexStringToUInt64(text)));
      break;
    case ntInt16:
      node->WriteInt16(n, static_cast<int16_t>(HexStringToUInt64(text)));
      break;
    case ntInt32:
      node->WriteInt32(n, static_cast<int32_t>(HexStringToUInt64(text)));
      break;
    case ntInt64:
      node->WriteInt64(n, static_cast<int64_t>(HexStringToUInt64(text)));
      break;
    case ntGenerator:
      node->WriteGenerator(n, static_cast<int64_t>(HexStringToUInt64(text)));
      break;
    case ntFileTime:
      node->WriteFileTime(n, StrToFileTime(text).Value());
      break;
    case ntDateTime: {
      TZantorDateTime value;
      value.SetFromString(text);
      node->WriteDateTime(n, value);
      break;
    }
    case ntFloat:
      node->WriteFloat(n, ParseFloat(text));
      break;
    case ntDouble:
      node->WriteDouble(n, std::atof(text.c_str()));
      break;
    case ntString:
      node->WriteString(n, text.data(), static_cast<int32_t>(text.size()));
      break;
    case ntWideString: {
      const std::u16string wide = Utf8ToWide(text);
      node->WriteWideString(n, wide.data(), static_cast<int32_t>(wide.size()));
      break;
    }
    case ntBytes: {
      const std::vector<uint8_t> bytes = HexItems<uint8_t>(text);
      node->WriteBytes(n, bytes.data(), static_cast<uint32_t>(bytes.size()), ntBytes);
      break;
    }
    default: {
      const std::vector<uint16_t> words = HexItems<uint16_t>(text);
      node->WriteWords(n, words.data(), static_cast<uint32_t>(words.size()), ntWords);
      break;
    }
  }
}

void ReadMrvXMLLink(const XMLNode* element, TPlxRegNode* node, const MrvXMLGuidMap* map) {
  if (!element->HasAttribute("ValueType") || !element->HasAttribute("Name") || !element->HasAttribute("Value")) return;
  const TPlxRegNodeType type = NodeTypeFromName(element->FindAttribute("ValueType").c_str());
  if (!IsLinkType(type)) return;
  const std::string name = UniqueValueName(node, element->FindAttribute("Name"));
  const std::string text = element->FindAttribute("Value");
  Guid target = NullLinkGuid;
  const auto mapped = map != nullptr ? map->find(text) : MrvXMLGuidMap::const_iterator();
  if (map != nullptr && mapped != map->end()) {
    target = mapped->second;
  } else {
    try {
      StrToGuid(text.c_str(), target);
    } catch (const GuidConversionException&) {
      target = NullLinkGuid;
    }
  }
  if (type == ntLinkPliStrictIntegrity) {
    node->CreateLink(name.c_str(), &target, pliStrictIntegrity);
  } else if (!node->WriteLink(name.c_str(), type, &target)) {
    throw EMrvRegistry(kTextValueNameTaken, kRegistryNameTaken);
  }
}

void ResolveMrvXMLLinks(const XMLNode* first, TPlxRegNode* node, const MrvXMLGuidMap& map) {
  for (const XMLNode* element = first; element != nullptr; element = element->NextSibling()) {
    const int kind = MrvXMLElementKind(element->GetName());
    TPlxRegNode* into = node;
    if (kind == 1 && element->HasAttribute("Name")) {
      into = node->FindSubNode(element->FindAttribute("Name").c_str());
      if (into == nullptr) continue;
    } else if (kind == 2) {
      ReadMrvXMLLink(element, node, &map);
    }
    ResolveMrvXMLLinks(element->FirstChild(), into, map);
  }
}

void TPlxRegNode::CreateFromMrvXML(const std::string& text, bool new_ids) {
  XMLTree::Ptr tree(new XMLTree());
  const XMLNode::Ptr root = ParsedRoot(*tree, text);
  if (!new_ids) {
    ReadMrvXMLElements(root->FirstChild(), this, nullptr);
    return;
  }
  MrvXMLGuidMap map;
  ReadMrvXMLElements(root.Get(), this, &map);
  ResolveMrvXMLLinks(root.Get(), this, map);
}

void TPlxRegistry::CreateFromMrvXML(const std::string& text) {
  XMLTree::Ptr tree(new XMLTree());
  const XMLNode::Ptr root = ParsedRoot(*tree, text);
  if (!root->HasAttribute("NodeID")) return;
  Guid guid;
  StrToGuid(root->FindAttribute("NodeID").c_str(), guid);
  Clear(&guid);
  // The words of the tree that the text replaces do not stay.
  root_.SetClassWord(0);
  root_.SetSecondWord(0);
  ReadNodeWords(root.Get(), &root_);
  ReadMrvXMLElements(root->FirstChild(), &root_, nullptr);
  root_.ClearModified();
}

}  // namespace Zantor
