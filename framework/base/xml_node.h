#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/reference.h"
#include "framework/base/variant.h"

// The framework's XML element and document. Nodes are reference counted and
// linked both ways (child to parent too), so a tree is taken apart with
// ReleaseLinks before its nodes can go.

namespace Zantor {

class Buffer;
class XMLSearchCriteria;

class XMLTreeException : public ZantorException {
 public:
  explicit XMLTreeException(const std::string& message) : ZantorException(message, 0, 0) {}
};

class XMLNodeException : public ZantorException {
 public:
  explicit XMLNodeException(const std::string& message) : ZantorException(message, 0, 0) {}
};

class XMLNodeParsingException : public ZantorException {
 public:
  XMLNodeParsingException(const std::string& message, int32_t position)
      : ZantorException(message, 0, 0), position_(position) {}
  int32_t Position() const { return position_; }

 private:
  int32_t position_;
};

// Deeper element nesting is refused by the text and buffer readers.
inline constexpr int kXmlMaxNesting = 1000;

class XMLNode : public ReferenceBaseClass<> {
 public:
  using Ptr = ReferencePointer<XMLNode>;
  struct Attribute {
    std::string name;
    Variant value;
  };
  using Attributes = std::vector<Attribute>;

  XMLNode();
  explicit XMLNode(const std::string& name);
  XMLNode(const std::string& name, const std::string& value);
  explicit XMLNode(const char* name);
  XMLNode(const char* name, const char* value);
  // Name, value and attributes; no links.
  XMLNode(const XMLNode& other);
  ~XMLNode() override;

  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // The value's text form.
  std::string GetText() const { return value_.ConvertToString(); }
  const Variant& GetValue() const { return value_; }
  Variant& Value() { return value_; }
  void SetValue(const Variant& value) { value_ = value; }

  XMLNode* GetParent() const { return parent_.Get(); }
  Ptr GetFirstChild() const { return first_child_; }
  Ptr GetNextSibling() const { return next_sibling_; }
  XMLNode* FirstChild() const { return first_child_.Get(); }
  XMLNode* NextSibling() const { return next_sibling_.Get(); }
  XMLNode* LastChild() const { return last_child_; }
  size_t GetChildCount() const { return name_index_.size(); }

  // Appends as last child; a name holding "/" is a path whose steps are found
  // or created, the node taking the last step. Returns the added node.
  XMLNode* AddChild(Ptr node);
  XMLNode* AddChild(const std::string& name);
  XMLNode* AddChild(const std::string& name, const std::string& text);
  XMLNode* AddChild(const std::string& name, const std::string& text, const std::string& attribute,
                    const std::string& attribute_value);
  XMLNode* AddChild(const std::string& name, const std::string& text, const std::string& attribute1,
                    const std::string& value1, const std::string& attribute2, const std::string& value2);
  XMLNode* InsertAfter(XMLNode* sibling, Ptr node);
  // Appends a deep copy (without the source's following siblings).
  XMLNode* AddCopy(const XMLNode& source);
  // Child names separated by "/" or "\"; missing steps are created.
  Ptr FindOrCreatePath(const std::string& path);
  void ReleaseLinks(bool with_siblings);

  const Attributes& GetAttributes() const { return attributes_; }
  void AddAttribute(const std::string& name, const std::string& value);
  Variant& AddAttribute(const std::string& name);
  std::string FindAttribute(const std::string& name) const;
  std::string GetAttribute(const std::string& name) const { return FindAttribute(name); }
  bool HasAttribute(const std::string& name) const { return FindByName(attributes_, name) != attributes_.end(); }
  static Attributes::const_iterator FindByName(const Attributes& attributes, const std::string& name);
  // First attribute whose name matches the pattern; its text goes to `text` when given.
  bool MatchAttribute(const std::string& pattern, std::string* text) const;
  // Empty when missing; the value is read as UTF-8.
  std::u16string GetAttributeText(const std::u16string& name) const;

  // bool, float (decimal) and double (no error; no number gives 0).
  template <class T>
  T FindAttributeAs(const std::string& name) const;
  // uint8_t, uint16_t, uint32_t, uint64_t from hexadecimal text.
  template <class T>
  T FindAttributeVariant(const std::string& name) const;
  // Replaces an existing attribute's value; false when there is none.
  bool SetAttributeValue(const std::string& name, const std::string& value);

  bool ValueMatches(const std::string& pattern) const;
  bool ValueMatchesICase(const std::string& pattern) const;

  // Reads a node with its following siblings from the buffer's read position.
  static Ptr FromBuffer(Buffer* buffer);
  // Into this node: attributes dropped, name and value replaced, children
  // appended after those it has. A null buffer only drops the attributes.
  void ReadFromBuffer(Buffer* buffer);

  // Parses a text into `node` (the document element); the declaration, when
  // asked for, is handed out (null without one). Failure: XMLNodeParsingException.
  static Ptr Parse(XMLNode* node, const std::string& text, Ptr* declaration);
  // Declaration, CR LF and the node with its siblings, compact.
  std::string ToString() const;
  // Appends the node and its following siblings; indent mode 1 is the
  // indented form, anything else compact.
  static void WriteXML(const XMLNode* node, std::string& out, bool declaration, int indent_mode, int indent);
  // Only this node, or also its following siblings.
  static void Write(const XMLNode* node, std::string& out, bool with_siblings, bool declaration, bool indented,
                    int indent);

  // Path search below this node: "/" separates steps, "//" reaches any depth,
  // steps may hold "*" and "?". Without a collector the first match is the
  // result; with one, matches are copied into it.
  bool FindChild(const std::string& path, XMLNode*& out, const XMLSearchCriteria* criteria = nullptr,
                 XMLNode* collector = nullptr);
  bool FindNode(const std::string& path, Ptr& out);

 private:
  friend class XMLParser;
  friend struct XMLSearch;
  void LinkAsOnlyChild(XMLNode* node);
  void IndexChild(XMLNode* node) { name_index_.emplace(node->name_, node); }
  void ReleaseOwnLinks();
  void ReadContent(Buffer& buffer, int depth);

  std::string name_;
  Variant value_;
  Attributes attributes_;
  Ptr parent_;
  Ptr first_child_;
  std::multimap<std::string, XMLNode*> name_index_;
  XMLNode* last_child_ = nullptr;
  Ptr next_sibling_;
};

class XMLTree : public ReferenceBaseClass<> {
 public:
  using Ptr = ReferencePointer<XMLTree>;
  XMLTree();
  ~XMLTree() override;

  XMLNode::Ptr GetRootNode() const { return root_; }
  XMLNode::Ptr GetDeclaration() const { return declaration_; }
  // A text without a declaration gets "no version information found" / "noversion".
  void Parse(const std::string& text);
  // Reads the whole file; an unreadable file raises SystemException.
  void ParseFile(const std::string& path);

 private:
  XMLNode::Ptr declaration_;
  XMLNode::Ptr root_;
};

}  // namespace Zantor
