#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <type_traits>

#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/record_kinds.h"
#include "platform/dbi/registry/setup/setup_markers.h"
#include "platform/dbi/registry/setup/setup_result.h"

class TPlxServer;

// The frame of the setup record exports. The handle comes first, the result
// pointer last; the body runs under the setup lock and returns the result
// code, which is written (when the pointer is given) only after the body
// ran to its end. An error raised inside makes the export return false with
// the last error set, the result untouched:
//
//   PLXDBI_API bool PlxRegistry_SetSecondUser(uint32_t registry, const uint8_t* user, const uint8_t* second,
//                                             int32_t* result) {
//     return RecordExport("PlxRegistry_SetSecondUser", registry, result,
//                         [&](CPlxClientSetup& setup, const ExportCall& call) {
//                           return setup.SetSecondUser(IdArgument(call, user, "user"),
//                                                      IdArgument(call, second, "second user"));
//                         });
//   }
//
// A body may leave out the ExportCall. It returns a TPlxSetupResult or an
// int32_t (a count); a bool is refused at compile time.

namespace records_shape_detail {

template <class Body, class Object>
decltype(auto) Invoke(Body& body, Object& object, const ExportCall& call) {
  if constexpr (std::is_invocable_v<Body&, Object&, const ExportCall&>) {
    return body(object, call);
  } else {
    return body(object);
  }
}

}  // namespace records_shape_detail

// The registry handle's setup object, held for the call; "Invalid handle
// value" for an unknown handle.
Zantor::ReferencePointer<CPlxClientSetup> RecordSetup(uint32_t registry);
// The server handle's remote server; "Invalid handle value" for an unknown
// handle, EDBI 1000 "Command not implemented: Remote database required." for
// a local server. The handle list's reference is held in the pointer.
Zantor::ReferencePointer<TPlxServer> RecordRemoteServer(uint32_t server);

template <class Body>
bool RecordExport(const char* export_name, uint32_t registry, int32_t* result, Body&& body) noexcept {
  return ExportGuard(export_name, [&](const ExportCall& call) {
    const Zantor::ReferencePointer<CPlxClientSetup> setup = RecordSetup(registry);
    int32_t code = 0;
    {
      const auto guard = setup->LockSetup();
      decltype(auto) returned = records_shape_detail::Invoke(body, *setup, call);
      static_assert(!std::is_same_v<std::decay_t<decltype(returned)>, bool>, "a record body returns a code");
      code = static_cast<int32_t>(returned);
    }
    if (result != nullptr) *result = code;
  });
}

// The same for the PlxServer_ record exports: the body gets the remote server.
template <class Body>
bool ServerRecordExport(const char* export_name, uint32_t server, int32_t* result, Body&& body) noexcept {
  return ExportGuard(export_name, [&](const ExportCall& call) {
    const Zantor::ReferencePointer<TPlxServer> remote = RecordRemoteServer(server);
    decltype(auto) returned = records_shape_detail::Invoke(body, *remote, call);
    static_assert(!std::is_same_v<std::decay_t<decltype(returned)>, bool>, "a record body returns a code");
    const int32_t code = static_cast<int32_t>(returned);
    if (result != nullptr) *result = code;
  });
}

// Arguments -------------------------------------------------------------------

// The caller's 16 bytes as a GUID; a null pointer raises the invalid-parameter
// error naming the parameter (EDBI 1010 "Command '<export>' called with
// invalid parameter '<parameter>'.").
Zantor::Guid IdArgument(const ExportCall& call, const uint8_t* id, const char* parameter);

// An in/out id (a Set that may create its entry): read when made, its value
// written back into the caller's bytes when it goes, also when an error
// leaves the body, so a new entry's id reaches the caller even when a later
// write fails. A null pointer raises as IdArgument does.
class InOutId {
 public:
  InOutId(const ExportCall& call, uint8_t* id, const char* parameter);
  ~InOutId();
  InOutId(const InOutId&) = delete;
  InOutId& operator=(const InOutId&) = delete;

  Zantor::Guid& Value() { return value_; }

 private:
  uint8_t* bytes_;
  Zantor::Guid value_;
};

// Outputs ---------------------------------------------------------------------

// Each writes only when the pointer is given.
void PutId(uint8_t* out, const Zantor::Guid& id);
template <class T, class V>
void PutOutput(T* out, const V& value) {
  if (out != nullptr) *out = static_cast<T>(value);
}

// A text to the caller's string callback, called only when both the function
// and the user value are non-null; the length in bytes (narrow) or UTF-16
// units (wide), without a terminating zero (the text handed out has one).
void DeliverRecordText(TPlxDBIStringCallbackA callback, void* user, std::string_view text);
void DeliverRecordText(TPlxDBIStringCallbackW callback, void* user, std::u16string_view text);

// List exports ----------------------------------------------------------------

// The result of a list export over a fixed list node: srMissing when the
// list operation reported the node absent (-1), else srOk.
inline TPlxSetupResult ListResult(int32_t count) { return count < 0 ? srMissing : srOk; }

// A fixed list node handed to the callback with reset, in tree order (null
// order value) or by the value; srMissing when the node is absent.
TPlxSetupResult ListFixedNode(CPlxClientSetup& setup, TPlxDBIGuidCallback callback, void* user, const char* path,
                              const char* order_name);
// A list export over a child list of one record: the record's id (null
// raises naming the parameter) given to the list operation (a setup member
// or a function of the setup), the list handed to the callback with reset.
template <class List>
bool IdListExport(const char* export_name, uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* id,
                  const char* parameter, void* user, int32_t* result, List list) noexcept {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    TPlxGuidCallbackReceiver receiver(callback, user, true);
    return std::invoke(list, setup, IdArgument(call, id, parameter), receiver);
  });
}

// The export of a fixed list node: ListFixedNode run under RecordExport.
bool FixedListExport(const char* export_name, uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                     int32_t* result, const char* path, const char* order_name) noexcept;
