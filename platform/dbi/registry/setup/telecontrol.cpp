// Telecontrol clients: their serial ports and the cameras on them, the media
// channel a camera shows, and which client controls a media channel.
#include <string>
#include <vector>

#include "platform/dbi/registry/reg_name.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_kinds.h"
#include "platform/dbi/registry/setup/record_lists.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr TPlxRecordList kClients{"/Software/Clients/Telecontrol", nullptr, srMissing, srMissing, false};
constexpr TPlxRecordList kPorts{nullptr, "Ports", srMissing, srMissing, false};

// The subtype of the modules whose serial port is reached over the network.
constexpr const char* kPixovaneSubtype = "pixovanedevice";

// A "subtype" that no narrow read takes (a wide string, a number) is another
// subtype, not a read error.
bool IsPixovaneDevice(const TPlxRegNode& module) {
  const Zantor::TPlxRegBase* value = module.FindValue("subtype");
  if (value == nullptr || (value->Type() != Zantor::ntString && value->Type() != Zantor::ntBytes)) return false;
  std::string subtype;
  module.ReadString("subtype", subtype);
  return subtype == kPixovaneSubtype;
}

bool HasName(const TPlxRegNode* node, const char* name) {
  return node != nullptr && Zantor::CompareNames(node->Name(), name) == 0;
}

// A port and the telecontrol client it belongs to.
struct TPlxClientPort {
  TPlxRegNode* client = nullptr;
  TPlxRegNode* port = nullptr;
};

// The client of a node at client/"Ports"/port; nulls unless the client is a
// telecontrol client record.
TPlxClientPort ClientOfPort(CPlxCommonRegistry& setup, TPlxRegNode* port) {
  TPlxRegNode* ports = port != nullptr ? port->Parent() : nullptr;
  if (!HasName(ports, "Ports")) return {};
  TPlxRegNode* client = ports->Parent();
  if (client == nullptr || !setup.IsNodeOfKind(client->NodeGuid(), rkTelecontrolClient)) return {};
  return {client, port};
}

// The port and client of a camera entry at client/"Ports"/port/"Cameras"/entry.
TPlxClientPort ClientOfCamera(CPlxCommonRegistry& setup, const TPlxRegNode& camera) {
  TPlxRegNode* cameras = camera.Parent();
  if (!HasName(cameras, "Cameras")) return {};
  return ClientOfPort(setup, cameras->Parent());
}

// The ancestor the levels above the node as the client, and its descendant
// two levels below it on the way as the port; nulls unless the client is a
// telecontrol client record. The levels between are not looked at by name.
TPlxClientPort ClientAbove(CPlxCommonRegistry& setup, TPlxRegNode* node, int levels) {
  TPlxRegNode* port = node;
  TPlxRegNode* client = node;
  for (int level = 0; level < levels && client != nullptr; ++level) {
    client = client->Parent();
    if (level + 3 == levels) port = client;
  }
  if (client == nullptr || !setup.IsNodeOfKind(client->NodeGuid(), rkTelecontrolClient)) return {};
  return {client, port};
}

// The first media channel, by "GlobalNumber", assigned to the module's first
// channel that has one, in the module's channel order; NoneGuid when none is.
Guid DeviceMediaChannel(CPlxCommonRegistry& setup, const Guid& module) {
  std::vector<Guid> hardware_channels;
  std::vector<Guid> channels;
  if (setup.EnumModuleChannels(module, hardware_channels) != srOk || setup.CollectMediaChannelGuids(channels)) {
    return NoneGuid;
  }
  for (const Guid& hardware_channel : hardware_channels) {
    for (const Guid& channel : channels) {
      Guid assigned_module;
      Guid assigned_channel;
      if (setup.GetMediaChannelHardwareAssignment(channel, assigned_module, assigned_channel) == srOk &&
          assigned_module == module && assigned_channel == hardware_channel) {
        return channel;
      }
    }
  }
  return NoneGuid;
}

}  // namespace

bool CPlxCommonRegistry::SetTCClientSettings(Guid& client, bool active, const char16_t* name,
                                             const char16_t* description) {
  const TPlxSetting settings[] = {BoolSetting("Active", active), WideSetting("Name", name),
                                  WideSetting("Description", description)};
  return SetRecordSettings(kClients, kNoParent, client, nullptr, settings) != srOk;
}

bool CPlxCommonRegistry::SetTCClientCOMPortSettings(const Guid& client, Guid& port, bool active,
                                                    int32_t ser_port_number, int32_t baud_rate, int32_t data_bit,
                                                    int32_t parity, int32_t stop_bits, int32_t protocol,
                                                    bool hw_handshake, bool sw_handshake,
                                                    const char16_t* description) {
  const TPlxSetting settings[] = {
      BoolSetting("Active", active),          Int32Setting("SerPortNumber", ser_port_number),
      Int32Setting("BaudRate", baud_rate),    Int32Setting("DataBit", data_bit),
      Int32Setting("Parity", parity),         Int32Setting("StopBits", stop_bits),
      Int32Setting("Protocol", protocol),     BoolSetting("HWHandshake", hw_handshake),
      BoolSetting("SWHandshake", sw_handshake), WideSetting("Description", description),
  };
  return SetRecordSettings(kPorts, client, port, nullptr, settings) != srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetTCClientNetworkCOMPort(const Guid& port_guid, const Guid& module_guid) {
  const auto guard = LockSetup();
  TPlxRegNode* port = FindNode(port_guid);
  if (port == nullptr) return srMissing;
  TPlxRegNode* module = nullptr;
  if (!(module_guid == NoneGuid)) {
    module = FindNode(module_guid);
    if (module == nullptr || !IsPixovaneDevice(*module)) return srModuleNotFound;
  }
  port->CreateLink("HardwareModule", module, Zantor::pliSetLinkNull);
  return srOk;
}

bool CPlxCommonRegistry::GetTCClientNetworkCOMPort(const Guid& port_guid, Guid& module_guid) {
  const auto guard = LockSetup();
  const TPlxRegNode* port = FindNode(port_guid);
  if (port == nullptr || port->FindValue("HardwareModule") == nullptr) return true;
  const TPlxRegNode* module = port->ReadLink("HardwareModule");
  if (module == nullptr) {
    module_guid = NoneGuid;
    return false;
  }
  if (!IsPixovaneDevice(*module)) return true;
  module_guid = module->NodeGuid();
  return false;
}

TPlxSetupResult CPlxCommonRegistry::SetTCClientCOMPortChannelSettings(const Guid& port, Guid& camera_guid,
                                                                      const Guid& media_channel, int32_t local_id) {
  const auto guard = LockSetup();
  TPlxRegNode* channel = nullptr;
  if (!(media_channel == NoneGuid)) {
    channel = FindNode(media_channel);
    if (channel == nullptr) return srMediaChannelNotFound;
  }
  bool port_found = false;
  TPlxRegNode* camera = OpenListEntry(port, camera_guid, "Cameras", port_found);
  if (camera == nullptr) return srMissing;
  if (channel == nullptr) {
    camera->DeleteValue("MediaChannel");
  } else if (const TPlxClientPort owner = ClientOfCamera(*this, *camera); owner.client != nullptr) {
    Guid module;
    if (GetTCClientNetworkCOMPort(owner.port->NodeGuid(), module)) {
      camera->CreateLink("MediaChannel", channel, Zantor::pliDeleteNode);
    } else {
      // A network COM port's cameras follow from its device.
      camera->DeleteValue("MediaChannel");
    }
  }
  camera->WriteInt32("LocalID", local_id);
  return srOk;
}

bool CPlxCommonRegistry::GetTCClientCOMPortChannelSettings(const Guid& camera_guid, Guid& media_channel,
                                                           int32_t& local_id) {
  const auto guard = LockSetup();
  const TPlxRegNode* camera = FindNode(camera_guid);
  if (camera == nullptr || camera->FindValue("LocalID") == nullptr) return true;
  if (camera->FindValue("MediaChannel") != nullptr) {
    const TPlxRegNode* linked = camera->ReadLink("MediaChannel");
    media_channel = linked != nullptr ? linked->NodeGuid() : NoneGuid;
  } else {
    media_channel = NoneGuid;
    const TPlxRegNode* cameras = camera->Parent();
    const TPlxRegNode* port = cameras != nullptr ? cameras->Parent() : nullptr;
    const TPlxRegNode* module = port != nullptr ? port->ReadLink("HardwareModule") : nullptr;
    if (module != nullptr && IsNodeOfKind(module->NodeGuid(), rkHardwareModule)) {
      media_channel = DeviceMediaChannel(*this, module->NodeGuid());
    }
  }
  local_id = camera->ReadInt32("LocalID");
  return false;
}

TPlxSetupResult CPlxCommonRegistry::GetMediaChannelTelecontrolAssignment(const Guid& media_channel, Guid& client,
                                                                         Guid& port, Guid& camera) {
  const auto guard = LockSetup();
  const TPlxRegNode* channel = FindNode(media_channel);
  client = NoneGuid;
  port = NoneGuid;
  camera = NoneGuid;
  if (channel == nullptr) return srMediaChannelNotFound;
  int32_t position = -1;
  while (const Zantor::TPlxRegLink* link = FindNextNodeLink(channel, &position)) {
    const TPlxClientPort owner = ClientAbove(*this, link->Owner(), 4);
    if (owner.client == nullptr) continue;
    client = owner.client->NodeGuid();
    port = owner.port->NodeGuid();
    camera = link->Owner()->NodeGuid();
    return srOk;
  }
  TPlxRegNode* const none = nullptr;
  const TPlxRegNode* hardware_channel = channel->ReadLink("HardwareChannel", &none);
  const TPlxRegNode* list = hardware_channel != nullptr ? hardware_channel->Parent() : nullptr;
  const TPlxRegNode* module = list != nullptr ? list->Parent() : nullptr;
  if (module == nullptr || !IsPixovaneDevice(*module)) return srMissing;
  position = -1;
  while (const Zantor::TPlxRegLink* link = FindNextNodeLink(module, &position)) {
    const TPlxClientPort owner = ClientAbove(*this, link->Owner(), 2);
    if (owner.client == nullptr) continue;
    client = owner.client->NodeGuid();
    port = owner.port->NodeGuid();
    return srOk;
  }
  return srMissing;
}

bool CPlxCommonRegistry::IsTelecontrolCamera(const Guid& media_channel) {
  const auto guard = LockSetup();
  Guid module;
  Guid hardware_channel;
  std::string serialnumber, type, subtype;
  std::u16string modulename;
  bool active = false;
  bool ptz = false;
  if (GetMediaChannelHardwareAssignment(media_channel, module, hardware_channel) == srOk &&
      GetHardwareModuleSettings(module, serialnumber, active, modulename, type, subtype) == srOk &&
      type == "plugin" && GetIPCameraChannelPTZ(hardware_channel, ptz) == srOk && ptz) {
    return true;
  }
  Guid client, port, camera;
  return GetMediaChannelTelecontrolAssignment(media_channel, client, port, camera) == srOk;
}
