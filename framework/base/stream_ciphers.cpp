#include "framework/base/stream_ciphers.h"

#include <openssl/crypto.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>

#include "framework/base/exception.h"

namespace Zantor {

namespace {

void StoreLe(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

void XorBytes(uint8_t* out, const uint8_t* in, const uint8_t* stream, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) out[i] = in[i] ^ stream[i];
}

// libsodium picks its fastest routines for this processor in sodium_init.
void InitSodium() {
  static const bool ready = sodium_init() >= 0;
  (void)ready;
}

}  // namespace

Salsa20::Salsa20(const void* key, int key_length, uint32_t nonce0, uint32_t nonce1) {
  if (key == nullptr || key_length != 32) throw ZantorException("Salsa20: Invalid key size. Expected 32 byte.", 0, 0);
  static_assert(sizeof key_ == crypto_stream_salsa20_KEYBYTES && sizeof nonce_ == crypto_stream_salsa20_NONCEBYTES);
  InitSodium();
  std::memcpy(key_, key, sizeof key_);
  std::memset(key_stream_, 0, sizeof key_stream_);
  Restart(nonce0, nonce1);
}

Salsa20::~Salsa20() {
  OPENSSL_cleanse(key_, sizeof key_);
  OPENSSL_cleanse(nonce_, sizeof nonce_);
  OPENSSL_cleanse(key_stream_, sizeof key_stream_);
}

void Salsa20::Restart(uint32_t nonce0, uint32_t nonce1) {
  StoreLe(nonce_, nonce0);
  StoreLe(nonce_ + 4, nonce1);
  counter_ = 0;
  remaining_ = 0;
}

uint32_t Salsa20::DeEncrypt(void* out, const void* in, uint32_t size) {
  if (out == nullptr) ThrowInvalidParameter("OutData", "Salsa20::DeEncrypt");
  if (in == nullptr) ThrowInvalidParameter("InData", "Salsa20::DeEncrypt");
  if (size == 0) ThrowInvalidParameter("Size", "Salsa20::DeEncrypt");
  auto* o = static_cast<uint8_t*>(out);
  const auto* p = static_cast<const uint8_t*>(in);
  uint32_t left = size;
  // First what the last call left of its block.
  const uint32_t take = std::min(left, remaining_);
  XorBytes(o, p, key_stream_ + 64 - remaining_, take);
  remaining_ -= take;
  o += take, p += take, left -= take;
  // Then the whole blocks in one go.
  const uint32_t whole = left / 64;
  if (whole > 0) {
    crypto_stream_salsa20_xor_ic(o, p, uint64_t(whole) * 64, nonce_, counter_, key_);
    counter_ += whole;
    o += 64 * whole, p += 64 * whole, left -= 64 * whole;
  }
  // A part block keeps the rest of its key stream for the next call.
  if (left > 0) {
    std::memset(key_stream_, 0, sizeof key_stream_);
    crypto_stream_salsa20_xor_ic(key_stream_, key_stream_, sizeof key_stream_, nonce_, counter_, key_);
    ++counter_;
    XorBytes(o, p, key_stream_, left);
    remaining_ = 64 - left;
  }
  return size;
}

void Rc4::SetKey(const void* key, uint32_t key_length) {
  for (int i = 0; i < 256; ++i) s_[i] = uint8_t(i);
  i_ = j_ = 0;
  const auto* k = static_cast<const uint8_t*>(key);
  if (k != nullptr) {
    if (key_length == 0) {
      // The text's terminating zero is the key of an empty text.
      key_length = uint32_t(strnlen(static_cast<const char*>(key), 256));
      if (key_length == 0) key_length = 1;
    }
    uint32_t j = 0;
    for (uint32_t i = 0; i < 256; ++i) {
      j = (j + s_[i] + k[i % key_length]) & 0xFF;
      std::swap(s_[i], s_[j]);
    }
  }
  std::memcpy(initial_, s_, sizeof s_);
}

void Rc4::Process(void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  uint32_t i = i_, j = j_;
  for (size_t n = 0; n < size; ++n) {
    i = (i + 1) & 0xFF;
    j = (j + s_[i]) & 0xFF;
    std::swap(s_[i], s_[j]);
    p[n] ^= s_[(s_[i] + s_[j]) & 0xFF];
  }
  i_ = i, j_ = j;
}

}  // namespace Zantor
