#include "platform/bridge/bridge_errors.h"

#include <utility>

#include "compat/utf8.h"
#include "framework/base/exception.h"
#include "platform/bridge/platform_calls.h"

namespace Plx {

namespace {

std::string SystemText(uint32_t error_code, const char* call) {
  std::string text;
  Zantor::SystemErrorTextA(text, error_code, call);
  return text;
}

}  // namespace

ZantorException::ZantorException(int32_t code, int32_t class_value, std::string message, std::string description)
    : code_(code),
      class_value_(class_value),
      message_(std::move(message)),
      wide_message_(compat::Utf8ToUtf16(message_)),
      description_(std::move(description)) {}

SystemException::SystemException(uint32_t error_code, const char* call)
    : ZantorException(static_cast<int32_t>(error_code), Zantor::kClassSystem, SystemText(error_code, call)),
      call_(call != nullptr ? call : "") {}

DBIException::DBIException(int32_t code, int32_t class_value, std::string class_name, std::string message,
                           std::string description)
    : ZantorException(code, class_value, std::move(message), std::move(description)),
      class_name_(std::move(class_name)) {}

void RaisePlatformError(const PlatformCalls& calls) {
  TPlxDBIErrorInfo info{};
  if (calls.PlxDBIGetLastError == nullptr || !calls.PlxDBIGetLastError(&info)) return;
  std::string message;
  if (info.Message != nullptr) {
    message = info.Message;
  } else if (info.MessageW != nullptr) {
    message = compat::Utf16ToUtf8(info.MessageW);
  }
  throw DBIException(info.ErrorCode, info.ErrorClass, info.ClassName != nullptr ? info.ClassName : "",
                     std::move(message), info.Description != nullptr ? info.Description : "");
}

}  // namespace Plx
