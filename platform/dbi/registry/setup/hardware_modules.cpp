// Hardware modules with their channels and I/O entries.
#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr const char* kModulesPath = "/Hardware/HardwareModules";

void RequireText(const void* text, const char* parameter, const char* function) {
  if (text == nullptr) Zantor::ThrowInvalidParameter(parameter, function);
}

}  // namespace

bool CPlxCommonRegistry::SetHardwareModuleSettings(Guid& module, const char* serialnumber, bool active,
                                                   const char16_t* modulename, const char* type,
                                                   const char* subtype) {
  constexpr const char* kFunction = "CPlxCommonRegistry::SetHardwareModuleSettings";
  RequireText(serialnumber, "serialnumber", kFunction);
  RequireText(modulename, "modulename", kFunction);
  RequireText(type, "type", kFunction);
  RequireText(subtype, "subtype", kFunction);
  const auto guard = LockSetup();
  TPlxRegNode* record = OpenRecord(module, kModulesPath);
  if (record == nullptr) return true;
  record->WriteString("serialnumber", serialnumber);
  record->WriteBool("Active", active);
  record->WriteWideString("modulename", modulename);
  record->WriteString("type", type);
  record->WriteString("subtype", subtype);
  return false;
}

TPlxSetupResult CPlxCommonRegistry::GetHardwareModuleSettings(const Guid& module, std::string& serialnumber,
                                                              bool& active, std::u16string& modulename,
                                                              std::string& type, std::string& subtype) {
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(module);
  if (record == nullptr) return srModuleNotFound;
  for (const char* name : {"serialnumber", "Active", "modulename", "type", "subtype"}) {
    if (record->FindValue(name) == nullptr) return srMissing;
  }
  std::string serial_text;
  std::string type_text;
  std::string subtype_text;
  record->ReadString("serialnumber", serial_text);
  const bool is_active = record->ReadBool("Active");
  std::u16string name_text = record->ReadWideStringValue("modulename");
  record->ReadString("type", type_text);
  record->ReadString("subtype", subtype_text);
  serialnumber = std::move(serial_text);
  active = is_active;
  modulename = std::move(name_text);
  type = std::move(type_text);
  subtype = std::move(subtype_text);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetHardwareDSPSettings(const Guid& module, Guid& channel, int32_t id,
                                                           const char* functionpackage) {
  const auto guard = LockSetup();
  bool module_found = false;
  TPlxRegNode* entry = OpenListEntry(module, channel, "modulechannels", module_found);
  if (!module_found) return srModuleNotFound;
  if (entry == nullptr) return srHardwareChannelNotFound;
  if (functionpackage == nullptr) {
    entry->DeleteValue("functionpackage");
  } else {
    entry->WriteString("functionpackage", functionpackage);
  }
  entry->WriteInt32("id", id);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetHardwareIOSettings(const Guid& module, Guid& io, int32_t id) {
  const auto guard = LockSetup();
  TPlxRegNode* entry = nullptr;
  if (io == NewInputGuid || io == NewOutputGuid) {
    TPlxRegNode* record = FindNode(module);
    if (record == nullptr) return srModuleNotFound;
    entry = record->GetSubNode(io == NewInputGuid ? "Inputs" : "Outputs", true)->CreateSubNodeAutoName();
    io = entry->NodeGuid();
  } else {
    entry = FindNode(io);
    if (entry == nullptr) return srHardwareChannelNotFound;
  }
  entry->WriteInt32("id", id);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::GetHardwareIOSettings(const Guid& io, int32_t& id) {
  const auto guard = LockSetup();
  const TPlxRegNode* entry = FindNode(io);
  if (entry == nullptr) return srHardwareChannelNotFound;
  if (entry->FindValue("id") == nullptr) return srMissing;
  id = entry->ReadInt32("id");
  return srOk;
}

namespace {

TPlxSetupResult ReadChannelFlag(CPlxCommonRegistry& setup, const Guid& channel, const char* name, bool& flag) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* entry = setup.FindNode(channel);
  if (entry == nullptr) return srHardwareChannelNotFound;
  const bool no = false;
  flag = entry->ReadBool(name, &no);
  return srOk;
}

}  // namespace

TPlxSetupResult CPlxCommonRegistry::GetIPCameraChannelPTZ(const Guid& channel, bool& ptz) {
  return ReadChannelFlag(*this, channel, "PTZCam", ptz);
}

TPlxSetupResult CPlxCommonRegistry::GetFishEyeDewarpingCameraChannel(const Guid& channel, bool& fish_eye) {
  return ReadChannelFlag(*this, channel, "FishEyeCam", fish_eye);
}
