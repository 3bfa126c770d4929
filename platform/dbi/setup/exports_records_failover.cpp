// The failover host, DLSDSS and media channel id patching record exports. The
// failover entry exports read and write any node of the id they are given.
#include <cstring>
#include <utility>

#include "framework/base/exception.h"
#include "platform/dbi/registry/client_setup/failover_records.h"
#include "platform/dbi/setup/records_shape.h"

using Zantor::Guid;

namespace {

static_assert(sizeof(TPlxGuidValue) == sizeof(Guid), "a GUID by value is its 16 bytes");

Guid GuidOf(const TPlxGuidValue& value) {
  Guid guid;
  std::memcpy(static_cast<void*>(&guid), &value, sizeof guid);
  return guid;
}

// The queries give 1 (qrMissing) or 14 as setup results of the same numbers.
TPlxSetupResult ResultOf(TPlxQueryResult code) { return static_cast<TPlxSetupResult>(code); }

}  // namespace

extern "C" {

// Failover hosts -----------------------------------------------------------------

PLXDBI_API bool PlxRegistry_GetObsilaFailoverHosts(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                   int32_t* result) {
  return FixedListExport("PlxRegistry_GetObsilaFailoverHosts", registry, callback, user, result,
                         kObsilaHostsPath, nullptr);
}

PLXDBI_API bool PlxRegistry_AddObsilaFailoverHostIfNotExists(uint32_t registry, const char16_t* hostname,
                                                             uint8_t* host, int32_t* result) {
  return RecordExport("PlxRegistry_AddObsilaFailoverHostIfNotExists", registry, result, [&](CPlxClientSetup& setup) {
    Guid found;
    const TPlxSetupResult code = AddObsilaFailoverHost(setup, hostname, found);
    PutId(host, found);
    return code;
  });
}

PLXDBI_API bool PlxRegistry_FindObsilaFailoverHostByHostname(uint32_t registry, const char16_t* hostname,
                                                             uint8_t* host, int32_t* result) {
  return RecordExport("PlxRegistry_FindObsilaFailoverHostByHostname", registry, result, [&](CPlxClientSetup& setup) {
    // The output keeps its bytes when the list is absent.
    Guid found;
    if (host != nullptr) std::memcpy(static_cast<void*>(&found), host, sizeof found);
    const TPlxSetupResult code = FindObsilaFailoverHost(setup, hostname, found);
    PutId(host, found);
    return code;
  });
}

PLXDBI_API bool PlxRegistry_GetObsilaFailoverHostname(uint32_t registry, TPlxGuidValue host,
                                                      TPlxDBIStringCallbackW callback, int32_t ignored1,
                                                      int32_t ignored2, void* hostname_user, int32_t* result) {
  (void)ignored1;
  (void)ignored2;
  return RecordExport("PlxRegistry_GetObsilaFailoverHostname", registry, result, [&](CPlxClientSetup& setup) {
    std::u16string hostname;
    const TPlxQueryResult code = setup.GetObsilaFailoverHostname(GuidOf(host), hostname);
    if (code != qrOk) return ResultOf(code);
    DeliverRecordText(callback, hostname_user, hostname);
    return srOk;
  });
}

PLXDBI_API bool PlxRegistry_AddObsilaFailoverMediaChannelsOnHost(uint32_t registry, TPlxGuidValue host,
                                                                 TPlxGuidValue media_channel, bool enable,
                                                                 uint8_t* entry, int32_t* result) {
  return RecordExport("PlxRegistry_AddObsilaFailoverMediaChannelsOnHost", registry, result,
                      [&](CPlxClientSetup& setup) {
                        Guid created;
                        const TPlxQueryResult code = setup.AddObsilaFailoverMediaChannelsOnHost(
                            GuidOf(host), GuidOf(media_channel), enable, created);
                        if (code != qrOk) return ResultOf(code);
                        PutId(entry, created);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_RemoveObsilaFailoverMediaChannelsOnHost(uint32_t registry, TPlxGuidValue entry,
                                                                    int32_t* result) {
  return RecordExport("PlxRegistry_RemoveObsilaFailoverMediaChannelsOnHost", registry, result,
                      [&](CPlxClientSetup& setup) {
                        return ResultOf(setup.RemoveObsilaFailoverMediaChannelsOnHost(GuidOf(entry)));
                      });
}

PLXDBI_API bool PlxRegistry_GetObsilaFailoverMediaChannelsOnHost(uint32_t registry, TPlxDBIGuidCallback callback,
                                                                 void* user, TPlxGuidValue host, int32_t* result) {
  return RecordExport("PlxRegistry_GetObsilaFailoverMediaChannelsOnHost", registry, result,
                      [&](CPlxClientSetup& setup) {
                        TPlxGuidCallbackReceiver receiver(callback, user, true);
                        return ListObsilaFailoverMediaChannels(setup, GuidOf(host), receiver);
                      });
}

PLXDBI_API bool PlxRegistry_IsObsilaFailoverMediaChannelEnabled(uint32_t registry, TPlxGuidValue entry, bool* enabled,
                                                                int32_t* result) {
  return RecordExport("PlxRegistry_IsObsilaFailoverMediaChannelEnabled", registry, result,
                      [&](CPlxClientSetup& setup) {
                        bool flag = false;
                        const TPlxQueryResult code = setup.IsObsilaFailoverMediaChannelEnabled(GuidOf(entry), flag);
                        if (code != qrOk) return ResultOf(code);
                        PutOutput(enabled, flag);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetObsilaFailoverMediaChannelEnabled(uint32_t registry, TPlxGuidValue entry, bool enabled,
                                                                 int32_t* result) {
  return RecordExport("PlxRegistry_SetObsilaFailoverMediaChannelEnabled", registry, result,
                      [&](CPlxClientSetup& setup) {
                        return ResultOf(setup.SetObsilaFailoverMediaChannelEnabled(GuidOf(entry), enabled));
                      });
}

PLXDBI_API bool PlxRegistry_GetObsilaFailoverMediaChannel(uint32_t registry, TPlxGuidValue entry,
                                                          uint8_t* media_channel, int32_t* result) {
  return RecordExport("PlxRegistry_GetObsilaFailoverMediaChannel", registry, result, [&](CPlxClientSetup& setup) {
    Guid channel;
    const TPlxQueryResult code = setup.GetObsilaFailoverMediaChannel(GuidOf(entry), channel);
    if (code != qrOk) return ResultOf(code);
    PutId(media_channel, channel);
    return srOk;
  });
}

PLXDBI_API bool PlxRegistry_SetObsilaFailoverVCAAlgorithmsEnable(uint32_t registry, TPlxGuidValue entry,
                                                                 const char* algorithm, bool enable,
                                                                 int32_t* result) {
  return RecordExport("PlxRegistry_SetObsilaFailoverVCAAlgorithmsEnable", registry, result,
                      [&](CPlxClientSetup& setup) {
                        return ResultOf(setup.SetObsilaFailoverVCAAlgorithmsEnable(GuidOf(entry), algorithm, enable));
                      });
}

PLXDBI_API bool PlxRegistry_IsObsilaFailoverVCAAlgorithmsEnable(uint32_t registry, TPlxGuidValue entry,
                                                                const char* algorithm, bool* enabled,
                                                                int32_t* result) {
  return RecordExport("PlxRegistry_IsObsilaFailoverVCAAlgorithmsEnable", registry, result,
                      [&](CPlxClientSetup& setup) {
                        bool flag = false;
                        const TPlxQueryResult code =
                            setup.IsObsilaFailoverVCAAlgorithmsEnable(GuidOf(entry), algorithm, flag);
                        if (code != qrOk) return ResultOf(code);
                        PutOutput(enabled, flag);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_GetObsilaFailoverVCAMetaDataSettings(uint32_t registry, TPlxGuidValue entry,
                                                                 bool* metadata_enable, int64_t* metadata_depth,
                                                                 int32_t* result) {
  return RecordExport("PlxRegistry_GetObsilaFailoverVCAMetaDataSettings", registry, result,
                      [&](CPlxClientSetup& setup) {
                        bool enable = false;
                        int64_t depth = 0;
                        const TPlxQueryResult code =
                            setup.GetObsilaFailoverVCAMetaDataSettings(GuidOf(entry), enable, depth);
                        if (code != qrOk) return ResultOf(code);
                        PutOutput(metadata_enable, enable);
                        PutOutput(metadata_depth, depth);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetObsilaFailoverVCAMetaDataSettings(uint32_t registry, TPlxGuidValue entry,
                                                                 bool metadata_enable, int64_t metadata_depth,
                                                                 int32_t* result) {
  return RecordExport("PlxRegistry_SetObsilaFailoverVCAMetaDataSettings", registry, result,
                      [&](CPlxClientSetup& setup) {
                        return ResultOf(setup.SetObsilaFailoverVCAMetaDataSettings(GuidOf(entry), metadata_enable,
                                                                                   metadata_depth));
                      });
}

// DLSDSS settings ------------------------------------------------------------------

PLXDBI_API bool PlxRegistry_GetDLSDSSSettings(uint32_t registry, const uint8_t* node, int32_t* resolution,
                                              int32_t* min_dls_h_size, int32_t* min_dls_v_size, int32_t* result) {
  return RecordExport("PlxRegistry_GetDLSDSSSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        int32_t read_resolution = 0;
                        int32_t read_h_size = 0;
                        int32_t read_v_size = 0;
                        const TPlxQueryResult code = setup.GetDLSDSSSettings(IdArgument(call, node, "node"),
                                                                             read_resolution, read_h_size,
                                                                             read_v_size);
                        if (code != qrOk) return ResultOf(code);
                        PutOutput(resolution, read_resolution);
                        PutOutput(min_dls_h_size, read_h_size);
                        PutOutput(min_dls_v_size, read_v_size);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetDLSDSSSettings(uint32_t registry, uint8_t* node, const int32_t* resolution,
                                              const int32_t* min_dls_h_size, const int32_t* min_dls_v_size,
                                              int32_t* result) {
  return RecordExport("PlxRegistry_SetDLSDSSSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        for (const auto& [value, name] : {std::pair{resolution, "resolution"},
                                                          std::pair{min_dls_h_size, "minimum horizontal size"},
                                                          std::pair{min_dls_v_size, "minimum vertical size"}}) {
                          if (value == nullptr) RaiseInvalidParameter(call.ExportName(), name);
                        }
                        InOutId id(call, node, "node");
                        return setup.SetDLSDSSSettings(id.Value(), *resolution, *min_dls_h_size, *min_dls_v_size);
                      });
}

// Media channel id patching ------------------------------------------------------------

PLXDBI_API bool PlxRegistry_PatchMediaChannelIDActionsByOffset(uint32_t registry, int64_t offset, int32_t* result) {
  return RecordExport("PlxRegistry_PatchMediaChannelIDActionsByOffset", registry, result, [&](CPlxClientSetup& setup) {
    return setup.PatchMediaChannelIDActionsByOffset(offset);
  });
}

PLXDBI_API bool PlxRegistry_PatchMediaChannelIDActionsByList(uint32_t registry, const int64_t* old_ids,
                                                             const int64_t* new_ids, int32_t count, int32_t* result) {
  return RecordExport("PlxRegistry_PatchMediaChannelIDActionsByList", registry, result, [&](CPlxClientSetup& setup) {
    return setup.PatchMediaChannelIDActionsByList(old_ids, new_ids, count);
  });
}

}  // extern "C"
