// The failover hosts of the video analytics: the name of a host, and per host
// the media channels it takes over with their flags and metadata settings.
// The hosts are found and added by name in client_setup/failover_records.cpp.
#include <string>

#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/common_registry.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr int64_t kDefaultMetaDataDepth = 1296000000;

std::string AlgorithmFlagName(const char* algorithm) {
  if (algorithm == nullptr) Zantor::ThrowInvalidParameter("algorithm", "CPlxCommonRegistry::ObsilaFailoverVCAAlgorithms");
  return std::string(algorithm) + "Enable";
}

TPlxQueryResult ReadEntryFlag(CPlxCommonRegistry& setup, const Guid& entry_guid, const char* name, bool& flag) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* entry = setup.FindNode(entry_guid);
  if (entry == nullptr) return qrMissing;
  const bool no = false;
  flag = entry->ReadBool(name, &no);
  return qrOk;
}

TPlxQueryResult WriteEntryFlag(CPlxCommonRegistry& setup, const Guid& entry_guid, const char* name, bool flag) {
  const auto guard = setup.LockSetup();
  TPlxRegNode* entry = setup.FindNode(entry_guid);
  if (entry == nullptr) return qrMissing;
  entry->WriteBool(name, flag);
  return qrOk;
}

}  // namespace

TPlxQueryResult CPlxCommonRegistry::GetObsilaFailoverHostname(const Guid& host_guid, std::u16string& hostname) {
  const auto guard = LockSetup();
  const TPlxRegNode* host = FindNode(host_guid);
  if (host == nullptr || host->FindValue("Hostname") == nullptr) return qrMissing;
  hostname = host->ReadWideStringValue("Hostname");
  return qrOk;
}

TPlxQueryResult CPlxCommonRegistry::AddObsilaFailoverMediaChannelsOnHost(const Guid& host_guid,
                                                                         const Guid& media_channel, bool enable,
                                                                         Guid& entry_guid) {
  const auto guard = LockSetup();
  TPlxRegNode* host = FindNode(host_guid);
  TPlxRegNode* channel = FindNode(media_channel);
  if (channel == nullptr) return qrMediaChannelNotFound;
  if (host == nullptr) return qrMissing;
  TPlxRegNode* entry = host->GetSubNode("MediaChannels", true)->CreateSubNodeAutoName();
  entry_guid = entry->NodeGuid();
  entry->CreateLink("MediaChannel", channel, Zantor::pliDeleteNode);
  entry->WriteBool("Enable", enable);
  return qrOk;
}

TPlxQueryResult CPlxCommonRegistry::RemoveObsilaFailoverMediaChannelsOnHost(const Guid& entry) {
  return DeleteResource(entry) == srOk ? qrOk : qrMediaChannelNotFound;
}

TPlxQueryResult CPlxCommonRegistry::GetObsilaFailoverMediaChannel(const Guid& entry_guid, Guid& media_channel) {
  const auto guard = LockSetup();
  const TPlxRegNode* entry = FindNode(entry_guid);
  if (entry == nullptr) return qrMissing;
  const TPlxRegNode* channel = entry->ReadLink("MediaChannel");
  if (channel == nullptr) return qrMissing;
  media_channel = channel->NodeGuid();
  return qrOk;
}

TPlxQueryResult CPlxCommonRegistry::IsObsilaFailoverMediaChannelEnabled(const Guid& entry, bool& enabled) {
  return ReadEntryFlag(*this, entry, "Enable", enabled);
}

TPlxQueryResult CPlxCommonRegistry::SetObsilaFailoverMediaChannelEnabled(const Guid& entry, bool enabled) {
  return WriteEntryFlag(*this, entry, "Enable", enabled);
}

TPlxQueryResult CPlxCommonRegistry::SetObsilaFailoverVCAAlgorithmsEnable(const Guid& entry, const char* algorithm,
                                                                         bool enable) {
  return WriteEntryFlag(*this, entry, AlgorithmFlagName(algorithm).c_str(), enable);
}

TPlxQueryResult CPlxCommonRegistry::IsObsilaFailoverVCAAlgorithmsEnable(const Guid& entry, const char* algorithm,
                                                                        bool& enabled) {
  return ReadEntryFlag(*this, entry, AlgorithmFlagName(algorithm).c_str(), enabled);
}

TPlxQueryResult CPlxCommonRegistry::GetObsilaFailoverVCAMetaDataSettings(const Guid& entry_guid, bool& enable,
                                                                         int64_t& depth) {
  const auto guard = LockSetup();
  const TPlxRegNode* entry = FindNode(entry_guid);
  if (entry == nullptr) return qrMissing;
  const bool no = false;
  const bool read_enable = entry->ReadBool("MetaDataEnable", &no);
  const int64_t read_depth = entry->ReadInt64("MetaDataDepth", &kDefaultMetaDataDepth);
  enable = read_enable;
  depth = read_depth;
  return qrOk;
}

TPlxQueryResult CPlxCommonRegistry::SetObsilaFailoverVCAMetaDataSettings(const Guid& entry_guid, bool enable,
                                                                         int64_t depth) {
  const auto guard = LockSetup();
  TPlxRegNode* entry = FindNode(entry_guid);
  if (entry == nullptr) return qrMissing;
  entry->WriteBool("MetaDataEnable", enable);
  entry->WriteInt64("MetaDataDepth", depth);
  return qrOk;
}
