#include "framework/comm/text_escape.h"

#include <cstring>

namespace Zantor {

namespace {

const char* Reference(char c) {
  switch (c) {
    case '"':
      return "&quot;";
    case '&':
      return "&amp;";
    case '\'':
      return "&apos;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    // Written raw, a zero byte would end the text for the framework's own
    // reader, which reads this reference back as the zero byte.
    case '\0':
      return "&#0;";
    default:
      return nullptr;
  }
}

bool StartsWith(const std::string& text, size_t at, const char* word) {
  return text.compare(at, std::strlen(word), word) == 0;
}

// The character of the reference that starts with the "&" at `at`.
char ReferenceCharacter(const std::string& text, size_t at) {
  if (StartsWith(text, at + 1, "#")) {
    const size_t end = text.find(';', at + 2);
    if (end == std::string::npos) return '?';
    size_t i = at + 2;
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    uint64_t value = 0;
    for (; i < end && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    if (negative) value = 0 - value;
    return static_cast<char>(value & 0xFF);
  }
  if (StartsWith(text, at + 1, "lt")) return '<';
  if (StartsWith(text, at + 1, "amp;")) return '&';
  if (StartsWith(text, at + 1, "gt")) return '>';
  if (StartsWith(text, at + 1, "quot")) return '"';
  if (StartsWith(text, at + 1, "apos")) return '\'';
  return '?';
}

}  // namespace

// The whole text, zero bytes included: a text is not cut at its first zero byte.
void AppendEscapedXmlText(const std::string& text, std::string& destination) {
  for (const char c : text) {
    if (const char* reference = Reference(c)) {
      destination += reference;
    } else {
      destination += c;
    }
  }
}

std::string EscapeXmlText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  AppendEscapedXmlText(text, out);
  return out;
}

size_t UnescapeXmlText(std::string& text) {
  const size_t length = text.size();
  const size_t first = text.find('&');
  if (first == std::string::npos) return 0;
  // In place: a written character may itself be the ";" looked for next.
  text[first] = ReferenceCharacter(text, first);
  const size_t semicolon = text.find(';', first);
  if (semicolon == std::string::npos) {
    text.resize(first + 1);
    return length;
  }
  size_t out = first + 1;
  size_t in = semicolon + 1;
  while (in < length) {
    if (text[in] != '&') {
      text[out++] = text[in++];
      continue;
    }
    const char c = ReferenceCharacter(text, in);
    text[out] = c;
    const size_t next = text.find(';', in);
    if (next == std::string::npos) break;
    ++out;
    in = next + 1;
  }
  text.resize(out);
  return length;
}

std::string UInt64ToString(uint64_t value) {
  return std::to_string(value);
}

}  // namespace Zantor
