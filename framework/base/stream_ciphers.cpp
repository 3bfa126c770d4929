#include "framework/base/stream_ciphers.h"

#include <openssl/crypto.h>
#include <sodium.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__)

uint32_t LoadLe(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

#define ZANTOR_AVX512 __attribute__((target("avx512f")))
// GCC 12's AVX-512 headers pass an undefined vector as the unused merge
// source, and its flow analysis warns about that inside them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

ZANTOR_AVX512 inline __m512i Rotl16(__m512i v, int n) {
  return _mm512_rol_epi32(v, n);
}

ZANTOR_AVX512 inline void QuarterRound16(__m512i& a, __m512i& b, __m512i& c, __m512i& d) {
  b = _mm512_xor_si512(b, Rotl16(_mm512_add_epi32(a, d), 7));
  c = _mm512_xor_si512(c, Rotl16(_mm512_add_epi32(b, a), 9));
  d = _mm512_xor_si512(d, Rotl16(_mm512_add_epi32(c, b), 13));
  a = _mm512_xor_si512(a, Rotl16(_mm512_add_epi32(d, c), 18));
}

// out = in XOR the key stream of 16 x groups blocks from block `counter` on:
// each vector lane computes one block, word i of all sixteen in vector i. The
// key words and the key stream it keeps on the stack are wiped at the end.
ZANTOR_AVX512 void Salsa20Blocks16(uint8_t* out, const uint8_t* in, uint64_t groups, const uint8_t* key,
                                   const uint8_t* nonce, uint64_t counter) {
  uint32_t words[16] = {0x61707865, 0, 0, 0, 0, 0x3320646e, LoadLe(nonce), LoadLe(nonce + 4),
                        0, 0, 0x79622d32, 0, 0, 0, 0, 0x6b206574};
  for (int i = 0; i < 4; ++i) {
    words[1 + i] = LoadLe(key + 4 * i);
    words[11 + i] = LoadLe(key + 16 + 4 * i);
  }
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i initial[16];
  __m512i x[16];
  __m512i t[16];
  __m512i u[16];  // u[4g + j], lane k: words 4g..4g+3 of block 4k + j
  __m512i blocks[4];
  for (; groups > 0; --groups, counter += 16, in += 1024, out += 1024) {
    for (int i = 0; i < 16; ++i) initial[i] = _mm512_set1_epi32(int(words[i]));
    // The 64-bit block numbers counter + lane, low words in 8, high in 9.
    initial[8] = _mm512_add_epi32(_mm512_set1_epi32(int(uint32_t(counter))), lanes);
    const __mmask16 carry = _mm512_cmplt_epu32_mask(initial[8], lanes);
    initial[9] = _mm512_mask_add_epi32(_mm512_set1_epi32(int(uint32_t(counter >> 32))), carry,
                                       _mm512_set1_epi32(int(uint32_t(counter >> 32))), _mm512_set1_epi32(1));
    for (int i = 0; i < 16; ++i) x[i] = initial[i];
    for (int round = 0; round < 10; ++round) {
      QuarterRound16(x[0], x[4], x[8], x[12]);
      QuarterRound16(x[5], x[9], x[13], x[1]);
      QuarterRound16(x[10], x[14], x[2], x[6]);
      QuarterRound16(x[15], x[3], x[7], x[11]);
      QuarterRound16(x[0], x[1], x[2], x[3]);
      QuarterRound16(x[5], x[6], x[7], x[4]);
      QuarterRound16(x[10], x[11], x[8], x[9]);
      QuarterRound16(x[15], x[12], x[13], x[14]);
    }
    for (int i = 0; i < 16; ++i) x[i] = _mm512_add_epi32(x[i], initial[i]);
    // Transposed to one block per vector: pairs of words, then quads inside
    // each 128-bit lane, then the lanes across four vectors.
    for (int i = 0; i < 16; i += 2) {
      t[i] = _mm512_unpacklo_epi32(x[i], x[i + 1]);
      t[i + 1] = _mm512_unpackhi_epi32(x[i], x[i + 1]);
    }
    for (int g = 0; g < 4; ++g) {
      u[4 * g] = _mm512_unpacklo_epi64(t[4 * g], t[4 * g + 2]);
      u[4 * g + 1] = _mm512_unpackhi_epi64(t[4 * g], t[4 * g + 2]);
      u[4 * g + 2] = _mm512_unpacklo_epi64(t[4 * g + 1], t[4 * g + 3]);
      u[4 * g + 3] = _mm512_unpackhi_epi64(t[4 * g + 1], t[4 * g + 3]);
    }
    for (int j = 0; j < 4; ++j) {
      const __m512i v0 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0x44);
      const __m512i v1 = _mm512_shuffle_i32x4(u[j], u[4 + j], 0xEE);
      const __m512i v2 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0x44);
      const __m512i v3 = _mm512_shuffle_i32x4(u[8 + j], u[12 + j], 0xEE);
      blocks[0] = _mm512_shuffle_i32x4(v0, v2, 0x88);
      blocks[1] = _mm512_shuffle_i32x4(v0, v2, 0xDD);
      blocks[2] = _mm512_shuffle_i32x4(v1, v3, 0x88);
      blocks[3] = _mm512_shuffle_i32x4(v1, v3, 0xDD);
      for (int k = 0; k < 4; ++k) {
        const size_t at = size_t(4 * k + j) * 64;
        _mm512_storeu_si512(out + at, _mm512_xor_si512(_mm512_loadu_si512(in + at), blocks[k]));
      }
    }
  }
  sodium_memzero(words, sizeof words);
  sodium_memzero(initial, sizeof initial);
  sodium_memzero(x, sizeof x);
  sodium_memzero(t, sizeof t);
  sodium_memzero(u, sizeof u);
  sodium_memzero(blocks, sizeof blocks);
}

#pragma GCC diagnostic pop
#undef ZANTOR_AVX512

bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}

#else

void Salsa20Blocks16(uint8_t*, const uint8_t*, uint64_t, const uint8_t*, const uint8_t*, uint64_t) {}
bool HasAvx512() { return false; }

#endif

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

void Salsa20::Restart(uint32_t nonce0, uint32_t nonce1, uint64_t first_block) {
  StoreLe(nonce_, nonce0);
  StoreLe(nonce_ + 4, nonce1);
  counter_ = first_block;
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
  uint32_t whole = left / 64;
  // Groups of 16 with AVX-512 where the processor has it; libsodium's
  // routines (AVX2, SSE2 or portable) for the rest.
  const uint32_t grouped = HasAvx512() ? whole / 16 * 16 : 0;
  if (grouped > 0) {
    Salsa20Blocks16(o, p, grouped / 16, key_, nonce_, counter_);
    counter_ += grouped;
    o += 64 * grouped, p += 64 * grouped, left -= 64 * grouped;
  }
  whole -= grouped;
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
