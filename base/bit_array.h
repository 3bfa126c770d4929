// TStaticBitArray<N>: N bits held in 32-bit words inside the object (bit i in word
// i / 32 at position i % 32). An index outside 0..N-1 raises TBitArrayException.
#pragma once

#include "base/exception.h"

#include <cstdint>

class TBitArrayException : public EException {
 public:
  TBitArrayException()
      : EException("TStaticBitArray: Bit-Index out of range\n", 0, EXCEPTION_CATEGORY_BITARRAY) {}
  // The same error raised by another bit array with its own text.
  explicit TBitArrayException(const char* message) : EException(message, 0, EXCEPTION_CATEGORY_BITARRAY) {}
};

template <int N>
class TStaticBitArray {
  static_assert(N > 0, "a bit array holds at least one bit");

 public:
  static constexpr int kBits = N;
  static constexpr int kWords = (N + 31) / 32;

  TStaticBitArray() : m_words{} {}

  void Set(int index) { Word(index) |= Mask(index); }
  void Clear(int index) { Word(index) &= ~Mask(index); }
  void Toggle(int index) { Word(index) ^= Mask(index); }
  bool Test(int index) const { return (Word(index) & Mask(index)) != 0; }
  void Assign(int index, bool value) { value ? Set(index) : Clear(index); }
  void ClearAll() {
    for (uint32_t& w : m_words) w = 0;
  }

  // The 32-bit words, for stored forms that keep the bits in words.
  uint32_t GetWord(int word) const { return m_words[CheckWord(word)]; }
  void SetWord(int word, uint32_t value) {
    CheckWord(word);
    m_words[word] = value & WordMask(word);
  }

  bool operator==(const TStaticBitArray& other) const {
    for (int i = 0; i < kWords; ++i)
      if (m_words[i] != other.m_words[i]) return false;
    return true;
  }

 private:
  static int Check(int index) {
    if (index < 0 || index >= N) throw TBitArrayException();
    return index;
  }
  static int CheckWord(int word) {
    if (word < 0 || word >= kWords) throw TBitArrayException();
    return word;
  }
  static uint32_t Mask(int index) { return uint32_t{1} << (Check(index) % 32); }
  static uint32_t WordMask(int word) {
    const int bits = N - word * 32;
    return bits >= 32 ? 0xFFFFFFFFu : (uint32_t{1} << bits) - 1;
  }
  uint32_t& Word(int index) { return m_words[Check(index) / 32]; }
  const uint32_t& Word(int index) const { return m_words[Check(index) / 32]; }

  uint32_t m_words[kWords];
};
