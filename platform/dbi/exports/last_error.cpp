#include "platform/dbi/exports/last_error.h"

#include "platform/dbi/exports/library_objects.h"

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
  GetThreadLastError().Set(0, 0, kPlxGenericExceptionName, text, nullptr, nullptr);
  return false;
}

bool SetLastErrorFromWideText(const char16_t* text) {
  GetThreadLastError().Set(0, 0, kPlxGenericExceptionName, nullptr, text, nullptr);
  return false;
}

bool SetLastErrorUnknown() {
  GetThreadLastError().Set(-1, 0, kPlxUnknownExceptionName, kPlxUnknownExceptionName, nullptr, nullptr);
  return false;
}

bool SetLastErrorFromCurrentException() noexcept {
  try {
    GetThreadLastError().SetFromCurrentException();
  } catch (...) {
    // The record could not be made or filled.
  }
  return false;
}

void ClearThreadLastError() {
  // A thread without a record has no error to clear.
  if (TLastError* record = FindThreadLastError()) record->set_flag = 0;
}
