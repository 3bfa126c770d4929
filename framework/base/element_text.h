#pragma once

#include <cstdint>
#include <string>

// XML-like element texts appended to an 8-bit string without building a tree.

namespace Zantor {

// Values are inserted as they are (nothing escaped); numbers in unsigned decimal.
struct AppendElementText {
  // <tag a1="v1" a2="v2">
  static void TwoAttributes(std::string& out, const std::string& tag, const std::string& name1,
                            const std::string& value1, const std::string& name2, const std::string& value2);
  // <tag Name="name">
  static void NameElement(std::string& out, const std::string& tag, const std::string& name);
  // <Value Name="name" ValueType="type" Value="value"/>
  static void ValueElement(std::string& out, const std::string& name, const std::string& type,
                           const std::string& value);
  // <tag a="n">
  static void OneNumber(std::string& out, const std::string& tag, const std::string& name, uint32_t value);
  // <tag a1="n1" a2="n2" a3="n3" a4="n4"/>
  static void FourNumbers(std::string& out, const std::string& tag, const std::string& name1, uint32_t value1,
                          const std::string& name2, uint64_t value2, const std::string& name3, uint32_t value3,
                          const std::string& name4, uint32_t value4);
  static void LineEnd(std::string& out) { out += "\r\n"; }
  static void Number(std::string& out, uint32_t value) { out += std::to_string(value); }
};

namespace Text {
// "<" name ">" and "</" name ">".
void AppendStartTag(std::string& out, const std::string& name);
void AppendEndTag(std::string& out, const std::string& name);
}  // namespace Text

// <tag>value</tag> with the value escaped.
void XMLAppendElement(std::string& out, const std::string& tag, const std::string& value);

// Element texts with escaped attribute values, for the configuration tree's XML.
class XMLTextWriter {
 public:
  explicit XMLTextWriter(std::string& out) : out_(out) {}
  void StartTag(const std::string& tag, const std::string& name);
  void StartTag(const std::string& tag, const std::string& name1, const std::string& value1,
                const std::string& name2, const std::string& value2);
  void ValueElement(const std::string& name, const std::string& type, const std::string& value);
  void EndTag(const std::string& tag) { Text::AppendEndTag(out_, tag); }
  void Raw(const std::string& text) { out_ += text; }
  void LineEnd() { out_ += "\r\n"; }

 private:
  std::string& out_;
};

}  // namespace Zantor
