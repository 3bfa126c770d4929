#pragma once

#include <string>
#include <string_view>

#include "framework/base/text_convert.h"
#include "platform/actions/catalogue/catalogue_builder.h"

namespace PlxPLC::catalogue_tests {

// The built-in catalogue, built once for the read-only tests.
inline const TPlxActionCatalogue& Built() {
  static TPlxActionCatalogue catalogue;
  static const bool built = (BuildActionCatalogue(catalogue), true);
  (void)built;
  return catalogue;
}

inline std::string Utf8(std::u16string_view text) { return Zantor::WideToUtf8(text); }

}  // namespace PlxPLC::catalogue_tests
