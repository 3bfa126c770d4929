#include "framework/base/element_text.h"

#include <initializer_list>
#include <string_view>
#include <utility>

#include "framework/comm/text_escape.h"

namespace Zantor {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;

void Append(std::string& out, const std::string& tag, std::initializer_list<Pair> pairs, bool empty) {
  out += '<';
  out += tag;
  for (const Pair& pair : pairs) {
    out += ' ';
    out += pair.first;
    out += "=\"";
    out += pair.second;
    out += '"';
  }
  out += empty ? "/>" : ">";
}

std::string Escaped(const std::string& text) { return EscapeXmlText(text); }

}  // namespace

void AppendElementText::TwoAttributes(std::string& out, const std::string& tag, const std::string& name1,
                                      const std::string& value1, const std::string& name2,
                                      const std::string& value2) {
  Append(out, tag, {{name1, value1}, {name2, value2}}, false);
}

void AppendElementText::NameElement(std::string& out, const std::string& tag, const std::string& name) {
  Append(out, tag, {{"Name", name}}, false);
}

void AppendElementText::ValueElement(std::string& out, const std::string& name, const std::string& type,
                                     const std::string& value) {
  Append(out, "Value", {{"Name", name}, {"ValueType", type}, {"Value", value}}, true);
}

void AppendElementText::OneNumber(std::string& out, const std::string& tag, const std::string& name,
                                  uint32_t value) {
  Append(out, tag, {{name, std::to_string(value)}}, false);
}

void AppendElementText::FourNumbers(std::string& out, const std::string& tag, const std::string& name1,
                                    uint32_t value1, const std::string& name2, uint64_t value2,
                                    const std::string& name3, uint32_t value3, const std::string& name4,
                                    uint32_t value4) {
  Append(out, tag,
         {{name1, std::to_string(value1)},
          {name2, std::to_string(value2)},
          {name3, std::to_string(value3)},
          {name4, std::to_string(value4)}},
         true);
}

namespace Text {
void AppendStartTag(std::string& out, const std::string& name) {
  out += '<';
  out += name;
  out += '>';
}
void AppendEndTag(std::string& out, const std::string& name) {
  out += "</";
  out += name;
  out += '>';
}
}  // namespace Text

void XMLAppendElement(std::string& out, const std::string& tag, const std::string& value) {
  Text::AppendStartTag(out, tag);
  AppendEscapedXmlText(value, out);
  Text::AppendEndTag(out, tag);
}

void XMLTextWriter::StartTag(const std::string& tag, const std::string& name) {
  AppendElementText::NameElement(out_, tag, Escaped(name));
}

void XMLTextWriter::StartTag(const std::string& tag, const std::string& name1, const std::string& value1,
                             const std::string& name2, const std::string& value2) {
  AppendElementText::TwoAttributes(out_, tag, name1, Escaped(value1), name2, Escaped(value2));
}

void XMLTextWriter::ValueElement(const std::string& name, const std::string& type, const std::string& value) {
  AppendElementText::ValueElement(out_, Escaped(name), Escaped(type), Escaped(value));
}

}  // namespace Zantor
