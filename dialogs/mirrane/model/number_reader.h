// Numbers read out of a text as a wide input stream in the classic locale
// reads them: white space skipped, an optional sign, decimal digits (for a
// double also a point and an exponent); the number ends where those do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace MrvPLC {

class NumberReader {
 public:
  explicit NumberReader(std::u16string_view text);
  ~NumberReader();

  // The number that starts at position (after white space), and position
  // moved past it; false, with both unchanged, when no number in the range of
  // the type starts there.
  bool Read(size_t& position, int16_t& value);
  bool Read(size_t& position, int32_t& value);
  bool Read(size_t& position, int64_t& value);
  bool Read(size_t& position, double& value);

 private:
  template <class T>
  bool ReadAny(size_t& position, T& value);

  struct Stream;
  std::unique_ptr<Stream> stream_;
  size_t size_;
};

// The number in decimal, a minus sign before a negative one.
std::u16string DecimalText(int64_t value);

// White space as the classic locale has it.
bool IsWhiteSpace(char16_t c);

}  // namespace MrvPLC
