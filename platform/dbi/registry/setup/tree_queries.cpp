// Small queries of a setup tree: hardware I/O ids carried over from another
// setup, tour positions, cycle channels and the fish-eye flag of a camera.
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dbi/data/media_channel_lookup.h"
#include "platform/dbi/registry/setup/common_registry.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr const char* kModulesPath = "/Hardware/HardwareModules";
constexpr const char* kIOLists[] = {"Inputs", "Outputs"};

// The "id" of each entry of a module's I/O list that has one, by entry name.
using TPlxIOIds = std::map<std::string, int32_t>;

// The I/O ids of a reference module, one map per list of kIOLists.
struct TPlxModuleIOIds {
  std::string serialnumber;
  TPlxIOIds ids[std::size(kIOLists)];
};

bool ReadSerialNumber(const TPlxRegNode& module, std::string& serialnumber) {
  if (module.FindValue("serialnumber") == nullptr) return false;
  module.ReadString("serialnumber", serialnumber);
  return true;
}

TPlxIOIds ReadIOIds(const TPlxRegNode& module, const char* list_name) {
  TPlxIOIds ids;
  const TPlxRegNode* list = module.FindSubNode(list_name);
  if (list == nullptr) return ids;
  for (int32_t i = 0; i < list->SubNodeCount(); ++i) {
    const TPlxRegNode* entry = list->SubNode(i);
    if (entry->FindValue("id") != nullptr) ids.emplace(entry->Name(), entry->ReadInt32("id"));
  }
  return ids;
}

}  // namespace

bool CPlxCommonRegistry::CarryOverHardwareIOIds(CPlxCommonRegistry* reference) {
  if (reference == nullptr) return false;
  // Both locks in one order for every pair, so two carry-overs between the
  // same trees in opposite directions cannot wait on each other.
  const bool this_first = std::less<const CPlxCommonRegistry*>()(this, reference);
  const auto first_guard = (this_first ? this : reference)->LockSetup();
  const auto second_guard = (this_first ? reference : this)->LockSetup();
  TPlxRegNode* modules = GetNode(kModulesPath);
  if (modules == nullptr) return false;
  std::set<std::string> serialnumbers;
  for (int32_t i = 0; i < modules->SubNodeCount(); ++i) {
    std::string serialnumber;
    if (ReadSerialNumber(*modules->SubNode(i), serialnumber)) serialnumbers.insert(serialnumber);
  }
  const TPlxRegNode* reference_modules = reference->GetNode(kModulesPath);
  if (reference_modules == nullptr) return false;
  std::vector<TPlxModuleIOIds> matches;
  for (int32_t i = 0; i < reference_modules->SubNodeCount(); ++i) {
    const TPlxRegNode* module = reference_modules->SubNode(i);
    TPlxModuleIOIds match;
    if (!ReadSerialNumber(*module, match.serialnumber) || serialnumbers.count(match.serialnumber) == 0) continue;
    for (size_t list = 0; list < std::size(kIOLists); ++list) match.ids[list] = ReadIOIds(*module, kIOLists[list]);
    matches.push_back(std::move(match));
  }
  bool carried = false;
  for (const TPlxModuleIOIds& match : matches) {
    for (int32_t i = 0; i < modules->SubNodeCount(); ++i) {
      TPlxRegNode* module = modules->SubNode(i);
      std::string serialnumber;
      if (!ReadSerialNumber(*module, serialnumber) || serialnumber != match.serialnumber) continue;
      for (size_t list = 0; list < std::size(kIOLists); ++list) {
        TPlxRegNode* entries = module->GetSubNode(kIOLists[list], true);
        for (const auto& [name, id] : match.ids[list]) {
          // The node is marked only when the id changes.
          entries->GetSubNode(name.c_str(), true)->WriteInt32("id", id);
          carried = true;
        }
      }
    }
  }
  return carried;
}

TPlxQueryResult CPlxCommonRegistry::GetTourPositionSettings(const Guid& position, int32_t& order,
                                                            int32_t& position_value) {
  const auto guard = LockSetup();
  const TPlxRegNode* node = FindNode(position);
  if (node == nullptr) return qrTourPositionNotFound;
  order = node->ReadInt32("Order");
  position_value = node->ReadInt32("Position");
  return qrOk;
}

TPlxQueryResult CPlxCommonRegistry::GetCycleChannelSettings(const Guid& channel, Guid& media_channel,
                                                            int32_t& order) {
  const auto guard = LockSetup();
  const TPlxRegNode* node = FindNode(channel);
  if (node == nullptr) return qrCycleChannelNotFound;
  const TPlxRegNode* target = node->ReadLink("MediaChannel");
  if (target == nullptr) return qrMissing;
  media_channel = target->NodeGuid();
  order = node->ReadInt32("Order");
  return qrOk;
}

TPlxQueryResult CPlxCommonRegistry::IsFishEyeCam(const Guid& media_channel, bool& fish_eye) {
  const auto guard = LockSetup();
  const Zantor::TPlxNodeLookup hardware_channel = Zantor::ReadHardwareChannelNode(*this, media_channel);
  if (hardware_channel.code == Zantor::kLookupNoMediaChannel) return qrMediaChannelNotFound;
  if (hardware_channel.node == nullptr) return qrMissing;
  const bool no = false;
  fish_eye = hardware_channel.node->ReadBool("FishEyeCam", &no);
  return qrOk;
}
