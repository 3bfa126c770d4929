#include "base/md5.h"

#include "base/static_string.h"

#include <cstring>

namespace {

// Per-round shift amounts and the sine table of RFC 1321, section 3.4.
constexpr int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                            5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                            4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                            6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Clears memory in a way the compiler does not drop.
void Wipe(void* data, size_t length) {
  volatile uint8_t* p = static_cast<volatile uint8_t*>(data);
  while (length-- > 0) *p++ = 0;
}

}  // namespace

CMD5::~CMD5() { Wipe(this, sizeof(*this)); }

void CMD5::Init() {
  m_state[0] = 0x67452301;
  m_state[1] = 0xefcdab89;
  m_state[2] = 0x98badcfe;
  m_state[3] = 0x10325476;
  m_bits = 0;
  std::memset(m_buffer, 0, sizeof(m_buffer));
}

void CMD5::Transform(const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i)
    x[i] = static_cast<uint32_t>(block[4 * i]) | static_cast<uint32_t>(block[4 * i + 1]) << 8 |
           static_cast<uint32_t>(block[4 * i + 2]) << 16 | static_cast<uint32_t>(block[4 * i + 3]) << 24;
  uint32_t a = m_state[0];
  uint32_t b = m_state[1];
  uint32_t c = m_state[2];
  uint32_t d = m_state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    if (i < 16) {
      f = (b & c) | (~b & d);
      g = i;
    } else if (i < 32) {
      f = (b & d) | (c & ~d);
      g = (5 * i + 1) % 16;
    } else if (i < 48) {
      f = b ^ c ^ d;
      g = (3 * i + 5) % 16;
    } else {
      f = c ^ (b | ~d);
      g = (7 * i) % 16;
    }
    const uint32_t next = b + RotateLeft(a + f + kSine[i] + x[g], kShift[i]);
    a = d;
    d = c;
    c = b;
    b = next;
  }
  m_state[0] += a;
  m_state[1] += b;
  m_state[2] += c;
  m_state[3] += d;
  Wipe(x, sizeof(x));
}

void CMD5::Update(const void* data, size_t length) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  size_t used = static_cast<size_t>((m_bits / 8) % 64);
  m_bits += static_cast<uint64_t>(length) * 8;
  while (length > 0) {
    const size_t take = length < 64 - used ? length : 64 - used;
    std::memcpy(m_buffer + used, bytes, take);
    used += take;
    bytes += take;
    length -= take;
    if (used == 64) {
      Transform(m_buffer);
      used = 0;
    }
  }
}

void CMD5::Final(uint8_t digest[16]) {
  // Padding: 0x80, zeros up to 56 bytes mod 64, then the bit length little-endian.
  uint8_t length[8];
  for (int i = 0; i < 8; ++i) length[i] = static_cast<uint8_t>(m_bits >> (8 * i));
  const size_t used = static_cast<size_t>((m_bits / 8) % 64);
  const size_t pad = used < 56 ? 56 - used : 120 - used;
  static const uint8_t kPadding[64] = {0x80};
  Update(kPadding, pad);
  Update(length, 8);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) digest[4 * i + j] = static_cast<uint8_t>(m_state[i] >> (8 * j));
  Wipe(m_state, sizeof(m_state));
  Wipe(m_buffer, sizeof(m_buffer));
  m_bits = 0;
}

const char* MD5Text(TMD5Result& result, const void* data, size_t length) {
  static const char kHex[] = "0123456789abcdef";
  CMD5 md5;
  md5.Update(data, length);
  md5.Final(result.Digest);
  for (int i = 0; i < 16; ++i) {
    result.Text[2 * i] = kHex[result.Digest[i] >> 4];
    result.Text[2 * i + 1] = kHex[result.Digest[i] & 0x0F];
  }
  result.Text[32] = '\0';
  return result.Text;
}

const char* MD5Text(TMD5Result& result, const CStaticString& text) {
  return MD5Text(result, text.Text(), static_cast<size_t>(text.Length()));
}

const char* MD5Text(TMD5Result& result, const char* text) {
  return MD5Text(result, text == nullptr ? "" : text, text == nullptr ? 0 : std::strlen(text));
}
