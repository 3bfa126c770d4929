#include "setup/toolkit/hex_text.h"

#include <cstring>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

size_t SkipBlanks(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i;
}

}  // namespace

void BytesToHexText(const void* bytes, char* buffer, size_t count) {
  const auto* in = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    buffer[2 * i] = kHexDigits[in[i] >> 4];
    buffer[2 * i + 1] = kHexDigits[in[i] & 0x0F];
  }
  buffer[2 * count] = '\0';
}

std::string BytesToHexText(std::string_view bytes) {
  std::string text(2 * bytes.size() + 1, '\0');
  BytesToHexText(bytes.data(), text.data(), bytes.size());
  text.resize(2 * bytes.size());
  return text;
}

size_t HexTextToBytes(std::string_view text, unsigned char* buffer) {
  size_t count = 0;
  for (size_t i = SkipBlanks(text); i + 1 < text.size(); i += 2) {
    const int high = HexDigitValue(text[i]);
    const int low = HexDigitValue(text[i + 1]);
    if (high < 0 || low < 0) break;
    buffer[count++] = static_cast<unsigned char>(high << 4 | low);
  }
  buffer[count] = 0;
  return count;
}

std::string HexTextToBytes(std::string_view text) {
  std::string bytes(text.size() / 2 + 1, '\0');
  bytes.resize(HexTextToBytes(text, reinterpret_cast<unsigned char*>(bytes.data())));
  return bytes;
}

bool IsHexText(std::string_view text) {
  for (char c : text)
    if (HexDigitValue(c) < 0) return false;
  return true;
}

uint64_t TextToInt64(std::string_view text, int base) {
  size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && text[i] == '-') {
    negative = true;
    ++i;
  }
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const int digit = HexDigitValue(text[i]);
    if (digit < 0 || digit >= base) break;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
  }
  return negative ? 0 - value : value;
}

std::string Int64ToText(int64_t value) {
  if (value >= 0) return UInt64ToText(static_cast<uint64_t>(value));
  return "-" + UInt64ToText(0 - static_cast<uint64_t>(value));
}

std::string UInt64ToText(uint64_t value) {
  char buffer[22];
  char* p = buffer + sizeof buffer;
  *--p = '\0';
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return p;
}
