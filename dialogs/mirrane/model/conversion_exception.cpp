#include "dialogs/mirrane/model/conversion_exception.h"

#include <utility>

namespace MrvPLC {

TPlcConversionException::TPlcConversionException(int32_t type, std::u16string text,
                                                 std::vector<std::u16string> allowedTexts)
    : type(type), text(std::move(text)), allowedTexts(std::move(allowedTexts)) {}

const char* TPlcConversionException::what() const noexcept { return "TPlcConversionException"; }

}  // namespace MrvPLC
