// The telecontrol client and blocking filter record exports: clients, their
// COM ports and network COM ports, the cameras of a port, blocking filters and
// the entries of their three action lists.
#include "framework/base/exception.h"
#include "platform/dbi/registry/client_setup/telecontrol_plc_records.h"
#include "platform/dbi/setup/records_shape.h"

using Zantor::Guid;

namespace {

// An entry list of a blocking filter.
using FilterEntrySetter = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, Guid&, int32_t, int32_t&,
                                                                  const char16_t*);

bool FilterEntry(const char* export_name, uint32_t registry, const uint8_t* filter, uint8_t* entry, int32_t type,
                 int32_t* order, const char16_t* value, int32_t* result, FilterEntrySetter set) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    if (order == nullptr) RaiseInvalidParameter(call.ExportName(), "order");
    const Guid parent = IdArgument(call, filter, "filter");
    InOutId id(call, entry, "entry");
    return (setup.*set)(parent, id.Value(), type, *order, value);
  });
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxRegistry_GetTCClients(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                         int32_t* result) {
  return FixedListExport("PlxRegistry_GetTCClients", registry, callback, user, result,
                         RecordKindListPath(rkTelecontrolClient), nullptr);
}

PLXDBI_API bool PlxRegistry_GetTCClientSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                const uint8_t* client, bool* active, void* name_user,
                                                void* description_user, int32_t* result) {
  return RecordExport("PlxRegistry_GetTCClientSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        TPlxTCClientRecord record;
                        const TPlxSetupResult code =
                            ReadTCClientSettings(setup, IdArgument(call, client, "client"), record);
                        if (code != srOk) return code;
                        PutOutput(active, record.active);
                        DeliverRecordText(callback, name_user, record.name);
                        DeliverRecordText(callback, description_user, record.description);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetTCClientSettings(uint32_t registry, uint8_t* client, bool active,
                                                const char16_t* name, const char16_t* description, int32_t* result) {
  return RecordExport("PlxRegistry_SetTCClientSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        InOutId id(call, client, "client");
                        return setup.SetTCClientSettings(id.Value(), active, name, description) ? srMissing : srOk;
                      });
}

PLXDBI_API bool PlxRegistry_GetTCClientCOMPorts(uint32_t registry, TPlxDBIGuidCallback callback,
                                                const uint8_t* client, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetTCClientCOMPorts", registry, callback, client, "client", user, result,
                      &CPlxClientSetup::GetTCClientCOMPorts);
}

PLXDBI_API bool PlxRegistry_GetTCClientCOMPortSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                       const uint8_t* port, bool* active, int32_t* ser_port_number,
                                                       int32_t* baud_rate, int32_t* data_bit, int32_t* parity,
                                                       int32_t* stop_bits, int32_t* protocol, bool* hw_handshake,
                                                       bool* sw_handshake, void* description_user,
                                                       int32_t* result) {
  return RecordExport("PlxRegistry_GetTCClientCOMPortSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        TPlxTCClientCOMPortRecord record;
                        const TPlxSetupResult code =
                            ReadTCClientCOMPortSettings(setup, IdArgument(call, port, "port"), record);
                        if (code != srOk) return code;
                        PutOutput(active, record.active);
                        PutOutput(ser_port_number, record.ser_port_number);
                        PutOutput(baud_rate, record.baud_rate);
                        PutOutput(data_bit, record.data_bit);
                        PutOutput(parity, record.parity);
                        PutOutput(stop_bits, record.stop_bits);
                        PutOutput(protocol, record.protocol);
                        PutOutput(hw_handshake, record.hw_handshake);
                        PutOutput(sw_handshake, record.sw_handshake);
                        DeliverRecordText(callback, description_user, record.description);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetTCClientCOMPortSettings(uint32_t registry, const uint8_t* client, uint8_t* port,
                                                       bool active, int32_t ser_port_number, int32_t baud_rate,
                                                       int32_t data_bit, int32_t parity, int32_t stop_bits,
                                                       int32_t protocol, bool hw_handshake, bool sw_handshake,
                                                       const char16_t* description, int32_t* result) {
  return RecordExport("PlxRegistry_SetTCClientCOMPortSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid parent = IdArgument(call, client, "client");
                        InOutId id(call, port, "port");
                        return setup.SetTCClientCOMPortSettings(parent, id.Value(), active, ser_port_number,
                                                                baud_rate, data_bit, parity, stop_bits, protocol,
                                                                hw_handshake, sw_handshake, description)
                                   ? srMissing
                                   : srOk;
                      });
}

PLXDBI_API bool PlxRegistry_GetTCClientNetworkCOMPort(uint32_t registry, const uint8_t* port, uint8_t* device,
                                                      int32_t* result) {
  return RecordExport("PlxRegistry_GetTCClientNetworkCOMPort", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        Guid module;
                        if (setup.GetTCClientNetworkCOMPort(IdArgument(call, port, "port"), module)) return srMissing;
                        PutId(device, module);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetTCClientNetworkCOMPort(uint32_t registry, const uint8_t* port, const uint8_t* device,
                                                      int32_t* result) {
  return RecordExport("PlxRegistry_SetTCClientNetworkCOMPort", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetTCClientNetworkCOMPort(IdArgument(call, port, "port"),
                                                               IdArgument(call, device, "device"));
                      });
}

PLXDBI_API bool PlxRegistry_GetTCClientCOMPortChannels(uint32_t registry, TPlxDBIGuidCallback callback,
                                                       const uint8_t* port, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetTCClientCOMPortChannels", registry, callback, port, "port", user, result,
                      &CPlxClientSetup::GetTCClientCOMPortChannels);
}

PLXDBI_API bool PlxRegistry_GetTCClientCOMPortChannelSettings(uint32_t registry, const uint8_t* camera,
                                                              uint8_t* media_channel, int32_t* local_id,
                                                              int32_t* result) {
  return RecordExport("PlxRegistry_GetTCClientCOMPortChannelSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        Guid channel;
                        int32_t number = 0;
                        if (setup.GetTCClientCOMPortChannelSettings(IdArgument(call, camera, "camera"), channel,
                                                                    number)) {
                          return srMissing;
                        }
                        PutId(media_channel, channel);
                        PutOutput(local_id, number);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetTCClientCOMPortChannelSettings(uint32_t registry, const uint8_t* port,
                                                              uint8_t* camera, const uint8_t* media_channel,
                                                              int32_t local_id, int32_t* result) {
  return RecordExport("PlxRegistry_SetTCClientCOMPortChannelSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid parent = IdArgument(call, port, "port");
                        const Guid channel = IdArgument(call, media_channel, "media channel");
                        InOutId id(call, camera, "camera");
                        return setup.SetTCClientCOMPortChannelSettings(parent, id.Value(), channel, local_id);
                      });
}

PLXDBI_API bool PlxRegistry_GetBlockingFilters(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                               int32_t* result) {
  return FixedListExport("PlxRegistry_GetBlockingFilters", registry, callback, user, result,
                         RecordKindListPath(rkBlockingFilter), "Order");
}

PLXDBI_API bool PlxRegistry_GetBlockingFilterSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                      const uint8_t* filter, bool* initially_active, int32_t* order,
                                                      void* name_user, int32_t* result) {
  return RecordExport("PlxRegistry_GetBlockingFilterSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        TPlxBlockingFilterRecord record;
                        const TPlxSetupResult code =
                            ReadBlockingFilterSettings(setup, IdArgument(call, filter, "filter"), record);
                        if (code != srOk) return code;
                        PutOutput(initially_active, record.initially_active);
                        PutOutput(order, record.order);
                        DeliverRecordText(callback, name_user, record.name);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetBlockingFilterSettings(uint32_t registry, uint8_t* filter, bool initially_active,
                                                      int32_t* order, const char16_t* name, int32_t* result) {
  return RecordExport("PlxRegistry_SetBlockingFilterSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        if (order == nullptr) RaiseInvalidParameter(call.ExportName(), "order");
                        InOutId id(call, filter, "filter");
                        return setup.SetBlockingFilterSettings(id.Value(), initially_active, *order, name);
                      });
}

PLXDBI_API bool PlxRegistry_GetBlockingFilterActivateByList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                            const uint8_t* filter, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetBlockingFilterActivateByList", registry, callback, filter, "filter", user, result,
                      &CPlxCommonRegistry::GetBlockingFilterActivateByList);
}

PLXDBI_API bool PlxRegistry_GetBlockingFilterDeactivateByList(uint32_t registry, TPlxDBIGuidCallback callback,
                                                              const uint8_t* filter, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetBlockingFilterDeactivateByList", registry, callback, filter, "filter",
                      user, result, &CPlxCommonRegistry::GetBlockingFilterDeactivateByList);
}

PLXDBI_API bool PlxRegistry_GetBlockingFilterFilterActions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                           const uint8_t* filter, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetBlockingFilterFilterActions", registry, callback, filter, "filter", user, result,
                      &CPlxCommonRegistry::GetBlockingFilterFilterActions);
}

PLXDBI_API bool PlxRegistry_GetBlockingFilterActionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                            const uint8_t* entry, int32_t* type, int32_t* order,
                                                            void* user, int32_t* result) {
  return RecordExport("PlxRegistry_GetBlockingFilterActionSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        // Type and order are read whether or not the caller takes them.
                        int32_t read_type = 0;
                        int32_t read_order = 0;
                        const TPlxSetupResult code = setup.GetBlockingFilterActionSettings(
                            IdArgument(call, entry, "entry"), &read_type, &read_order,
                            user != nullptr ? callback : nullptr, user);
                        if (code != srOk) return code;
                        PutOutput(type, read_type);
                        PutOutput(order, read_order);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetBlockingFilterActivateBySettings(uint32_t registry, const uint8_t* filter,
                                                                uint8_t* entry, int32_t type, int32_t* order,
                                                                const char16_t* value, int32_t* result) {
  return FilterEntry("PlxRegistry_SetBlockingFilterActivateBySettings", registry, filter, entry, type, order, value,
                     result, &CPlxCommonRegistry::SetBlockingFilterActivateBySettings);
}

PLXDBI_API bool PlxRegistry_SetBlockingFilterDeactivateBySettings(uint32_t registry, const uint8_t* filter,
                                                                  uint8_t* entry, int32_t type, int32_t* order,
                                                                  const char16_t* value, int32_t* result) {
  return FilterEntry("PlxRegistry_SetBlockingFilterDeactivateBySettings", registry, filter, entry, type, order,
                     value, result, &CPlxCommonRegistry::SetBlockingFilterDeactivateBySettings);
}

PLXDBI_API bool PlxRegistry_SetBlockingFilterFilterActionSettings(uint32_t registry, const uint8_t* filter,
                                                                  uint8_t* entry, int32_t type, int32_t* order,
                                                                  const char16_t* value, int32_t* result) {
  return FilterEntry("PlxRegistry_SetBlockingFilterFilterActionSettings", registry, filter, entry, type, order,
                     value, result, &CPlxCommonRegistry::SetBlockingFilterFilterActionSettings);
}

}  // extern "C"
