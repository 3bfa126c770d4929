#include "server/dispatch/dispatch_services.h"

#include <cstring>

#include "server/global_vars.h"
#include "server/opc_calls.h"
#include "server/plugins/condition_bridge.h"
#include "server/routing/kvr_object.h"
#include "server/routing/video_routing.h"

bool CDirectoryServices::HasTimeScheduler() {
  auto* globals = dynamic_cast<TaviServerGlobalVars*>(&m_globals);
  return globals == nullptr || globals->m_timeScheduler != nullptr;
}

void CDirectoryServices::ToTimeScheduler(TaviAPI_Namespace::CTaviMessage* message) {
  m_globals.PostToTimeScheduler(message);
}

void CDirectoryServices::ToEventHandler(TaviAPI_Namespace::CTaviMessage* message) {
  m_globals.PostToEventHandler(message);
}

void CDirectoryServices::ToDispatcher(TaviAPI_Namespace::CTaviMessage* message) { m_globals.Dispatch(message); }

void CDirectoryServices::ToAlarmHandler(TaviAPI_Namespace::CTaviMessage* message) {
  m_globals.PostToAlarmHandler(message);
}

bool CDirectoryServices::ToDatabase(TaviAPI_Namespace::CTaviMessage* message) {
  return m_globals.HandleDatabaseQuery(message);
}

bool CDirectoryServices::LogAction(TaviAPI_Namespace::CAction* action, const char* text, int32_t& reason) {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  if (database == nullptr) return CDispatchServices::LogAction(action, text, reason);
  return database->LogAction(action, text, reason);
}

bool CDirectoryServices::LogAlarmAction(TaviAPI_Namespace::CAction* action, const char* text, int64_t alarm_context,
                                        int32_t& reason) {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  if (database == nullptr) return CDispatchServices::LogAlarmAction(action, text, alarm_context, reason);
  return database->LogAlarmActionInternal(action, text, alarm_context, reason);
}

bool CDirectoryServices::GetDatabaseCreationTime(TQsmNativeDateTime& time) {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  uint8_t record[CServerDatabaseObjectRef::kInfoRecordSize];
  int32_t result = 0;
  if (database == nullptr || !database->GetInfo(record, result)) return false;
  // The creation time stamp opens the record: milliseconds, then the day.
  std::memcpy(&time.Time, record, 4);
  std::memcpy(&time.Date, record + 4, 4);
  return true;
}

const char* CDirectoryServices::DatabaseReasonText(int32_t reason) {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  return database != nullptr ? database->ResultText(reason) : "unknown";
}

void CDirectoryServices::SessionEnded(uint32_t session) {
  if (CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject()) database->ClientDisconnected(session);
}

TQsmNativeDateTime CDirectoryServices::GetServerStartTime() {
  if (auto* globals = dynamic_cast<TaviServerGlobalVars*>(&m_globals)) return globals->GetServerStartTime();
  return TQsmNativeDateTime{};
}

bool CDirectoryServices::HasVideoRouting() { return ServerVideoRouting().HasAlgorithm(); }

bool CDirectoryServices::RouteSwitch(CDispatchSetup& setup, bool with_alarm, CServerVideoInput& camera,
                                     CServerVideoOutput& monitor) {
  CServerVideoRoutingAlg* algorithm = ServerVideoRouting().Algorithm();
  return algorithm != nullptr && algorithm->Route(setup, with_alarm, camera, monitor);
}

bool CDirectoryServices::KVRCrossSwitch(int32_t camera, int32_t monitor, bool with_alarm) {
  TServerKVRObject& kvr = ServerKVR();
  return with_alarm ? kvr.CrossSwitchWithAlarmAllowed(camera, monitor) : kvr.CrossSwitchAllowed(camera, monitor);
}

bool CDirectoryServices::KVRClear(int32_t monitor) { return ServerKVR().ClearVideoOutputAllowed(monitor); }

void CDirectoryServices::KVRCustomAction(int32_t number, const std::string& text) {
  ServerKVR().NotifyCustomAction(number, text);
}

void CDirectoryServices::ForeignEventStates(bool platform, int32_t count, const void* states) {
  if (count <= 0 || states == nullptr) return;
  const auto* updates = static_cast<const TTaviEventStateUpdate*>(states);
  if (platform) {
    ConditionCheckHandler().SetPlavikEventState(static_cast<uint32_t>(count), updates);
  } else {
    ConditionCheckHandler().SetMrvEventState(static_cast<uint32_t>(count), updates);
  }
}

void CDirectoryServices::OPCNewCommand(int32_t number, int32_t item, int32_t value, int32_t qualifier) {
  const uint32_t key[2] = {static_cast<uint32_t>(number), static_cast<uint32_t>(item)};
  const int32_t pair[2] = {value, qualifier};
  CallOPCNewCommand(key, pair);
}
