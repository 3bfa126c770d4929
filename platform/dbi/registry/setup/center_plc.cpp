// CenterPLC records: servers, tours with their positions, cycles with their
// channels, timers with their ticks, and action filters.
#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_lists.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr const char* kServersPath = "/System/CenterPLC/Server";
constexpr const char* kFiltersPath = "/System/CenterPLC/Filter";

constexpr TPlxRecordList kTours{"/System/CenterPLC/Tour", nullptr, srTourNotFound, srTourNotFound, false};
constexpr TPlxRecordList kCycles{"/System/CenterPLC/Cycle", nullptr, srCycleNotFound, srCycleNotFound, false};
constexpr TPlxRecordList kTimers{"/System/CenterPLC/Timer", nullptr, srTimerNotFound, srTimerNotFound, false};
constexpr TPlxRecordList kTourPositions{nullptr, "Positions", srTourNotFound, srTourPositionNotFound, true};
constexpr TPlxRecordList kCycleChannels{nullptr, "Channels", srCycleNotFound, srCycleChannelNotFound, true};
constexpr TPlxRecordList kMainTicks{nullptr, "OnMainTick", srTimerNotFound, srMainTickNotFound, true};
constexpr TPlxRecordList kEmbeddedTicks{nullptr, "OnEmbeddedTick", srTimerNotFound, srEmbeddedTickNotFound, true};
constexpr TPlxRecordList kFilterActionEntries{nullptr, "FilterActions", srFilterNotFound, srFilterActionNotFound,
                                              false};

// The record of the list whose text value equals the text.
bool FindRecordByText(CPlxCommonRegistry& setup, const char* path, const char* value_name, const char16_t* text,
                      Guid& guid) {
  const auto guard = setup.LockSetup();
  const TPlxRegNode* record = setup.FindSubNodeByText(text, path, value_name);
  if (record == nullptr) return false;
  guid = record->NodeGuid();
  return true;
}

int64_t RequireId(const int64_t* id, const char* parameter, const char* function) {
  if (id == nullptr) Zantor::ThrowInvalidParameter(parameter, function);
  return *id;
}

// NoneGuid gives no filter and true; else the filter's node, false when none.
bool FindFilterOrNone(CPlxCommonRegistry& setup, const Guid& guid, TPlxRegNode*& filter) {
  filter = nullptr;
  if (guid == NoneGuid) return true;
  filter = setup.FindNode(guid);
  return filter != nullptr;
}

void WriteFilterLink(TPlxRegNode& server, const char* name, TPlxRegNode* filter) {
  if (filter == nullptr) {
    server.DeleteValue(name);
  } else {
    server.CreateLink(name, filter, Zantor::pliSetLinkNull);
  }
}

}  // namespace

bool CPlxCommonRegistry::GetCenterPLCServer(const char16_t* alias, Guid& server) {
  return FindRecordByText(*this, kServersPath, "ServerAlias", alias, server);
}

bool CPlxCommonRegistry::GetTour(const char16_t* name, Guid& tour) {
  return FindRecordByText(*this, kTours.path, "Name", name, tour);
}

bool CPlxCommonRegistry::GetCycle(const char16_t* name, Guid& cycle) {
  return FindRecordByText(*this, kCycles.path, "Name", name, cycle);
}

bool CPlxCommonRegistry::GetTimer(const char16_t* name, Guid& timer) {
  return FindRecordByText(*this, kTimers.path, "Name", name, timer);
}

bool CPlxCommonRegistry::GetFilter(const char16_t* name, Guid& filter) {
  return FindRecordByText(*this, kFiltersPath, "Name", name, filter);
}

TPlxSetupResult CPlxCommonRegistry::SetTourSettings(Guid& tour, const char16_t* name, const char16_t* description,
                                                    const int64_t* tour_id, int32_t dwell_time, bool is_active) {
  const TPlxSetting settings[] = {
      WideSetting("Name", name),
      WideSetting("Description", description),
      Int64Setting("TourID", RequireId(tour_id, "TourID", "CPlxCommonRegistry::SetTourSettings")),
      Int32Setting("DwellTime", dwell_time),
      BoolSetting("IsActive", is_active),
  };
  return SetRecordSettings(kTours, kNoParent, tour, nullptr, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetCycleSettings(Guid& cycle, const char16_t* name, const char16_t* description,
                                                     const int64_t* cycle_id, int32_t cycle_time, bool is_active) {
  const TPlxSetting settings[] = {
      WideSetting("Name", name),
      WideSetting("Description", description),
      Int64Setting("CycleID", RequireId(cycle_id, "CycleID", "CPlxCommonRegistry::SetCycleSettings")),
      Int32Setting("CycleTime", cycle_time),
      BoolSetting("IsActive", is_active),
  };
  return SetRecordSettings(kCycles, kNoParent, cycle, nullptr, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetTimerSettings(Guid& timer, const char16_t* name, const char16_t* description,
                                                     const int64_t* timer_id, int32_t timer_type,
                                                     int32_t main_tick_on, int32_t embedded_tick_on, bool is_active,
                                                     bool main_tick_on_start) {
  const TPlxSetting settings[] = {
      WideSetting("Name", name),
      WideSetting("Description", description),
      Int64Setting("TimerID", RequireId(timer_id, "TimerID", "CPlxCommonRegistry::SetTimerSettings")),
      Int32Setting("TimerType", timer_type),
      Int32Setting("MainTickOn", main_tick_on),
      Int32Setting("EmbeddedTickOn", embedded_tick_on),
      BoolSetting("IsActive", is_active),
      BoolSetting("MainTickOnStart", main_tick_on_start),
  };
  return SetRecordSettings(kTimers, kNoParent, timer, nullptr, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetTourPositionSettings(const Guid& tour, Guid& position, int32_t& order,
                                                            int32_t position_value) {
  const TPlxSetting settings[] = {OrderSetting(order), Int32Setting("Position", position_value)};
  return SetRecordSettings(kTourPositions, tour, position, &order, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetCycleChannelSettings(const Guid& cycle, Guid& channel,
                                                            const Guid& media_channel, int32_t& order) {
  const auto guard = LockSetup();
  TPlxRegNode* target = FindNode(media_channel);
  if (target == nullptr) return srMediaChannelNotFound;
  const TPlxSetting settings[] = {LinkSetting("MediaChannel", target, Zantor::pliDeleteNode), OrderSetting(order)};
  return SetRecordSettings(kCycleChannels, cycle, channel, &order, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetTimerMainTickSettings(const Guid& timer, Guid& tick, const char16_t* action,
                                                             int32_t& order) {
  const TPlxSetting settings[] = {WideSetting("Action", action), OrderSetting(order)};
  return SetRecordSettings(kMainTicks, timer, tick, &order, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetTimerEmbeddedTickSettings(const Guid& timer, Guid& tick,
                                                                 const char16_t* action, int32_t& order) {
  const TPlxSetting settings[] = {WideSetting("Action", action), OrderSetting(order)};
  return SetRecordSettings(kEmbeddedTicks, timer, tick, &order, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetFilterActionSettings(const Guid& filter, Guid& action, int64_t action_id,
                                                            const char16_t* action_name) {
  const TPlxSetting settings[] = {Int64Setting("ActionID", action_id), WideSetting("ActionName", action_name)};
  return SetRecordSettings(kFilterActionEntries, filter, action, nullptr, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetCenterPLCServerSettings(Guid& server, const char16_t* alias,
                                                               const char16_t* host_name, const char16_t* login,
                                                               const char* password, bool is_active,
                                                               const Guid& in_filter, const Guid& out_filter) {
  const auto guard = LockSetup();
  TPlxRegNode* in = nullptr;
  TPlxRegNode* out = nullptr;
  if (!FindFilterOrNone(*this, in_filter, in) || !FindFilterOrNone(*this, out_filter, out)) return srFilterNotFound;
  TPlxRegNode* record = OpenRecord(server, kServersPath);
  if (record == nullptr) return srCenterPLCServerNotFound;
  // Each text is checked after the earlier ones were written.
  const struct {
    const char* name;
    const char16_t* text;
  } texts[] = {{"ServerAlias", alias}, {"HostName", host_name}, {"Login", login}};
  for (const auto& text : texts) {
    if (!IsValidWideText(text.text)) return srInvalidText;
    record->WriteWideString(text.name, text.text);
  }
  if (password == nullptr) return srInvalidText;
  record->WriteString("Password", password);
  WriteFilterLink(*record, "InFilter", in);
  WriteFilterLink(*record, "OutFilter", out);
  record->WriteBool("IsActive", is_active);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetFilterSettings(Guid& filter, const char16_t* name,
                                                      const char16_t* description, int64_t* filter_id) {
  constexpr const char* kFunction = "CPlxCommonRegistry::SetFilterSettings";
  if (name == nullptr) Zantor::ThrowInvalidParameter("Name", kFunction);
  if (description == nullptr) Zantor::ThrowInvalidParameter("Description", kFunction);
  if (filter_id == nullptr) Zantor::ThrowInvalidParameter("FilterID", kFunction);
  const auto guard = LockSetup();
  TPlxRegNode* record = nullptr;
  if (filter == NewFilterGuid) {
    TPlxRegNode* list = GetNode(kFiltersPath, true);
    record = list->CreateSubNodeAutoName();
    filter = record->NodeGuid();
    const int64_t first = 1;
    *filter_id = list->ReadGenerator("Counter", true, &first);
    record->WriteInt64("FilterID", *filter_id);
  } else {
    record = FindNode(filter);
    if (record == nullptr) return srFilterNotFound;
  }
  record->WriteWideString("Name", name);
  record->WriteWideString("Description", description);
  record->WriteInt64("FilterID", *filter_id);
  return srOk;
}
