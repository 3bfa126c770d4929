// A text that cannot become a parameter's value. It carries no message of its
// own: the dialog composes one from these fields.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace MrvPLC {

class TPlcConversionException : public std::exception {
 public:
  TPlcConversionException(int32_t type, std::u16string text, std::vector<std::u16string> allowedTexts = {});
  const char* what() const noexcept override;

  int32_t type;
  // As typed.
  std::u16string text;
  // For an enumeration or Bool the display names of the type in value order; else empty.
  std::vector<std::u16string> allowedTexts;
};

}  // namespace MrvPLC
