#pragma once

#include <cstdint>
#include <string>

#include "framework/base/exception.h"
#include "framework/base/xml_node.h"

// The framework's own XML reader: a small subset with its own messages.

namespace Zantor {

class XMLParser {
 public:
  class XMLParserException : public ZantorException {
   public:
    XMLParserException(const std::string& message, int32_t position)
        : ZantorException(message, 0, 0), position_(position) {}
    int32_t Position() const { return position_; }

   private:
    int32_t position_;
  };

  // Reads the text (up to its first zero byte) into `root`; raises
  // XMLParserException on a failure of the text, other exceptions as they come.
  void Parse(const char* text, XMLNode* root);
  XMLNode::Ptr Declaration() const { return declaration_; }
  std::string GetLastError() const { return error_ ? message_ : "no error"; }
  bool HasError() const { return error_; }
  // Offset of the current position from the start (0 before it).
  int32_t Position() const;
  const char* Start() const { return start_; }

 private:
  [[noreturn]] void Fail(const std::string& message);
  void SkipWhitespace();
  void ReadStartTag();
  void ReadEndTag();
  void ReadDeclaration();
  void ReadMarkup();
  void ReadElementName(std::string& name);
  void ReadAttributes(XMLNode* node);
  bool ReadAttribute(XMLNode* node);
  void ReadElementValue();
  void CloseElement();
  // The text with its references replaced; a refused reference fails at its "&".
  std::string Decoded(const char* begin, const char* end);

  bool error_ = false;
  std::string message_;
  const char* start_ = nullptr;
  const char* pos_ = nullptr;
  XMLNode::Ptr current_;
  XMLNode::Ptr declaration_;
  XMLNode::Ptr root_;
  bool root_closed_ = false;
  int depth_ = 0;
};

}  // namespace Zantor
