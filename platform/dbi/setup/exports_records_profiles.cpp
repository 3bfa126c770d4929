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
  return FixedListExport("PlxRegistry_GetVideoQualityProfiles", registry, callback, user, result,
                         RecordKindListPath(rkVideoProfile), "Order");
}

PLXDBI_API bool PlxRegistry_GetAudioQualityProfiles(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                                    int32_t* result) {
  return FixedListExport("PlxRegistry_GetAudioQualityProfiles", registry, callback, user, result,
                         RecordKindListPath(rkAudioProfile), "Order");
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

// The Get and Set export of one codec record.
#define PLX_CODEC_RECORD_EXPORTS(codec, Record, model)                                                            \
  PLXDBI_API bool PlxRegistry_Get##codec##QualityProfileSettings(uint32_t registry, const uint8_t* profile,     \
                                                                 Record* record, int32_t* result) {             \
    return GetCodec("PlxRegistry_Get" #codec "QualityProfileSettings", registry, profile, record, result,        \
                    &CPlxCommonRegistry::Get##model##QualityProfileSettings);                                  \
  }                                                                                                             \
  PLXDBI_API bool PlxRegistry_Set##codec##QualityProfileSettings(uint32_t registry, const uint8_t* profile,     \
                                                                 const Record* record, int32_t* result) {       \
    return SetCodec("PlxRegistry_Set" #codec "QualityProfileSettings", registry, profile, record, result,        \
                    &CPlxCommonRegistry::Set##model##QualityProfileSettings);                                  \
  }

PLX_CODEC_RECORD_EXPORTS(MrvJpeg, TProfileJpeg, Jpeg)
PLX_CODEC_RECORD_EXPORTS(IPCameraJpeg, TProfileIPCameraJpeg, IPCameraJpeg)
PLX_CODEC_RECORD_EXPORTS(Plugin, TProfilePlugin, Plugin)
PLX_CODEC_RECORD_EXPORTS(H264, TProfileH264, H264)
PLX_CODEC_RECORD_EXPORTS(MrvMpeg2, TProfileMrvMpeg, Mpeg)
PLX_CODEC_RECORD_EXPORTS(Mpeg4, TProfileMpeg4, Mpeg4)
PLX_CODEC_RECORD_EXPORTS(Audio, TProfileAudio, Audio)

#undef PLX_CODEC_RECORD_EXPORTS

}  // extern "C"
