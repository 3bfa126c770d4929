#include "platform/common/last_error_record.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "compat/utf8.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"

namespace {

// At most N - 1 bytes, not ending inside a UTF-8 sequence, and a NUL.
template <size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  const size_t length = compat::Utf8PrefixLength(text, N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

// At most N - 1 UTF-16 units and a NUL.
template <size_t N>
void CopyText(char16_t (&field)[N], std::u16string_view text) {
  const size_t length = std::min(text.size(), N - 1);
  std::copy_n(text.data(), length, field);
  field[length] = u'\0';
}

}  // namespace

void TPlxLastErrorRecord::Set(int32_t new_class, int32_t new_code, const char* new_class_name, const char* ansi,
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

void TPlxLastErrorRecord::SetFromCurrentException() {
  try {
    throw;
  } catch (const Zantor::ZantorException& exception) {
    Set(exception.ClassValue(), exception.ErrorCode(), exception.ClassText().c_str(), exception.Message().c_str(),
        exception.WideMessage().c_str(), exception.Description().c_str());
  } catch (const std::exception& exception) {
    Set(0, 0, kPlxGenericExceptionName, exception.what(), nullptr, nullptr);
  } catch (const char* text) {
    Set(0, 0, kPlxGenericExceptionName, text, nullptr, nullptr);
  } catch (const std::string& text) {
    Set(0, 0, kPlxGenericExceptionName, text.c_str(), nullptr, nullptr);
  } catch (const char16_t* text) {
    Set(0, 0, kPlxGenericExceptionName, nullptr, text, nullptr);
  } catch (const std::u16string& text) {
    Set(0, 0, kPlxGenericExceptionName, nullptr, text.c_str(), nullptr);
  } catch (...) {
    Set(-1, 0, kPlxUnknownExceptionName, kPlxUnknownExceptionName, nullptr, nullptr);
  }
}
