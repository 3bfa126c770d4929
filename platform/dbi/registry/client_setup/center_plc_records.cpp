// Readers of the CenterPLC records (servers, tours, cycles, timers with their
// ticks, filters with their actions) and the CUA node.
#include "platform/dbi/registry/client_setup/telecontrol_plc_records.h"

#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

// The target of a filter link; NoneGuid when absent or leading to no node.
Guid FilterLinkTarget(const TPlxRegNode& server, const char* name) {
  TPlxRegNode* const none = nullptr;
  const TPlxRegNode* target = server.ReadLink(name, &none);
  return target != nullptr ? target->NodeGuid() : NoneGuid;
}

// A tour, cycle, timer or filter: "Name" and its number required,
// "Description" required when read, then the values of its kind over the
// defaults of the record.
struct TNumberedKind {
  const char* number_name;
  TPlxSetupResult not_found;
  void (*read_rest)(const TPlxRegNode& node, TPlxCenterPLCRecord& read);
};

TPlxSetupResult ReadNumbered(CPlxCommonRegistry& setup, const Guid& guid, const TNumberedKind& kind,
                             TPlxCenterPLCRecord& record) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* node = setup.FindNode(guid);
  if (node == nullptr) return kind.not_found;
  if (!HoldsValues(*node, {"Name", kind.number_name})) return srMissing;
  TPlxCenterPLCRecord read;
  read.name = node->ReadWideStringValue("Name");
  read.description = node->ReadWideStringValue("Description");
  read.number = node->ReadInt64(kind.number_name);
  if (kind.read_rest != nullptr) kind.read_rest(*node, read);
  record = std::move(read);
  return srOk;
}

// Each reads over a default record.
void ReadTourRest(const TPlxRegNode& node, TPlxCenterPLCRecord& read) {
  read.dwell_time = node.ReadInt32("DwellTime", &read.dwell_time);
  read.is_active = node.ReadBool("IsActive", &read.is_active);
}

void ReadCycleRest(const TPlxRegNode& node, TPlxCenterPLCRecord& read) {
  read.cycle_time = node.ReadInt32("CycleTime", &read.cycle_time);
  read.is_active = node.ReadBool("IsActive", &read.is_active);
}

void ReadTimerRest(const TPlxRegNode& node, TPlxCenterPLCRecord& read) {
  read.timer_type = node.ReadInt32("TimerType", &read.timer_type);
  read.main_tick_on = node.ReadInt32("MainTickOn", &read.main_tick_on);
  read.embedded_tick_on = node.ReadInt32("EmbeddedTickOn", &read.embedded_tick_on);
  read.is_active = node.ReadBool("IsActive", &read.is_active);
  read.main_tick_on_start = node.ReadBool("MainTickOnStart", &read.main_tick_on_start);
}

constexpr TNumberedKind kTour{"TourID", srTourNotFound, ReadTourRest};
constexpr TNumberedKind kCycle{"CycleID", srCycleNotFound, ReadCycleRest};
constexpr TNumberedKind kTimer{"TimerID", srTimerNotFound, ReadTimerRest};
constexpr TNumberedKind kFilter{"FilterID", srFilterNotFound, nullptr};

}  // namespace

TPlxSetupResult ReadCenterPLCServerSettings(CPlxCommonRegistry& setup, const Guid& server,
                                            TPlxCenterPLCServerRecord& record) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* node = setup.FindNode(server);
  if (node == nullptr) return srCenterPLCServerNotFound;
  if (!HoldsValues(*node, {"ServerAlias", "HostName", "Login"})) return srMissing;
  const std::string no_password;
  const bool no = false;
  TPlxCenterPLCServerRecord read;
  read.alias = node->ReadWideStringValue("ServerAlias");
  read.host_name = node->ReadWideStringValue("HostName");
  read.login = node->ReadWideStringValue("Login");
  node->ReadString("Password", read.password, &no_password);
  read.is_active = node->ReadBool("IsActive", &no);
  read.in_filter = FilterLinkTarget(*node, "InFilter");
  read.out_filter = FilterLinkTarget(*node, "OutFilter");
  record = std::move(read);
  return srOk;
}

TPlxSetupResult ReadTourSettings(CPlxCommonRegistry& setup, const Guid& tour, TPlxCenterPLCRecord& record) {
  return ReadNumbered(setup, tour, kTour, record);
}

TPlxSetupResult ReadCycleSettings(CPlxCommonRegistry& setup, const Guid& cycle, TPlxCenterPLCRecord& record) {
  return ReadNumbered(setup, cycle, kCycle, record);
}

TPlxSetupResult ReadTimerSettings(CPlxCommonRegistry& setup, const Guid& timer, TPlxCenterPLCRecord& record) {
  return ReadNumbered(setup, timer, kTimer, record);
}

TPlxSetupResult ReadFilterSettings(CPlxCommonRegistry& setup, const Guid& filter, TPlxCenterPLCRecord& record) {
  return ReadNumbered(setup, filter, kFilter, record);
}

TPlxSetupResult ReadTimerTickSettings(CPlxCommonRegistry& setup, const Guid& tick, TPlxTimerTickRecord& record) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* node = setup.FindNode(tick);
  if (node == nullptr) return srTimerNotFound;
  TPlxTimerTickRecord read;
  read.order = node->ReadInt32("Order");
  read.action = node->ReadWideStringValue("Action");
  record = std::move(read);
  return srOk;
}

TPlxSetupResult ReadFilterActionSettings(CPlxCommonRegistry& setup, const Guid& action,
                                         TPlxFilterActionRecord& record) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* node = setup.FindNode(action);
  if (node == nullptr) return srFilterNotFound;
  if (!HoldsValues(*node, {"ActionName", "ActionID"})) return srMissing;
  TPlxFilterActionRecord read;
  read.action_name = node->ReadWideStringValue("ActionName");
  read.action_id = node->ReadInt64("ActionID");
  record = std::move(read);
  return srOk;
}

TPlxSetupResult ListFilterActions(CPlxCommonRegistry& setup, const Guid& filter, TPlxGuidListReceiver& receiver) {
  return setup.ListRecordEntries(srFilterNotFound, filter, "FilterActions", receiver, nullptr, false);
}

TPlxSetupResult ReadCUASettings(CPlxCommonRegistry& setup, TPlxCUARecord& record) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* node = setup.GetNode(kCUAPath, false);
  if (node == nullptr) return srCUANotFound;
  const bool no = false;
  const std::u16string empty;
  TPlxCUARecord read;
  read.is_managed_by_cua = node->ReadBool("IsManagedByCUA", &no);
  read.server_address = node->ReadWideStringValue("CUAServerAddress", &empty);
  record = std::move(read);
  return srOk;
}

TPlxSetupResult WriteCUASettings(CPlxCommonRegistry& setup, bool is_managed_by_cua, const char16_t* server_address) {
  const auto guard = setup.LockSetup();
  TPlxRegNode* node = setup.GetNode(kCUAPath, true);
  if (node == nullptr) return srCUANotFound;
  node->WriteBool("IsManagedByCUA", is_managed_by_cua);
  node->WriteWideString("CUAServerAddress", server_address != nullptr ? server_address : u"");
  return srOk;
}
