#include "framework/base/xml_parser.h"

#include <cstring>

#include "framework/comm/text_escape.h"

namespace Zantor {
namespace {

bool IsWhitespace(char c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t'; }

bool IsAsciiAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Letters and digits are the ASCII ones.
bool IsNameChar(char c) { return IsAsciiAlnum(c) || c == ':' || c == '_' || c == '.' || c == '-'; }

}  // namespace

std::string XMLParser::Decoded(const char* begin, const char* end) {
  std::string text(begin, end);
  size_t refused = std::string::npos;
  UnescapeXmlText(text, &refused);
  if (refused != std::string::npos) {
    pos_ = begin + refused;
    Fail("Invalid character reference");
  }
  return text;
}

int32_t XMLParser::Position() const {
  if (start_ == nullptr || pos_ < start_) return 0;
  return static_cast<int32_t>(pos_ - start_);
}

void XMLParser::Fail(const std::string& message) {
  error_ = true;
  message_ = message;
  throw XMLParserException(message, Position());
}

void XMLParser::SkipWhitespace() {
  while (IsWhitespace(*pos_)) ++pos_;
}

void XMLParser::Parse(const char* text, XMLNode* root) {
  error_ = false;
  message_.clear();
  current_.Release();
  declaration_.Release();
  root_ = root;
  root_closed_ = false;
  depth_ = 0;
  if (std::strncmp(text, "\xEF\xBB\xBF", 3) == 0) text += 3;
  start_ = pos_ = text;

  SkipWhitespace();
  if (*pos_ != '<') Fail("Invalid xml format. Start of node [<] not found");
  while (true) {
    const char* open = std::strchr(pos_, '<');
    if (open == nullptr || open[1] == '\0') break;
    pos_ = open + 1;
    const char c = *pos_;
    if (c == '!') {
      ++pos_;
      ReadMarkup();
    } else if (c == '/') {
      ++pos_;
      ReadEndTag();
    } else if (c == '?') {
      ++pos_;
      ReadDeclaration();
    } else if (IsNameChar(c)) {
      ReadStartTag();
    } else {
      Fail("Illegal character after tag start");
    }
  }
  if (current_ && current_.Get() != root_->GetParent()) Fail("End of root node expected");
}

void XMLParser::ReadElementName(std::string& name) {
  const char* const begin = pos_;
  const char* from = pos_;
  const char* end = nullptr;
  while (end == nullptr) {
    const char* stop = std::strpbrk(from, "=/><");
    if (stop == begin) Fail("Start of attribute not found in read node name - invalid node");
    if (stop == nullptr) {
      pos_ = from + std::strlen(from);
      Fail("Start of attribute not found in read node name #2");
    }
    if (*stop == '/') {
      // Only an empty-element end: a slash in a name would make the tree a
      // path of nodes, one of them without name, that no parser reads back.
      const char* after = stop + 1;
      while (*after == ' ') ++after;
      if (*after != '>') {
        pos_ = stop;
        Fail("Invalid character in read node name");
      }
    }
    if (*stop == '/' || *stop == '>' || *stop == '<') {
      end = stop;
      while (end > begin && end[-1] == ' ') --end;
      break;
    }
    const char* next = stop + 1;
    if (*next == '\0') {
      pos_ = next;
      Fail("Start of attribute not found in read node name #2");
    }
    while (*next == ' ') ++next;
    if (*next == '\0') {
      pos_ = next;
      Fail("Start of attribute not found in read node name #3");
    }
    if (*next == '\'' || *next == '"') {
      // An attribute follows: the name ends before that attribute's name.
      end = stop;
      while (end > begin && end[-1] == ' ') --end;
      while (end > begin && IsNameChar(end[-1])) --end;
      while (end > begin && end[-1] == ' ') --end;
      break;
    }
    from = next;
  }
  if (end == begin) Fail("No node name in read node name");
  name = Decoded(begin, end);
  if (name.find('/') != std::string::npos) {
    pos_ = begin;
    Fail("Invalid character in read node name");
  }
  pos_ = end;
}

void XMLParser::ReadStartTag() {
  std::string name;
  ReadElementName(name);
  if (root_closed_) Fail("Multiple root elements");
  if (depth_ >= kXmlMaxNesting) Fail("Nesting too deep");
  if (!current_) {
    current_ = root_;
    root_->SetName(name);
  } else {
    current_ = current_->AddChild(name);
  }
  ++depth_;
  ReadAttributes(current_.Get());
  SkipWhitespace();
  if (*pos_ == '/') {
    ++pos_;
    SkipWhitespace();
    if (*pos_ != '>') Fail("Empty node - end [>] not found");
    ++pos_;
    CloseElement();
  } else if (*pos_ == '>') {
    ++pos_;
    ReadElementValue();
  } else {
    Fail("Invalid tag end");
  }
}

void XMLParser::CloseElement() {
  if (current_.Get() == root_.Get()) root_closed_ = true;
  XMLNode::Ptr parent(current_->GetParent());
  current_.MoveAssign(parent);
  --depth_;
}

void XMLParser::ReadAttributes(XMLNode* node) {
  while (true) {
    SkipWhitespace();
    if (!ReadAttribute(node)) return;
  }
}

bool XMLParser::ReadAttribute(XMLNode* node) {
  const char* const begin = pos_;
  const char* end = nullptr;
  while (end == nullptr) {
    const char c = *pos_;
    if (IsNameChar(c)) {
      ++pos_;
    } else if (c == '/' || c == '>') {
      if (pos_ == begin) return false;
      Fail("Unexpected end of attribute");
    } else if (c == ' ') {
      end = pos_;
      SkipWhitespace();
    } else if (c == '=') {
      end = pos_;
    } else if (c == '\0') {
      Fail("End of file during attribute name parsing");
    } else {
      Fail("Invalid character during attribute name parsing");
    }
  }
  if (end == begin) Fail("Invalid (no) attribute name");
  const std::string name(begin, end);

  if (*pos_ != '=') Fail("Invalid char at start of attribute value");
  ++pos_;
  if (*pos_ == '\0') Fail("Attribute value: unexpected end");
  SkipWhitespace();
  const char quote = *pos_;
  if (quote != '\'' && quote != '"') Fail("Attribute value begin: no ' or \" char found");
  const char* close = std::strchr(pos_ + 1, quote);
  if (close == nullptr) Fail("Attribute value: unexpected end");
  std::string value = Decoded(pos_ + 1, close);
  pos_ = close + 1;
  if (node->HasAttribute(name)) Fail("Double attribute - attribute has been already set");
  node->AddAttribute(name, value);
  return true;
}

void XMLParser::ReadElementValue() {
  SkipWhitespace();
  const char* const begin = pos_;
  const char* from = pos_;
  while (true) {
    const char* stop = std::strpbrk(from, "!<>");
    if (stop == nullptr) Fail("Unexpected end of file while parsing for values");
    if (*stop == '!') {
      if (std::strncmp(stop + 1, "[CDATA[", 7) == 0) {
        const char* close = std::strstr(stop + 8, "]]");
        if (close == nullptr) {
          pos_ = stop;
          Fail("Invalid CDATA section: ]] not found");
        }
        pos_ = close + 2;
        return;
      }
      from = stop + 1;
      continue;
    }
    if (*stop == '>') {
      pos_ = stop;
      Fail("Invalid character '<' in value");
    }
    // Blanks at the end are part of the value.
    if (stop > begin) current_->SetValue(Variant(Decoded(begin, stop)));
    pos_ = stop;
    return;
  }
}

void XMLParser::ReadEndTag() {
  std::string name;
  ReadElementName(name);
  if (!current_ || root_closed_) Fail("End tag without start (no or multiple root)");
  if (name != current_->GetName()) {
    Fail("Name of start tag [" + current_->GetName() + "] does not match name of end tag [" + name + "]");
  }
  SkipWhitespace();
  if (*pos_ != '>') Fail("Invalid termination of end tag");
  ++pos_;
  CloseElement();
}

void XMLParser::ReadDeclaration() {
  SkipWhitespace();
  if (std::strncmp(pos_, "xml", 3) != 0) Fail("Illegal version beginning - xml expected");
  pos_ += 3;
  declaration_ = XMLNode::Ptr(new XMLNode("xmlversionattributes"));
  while (true) {
    SkipWhitespace();
    if (*pos_ == '?' || !ReadAttribute(declaration_.Get())) break;
  }
  const char* mark = std::strchr(pos_, '?');
  if (mark == nullptr) Fail("No end of version tag found");
  pos_ = mark + 1;
  if (*pos_ != '>') Fail("Illegal version termination");
  ++pos_;
}

void XMLParser::ReadMarkup() {
  if (std::strncmp(pos_, "--", 2) == 0) {
    const char* dash = std::strchr(pos_ + 2, '-');
    if (dash == nullptr) Fail("End of comment not found");
    pos_ = dash;
    if (std::strncmp(dash, "-->", 3) != 0) Fail("Syntax error reading comment end");
    pos_ = dash + 3;
  } else if (std::strncmp(pos_, "DOCTYPE ", 8) == 0) {
    const char* close = std::strchr(pos_, '>');
    if (close == nullptr) Fail("End of DOCTYPE not found");
    pos_ = close + 1;
  } else {
    Fail("Syntax error reading comment");
  }
}

XMLNode::Ptr XMLNode::Parse(XMLNode* node, const std::string& text, Ptr* declaration) {
  XMLParser parser;
  try {
    parser.Parse(text.c_str(), node);
  } catch (...) {
    const int32_t position = parser.Position();
    std::string message = "XML parsing failed: ";
    if (parser.HasError()) message += parser.GetLastError();
    message += '\n';
    const char* at = parser.Start() + position;
    const size_t rest = std::strlen(at);
    if (position <= 32) {
      message.append(at, rest < 32 ? rest : 32);
    } else {
      message.append(at - 32, 32);
    }
    throw XMLNodeParsingException(message, position);
  }
  if (declaration) *declaration = parser.Declaration();
  return Ptr(node);
}

}  // namespace Zantor
