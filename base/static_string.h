// CStaticString: a length-bounded text in a caller's buffer of capacity + 1 bytes,
// always NUL-terminated. CStringXXX<N> carries its own buffer of N characters.
// Cuts to the capacity never split a UTF-8 sequence.
#pragma once

#include <cstdint>

// A bounded output area: text is written at pos, never at or beyond limit
// (one past the last byte of the area), and kept NUL-terminated.
struct TTextOutput {
  char* start;
  char* pos;
  char* limit;
};

class CStaticString {
 public:
  // Empty; writes a NUL at position 0 and at position capacity.
  CStaticString(char* buffer, int capacity);
  // The text is copied, cut to the capacity.
  CStaticString(char* buffer, int capacity, const char* text);
  CStaticString(const CStaticString&) = delete;  // a view: copying would share the buffer

  // Copy, cut to the capacity; returns the length held.
  int SetText(const char* text);
  int SetText(const char* text, int length);  // may hold embedded NULs
  CStaticString& operator=(const char* text);
  CStaticString& operator=(const CStaticString& other);

  // Exact: equal buffers are equal without comparing.
  bool Equals(const CStaticString& other) const;
  bool NotEquals(const CStaticString& other) const { return !Equals(other); }
  // Ignoring ASCII letter case over both lengths: -1, 0 or 1.
  int CompareNoCase(const CStaticString& other) const;

  // Copies the text cut to the room left, advances the position and terminates.
  void AppendTo(TTextOutput& output) const;

  const char* Text() const { return m_data; }
  int Length() const { return m_length; }
  int Capacity() const { return m_capacity; }

 private:
  char* m_data;
  int32_t m_length;
  int32_t m_capacity;
};

namespace static_string_detail {
template <int N>
struct Storage {
  char buffer[N + 1];
};
}  // namespace static_string_detail

template <int N>
class CStringXXX : private static_string_detail::Storage<N>, public CStaticString {
  using Storage = static_string_detail::Storage<N>;

 public:
  CStringXXX() : CStaticString(Storage::buffer, N) {}
  CStringXXX(const char* text) : CStaticString(Storage::buffer, N, text) {}  // NOLINT
  CStringXXX(const CStringXXX& other) : CStaticString(Storage::buffer, N) {
    SetText(other.Text(), other.Length());
  }
  using CStaticString::operator=;
  CStringXXX& operator=(const CStringXXX& other) {
    CStaticString::operator=(other);
    return *this;
  }
  CStringXXX& operator=(const char* text) {
    SetText(text);
    return *this;
  }
};
