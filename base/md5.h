// MD5 (RFC 1321) and the 32-character lower-case text of a digest, the stored
// and transferred form of every password.
#pragma once

#include <cstddef>
#include <cstdint>

class CStaticString;

class CMD5 {
 public:
  CMD5() { Init(); }
  ~CMD5();

  void Init();
  void Update(const void* data, size_t length);
  // Writes the 16 digest bytes and clears the working state.
  void Final(uint8_t digest[16]);

 private:
  void Transform(const uint8_t block[64]);

  uint32_t m_state[4];
  uint64_t m_bits;
  uint8_t m_buffer[64];
};

// Digest result: the 16 bytes, then the 32-character text and its NUL.
struct TMD5Result {
  uint8_t Digest[16];
  char Text[33];
};

// Digests the string's characters over its length (embedded NULs included) and
// fills the record; returns the text.
const char* MD5Text(TMD5Result& result, const CStaticString& text);
// The same for a NUL-terminated string (null counts as empty).
const char* MD5Text(TMD5Result& result, const char* text);
// The same for bytes.
const char* MD5Text(TMD5Result& result, const void* data, size_t length);
