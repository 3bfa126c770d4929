#include "setup/toolkit/bit_array.h"

#include <cstdlib>
#include <cstring>
#include <new>

TBitArray::TBitArray(int bits) { Resize(bits); }

TBitArray::TBitArray(const TBitArray& other) : m_grow(other.m_grow) {
  Resize(other.m_bitCount);
  if (m_wordCount > 0) std::memcpy(m_words, other.m_words, sizeof(uint32_t) * static_cast<size_t>(m_wordCount));
}

TBitArray& TBitArray::operator=(const TBitArray& other) {
  if (this == &other) return *this;
  Resize(other.m_bitCount);
  if (m_wordCount > 0) std::memcpy(m_words, other.m_words, sizeof(uint32_t) * static_cast<size_t>(m_wordCount));
  m_grow = other.m_grow;
  return *this;
}

TBitArray::~TBitArray() {
  if (m_words && m_words != m_inline) std::free(m_words);
}

void TBitArray::OutOfRange() { throw TBitArrayException("TBitArray: Bit-Index out of range\n"); }

void TBitArray::Resize(int bits) {
  if (bits < 0) OutOfRange();
  const int32_t words = static_cast<int32_t>((static_cast<int64_t>(bits) + 31) / 32);
  if (words != m_wordCount) {
    const bool outside = m_words && m_words != m_inline;
    if (words == 0) {
      if (outside) std::free(m_words);
      m_words = nullptr;
    } else if (words <= 2) {
      if (outside) {
        std::memcpy(m_inline, m_words, sizeof(uint32_t) * static_cast<size_t>(words));
        std::free(m_words);
      }
      for (int32_t w = m_wordCount; w < words; ++w) m_inline[w] = 0;
      m_words = m_inline;
    } else {
      uint32_t* block = nullptr;
      if (outside) {
        block = static_cast<uint32_t*>(std::realloc(m_words, sizeof(uint32_t) * static_cast<size_t>(words)));
      } else {
        block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * static_cast<size_t>(words)));
        if (block && m_wordCount > 0) std::memcpy(block, m_inline, sizeof(uint32_t) * static_cast<size_t>(m_wordCount));
      }
      if (!block) throw std::bad_alloc();
      for (int32_t w = m_wordCount; w < words; ++w) block[w] = 0;
      m_words = block;
    }
    m_wordCount = words;
  }
  m_bitCount = bits;
  // Bits beyond the count are zero, so growing again never brings back old ones.
  if (bits % 32 != 0) m_words[words - 1] &= (uint32_t{1} << (bits % 32)) - 1;
}

void TBitArray::ClearAll() {
  for (int32_t w = 0; w < m_wordCount; ++w) m_words[w] = 0;
}

bool TBitArray::Test(int index) const {
  if (index < 0 || index >= m_bitCount) {
    if (index >= 0 && m_grow) return false;
    OutOfRange();
  }
  return (m_words[index / 32] >> (index % 32)) & 1u;
}

void TBitArray::Assign(int index, bool value) {
  if (index < 0 || index >= m_bitCount) {
    if (index < 0 || !m_grow || index == INT32_MAX) OutOfRange();
    Resize(index + 1);
  }
  const uint32_t mask = uint32_t{1} << (index % 32);
  if (value)
    m_words[index / 32] |= mask;
  else
    m_words[index / 32] &= ~mask;
}

uint32_t TBitArray::GetWord(int word) const {
  if (word < 0 || word >= m_wordCount) OutOfRange();
  return m_words[word];
}
