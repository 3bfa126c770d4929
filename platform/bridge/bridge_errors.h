#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace Plx {

struct PlatformCalls;

// The bridge's own errors: a code, a class value, the message in both widths
// and a description. Not of the framework's family.
class ZantorException : public std::exception {
 public:
  ZantorException(int32_t code, int32_t class_value, std::string message, std::string description = {});

  const char* what() const noexcept override { return message_.c_str(); }
  int32_t Code() const { return code_; }
  int32_t ClassValue() const { return class_value_; }
  const std::string& Message() const { return message_; }
  const std::u16string& WideMessage() const { return wide_message_; }
  const std::string& Description() const { return description_; }

 private:
  int32_t code_;
  int32_t class_value_;
  std::string message_;
  std::u16string wide_message_;
  std::string description_;
};

// A failed system call: the Windows error number and the call's name; the
// message is the system's text, "<text> [ErrorCode #<code>] in <call>".
class SystemException : public ZantorException {
 public:
  SystemException(uint32_t error_code, const char* call);
  const std::string& CallName() const { return call_; }

 private:
  std::string call_;
};

// A platform call that failed with the platform's last error.
class DBIException : public ZantorException {
 public:
  DBIException(int32_t code, int32_t class_value, std::string class_name, std::string message, std::string description);
  const std::string& ClassName() const { return class_name_; }

 private:
  std::string class_name_;
};

// Raises the calling thread's platform last error as a DBIException; returns
// when none is set (the failed call then counts as a success).
void RaisePlatformError(const PlatformCalls& calls);

// The result of a platform call: false raises as RaisePlatformError does.
inline void CheckPlatform(const PlatformCalls& calls, bool ok) {
  if (!ok) RaisePlatformError(calls);
}

}  // namespace Plx
