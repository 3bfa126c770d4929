// The record exports of quality profiles: the video and audio lists, the
// common settings and the seven codec records.
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/registry/client_setup/media_setup_records.h"
#include "platform/dbi/setup/records_shape.h"

namespace {

// A codec record's Get or Set: the profile and the caller's record, which
// must be given.
template <class Record>
using CodecGet = TPlxSetupResult (CPlxCommonRegistry::*)(const Zantor::Guid&, Record&);
template <class Record>
using CodecSet = TPlxSetupResult (CPlxCommonRegistry::*)(const Zantor::Guid&, const Record&);

template <class Record>
bool GetCodec(const char* export_name, uint32_t registry, const uint8_t* profile, Record* record, int32_t* result,
              CodecGet<Record> get) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    const Zantor::Guid id = IdArgument(call, profile, "profile");
    if (record == nullptr) RaiseInvalidParameter(export_name, "record");
    return (setup.*get)(id, *record);
  });
}

template <class Record>
bool SetCodec(const char* export_name, uint32_t registry, const uint8_t* profile, const Record* record,
              int32_t* result, CodecSet<Record> set) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    const Zantor::Guid id = IdArgument(call, profile, "profile");
    if (record == nullptr) RaiseInvalidParameter(export_name, "record");
    return (setup.*set)(id, *record);
  });
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxRegistry_GetVideoQualityProfiles(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                    int32_t* result) {
  return RecordExport("PlxRegistry_GetVideoQualityProfiles", registry, result, [&](CPlxClientSetup& setup) {
    return ListFixedNode(setup, callback, user, RecordKindListPath(rkVideoProfile), "Order");
  });
}

PLXDBI_API bool PlxRegistry_GetAudioQualityProfiles(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                    int32_t* result) {
  return RecordExport("PlxRegistry_GetAudioQualityProfiles", registry, result, [&](CPlxClientSetup& setup) {
    return ListFixedNode(setup, callback, user, RecordKindListPath(rkAudioProfile), "Order");
  });
}

PLXDBI_API bool PlxRegistry_GetQualityProfileSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                      const uint8_t* profile, int32_t* order, void* name_user,
                                                      void* description_user, int32_t* result) {
  return RecordExport("PlxRegistry_GetQualityProfileSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        int32_t read = 0;
                        std::u16string name;
                        std::u16string description;
                        const TPlxSetupResult code = GetQualityProfileSettings(
                            setup, IdArgument(call, profile, "profile"), read, name, description);
                        if (code != srOk) return code;
                        PutOutput(order, read);
                        DeliverRecordText(callback, name_user, name);
                        DeliverRecordText(callback, description_user, description);
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_SetQualityProfileSettings(uint32_t registry, uint8_t* profile, int32_t* order,
                                                      const char16_t* name, const char16_t* description,
                                                      int32_t* result) {
  return RecordExport("PlxRegistry_SetQualityProfileSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        InOutId id(call, profile, "profile");
                        if (order == nullptr) RaiseInvalidParameter(call.ExportName(), "order");
                        return setup.SetQualityProfileSettings(id.Value(), *order, name, description);
                      });
}

PLXDBI_API bool PlxRegistry_GetMrvJpegQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                             TProfileJpeg* record, int32_t* result) {
  return GetCodec("PlxRegistry_GetMrvJpegQualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::GetJpegQualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_SetMrvJpegQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                             const TProfileJpeg* record, int32_t* result) {
  return SetCodec("PlxRegistry_SetMrvJpegQualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::SetJpegQualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_GetIPCameraJpegQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                                  TProfileIPCameraJpeg* record, int32_t* result) {
  return GetCodec("PlxRegistry_GetIPCameraJpegQualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::GetIPCameraJpegQualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_SetIPCameraJpegQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                                  const TProfileIPCameraJpeg* record,
                                                                  int32_t* result) {
  return SetCodec("PlxRegistry_SetIPCameraJpegQualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::SetIPCameraJpegQualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_GetPluginQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                            TProfilePlugin* record, int32_t* result) {
  return GetCodec("PlxRegistry_GetPluginQualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::GetPluginQualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_SetPluginQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                            const TProfilePlugin* record, int32_t* result) {
  return SetCodec("PlxRegistry_SetPluginQualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::SetPluginQualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_GetH264QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                          TProfileH264* record, int32_t* result) {
  return GetCodec("PlxRegistry_GetH264QualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::GetH264QualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_SetH264QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                          const TProfileH264* record, int32_t* result) {
  return SetCodec("PlxRegistry_SetH264QualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::SetH264QualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_GetMrvMpeg2QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                              TProfileMrvMpeg* record, int32_t* result) {
  return GetCodec("PlxRegistry_GetMrvMpeg2QualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::GetMpegQualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_SetMrvMpeg2QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                              const TProfileMrvMpeg* record, int32_t* result) {
  return SetCodec("PlxRegistry_SetMrvMpeg2QualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::SetMpegQualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_GetMpeg4QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                           TProfileMpeg4* record, int32_t* result) {
  return GetCodec("PlxRegistry_GetMpeg4QualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::GetMpeg4QualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_SetMpeg4QualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                           const TProfileMpeg4* record, int32_t* result) {
  return SetCodec("PlxRegistry_SetMpeg4QualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::SetMpeg4QualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_GetAudioQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                           TProfileAudio* record, int32_t* result) {
  return GetCodec("PlxRegistry_GetAudioQualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::GetAudioQualityProfileSettings);
}

PLXDBI_API bool PlxRegistry_SetAudioQualityProfileSettings(uint32_t registry, const uint8_t* profile,
                                                           const TProfileAudio* record, int32_t* result) {
  return SetCodec("PlxRegistry_SetAudioQualityProfileSettings", registry, profile, record, result,
                  &CPlxCommonRegistry::SetAudioQualityProfileSettings);
}

}  // extern "C"
