// The setup record exports of hardware modules with their DSP channels and
// I/O entries, camera channels, media channels and their inputs and outputs,
// and the analytics templates kept in a media channel's tree.
#include <string>

#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/setup/exports_nodes.h"
#include "platform/dbi/setup/records_shape.h"

namespace {

using Zantor::Guid;

template <class T>
T& Required(const ExportCall& call, T* argument, const char* parameter) {
  if (argument == nullptr) RaiseInvalidParameter(call.ExportName(), parameter);
  return *argument;
}

TPlxSetupResult FoundOrMissing(bool missing) { return missing ? srMissing : srOk; }

using FlagRead = TPlxSetupResult (CPlxClientSetup::*)(const Guid&, bool&);

// A flag of the node the id names, written only with srOk.
bool ReadFlag(const char* export_name, uint32_t registry, const uint8_t* id, const char* parameter, bool* out,
              int32_t* result, FlagRead read) {
  return RecordExport(export_name, registry, result, [&](CPlxClientSetup& setup, const ExportCall& call) {
    bool flag = false;
    const TPlxSetupResult found = (setup.*read)(IdArgument(call, id, parameter), flag);
    if (found == srOk) PutOutput(out, flag);
    return found;
  });
}

}  // namespace

extern "C" {

// Hardware modules -------------------------------------------------------------

PLXDBI_API bool PlxRegistry_GetHardwareDSPs(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* module,
                                            void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetHardwareDSPs", registry, callback, module, "module", user, result,
                      &CPlxClientSetup::GetHardwareDSPs);
}

PLXDBI_API bool PlxRegistry_GetHardwareInputs(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* module,
                                              void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetHardwareInputs", registry, callback, module, "module", user, result,
                      &CPlxClientSetup::GetHardwareInputs);
}

PLXDBI_API bool PlxRegistry_GetHardwareOutputs(uint32_t registry, TPlxDBIGuidCallback callback, const uint8_t* module,
                                               void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetHardwareOutputs", registry, callback, module, "module", user, result,
                      &CPlxClientSetup::GetHardwareOutputs);
}

PLXDBI_API bool PlxRegistry_GetHardwareModuleSettings(uint32_t registry, TPlxDBIStringCallbackA narrow,
                                                      TPlxDBIStringCallbackW wide, const uint8_t* module,
                                                      void* serial_number_user, bool* active, void* module_name_user,
                                                      void* type_user, void* subtype_user, int32_t* result) {
  return RecordExport("PlxRegistry_GetHardwareModuleSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        std::string serial_number, type, subtype;
                        std::u16string module_name;
                        bool is_active = false;
                        const TPlxSetupResult found = setup.GetHardwareModuleSettings(
                            IdArgument(call, module, "module"), serial_number, is_active, module_name, type, subtype);
                        if (found != srOk) return found;
                        PutOutput(active, is_active);
                        DeliverRecordText(narrow, serial_number_user, serial_number);
                        DeliverRecordText(wide, module_name_user, module_name);
                        DeliverRecordText(narrow, type_user, type);
                        DeliverRecordText(narrow, subtype_user, subtype);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetHardwareModuleSettings(uint32_t registry, uint8_t* module, const char* serial_number,
                                                      bool active, const char16_t* module_name, const char* type,
                                                      const char* subtype, int32_t* result) {
  return RecordExport("PlxRegistry_SetHardwareModuleSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        InOutId id(call, module, "module");
                        return FoundOrMissing(setup.SetHardwareModuleSettings(id.Value(), serial_number, active,
                                                                              module_name, type, subtype));
                      });
}

PLXDBI_API bool PlxRegistry_GetHardwareDSPSettings(uint32_t registry, TPlxDBIStringCallbackA callback,
                                                   const uint8_t* channel, int32_t* id, void* user, int32_t* result) {
  return RecordExport("PlxRegistry_GetHardwareDSPSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        int32_t channel_id = 0;
                        std::string package;
                        const TPlxSetupResult found =
                            setup.GetHardwareDSPSettings(IdArgument(call, channel, "channel"), channel_id, package);
                        if (found != srOk) return found;
                        PutOutput(id, channel_id);
                        DeliverRecordText(callback, user, package);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetHardwareDSPSettings(uint32_t registry, const uint8_t* module, uint8_t* channel,
                                                   int32_t id, const char* function_package, int32_t* result) {
  return RecordExport("PlxRegistry_SetHardwareDSPSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid module_id = IdArgument(call, module, "module");
                        InOutId channel_id(call, channel, "channel");
                        return setup.SetHardwareDSPSettings(module_id, channel_id.Value(), id, function_package);
                      });
}

PLXDBI_API bool PlxRegistry_GetIPCameraAddress(uint32_t registry, TPlxDBIStringCallbackW callback,
                                               const uint8_t* module, void* user, int32_t* result) {
  return RecordExport("PlxRegistry_GetIPCameraAddress", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        std::u16string address;
                        const TPlxSetupResult found =
                            setup.GetIPCameraAddress(IdArgument(call, module, "module"), address);
                        if (found == srOk) DeliverRecordText(callback, user, address);
                        return found;
                      });
}

PLXDBI_API bool PlxRegistry_SetIPCameraAddress(uint32_t registry, const uint8_t* module, const char16_t* address,
                                               int32_t* result) {
  return RecordExport("PlxRegistry_SetIPCameraAddress", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetIPCameraAddress(IdArgument(call, module, "module"), address);
                      });
}

PLXDBI_API bool PlxRegistry_GetHardwareIOSettings(uint32_t registry, const uint8_t* channel, int32_t* id,
                                                  int32_t* result) {
  return RecordExport("PlxRegistry_GetHardwareIOSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        int32_t channel_id = 0;
                        const TPlxSetupResult found =
                            setup.GetHardwareIOSettings(IdArgument(call, channel, "channel"), channel_id);
                        if (found == srOk) PutOutput(id, channel_id);
                        return found;
                      });
}

PLXDBI_API bool PlxRegistry_SetHardwareIOSettings(uint32_t registry, const uint8_t* module, uint8_t* channel,
                                                  int32_t id, int32_t* result) {
  return RecordExport("PlxRegistry_SetHardwareIOSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid module_id = IdArgument(call, module, "module");
                        InOutId channel_id(call, channel, "channel");
                        return setup.SetHardwareIOSettings(module_id, channel_id.Value(), id);
                      });
}

// Camera channels ----------------------------------------------------------------

PLXDBI_API bool PlxRegistry_GetIPCameraChannelPTZ(uint32_t registry, const uint8_t* channel, bool* ptz,
                                                  int32_t* result) {
  return ReadFlag("PlxRegistry_GetIPCameraChannelPTZ", registry, channel, "channel", ptz, result,
                  &CPlxClientSetup::GetIPCameraChannelPTZ);
}

PLXDBI_API bool PlxRegistry_SetIPCameraChannelPTZ(uint32_t registry, const uint8_t* channel, bool ptz,
                                                  int32_t* result) {
  return RecordExport("PlxRegistry_SetIPCameraChannelPTZ", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetIPCameraChannelPTZ(IdArgument(call, channel, "channel"), ptz);
                      });
}

PLXDBI_API bool PlxRegistry_GetFishEyeDewarpingCameraChannel(uint32_t registry, const uint8_t* channel,
                                                             bool* fish_eye, int32_t* result) {
  return ReadFlag("PlxRegistry_GetFishEyeDewarpingCameraChannel", registry, channel, "channel", fish_eye, result,
                  &CPlxClientSetup::GetFishEyeDewarpingCameraChannel);
}

PLXDBI_API bool PlxRegistry_IsFishEyeCam(uint32_t registry, const uint8_t* media_channel, bool* fish_eye,
                                         int32_t* result) {
  return RecordExport("PlxRegistry_IsFishEyeCam", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        bool flag = false;
                        const TPlxQueryResult found =
                            setup.IsFishEyeCam(IdArgument(call, media_channel, "media channel"), flag);
                        if (found == qrOk) PutOutput(fish_eye, flag);
                        return static_cast<int32_t>(found);
                      });
}

PLXDBI_API bool PlxRegistry_GetFishEyeDewarpingSettings(uint32_t registry, const uint8_t* media_channel,
                                                        TPlxDBIStringCallbackA callback, void* user, int32_t* result) {
  return RecordExport("PlxRegistry_GetFishEyeDewarpingSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        std::string xml;
                        const TPlxSetupResult found =
                            setup.GetFishEyeDewarpingSettings(IdArgument(call, media_channel, "media channel"), xml);
                        if (found == srOk) DeliverRecordText(callback, user, xml);
                        return found;
                      });
}

PLXDBI_API bool PlxRegistry_GetPrivacyMaskingSettings(uint32_t registry, const uint8_t* media_channel,
                                                      const uint8_t* template_id, TPlxDBIStringCallbackA callback,
                                                      void* user, int32_t* result) {
  return RecordExport("PlxRegistry_GetPrivacyMaskingSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        std::string xml;
                        const TPlxSetupResult found = setup.GetPrivacyMaskingSettings(
                            IdArgument(call, media_channel, "media channel"), IdArgument(call, template_id, "template"),
                            xml);
                        if (found == srOk) DeliverRecordText(callback, user, xml);
                        return found;
                      });
}

// Media channels, inputs and outputs -----------------------------------------------

PLXDBI_API bool PlxRegistry_GetMediaChannelSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                    const uint8_t* entry, int64_t* mapped_id, int32_t* global_number,
                                                    bool* active, void* name_user, void* description_user,
                                                    int32_t* result) {
  return RecordExport("PlxRegistry_GetMediaChannelSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        int64_t read_mapped_id = 0;
                        int32_t read_number = 0;
                        bool read_active = false;
                        std::u16string name, description;
                        const TPlxSetupResult found =
                            setup.GetMediaChannelSettings(IdArgument(call, entry, "entry"), read_mapped_id,
                                                          read_number, read_active, name, description);
                        if (found != srOk) return found;
                        PutOutput(mapped_id, read_mapped_id);
                        PutOutput(global_number, read_number);
                        PutOutput(active, read_active);
                        DeliverRecordText(callback, name_user, name);
                        DeliverRecordText(callback, description_user, description);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetMediaChannelSettings(uint32_t registry, uint8_t* entry, int32_t global_number,
                                                    bool active, const char16_t* name, const char16_t* description,
                                                    int32_t* result) {
  return RecordExport("PlxRegistry_SetMediaChannelSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        InOutId id(call, entry, "entry");
                        return setup.SetMediaChannelSettings(id.Value(), global_number, active, name, description);
                      });
}

PLXDBI_API bool PlxRegistry_FindMediaChannelByGlobalID(uint32_t registry, int32_t global_number,
                                                       TPlxRegNodeHandle* node, int32_t* result) {
  return RecordExport("PlxRegistry_FindMediaChannelByGlobalID", registry, result, [&](CPlxClientSetup& setup) {
    Zantor::TPlxRegNode* found_node = nullptr;
    const TPlxSetupResult found = setup.FindMediaChannelByGlobalID(global_number, found_node);
    if (found == srOk) PutOutput(node, HandleOf(found_node));
    return found;
  });
}

PLXDBI_API bool PlxRegistry_GetMediaChannelHardwareAssignment(uint32_t registry, const uint8_t* media_channel,
                                                              uint8_t* module, uint8_t* hardware_channel,
                                                              int32_t* result) {
  return RecordExport("PlxRegistry_GetMediaChannelHardwareAssignment", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        Guid module_id = NoneGuid;
                        Guid channel_id;
                        const TPlxSetupResult found = setup.GetMediaChannelHardwareAssignment(
                            IdArgument(call, media_channel, "media channel"), module_id, channel_id);
                        // The module is always written: the null id unless found.
                        PutId(module, module_id);
                        if (found == srOk) PutId(hardware_channel, channel_id);
                        return found;
                      });
}

PLXDBI_API bool PlxRegistry_SetMediaChannelHardwareAssignment(uint32_t registry, const uint8_t* media_channel,
                                                              const uint8_t* hardware_channel, int32_t* result) {
  return RecordExport("PlxRegistry_SetMediaChannelHardwareAssignment", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetMediaChannelHardwareAssignment(
                            IdArgument(call, media_channel, "media channel"),
                            IdArgument(call, hardware_channel, "hardware channel"));
                      });
}

PLXDBI_API bool PlxRegistry_GetMediaChannelTelecontrolAssignment(uint32_t registry, const uint8_t* media_channel,
                                                                 uint8_t* client, uint8_t* port, uint8_t* camera,
                                                                 int32_t* result) {
  return RecordExport("PlxRegistry_GetMediaChannelTelecontrolAssignment", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        Guid client_id = NoneGuid, port_id = NoneGuid, camera_id = NoneGuid;
                        const TPlxSetupResult found = setup.GetMediaChannelTelecontrolAssignment(
                            IdArgument(call, media_channel, "media channel"), client_id, port_id, camera_id);
                        // All three are written: the null id where nothing was found.
                        PutId(client, client_id);
                        PutId(port, port_id);
                        PutId(camera, camera_id);
                        return found;
                      });
}

// The flag stands in the place of the result code.
PLXDBI_API bool PlxRegistry_IsTelecontrolCamera(uint32_t registry, const uint8_t* media_channel, bool* flag) {
  return ExportGuard("PlxRegistry_IsTelecontrolCamera", [&](const ExportCall& call) {
    const Zantor::ReferencePointer<CPlxClientSetup> setup = RecordSetup(registry);
    const Guid channel = IdArgument(call, media_channel, "media channel");
    const bool telecontrol = setup->IsTelecontrolCamera(channel);
    PutOutput(flag, telecontrol);
  });
}

PLXDBI_API bool PlxRegistry_GetAVChannelTestPattern(uint32_t registry, const uint8_t* media_channel,
                                                    bool* test_pattern, int32_t* result) {
  return ReadFlag("PlxRegistry_GetAVChannelTestPattern", registry, media_channel, "media channel", test_pattern,
                  result, &CPlxClientSetup::GetAVChannelTestPattern);
}

PLXDBI_API bool PlxRegistry_SetAVChannelTestPattern(uint32_t registry, const uint8_t* media_channel,
                                                    bool test_pattern, int32_t* result) {
  return RecordExport("PlxRegistry_SetAVChannelTestPattern", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetAVChannelTestPattern(IdArgument(call, media_channel, "media channel"),
                                                             test_pattern);
                      });
}

// Analytics templates in a media channel's tree ------------------------------------

PLXDBI_API bool PlxRegistry_GetIASTemplates(uint32_t registry, TPlxDBIGuidCallback callback,
                                            const uint8_t* media_channel, int32_t kind, void* user, int32_t* result) {
  return RecordExport("PlxRegistry_GetIASTemplates", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        TPlxGuidCallbackReceiver receiver(callback, user, true);
                        return setup.GetIASTemplates(IdArgument(call, media_channel, "media channel"), kind, receiver);
                      });
}

PLXDBI_API bool PlxRegistry_GetIASTemplateCommonSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                         const void* unused, const uint8_t* template_id, void* user,
                                                         int32_t* order, int32_t* result) {
  (void)unused;
  return RecordExport("PlxRegistry_GetIASTemplateCommonSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        std::u16string name;
                        int32_t read_order = 0;
                        const TPlxSetupResult found = setup.GetIASTemplateCommonSettings(
                            IdArgument(call, template_id, "template"), name, read_order);
                        if (found != srOk) return found;
                        PutOutput(order, read_order);
                        DeliverRecordText(callback, user, name);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_GetIASChannelActive(uint32_t registry, const uint8_t* media_channel, int32_t kind,
                                                bool* active, int32_t* result) {
  return RecordExport("PlxRegistry_GetIASChannelActive", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        bool flag = false;
                        const TPlxSetupResult found =
                            setup.GetIASChannelActive(IdArgument(call, media_channel, "media channel"), kind, flag);
                        if (found == srOk) PutOutput(active, flag);
                        return found;
                      });
}

PLXDBI_API bool PlxRegistry_SetIASChannelActive(uint32_t registry, const uint8_t* media_channel, int32_t kind,
                                                bool active, int32_t* result) {
  return RecordExport("PlxRegistry_SetIASChannelActive", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetIASChannelActive(IdArgument(call, media_channel, "media channel"), kind,
                                                         active);
                      });
}

PLXDBI_API bool PlxRegistry_GetTemplateChannelActive(uint32_t registry, int32_t kind, const uint8_t* media_channel,
                                                     bool* active, int32_t* result) {
  return RecordExport("PlxRegistry_GetTemplateChannelActive", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        bool flag = false;
                        const TPlxSetupResult found = setup.GetTemplateChannelActive(
                            kind, IdArgument(call, media_channel, "media channel"), flag);
                        if (found == srOk) PutOutput(active, flag);
                        return found;
                      });
}

PLXDBI_API bool PlxRegistry_SetTemplateChannelActive(uint32_t registry, int32_t kind, const uint8_t* media_channel,
                                                     bool active, int32_t* result) {
  return RecordExport("PlxRegistry_SetTemplateChannelActive", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.SetTemplateChannelActive(kind, IdArgument(call, media_channel, "media channel"),
                                                              active);
                      });
}

PLXDBI_API bool PlxRegistry_GetVMDTemplateSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                   const uint8_t* template_id, int32_t* order, TVMDParams* params,
                                                   void* user, int32_t* result) {
  return RecordExport("PlxRegistry_GetVMDTemplateSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        int32_t read_order = 0;
                        std::u16string name;
                        TVMDParams& record = Required(call, params, "params");
                        const TPlxSetupResult found = setup.GetVMDTemplateSettings(
                            IdArgument(call, template_id, "template"), read_order, name, record);
                        if (found != srOk) return found;
                        PutOutput(order, read_order);
                        DeliverRecordText(callback, user, name);
                        return srOk;
                      });
}

PLXDBI_API bool PlxRegistry_SetVMDTemplateSettings(uint32_t registry, const uint8_t* media_channel,
                                                   uint8_t* template_id, int32_t* order, const TVMDParams* params,
                                                   const char16_t* name, int32_t* result) {
  return RecordExport("PlxRegistry_SetVMDTemplateSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Guid channel = IdArgument(call, media_channel, "media channel");
                        int32_t& template_order = Required(call, order, "order");
                        const TVMDParams& record = Required(call, params, "params");
                        InOutId id(call, template_id, "template");
                        return setup.SetVMDTemplateSettings(channel, id.Value(), template_order, record, name);
                      });
}

}  // extern "C"
