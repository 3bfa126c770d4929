// TBitArray: a bit array of any size, in 32-bit words (bit i in word i / 32 at
// position i % 32): one or two words inside the object, more in a block
// outside it. Words added by a resize are zero. An index at or beyond the bit
// count raises TBitArrayException "TBitArray: Bit-Index out of range\n",
// unless the grow flag is set: then reading gives false and writing resizes
// to the index + 1.
#pragma once

#include <cstdint>

#include "base/bit_array.h"

class TBitArray {
 public:
  explicit TBitArray(int bits = 0);
  TBitArray(const TBitArray& other);
  TBitArray& operator=(const TBitArray& other);
  ~TBitArray();

  void Resize(int bits);
  // Every word zero.
  void ClearAll();
  bool Test(int index) const;
  void Assign(int index, bool value);
  void Set(int index) { Assign(index, true); }
  void Clear(int index) { Assign(index, false); }
  void Toggle(int index) { Assign(index, !Test(index)); }

  int BitCount() const { return m_bitCount; }
  int WordCount() const { return m_wordCount; }
  bool UsesInlineWords() const { return m_words == m_inline; }
  bool Grow() const { return m_grow; }
  void SetGrow(bool grow) { m_grow = grow; }
  uint32_t GetWord(int word) const;

 private:
  [[noreturn]] static void OutOfRange();

  int32_t m_bitCount = 0;
  int32_t m_wordCount = 0;
  uint32_t* m_words = nullptr;  // the inline words, an outside block, or none
  uint32_t m_inline[2] = {0, 0};
  bool m_grow = false;
};
