#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/action.h"
#include "platform/common/last_error_record.h"

// The frame of the generic exports: the per-thread last error, the wrapped
// call that keeps every exception inside the library, and the handle casts.
//
//   PLX_EXPORT bool PlxAct_GetActionCode(PlxAction* handle, int32_t* code) {
//     return WrappedCall([&] { Out(code) = Object(handle).GetActionCode(); });
//   }

#define PLX_EXPORT extern "C" __attribute__((visibility("default")))

namespace PlxPLC {

using TPlxActLastError = TPlxLastErrorRecord;

// The thread-local slot of the records; a thread's record is freed when the
// thread ends. Made and freed by the library's load sequence.
void AllocateLastErrorSlot();
void FreeLastErrorSlot();
// The calling thread's record: null when the slot is absent or no record can
// be made; else the one in the slot, or a new zeroed one stored there.
TPlxActLastError* LastErrorSlot() noexcept;
// The calling thread's record, or null when it has none.
TPlxActLastError* FindLastError() noexcept;
// Records of threads that are alive.
size_t LiveLastErrorRecords();
// Stores the exception being handled (call only inside a catch block); nothing
// when the thread has no record.
void StoreCaughtException() noexcept;

// Ends a wrapped body: the export fails and the last error stays as it was.
struct TQuietFailure {};

// The object of a handle; a null handle raises 1008/1 "Invalid handle".
TPlxAction& Object(PlxAction* handle);
// The handle of an object, or null.
inline PlxAction* HandleOf(TPlxMessage* object) {
  return reinterpret_cast<PlxAction*>(static_cast<IPlavikMatchAction*>(object));
}
// One reference to an object, given back at the end of the scope.
class TObjectReference {
 public:
  explicit TObjectReference(TPlxAction* object) : object_(object) {}
  ~TObjectReference() {
    if (object_ != nullptr) object_->Release();
  }
  TObjectReference(const TObjectReference&) = delete;
  TObjectReference& operator=(const TObjectReference&) = delete;
  TPlxAction& operator*() const { return *object_; }
  TPlxAction* operator->() const { return object_; }

 private:
  TPlxAction* object_;
};

[[noreturn]] void RaiseInvalidArgument(const char* name);
// An argument the export writes or reads: null raises the framework's
// invalid-parameter error.
template <class T>
T& Out(T* pointer) {
  if (pointer == nullptr) RaiseInvalidArgument("out argument");
  return *pointer;
}
template <class T>
const T& In(const T* pointer) {
  if (pointer == nullptr) RaiseInvalidArgument("record");
  return *pointer;
}

// The wrapped call: the body runs inside a catch-all; when it completes, the
// thread's pending flag goes to 0 and its result is returned; an exception is
// stored as the thread's last error and `failure` is returned.
template <class Result, class Body>
Result Wrapped(Result failure, Body&& body) noexcept {
  try {
    Result result = body();
    if (TPlxActLastError* record = LastErrorSlot()) record->set_flag = 0;
    return result;
  } catch (const TQuietFailure&) {
    return failure;
  } catch (...) {
    StoreCaughtException();
    return failure;
  }
}

// A boolean export whose body has no result of its own: true when it completes.
template <class Body>
bool WrappedCall(Body&& body) noexcept {
  return Wrapped(false, [&] {
    body();
    return true;
  });
}

// An export that hands out a new object: the handle of what `make` returns
// (it holds the caller's reference), null when that is null or raises.
template <class Make>
PlxAction* Created(Make&& make) noexcept {
  return Wrapped<PlxAction*>(nullptr, [&] { return HandleOf(make()); });
}

}  // namespace PlxPLC
