#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Password forms and the login text scramble. Passwords are never kept in the
// clear: callers hold encoded passwords that open only to their digest, and
// plug-in passwords are sealed records opened at the moment of use. The key
// material comes from the secret settings (password_secrets.h). Decoding never
// raises; buffers that held a digest, a decrypted record or protected data are
// wiped before they are released.
//
// Text digest: SHA-512 of the text's UTF-16LE units (no terminator), written as
// 128 lower-case hexadecimal digits.
//
// Blowfish step: Blowfish-CBC with a zero IV over the 64 digest bytes (8 blocks,
// big-endian block halves), keyed with the first min(length, 56) key bytes.
//
// Encoded password: a letter and Base64 (standard alphabet, "=" padding):
//   "N"  the 64 bytes of the Blowfish step, then the check: the Base64 of a
//        ninth block of fixed bytes that the same chain encrypts (101
//        characters in all). A reader that ends the Base64 at its "=" padding
//        takes the 64 bytes as before; this one refuses a check that does not
//        decrypt under its key. The form without the check (89 characters)
//        still opens, unchecked.
//   "M"  the machine-scope protected blob of those 64 bytes
//   "U"  the user-scope protected blob of those 64 bytes
// The whole key is the entropy of the protection. Mode 1 gives "U", 2 and
// above "N", 0 and below "M". No key, or a key of length 0, means the default
// key.
//
// Plug-in password record (little-endian):
//   0..7    kind tag: kind A 5d 4f 41 af 91 8b 45 a0, kind B cd 4c b0 4f 6b 8e 32 87
//   8..23   16 random bytes R
//   24..27  text length XOR the kind's length mask
//   28..    c random bytes (c = R[14] >> 2), the text, d random bytes
//           (d = R[15] >> 2; kind B adds enough that bytes 8.. are whole
//           16-byte blocks)
// Bytes 8 to the end are sealed: kind A with Salsa20/20 (key SHA-256 of the
// kind's key source, the fixed 8-byte nonce), kind B with AES-256-CBC without
// padding (key SHA-256 of its key source, the fixed IV).
//
// Login digest of a password text P with the login random string R:
// D(P) = H(H(P) + H(R) + H(K)), H the text digest, + joining the texts, K the
// login constant (password_secrets.h).
//
// Scrambled text: each character t at i becomes the pair (k, t + k mod 65536),
// k the character i mod 128 of a new scramble key; the pairs go to UTF-8, then
// Base64. The receiver takes each second character minus the first.

inline constexpr size_t kPasswordDigestLength = 64;
inline constexpr size_t kPasswordDigestTextLength = 128;

inline constexpr int32_t kEncodeMachineScope = 0;
inline constexpr int32_t kEncodeUserScope = 1;
inline constexpr int32_t kEncodePlain = 2;

inline constexpr uint8_t kPluginTagA[8] = {0x5d, 0x4f, 0x41, 0xaf, 0x91, 0x8b, 0x45, 0xa0};
inline constexpr uint8_t kPluginTagB[8] = {0xcd, 0x4c, 0xb0, 0x4f, 0x6b, 0x8e, 0x32, 0x87};
inline constexpr size_t kPluginRecordHeader = 28;
// Longer texts are clipped to this length.
inline constexpr uint64_t kPluginMaxTextLength = 0xFFFF0000;

std::u16string DigestText(std::u16string_view text);
std::u16string DigestBytes(const void* bytes, size_t count);

// True and the encoded password; false (and "") when the protection fails.
bool EncodeString(const char16_t* text, size_t length, const void* key, size_t key_length, int32_t mode,
                  std::string& encoded);
// True and the 128-character digest text; false and "" on any failure.
bool DecodeStringToDigest(const char* encoded, size_t length, const void* key, size_t key_length,
                          std::u16string& digest);
bool DecodeStringToDigest(const std::vector<uint8_t>& encoded, const std::vector<uint8_t>& key,
                          std::u16string& digest);
// 128 hexadecimal digits: of the Blowfish step with a non-empty key, else of the digest.
std::string InternalEncodeString(std::u16string_view text, const void* key, size_t key_length);

namespace MrvSecrets {
// Reserved 0 seals a kind-A record, 1 a kind-B one; any other value raises the
// parameter error. A null text has length 0.
std::vector<uint8_t> EncodePluginPassword(const void* text, size_t length, int32_t reserved);
// The text, or "" for anything that is not a whole record.
std::string DecodePluginPassword(const void* record, size_t length);
}  // namespace MrvSecrets

// DecodePluginPassword over the vector's bytes: the framework's password decoder.
std::string DecodePluginPasswordBlob(const std::vector<uint8_t>& blob);

// D(password) with the random string; the intermediate texts are wiped.
std::u16string LoginDigest(const std::u16string& password, const std::u16string& random);

// The digest text of the tick count, a marker, the words of a new GUID and a marker.
std::u16string MakeScrambleKey();
// A text with a pair in the surrogate range cannot be carried as UTF-8 and
// raises SystemException 1113 "WideCharToMultiByte".
std::u16string ScrambleText(std::u16string_view text);

// 16 bytes from getrandom; a failed draw raises SystemException.
void FillRandom(uint8_t (&bytes)[16]);
// `count` bytes from two hexadecimal digits each; false for a short text or
// another character.
bool HexToBytes(std::string_view text, size_t count, uint8_t* out);
