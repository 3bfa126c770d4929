#include "framework/base/xml_node.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "framework/base/buffer.h"
#include "framework/base/number_text.h"
#include "framework/base/system_info.h"
#include "framework/base/text_convert.h"
#include "framework/base/xml_search.h"

namespace Zantor {

XMLNode::XMLNode() : value_(std::string()) {}
XMLNode::XMLNode(const std::string& name) : name_(name), value_(std::string()) {}
XMLNode::XMLNode(const std::string& name, const std::string& value) : name_(name), value_(value) {}
XMLNode::XMLNode(const char* name) : XMLNode(std::string(name ? name : "")) {}
XMLNode::XMLNode(const char* name, const char* value)
    : XMLNode(std::string(name ? name : ""), std::string(value ? value : "")) {}
XMLNode::XMLNode(const XMLNode& other)
    : ReferenceBaseClass<>(), name_(other.name_), value_(other.value_), attributes_(other.attributes_) {}

XMLNode::~XMLNode() {
  // A chain of siblings that only this node holds goes one by one, not by
  // recursion per sibling.
  Ptr next;
  next.MoveAssign(next_sibling_);
  while (next && next->ReferenceCount() == 1) {
    Ptr after;
    after.MoveAssign(next->next_sibling_);
    next.MoveAssign(after);
  }
}

void XMLNode::LinkAsOnlyChild(XMLNode* node) {
  node->parent_ = this;
  first_child_ = node;
  last_child_ = node;
  IndexChild(node);
}

XMLNode* XMLNode::AddChild(Ptr node) {
  if (first_child_) return InsertAfter(last_child_, std::move(node));
  const size_t slash = node->name_.rfind('/');
  if (slash != std::string::npos) {
    Ptr owner = FindOrCreatePath(node->name_.substr(0, slash));
    node->name_.erase(0, slash + 1);
    return owner->AddChild(std::move(node));
  }
  LinkAsOnlyChild(node.Get());
  return node.Get();
}

XMLNode* XMLNode::AddChild(const std::string& name) { return AddChild(Ptr(new XMLNode(name))); }

XMLNode* XMLNode::AddChild(const std::string& name, const std::string& text) {
  return AddChild(Ptr(new XMLNode(name, text)));
}

XMLNode* XMLNode::AddChild(const std::string& name, const std::string& text, const std::string& attribute,
                           const std::string& attribute_value) {
  Ptr node(new XMLNode(name, text));
  node->AddAttribute(attribute, attribute_value);
  return AddChild(node);
}

XMLNode* XMLNode::AddChild(const std::string& name, const std::string& text, const std::string& attribute1,
                           const std::string& value1, const std::string& attribute2, const std::string& value2) {
  Ptr node(new XMLNode(name, text));
  node->AddAttribute(attribute1, value1);
  node->AddAttribute(attribute2, value2);
  return AddChild(node);
}

XMLNode* XMLNode::InsertAfter(XMLNode* sibling, Ptr node) {
  XMLNode* parent = sibling->parent_.Get();
  if (parent == nullptr) throw XMLTreeException("InsertAfter: adding to root not allowed");
  const size_t slash = node->name_.rfind('/');
  if (slash != std::string::npos) {
    Ptr owner = parent->FindOrCreatePath(node->name_.substr(0, slash));
    node->name_.erase(0, slash + 1);
    return owner->AddChild(std::move(node));
  }
  node->parent_ = parent;
  if (sibling->next_sibling_) {
    node->next_sibling_ = sibling->next_sibling_;
  } else {
    parent->last_child_ = node.Get();
  }
  sibling->next_sibling_ = node;
  parent->IndexChild(node.Get());
  return node.Get();
}

XMLNode* XMLNode::AddCopy(const XMLNode& source) {
  XMLNode* copy = AddChild(Ptr(new XMLNode(source)));
  for (XMLNode* child = source.FirstChild(); child != nullptr; child = child->NextSibling()) copy->AddCopy(*child);
  return copy;
}

XMLNode::Ptr XMLNode::FindOrCreatePath(const std::string& path) {
  std::string steps = path;
  for (char& c : steps) {
    if (c == '\\') c = '/';
  }
  Ptr node(this);
  size_t pos = 0;
  while (true) {
    pos = steps.find_first_not_of('/', pos);
    if (pos == std::string::npos) break;
    size_t end = steps.find('/', pos);
    if (end == std::string::npos) end = steps.size();
    const std::string step = steps.substr(pos, end - pos);
    XMLNode* found = nullptr;
    if (!node->FindChild(step, found)) found = node->AddChild(step);
    node = found;
    pos = end;
  }
  return node;
}

void XMLNode::ReleaseOwnLinks() {
  if (XMLNode* parent = parent_.Get()) {
    auto [first, last] = parent->name_index_.equal_range(name_);
    for (auto it = first; it != last; ++it) {
      if (it->second == this) {
        parent->name_index_.erase(it);
        break;
      }
    }
  }
  Ptr child = first_child_;
  while (child) {
    Ptr next = child->next_sibling_;
    child->ReleaseOwnLinks();
    child.MoveAssign(next);
  }
  next_sibling_.Release();
  first_child_.Release();
  last_child_ = nullptr;
  parent_.Release();
}

void XMLNode::ReleaseLinks(bool with_siblings) {
  if (!with_siblings) {
    Ptr hold(this);
    ReleaseOwnLinks();
    return;
  }
  Ptr node(this);
  while (node) {
    Ptr next = node->next_sibling_;
    node->ReleaseOwnLinks();
    node.MoveAssign(next);
  }
}

void XMLNode::AddAttribute(const std::string& name, const std::string& value) { AddAttribute(name) = value; }

Variant& XMLNode::AddAttribute(const std::string& name) {
  if (HasAttribute(name)) throw XMLNodeException("XMLNode::AddAttribute(string) - attribute already assigned");
  attributes_.push_back({name, Variant(std::string())});
  return attributes_.back().value;
}

XMLNode::Attributes::const_iterator XMLNode::FindByName(const Attributes& attributes, const std::string& name) {
  for (auto it = attributes.begin(); it != attributes.end(); ++it) {
    if (it->name == name) return it;
  }
  return attributes.end();
}

std::string XMLNode::FindAttribute(const std::string& name) const {
  auto it = FindByName(attributes_, name);
  if (it == attributes_.end()) throw XMLNodeException("XMLNode::FindAttribute(string) - attribute not found");
  return it->value.ConvertToString();
}

bool XMLNode::MatchAttribute(const std::string& pattern, std::string* text) const {
  for (const Attribute& attribute : attributes_) {
    if (MatchWildcard(attribute.name, pattern)) {
      if (text) *text = attribute.value.ConvertToString();
      return true;
    }
  }
  return false;
}

std::u16string XMLNode::GetAttributeText(const std::u16string& name) const {
  auto it = FindByName(attributes_, WideToUtf8(name));
  if (it == attributes_.end()) return {};
  return Utf8ToWide(it->value.ConvertToString());
}

namespace {

std::string AttributeTextForVariant(const XMLNode& node, const std::string& name) {
  auto it = XMLNode::FindByName(node.GetAttributes(), name);
  if (it == node.GetAttributes().end()) {
    throw XMLNodeException("XMLNode::FindAttributeVariant(string) - attribute not found");
  }
  return it->value.ConvertToString();
}

}  // namespace

template <>
bool XMLNode::FindAttributeAs<bool>(const std::string& name) const {
  return StringToValue<bool>(FindAttribute(name));
}
template <>
float XMLNode::FindAttributeAs<float>(const std::string& name) const {
  return StringToValue<float>(FindAttribute(name));
}
template <>
double XMLNode::FindAttributeAs<double>(const std::string& name) const {
  return std::atof(FindAttribute(name).c_str());
}

template <>
uint8_t XMLNode::FindAttributeVariant<uint8_t>(const std::string& name) const {
  return static_cast<uint8_t>(HexStringToValue<int32_t>(AttributeTextForVariant(*this, name)) & 0xFF);
}
template <>
uint16_t XMLNode::FindAttributeVariant<uint16_t>(const std::string& name) const {
  return HexStringToValue<uint16_t>(AttributeTextForVariant(*this, name));
}
template <>
uint32_t XMLNode::FindAttributeVariant<uint32_t>(const std::string& name) const {
  return HexStringToValue<uint32_t>(AttributeTextForVariant(*this, name));
}
template <>
uint64_t XMLNode::FindAttributeVariant<uint64_t>(const std::string& name) const {
  return HexStringToValue<uint64_t>(AttributeTextForVariant(*this, name));
}

bool XMLNode::SetAttributeValue(const std::string& name, const std::string& value) {
  for (Attribute& attribute : attributes_) {
    if (attribute.name == name) {
      attribute.value = value;
      return true;
    }
  }
  return false;
}

bool XMLNode::ValueMatches(const std::string& pattern) const { return MatchWildcard(GetText(), pattern); }

bool XMLNode::ValueMatchesICase(const std::string& pattern) const {
  std::string text = GetText();
  Text::UpperCaseAscii(text);
  return MatchWildcard(text, pattern);
}

XMLNode::Ptr XMLNode::FromBuffer(Buffer* buffer) {
  Ptr node(new XMLNode());
  node->ReadFromBuffer(buffer);
  return node;
}

void XMLNode::ReadFromBuffer(Buffer* buffer) {
  attributes_.clear();
  if (buffer == nullptr) return;
  Buffer::PtrType hold(buffer);
  buffer->ReadString(name_);
  ReadContent(*buffer, 1);
  XMLNode* previous = this;
  while (buffer->ReadRawUInt8() != 0) {
    std::string name;
    buffer->ReadString(name);
    Ptr sibling(new XMLNode(name));
    previous = InsertAfter(previous, sibling);
    previous->ReadContent(*buffer, 1);
  }
}

void XMLNode::ReadContent(Buffer& buffer, int depth) {
  if (depth > kXmlMaxNesting) throw XMLNodeException("Nesting too deep");
  value_.ReadFromBuffer(&buffer, buffer.ReadRawUInt8());
  for (uint32_t count = buffer.ReadRawUInt32(); count > 0; --count) {
    std::string name;
    buffer.ReadString(name);
    Variant& value = AddAttribute(name);
    value.ReadFromBuffer(&buffer, buffer.ReadRawUInt8());
  }
  for (uint32_t count = buffer.ReadRawUInt32(); count > 0; --count) {
    std::string name;
    buffer.ReadString(name);
    AddChild(name)->ReadContent(buffer, depth + 1);
  }
}

bool XMLNode::FindNode(const std::string& path, Ptr& out) {
  XMLNode* found = nullptr;
  const bool result = FindChild(path, found);
  if (result) out = found;
  return result;
}

XMLTree::XMLTree() : root_(new XMLNode("rootNode")) {}

XMLTree::~XMLTree() {
  if (root_) root_->ReleaseLinks(true);
  root_.Release();
  declaration_.Release();
}

void XMLTree::Parse(const std::string& text) {
  XMLNode::Ptr declaration;
  try {
    XMLNode::Parse(root_.Get(), text, &declaration);
  } catch (...) {
    declaration_ = declaration;
    throw;
  }
  declaration_ = declaration ? declaration : XMLNode::Ptr(new XMLNode("no version information found", "noversion"));
}

void XMLTree::ParseFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw XMLTreeException("XMLTree: file cannot be read: " + path);
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) throw XMLTreeException("XMLTree: file cannot be read: " + path);
  Parse(text.str());
}

}  // namespace Zantor
