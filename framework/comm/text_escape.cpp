#include "framework/comm/text_escape.h"

#include <algorithm>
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
    // reader, which refuses this reference with an error instead of cutting.
    case '\0':
      return "&#0;";
    default:
      return nullptr;
  }
}

bool StartsWith(const std::string& text, size_t at, const char* word) {
  return text.compare(at, std::strlen(word), word) == 0;
}

constexpr uint32_t kLastCodePoint = 0x10FFFF;

void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

int DigitValue(char c, bool hexadecimal) {
  if (c >= '0' && c <= '9') return c - '0';
  if (!hexadecimal) return -1;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The character of the numeric reference "&#...;" whose ";" is at `end`:
// blanks, a sign, "x" for hexadecimal, then digits up to the first other
// character. False when it names no character (no digit gives 0).
bool NumericReference(const std::string& text, size_t at, size_t end, std::string& out) {
  size_t i = at + 2;
  while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < end && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const bool hexadecimal = i < end && (text[i] == 'x' || text[i] == 'X');
  if (hexadecimal) ++i;
  uint32_t code = 0;
  for (int digit; i < end && (digit = DigitValue(text[i], hexadecimal)) >= 0; ++i) {
    // Held just past the last code point, so that long numbers cannot wrap.
    code = std::min<uint32_t>(code * (hexadecimal ? 16 : 10) + static_cast<uint32_t>(digit), kLastCodePoint + 1);
  }
  if (negative || code == 0 || code > kLastCodePoint || (code >= 0xD800 && code <= 0xDFFF)) return false;
  AppendUtf8(code, out);
  return true;
}

// Appends what the reference that starts with the "&" at `at` stands for;
// false for a numeric reference that names no character.
bool AppendReference(const std::string& text, size_t at, std::string& out) {
  if (StartsWith(text, at + 1, "#")) {
    const size_t end = text.find(';', at + 2);
    if (end == std::string::npos) {
      out += '?';
      return true;
    }
    return NumericReference(text, at, end, out);
  }
  if (StartsWith(text, at + 1, "lt")) {
    out += '<';
  } else if (StartsWith(text, at + 1, "amp;")) {
    out += '&';
  } else if (StartsWith(text, at + 1, "gt")) {
    out += '>';
  } else if (StartsWith(text, at + 1, "quot")) {
    out += '"';
  } else if (StartsWith(text, at + 1, "apos")) {
    out += '\'';
  } else {
    out += '?';
  }
  return true;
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

size_t UnescapeXmlText(std::string& text, size_t* refused) {
  if (refused != nullptr) *refused = std::string::npos;
  const size_t first = text.find('&');
  if (first == std::string::npos) return 0;
  std::string out(text, 0, first);
  for (size_t at = first;;) {
    const size_t written = out.size();
    if (!AppendReference(text, at, out)) {
      if (refused != nullptr) *refused = at;
      return text.size();
    }
    const size_t semicolon = text.find(';', at);
    if (semicolon == std::string::npos) {
      // The text ends after the first reference, before any later one.
      if (at != first) out.resize(written);
      break;
    }
    const size_t next = text.find('&', semicolon + 1);
    out.append(text, semicolon + 1, next == std::string::npos ? std::string::npos : next - semicolon - 1);
    if (next == std::string::npos) break;
    at = next;
  }
  const size_t length = text.size();
  text.swap(out);
  return length;
}

std::string UInt64ToString(uint64_t value) {
  return std::to_string(value);
}

}  // namespace Zantor
