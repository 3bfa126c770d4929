#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

#include "framework/base/exception.h"

// The last error of each thread that calls the library: set by every failing
// export, its set flag cleared by every succeeding one, read with
// PlxDBIGetLastError.

struct TLastError {
  int32_t set_flag;  // 1 while an error is stored
  int32_t error_class;
  int32_t error_code;
  char class_name[500];
  char ansi_message[1024];  // system code page (UTF-8)
  char16_t wide_message[1024];
  char description[5632];

  // Stores an error. Texts are cut to their fields (always NUL-terminated, never
  // inside a UTF-8 sequence); a null class name or description is empty; a
  // missing message is converted from the other one.
  void Set(int32_t error_class, int32_t error_code, const char* class_name, const char* ansi_message,
           const char16_t* wide_message, const char* description);
};
static_assert(sizeof(TLastError) == 9216);
static_assert(offsetof(TLastError, class_name) == 12);
static_assert(offsetof(TLastError, ansi_message) == 512);
static_assert(offsetof(TLastError, wide_message) == 1536);
static_assert(offsetof(TLastError, description) == 3584);

// The calling thread's record, made zeroed on its first use and freed when the thread ends.
TLastError& GetThreadLastError();
// The calling thread's record, or null when it has none yet.
TLastError* FindThreadLastError();
// Records of threads that are alive.
size_t LiveLastErrorRecords();

// The catch handlers of the export guard; each returns false.
bool SetLastErrorFromException(const Zantor::ZantorException& exception);
// Class 0, code 0, "Zantor::GenericException". The wide form is also the
// direct form of exports that detect an error themselves.
bool SetLastErrorFromText(const char* text);
bool SetLastErrorFromWideText(const char16_t* text);
// Class -1, "Zantor::UnknownException".
bool SetLastErrorUnknown();
// The error of the exception being handled (call only inside a catch block);
// false. Never raises.
bool SetLastErrorFromCurrentException() noexcept;
// Success: the set flag goes to 0, the other fields stay.
void ClearThreadLastError();
