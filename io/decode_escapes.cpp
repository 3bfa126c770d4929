#include "io/decode_escapes.h"

bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

namespace {

// The byte of a one-character escape, -1 for none.
int SimpleEscape(char c) {
  switch (c) {
    case '"': return 34;
    case '\'': return 39;
    case '\\': return 92;
    case 'a': return 7;
    case 'b': return 8;
    case 'f': return 12;
    case 'n': return 10;
    case 'r': return 13;
    case 't': return 9;
    case 'v': return 11;
    default: return -1;
  }
}

}  // namespace

int DecodeEscapes(char* out, size_t size, const char* text) {
  if (out == nullptr || text == nullptr) return 0;
  size_t written = 0;
  const char* p = text;
  while (written < size && *p != '\0') {
    if (*p != '\\') {
      out[written++] = *p++;
      continue;
    }
    const char next = p[1];
    if (next == '\0') {
      out[written++] = '\\';
      break;
    }
    const int simple = SimpleEscape(next);
    if (simple >= 0) {
      out[written++] = static_cast<char>(simple);
      p += 2;
    } else if ((next == 'x' || next == 'X') && IsHexDigit(p[2]) && IsHexDigit(p[3])) {
      out[written++] = static_cast<char>(HexDigitValue(p[2]) * 16 + HexDigitValue(p[3]));
      p += 4;
    } else if (IsOctalDigit(next) && IsOctalDigit(p[2]) && IsOctalDigit(p[3])) {
      out[written++] = static_cast<char>(((next - '0') * 64 + (p[2] - '0') * 8 + (p[3] - '0')) & 0xFF);
      p += 4;
    } else {
      // No rule: the backslash stands for itself, decoding goes on after it.
      out[written++] = '\\';
      p += 1;
    }
  }
  return static_cast<int>(written);
}
