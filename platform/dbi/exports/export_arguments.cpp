#include "platform/dbi/exports/export_arguments.h"

#include <string.h>

#include <stdexcept>

std::string_view CallerText(const char* text, int32_t length) {
  if (text == nullptr || length == 0) return {};
  if (length < 0) return std::string_view(text);
  return std::string_view(text, static_cast<size_t>(length));
}

std::u16string_view CallerText(const char16_t* text, int32_t length) {
  if (text == nullptr || length == 0) return {};
  if (length < 0) return std::u16string_view(text);
  return std::u16string_view(text, static_cast<size_t>(length));
}

void RequireDestination(const ExportCall& call, bool supplied) {
  if (!supplied) FailExport(call, "No destination supplied.");
}

void FailExport(const ExportCall& call, const char* what) {
  // The guard stores it as a generic error (class 0, code 0) with this text.
  throw std::runtime_error(std::string(call.ExportName()) + ": " + what);
}

void WipeText(std::string& text) {
  explicit_bzero(text.data(), text.size());
  text.clear();
}

void WipeText(std::u16string& text) {
  explicit_bzero(text.data(), text.size() * sizeof(char16_t));
  text.clear();
}
