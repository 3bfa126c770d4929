// The codes a text of the tables may hold: "%I" and "%O" (current input and
// output), "%Y", "%M", "%D", "%h", "%m", "%s" (date and time parts), "\%" (a
// percent sign) and "%nnn%" (the text of macro nnn), their expansion into the
// preview the matrix would show, and the tests the editor and the pages run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "compat/clock.h"

namespace tavitext {

class TTableList;

// The matrix shows this many characters of a text.
inline constexpr int kMatrixLineLength = 24;

// Whether the first "%" of the text begins a code: a code letter after it, or
// three characters that read as a number below 101 followed by "%".
bool HasTextCode(std::string_view text);

struct TTextExpansion {
  std::string Expanded;  // the preview
  bool Invalid = false;  // a stray "%" or "\" is left
  // The expansion stopped at a reference to a macro whose own text holds a code.
  bool MacroWithCodes = false;
  // The preview grew past the length asked for; Expanded holds one character more.
  bool TooLong = false;
};

// The preview of the text at the time now, macro references taken from the
// macro list, in one pass over the text. A reference that names no macro
// counts as a stray "%". The expansion stops as soon as the preview is longer
// than maxLength characters (TooLong).
TTextExpansion ExpandText(std::string_view text, const compat::CalendarTime& now, const TTableList& macros,
                          size_t maxLength = SIZE_MAX);

// Whether the text refers to a macro whose own text holds a code.
bool RefersToMacroWithCodes(std::string_view text, const TTableList& macros);

// The text of the macro whose caption is the three characters, or none.
const std::string* MacroText(const TTableList& macros, std::u32string_view caption);

// The length of a text in characters.
int TextLength(std::string_view text);

}  // namespace tavitext
