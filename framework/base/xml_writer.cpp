#include <string>

#include "framework/base/buffer.h"
#include "framework/base/variant.h"
#include "framework/base/xml_node.h"
#include "framework/comm/text_escape.h"

namespace Zantor {
namespace {

constexpr const char* kDeclaration = "<?xml version='1.0' encoding='utf-8' ?>\r\n";

void WriteNode(const XMLNode& node, std::string& out, bool indented, int indent);

bool IsWhitespace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

void AppendCharacterReference(char c, std::string& out) {
  out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ';';
}

// A name the reader takes back whole: it drops blanks at the end of a name.
void AppendName(const std::string& name, std::string& out) {
  if (!name.empty() && name.back() == ' ') {
    AppendEscapedXmlText(name.substr(0, name.size() - 1), out);
    AppendCharacterReference(' ', out);
  } else {
    AppendEscapedXmlText(name, out);
  }
}

// A value the reader takes back whole: it skips white space before a value
// and takes "![CDATA[" as the start of a section it passes over.
void AppendValue(const std::string& value, std::string& out) {
  static constexpr char kSection[] = "![CDATA[";
  size_t done = 0;
  if (!value.empty() && IsWhitespace(value[0])) {
    AppendCharacterReference(value[0], out);
    done = 1;
  }
  for (size_t at = value.find(kSection, done); at != std::string::npos; at = value.find(kSection, done)) {
    AppendEscapedXmlText(value.substr(done, at - done), out);
    AppendCharacterReference('!', out);
    done = at + 1;
  }
  AppendEscapedXmlText(value.substr(done), out);
}

// The node, then its siblings when asked; indented lines are separated by CR LF.
void WriteChain(const XMLNode* node, std::string& out, bool with_siblings, bool indented, int indent) {
  for (; node != nullptr; node = with_siblings ? node->NextSibling() : nullptr) {
    WriteNode(*node, out, indented, indent);
    if (indented && with_siblings && node->NextSibling() != nullptr) out += "\r\n";
  }
}

void WriteNode(const XMLNode& node, std::string& out, bool indented, int indent) {
  if (indented && indent > 0) out.append(static_cast<size_t>(indent), ' ');
  out += '<';
  // Escaped like the end tag's: a name read from "&gt;" holds a ">".
  AppendName(node.GetName(), out);
  for (const XMLNode::Attribute& attribute : node.GetAttributes()) {
    out += ' ';
    out += attribute.name;
    out += "=\"";
    AppendEscapedXmlText(attribute.value.ConvertToString(), out);
    out += '"';
  }
  const std::string text = node.GetText();
  if (text.empty() && node.FirstChild() == nullptr) {
    out += "/>";
    return;
  }
  out += '>';
  if (node.GetValue().TypeCode() == kVariantReferencePointer) {
    out += text;
  } else {
    AppendValue(text, out);
  }
  if (node.FirstChild() != nullptr) {
    if (indented) out += "\r\n";
    WriteChain(node.FirstChild(), out, true, indented, indent + 2);
    if (indented) {
      out += "\r\n";
      if (indent > 0) out.append(static_cast<size_t>(indent), ' ');
    }
  }
  out += "</";
  AppendName(node.GetName(), out);
  out += '>';
}

}  // namespace

void XMLNode::WriteXML(const XMLNode* node, std::string& out, bool declaration, int indent_mode, int indent) {
  Write(node, out, true, declaration, indent_mode == 1, indent);
}

void XMLNode::Write(const XMLNode* node, std::string& out, bool with_siblings, bool declaration, bool indented,
                    int indent) {
  if (declaration) out += kDeclaration;
  WriteChain(node, out, with_siblings, indented, indent);
}

std::string XMLNode::ToString() const {
  std::string out;
  WriteXML(this, out, true, 0, 0);
  return out;
}

}  // namespace Zantor
