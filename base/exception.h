// EException: the base exception of the base library and the code built on it:
// a message of at most 511 bytes (longer texts are cut, never inside a UTF-8
// sequence), an int32 error code and an int32 category number.
#pragma once

#include <cstdint>
#include <exception>

// Category numbers of the exception family.
constexpr int32_t EXCEPTION_CATEGORY_SYSTEM = 100;      // operating system errors
constexpr int32_t EXCEPTION_CATEGORY_LIST = 200;        // collection errors
constexpr int32_t EXCEPTION_CATEGORY_VIRTUALBUF = 210;  // virtual buffer
constexpr int32_t EXCEPTION_CATEGORY_REGISTRY = 220;    // typed registry tree
constexpr int32_t EXCEPTION_CATEGORY_BITARRAY = 230;    // static bit array

class EException : public std::exception {
 public:
  static constexpr int kMaxMessage = 511;

  explicit EException(const char* message, int32_t code = 0, int32_t category = 0);
  EException(const EException&) = default;
  EException& operator=(const EException&) = default;
  ~EException() override = default;

  const char* what() const noexcept override { return m_message; }
  const char* Message() const { return m_message; }
  int32_t Code() const { return m_code; }
  int32_t Category() const { return m_category; }

 private:
  char m_message[kMaxMessage + 1];
  int32_t m_code;
  int32_t m_category;
};

// Throw an EException of category 100 carrying code: the text, a line feed and
// the operating system's message for the code (built in at most 1024 bytes).
[[noreturn]] void RaiseSystemError(int32_t code, const char* text);
// The same for the calling thread's last error (errno).
[[noreturn]] void RaiseLastSystemError(const char* text);
