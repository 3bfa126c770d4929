#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "framework/base/guid.h"
#include "platform/dbi/registry/setup/common_registry.h"

// The readers of the telecontrol, blocking filter, CenterPLC and CUA records
// and the CUA writer. Each runs under the setup lock; a record is read whole
// before anything is handed out, so a missing required value leaves the
// caller's outputs as they were. Where a value is "required when read", its
// absence raises the tree's missing-value error (code 12).

// The central user administration node has no record list of its own.
inline constexpr const char* kCUAPath = "/System/GlobalSettings/CUA";

// True when the node holds a value of every name.
inline bool HoldsValues(const Zantor::TPlxRegNode& node, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (node.FindValue(name) == nullptr) return false;
  }
  return true;
}

struct TPlxTCClientRecord {
  bool active = true;
  std::u16string name;
  std::u16string description;
};

struct TPlxTCClientCOMPortRecord {
  bool active = true;
  int32_t ser_port_number = 0;
  int32_t baud_rate = 1200;
  int32_t data_bit = 7;
  int32_t parity = 4;
  int32_t stop_bits = 0;
  int32_t protocol = 0;
  bool hw_handshake = false;
  bool sw_handshake = false;
  std::u16string description;
};

struct TPlxBlockingFilterRecord {
  bool initially_active = false;
  int32_t order = 0;
  std::u16string name;
};

struct TPlxCenterPLCServerRecord {
  std::u16string alias;
  std::u16string host_name;
  std::u16string login;
  std::string password;
  bool is_active = false;
  Zantor::Guid in_filter{};
  Zantor::Guid out_filter{};
};

// A tour, cycle, timer or filter: the texts and the number every one has,
// and the settings of its kind (unused ones keep their defaults).
struct TPlxCenterPLCRecord {
  std::u16string name;
  std::u16string description;
  int64_t number = 0;
  int32_t dwell_time = 5;  // tours
  int32_t cycle_time = 5;  // cycles
  int32_t timer_type = 1;  // timers
  int32_t main_tick_on = 1000;
  int32_t embedded_tick_on = 1000;
  bool main_tick_on_start = false;
  bool is_active = false;
};

struct TPlxTimerTickRecord {
  int32_t order = 0;
  std::u16string action;
};

struct TPlxFilterActionRecord {
  int64_t action_id = 0;
  std::u16string action_name;
};

struct TPlxCUARecord {
  bool is_managed_by_cua = false;
  std::u16string server_address;
};

// srMissing for an unknown client or without "Name".
TPlxSetupResult ReadTCClientSettings(CPlxCommonRegistry& setup, const Zantor::Guid& client,
                                     TPlxTCClientRecord& record);
// srMissing for an unknown port or without "SerPortNumber" or "Protocol".
TPlxSetupResult ReadTCClientCOMPortSettings(CPlxCommonRegistry& setup, const Zantor::Guid& port,
                                            TPlxTCClientCOMPortRecord& record);
// srBlockingFilterNotFound; srMissing without "Order" or "Name".
TPlxSetupResult ReadBlockingFilterSettings(CPlxCommonRegistry& setup, const Zantor::Guid& filter,
                                           TPlxBlockingFilterRecord& record);

// srCenterPLCServerNotFound; srMissing without "ServerAlias", "HostName" or
// "Login". The narrow "Password" is empty when absent; a filter link absent
// or leading to no node reads as NoneGuid.
TPlxSetupResult ReadCenterPLCServerSettings(CPlxCommonRegistry& setup, const Zantor::Guid& server,
                                            TPlxCenterPLCServerRecord& record);
// The record's code (srTourNotFound ...) for no node; srMissing without
// "Name" or the number ("TourID" ...); "Description" is required when read.
TPlxSetupResult ReadTourSettings(CPlxCommonRegistry& setup, const Zantor::Guid& tour, TPlxCenterPLCRecord& record);
TPlxSetupResult ReadCycleSettings(CPlxCommonRegistry& setup, const Zantor::Guid& cycle, TPlxCenterPLCRecord& record);
TPlxSetupResult ReadTimerSettings(CPlxCommonRegistry& setup, const Zantor::Guid& timer, TPlxCenterPLCRecord& record);
TPlxSetupResult ReadFilterSettings(CPlxCommonRegistry& setup, const Zantor::Guid& filter,
                                   TPlxCenterPLCRecord& record);
// A main or embedded tick: srTimerNotFound for no node; "Order" and
// "Action" required when read.
TPlxSetupResult ReadTimerTickSettings(CPlxCommonRegistry& setup, const Zantor::Guid& tick,
                                      TPlxTimerTickRecord& record);
// srFilterNotFound for no node; srMissing without "ActionName" or "ActionID".
TPlxSetupResult ReadFilterActionSettings(CPlxCommonRegistry& setup, const Zantor::Guid& action,
                                         TPlxFilterActionRecord& record);
// The filter's "FilterActions" in child order: srFilterNotFound, srMissing
// without the list.
TPlxSetupResult ListFilterActions(CPlxCommonRegistry& setup, const Zantor::Guid& filter,
                                  TPlxGuidListReceiver& receiver);

// srCUANotFound without the node; "IsManagedByCUA" false and
// "CUAServerAddress" empty when absent.
TPlxSetupResult ReadCUASettings(CPlxCommonRegistry& setup, TPlxCUARecord& record);
// The node made with its path when absent; a null address is stored empty.
TPlxSetupResult WriteCUASettings(CPlxCommonRegistry& setup, bool is_managed_by_cua, const char16_t* server_address);
