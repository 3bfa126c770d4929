#include "base/exception.h"

#include "base/format_string.h"
#include "base/text_cut.h"

#include <cerrno>
#include <cstring>

EException::EException(const char* message, int32_t code, int32_t category)
    : m_code(code), m_category(category) {
  const char* text = message == nullptr ? "" : message;
  CopyTextCut(m_message, sizeof(m_message), text, std::strlen(text));
}

void RaiseSystemError(int32_t code, const char* text) {
  char system_text[512];
  const char* reason = strerror_r(code, system_text, sizeof(system_text));
  char message[1024];
  FormatString(message, sizeof(message), "%s\n%s", text == nullptr ? "" : text, reason);
  throw EException(message, code, EXCEPTION_CATEGORY_SYSTEM);
}

void RaiseLastSystemError(const char* text) { RaiseSystemError(errno, text); }
