#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dbi/exports/export_guard.h"

// Arguments as the utility exports take them.

// A caller's text: a negative length reads up to the terminating NUL; a null
// text or a length of 0 is empty.
std::string_view CallerText(const char* text, int32_t length);
std::u16string_view CallerText(const char16_t* text, int32_t length);

// Unless supplied, fails the export with "<export name>: No destination supplied.".
void RequireDestination(const ExportCall& call, bool supplied);
// Fails the export with "<export name>: <what>".
[[noreturn]] void FailExport(const ExportCall& call, const char* what);

// Overwrites a text that held a password, a digest or an encoded password.
void WipeText(std::string& text);
void WipeText(std::u16string& text);

// Wipes a text when it goes out of scope, on every path.
template <class Text>
class WipeTextOnExit {
 public:
  explicit WipeTextOnExit(Text& text) : text_(text) {}
  WipeTextOnExit(const WipeTextOnExit&) = delete;
  WipeTextOnExit& operator=(const WipeTextOnExit&) = delete;
  ~WipeTextOnExit() { WipeText(text_); }

 private:
  Text& text_;
};
