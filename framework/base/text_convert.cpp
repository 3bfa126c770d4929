#include "framework/base/text_convert.h"

#include "compat/utf8.h"
#include "compat/win_error.h"
#include "framework/base/exception.h"

namespace Zantor {

namespace {

void CheckCodePage(uint32_t code_page, const char* context) {
  if (code_page != kCodePageAnsi && code_page != kCodePageThreadAnsi && code_page != kCodePageUtf8) {
    ThrowSystemError(compat::kErrorInvalidParameter, context);
  }
}

template <typename Char>
std::basic_string_view<Char> View(const Char* text, int length) {
  if (text == nullptr || length == 0 || text[0] == Char(0)) return {};
  if (length < 0) return std::basic_string_view<Char>(text);
  return std::basic_string_view<Char>(text, static_cast<size_t>(length));
}

}  // namespace

std::string WideToMultiByte(uint32_t code_page, uint32_t flags, const char16_t* text, int length) {
  return WideToMultiByte(code_page, flags, View(text, length));
}

std::string WideToMultiByte(uint32_t code_page, uint32_t /*flags*/, std::u16string_view text) {
  CheckCodePage(code_page, "WideCharToMultiByte");
  return compat::Utf16ToUtf8(text);
}

std::u16string MultiByteToWide(uint32_t code_page, uint32_t flags, const char* text, int length) {
  return MultiByteToWide(code_page, flags, View(text, length));
}

std::u16string MultiByteToWide(uint32_t code_page, uint32_t /*flags*/, std::string_view text) {
  CheckCodePage(code_page, "MultiByteToWideChar");
  return compat::Utf8ToUtf16(text);
}

std::u16string AnsiToWide(std::string_view text) {
  return compat::Utf8ToUtf16(text);
}

std::string WideToAnsi(std::u16string_view text) {
  return compat::Utf16ToUtf8(text);
}

std::string WideToUtf8(std::u16string_view text) {
  return compat::Utf16ToUtf8(text);
}

std::u16string Utf8ToWide(std::string_view text) {
  return compat::Utf8ToUtf16(text);
}

void AppendAnsiAsWide(std::string_view text, std::u16string& out) {
  compat::AppendUtf8AsUtf16(text, out);
}

void AppendWideAsUtf8(std::u16string_view text, std::string& out) {
  compat::AppendUtf16AsUtf8(text, out);
}

}  // namespace Zantor
