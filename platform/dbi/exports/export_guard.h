#pragma once

#include <cstdint>
#include <type_traits>

#include "framework/base/exception.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/exports/last_error.h"

// The frame of every export: size checks, the handle lookup and the call run
// inside the guard; a success clears the thread's set flag, every exception
// becomes a false result and the thread's last error. No exception leaves.
//
//   bool PlxServer_Ping(uint32_t server, int32_t size) {
//     return ExportGuard("PlxServer_Ping", [&] { ServerHandles().FindAs<TPlxServer>(server)->Ping(size); });
//   }

// What a guarded body knows of its export.
class ExportCall {
 public:
  explicit ExportCall(const char* export_name) : export_name_(export_name) {}

  const char* ExportName() const { return export_name_; }
  // Unless accepted, raises the invalid-parameter error naming the record's
  // size field ("TPlxServerConnectParams.Size"). Size checks come first.
  void CheckSize(bool accepted, const char* size_field) const {
    if (!accepted) RaiseInvalidParameter(export_name_, size_field);
  }

 private:
  const char* export_name_;
};

// The out value an export must write: null raises the invalid-parameter error
// naming it.
template <class T>
T& RequiredOut(T* out, const char* parameter, const ExportCall& call) {
  if (out == nullptr) Zantor::ThrowInvalidParameter(parameter, call.ExportName());
  return *out;
}

namespace export_guard_detail {

template <class Body>
decltype(auto) Invoke(Body& body, const ExportCall& call) {
  if constexpr (std::is_invocable_v<Body&, const ExportCall&>) {
    return body(call);
  } else {
    return body();
  }
}

}  // namespace export_guard_detail

// The body takes the ExportCall or nothing. References it holds are released
// when it returns, before the set flag is cleared.
template <class Body>
bool ExportGuard(const char* export_name, Body&& body) noexcept {
  try {
    const ExportCall call(export_name);
    export_guard_detail::Invoke(body, call);
    ClearThreadLastError();
    return true;
  } catch (...) {
    return SetLastErrorFromCurrentException();
  }
}

// An export that creates an object: the out-handle is 0 before the guard
// runs and receives the handle that the body returns.
template <class Body>
bool ExportGuard(const char* export_name, uint32_t* handle, Body&& body) noexcept {
  if (handle != nullptr) *handle = 0;
  return ExportGuard(export_name, [&](const ExportCall& call) {
    const uint32_t created = export_guard_detail::Invoke(body, call);
    if (handle != nullptr) *handle = created;
  });
}
