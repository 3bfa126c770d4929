#include "platform/dbi/exports/last_error.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "compat/utf8.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/exports/library_objects.h"

namespace {

constexpr const char* kGenericException = "Zantor::GenericException";
constexpr const char* kUnknownException = "Zantor::UnknownException";

// At most N - 1 bytes, not ending inside a UTF-8 sequence, and a NUL.
template <size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  const size_t length = compat::Utf8PrefixLength(text, N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// At most N - 1 UTF-16 characters and a NUL.
template <size_t N>
void CopyText(char16_t (&field)[N], std::u16string_view text) {
  const size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.data(), length, field);
  field[length] = u'\0';
}

}  // namespace

void TLastError::Set(int32_t new_class, int32_t new_code, const char* new_class_name, const char* ansi,
                     const char16_t* wide, const char* new_description) {
  set_flag = 1;
  error_class = new_class;
  error_code = new_code;
  CopyText(class_name, new_class_name != nullptr ? new_class_name : "");
  CopyText(description, new_description != nullptr ? new_description : "");
  if (ansi != nullptr) {
    CopyText(ansi_message, ansi);
  } else {
    CopyText(ansi_message, Zantor::WideToAnsi(wide != nullptr ? wide : u""));
  }
  if (wide != nullptr) {
    CopyText(wide_message, wide);
  } else {
    CopyText(wide_message, Zantor::AnsiToWide(ansi != nullptr ? ansi : ""));
  }
}

TLastError& GetThreadLastError() {
  return LastErrorSlot().Get().record;
}

TLastError* FindThreadLastError() {
  ThreadLastError* slot = LastErrorSlot().Find();
  return slot != nullptr ? &slot->record : nullptr;
}

bool SetLastErrorFromException(const Zantor::ZantorException& exception) {
  GetThreadLastError().Set(exception.ClassValue(), exception.ErrorCode(), exception.ClassText().c_str(),
                           exception.Message().c_str(), exception.WideMessage().c_str(),
                           exception.Description().c_str());
  return false;
}

bool SetLastErrorFromText(const char* text) {
  GetThreadLastError().Set(0, 0, kGenericException, text, nullptr, nullptr);
  return false;
}

bool SetLastErrorFromWideText(const char16_t* text) {
  GetThreadLastError().Set(0, 0, kGenericException, nullptr, text, nullptr);
  return false;
}

bool SetLastErrorUnknown() {
  GetThreadLastError().Set(-1, 0, kUnknownException, kUnknownException, nullptr, nullptr);
  return false;
}

bool SetLastErrorFromCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const Zantor::ZantorException& exception) {
      return SetLastErrorFromException(exception);
    } catch (const std::exception& exception) {
      return SetLastErrorFromText(exception.what());
    } catch (const char* text) {
      return SetLastErrorFromText(text);
    } catch (const std::string& text) {
      return SetLastErrorFromText(text.c_str());
    } catch (const char16_t* text) {
      return SetLastErrorFromWideText(text);
    } catch (const std::u16string& text) {
      return SetLastErrorFromWideText(text.c_str());
    } catch (...) {
      return SetLastErrorUnknown();
    }
  } catch (...) {
    // The record could not be made or filled.
    return false;
  }
}

void ClearThreadLastError() {
  // A thread without a record has no error to clear.
  if (TLastError* record = FindThreadLastError()) record->set_flag = 0;
}
