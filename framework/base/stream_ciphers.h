#pragma once

#include <cstddef>
#include <cstdint>

// Salsa20/20 (256-bit key, 64-bit nonce and block counter) and RC4. Both
// encrypt and decrypt with the same operation: data XOR key stream.
// Salsa20's whole blocks run through libsodium (its vector code where the
// processor has it).

namespace Zantor {

class Salsa20 {
 public:
  // The key is eight little-endian words; any other length than 32 raises.
  Salsa20(const void* key, int key_length, uint32_t nonce0, uint32_t nonce1);
  ~Salsa20();
  Salsa20(const Salsa20&) = delete;
  Salsa20& operator=(const Salsa20&) = delete;

  // Back to the key stream's start with a new nonce (or to the start of the
  // given 64-byte block of that stream).
  void Restart(uint32_t nonce0, uint32_t nonce1, uint64_t first_block = 0);
  // out = in XOR key stream (out may be in); continues the key stream across calls.
  uint32_t DeEncrypt(void* out, const void* in, uint32_t size);

 private:
  uint8_t key_[32];
  // The nonce words as little-endian bytes.
  uint8_t nonce_[8];
  // The next block's number.
  uint64_t counter_ = 0;
  // The last block's key stream; its last remaining_ bytes are not used yet.
  uint8_t key_stream_[64];
  uint32_t remaining_ = 0;
};

class Rc4 {
 public:
  // Key length 0: a NUL-terminated text (at most 256 bytes); the empty text acts
  // as the one-byte key 0. A null key leaves the identity permutation.
  void SetKey(const void* key, uint32_t key_length);
  void Process(void* data, size_t size);
  // The permutation as the key schedule left it.
  const uint8_t* Permutation() const { return initial_; }

 private:
  uint8_t s_[256] = {};
  uint8_t initial_[256] = {};
  uint32_t i_ = 0;
  uint32_t j_ = 0;
};

}  // namespace Zantor
