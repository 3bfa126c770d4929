// The shared parts of the setup record exports.
#include "platform/dbi/setup/records_shape.h"

#include <cstring>
#include <string>

#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/setup/exports_nodes.h"
#include "platform/dbi/server/plx_server.h"

using Zantor::Guid;

Zantor::ReferencePointer<CPlxClientSetup> RecordSetup(uint32_t registry) { return FindRegistry(registry); }

Zantor::ReferencePointer<TPlxServer> RecordRemoteServer(uint32_t server) {
  Zantor::ReferencePointer<TPlxServer> found = ServerHandles().FindAs<TPlxServer>(server);
  found->GetRemoteServer(0);
  return found;
}

Guid IdArgument(const ExportCall& call, const uint8_t* id, const char* parameter) {
  if (id == nullptr) RaiseInvalidParameter(call.ExportName(), parameter);
  Guid guid;
  std::memcpy(&guid, id, sizeof guid);
  return guid;
}

InOutId::InOutId(const ExportCall& call, uint8_t* id, const char* parameter)
    : bytes_(id), value_(IdArgument(call, id, parameter)) {}

InOutId::~InOutId() { std::memcpy(bytes_, &value_, sizeof value_); }

void PutId(uint8_t* out, const Guid& id) {
  if (out != nullptr) std::memcpy(out, &id, sizeof id);
}

void DeliverRecordText(TPlxDBIStringCallbackA callback, void* user, std::string_view text) {
  if (callback == nullptr || user == nullptr) return;
  const std::string copy(text);
  callback(user, copy.c_str(), static_cast<int32_t>(copy.size()));
}

void DeliverRecordText(TPlxDBIStringCallbackW callback, void* user, std::u16string_view text) {
  if (callback == nullptr || user == nullptr) return;
  const std::u16string copy(text);
  callback(user, copy.c_str(), static_cast<int32_t>(copy.size()));
}

TPlxSetupResult ListFixedNode(CPlxClientSetup& setup, TPlxDBIGuidCallback callback, void* user, const char* path,
                              const char* order_name) {
  const int32_t count = order_name != nullptr ? setup.GetSortedGUIDList(callback, user, path, order_name, true)
                                              : setup.GetGUIDList(callback, user, path, true);
  return ListResult(count);
}

bool FixedListExport(const char* export_name, uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                     int32_t* result, const char* path, const char* order_name) noexcept {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup) {
    return ListFixedNode(setup, callback, user, path, order_name);
  });
}
