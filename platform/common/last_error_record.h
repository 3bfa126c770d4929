#pragma once

#include <cstddef>
#include <cstdint>

// The last error that a failed export of a platform library leaves for its
// thread: the exception's class value, error code, type name and texts, in a
// record of fixed fields that callers read through pointers.

struct TPlxLastErrorRecord {
  uint32_t set_flag;  // 1 while an error is pending
  int32_t error_class;
  int32_t error_code;
  char class_name[500];     // the exception's type name
  char ansi_message[1024];  // system code page (UTF-8)
  char16_t wide_message[1024];
  char description[5632];

  // Stores an error and marks it pending. Texts are cut to their fields
  // (always NUL-terminated, never inside a UTF-8 sequence); a null class name
  // or description is empty; a missing message is converted from the other.
  void Set(int32_t error_class, int32_t error_code, const char* class_name, const char* ansi_message,
           const char16_t* wide_message, const char* description);
  // Stores the exception being handled (call only inside a catch block): a
  // framework exception with its own class, code, type name and texts; a
  // standard exception, a narrow or a wide text as class 0, code 0,
  // "Zantor::GenericException"; anything else as class -1,
  // "Zantor::UnknownException". Raises only when memory runs out.
  void SetFromCurrentException();
};
static_assert(sizeof(TPlxLastErrorRecord) == 9216);
static_assert(offsetof(TPlxLastErrorRecord, class_name) == 12);
static_assert(offsetof(TPlxLastErrorRecord, ansi_message) == 512);
static_assert(offsetof(TPlxLastErrorRecord, wide_message) == 1536);
static_assert(offsetof(TPlxLastErrorRecord, description) == 3584);

// Points the caller's record (class, code, and the class name and three
// texts by address) at the error when one is pending; false when none is, or
// for a null record or caller's record, which then stay untouched.
template <class Info>
bool ReadPendingError(const TPlxLastErrorRecord* record, Info* info) {
  if (record == nullptr || record->set_flag != 1 || info == nullptr) return false;
  info->ErrorClass = record->error_class;
  info->ErrorCode = record->error_code;
  info->ClassName = record->class_name;
  info->Message = record->ansi_message;
  info->MessageW = record->wide_message;
  info->Description = record->description;
  return true;
}

inline constexpr const char* kPlxGenericExceptionName = "Zantor::GenericException";
inline constexpr const char* kPlxUnknownExceptionName = "Zantor::UnknownException";
