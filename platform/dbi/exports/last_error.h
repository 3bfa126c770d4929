#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>

#include "framework/base/exception.h"
#include "platform/common/last_error_record.h"

// The last error of each thread that calls the library: set by every failing
// export, its set flag cleared by every succeeding one, read with
// PlxDBIGetLastError.

using TLastError = TPlxLastErrorRecord;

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
