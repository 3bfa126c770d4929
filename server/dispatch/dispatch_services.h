// The neighbours that the dispatcher and the resource dispatchers hand work
// to: the time scheduler, the event and alarm handlers, the database link, the
// OPC server, the video routing. A neighbour that this build lacks answers as
// absent. CDirectoryServices reaches them through the server directory.
#pragma once

#include <cstdint>
#include <string>

#include "base/time_stamp.h"
#include "messages/action.h"

class TaviServerGlobalVarsRef;
class CDispatchSetup;
class CServerVideoInput;
class CServerVideoOutput;

// Reason codes of the database link that the road leaves unreported.
constexpr int32_t DB_REASON_REQUEST_TERMINATED = 22;
constexpr int32_t DB_REASON_ALARM_PK_NOT_FOUND = 304;
constexpr int32_t DB_REASON_NOT_STARTED = 952;

// OPC item codes.
constexpr int32_t OPC_ITEM_MONITOR_CAMERA = 0x00040011;
constexpr int32_t OPC_ITEM_MONITOR_CYCLE = 0x00040100;

class CDispatchServices {
 public:
  virtual ~CDispatchServices() = default;

  // Each post takes over the caller's reference.
  virtual bool HasTimeScheduler() { return false; }
  virtual void ToTimeScheduler(TaviAPI_Namespace::CTaviMessage* message) { message->Release(); }
  virtual void ToEventHandler(TaviAPI_Namespace::CTaviMessage* message) { message->Release(); }
  // Into the dispatcher's own normal queue.
  virtual void ToDispatcher(TaviAPI_Namespace::CTaviMessage* message) { message->Release(); }
  virtual void ToAlarmHandler(TaviAPI_Namespace::CTaviMessage* message) { message->Release(); }
  // Database queries; false when no database object takes them.
  virtual bool ToDatabase(TaviAPI_Namespace::CTaviMessage* message) {
    message->Release();
    return false;
  }
  // Logs an action (as an alarm action when alarm_context > 0); false with a
  // reason code when it was not logged.
  virtual bool LogAction(TaviAPI_Namespace::CAction* /*action*/, const char* /*text*/, int32_t& reason) {
    reason = DB_REASON_NOT_STARTED;
    return false;
  }
  virtual bool LogAlarmAction(TaviAPI_Namespace::CAction* /*action*/, const char* /*text*/,
                              int64_t /*alarm_context*/, int32_t& reason) {
    reason = DB_REASON_NOT_STARTED;
    return false;
  }
  virtual const char* DatabaseReasonText(int32_t /*reason*/) { return "unknown"; }
  // A session's back channel ended: the database frees its open queries.
  virtual void SessionEnded(uint32_t /*session*/) {}
  virtual bool GetDatabaseCreationTime(TQsmNativeDateTime& /*time*/) { return false; }
  virtual TQsmNativeDateTime GetServerStartTime() { return TQsmNativeDateTime{}; }

  // The OPC server's item update; nothing while it is not there.
  virtual void OPCNewCommand(int32_t /*number*/, int32_t /*item*/, int32_t /*value*/, int32_t /*qualifier*/) {}

  // Video routing: true when it switched the camera to the monitor (sending the
  // activities itself). Without a routing of its own the server switches a
  // camera and a monitor of the same interface.
  virtual bool HasVideoRouting() { return false; }
  virtual bool RouteSwitch(CDispatchSetup& /*setup*/, bool /*with_alarm*/, CServerVideoInput& /*camera*/,
                           CServerVideoOutput& /*monitor*/) {
    return false;
  }
  // KVR hooks: true when the library is not loaded or agrees.
  virtual bool KVRCrossSwitch(int32_t /*camera*/, int32_t /*monitor*/, bool /*with_alarm*/) { return true; }
  virtual bool KVRClear(int32_t /*monitor*/) { return true; }
  // The library hears every CustomAction that is carried out.
  virtual void KVRCustomAction(int32_t /*number*/, const std::string& /*text*/) {}

  // Event states of a foreign product's servers (platform: the newer
  // platform, else the recording product) for the condition engine; nothing
  // while there is none.
  virtual void ForeignEventStates(bool /*platform*/, int32_t /*count*/, const void* /*states*/) {}

};

// The neighbours as the server directory offers them.
class CDirectoryServices : public CDispatchServices {
 public:
  explicit CDirectoryServices(TaviServerGlobalVarsRef& globals) : m_globals(globals) {}

  bool HasTimeScheduler() override;
  void ToTimeScheduler(TaviAPI_Namespace::CTaviMessage* message) override;
  void ToEventHandler(TaviAPI_Namespace::CTaviMessage* message) override;
  void ToDispatcher(TaviAPI_Namespace::CTaviMessage* message) override;
  void ToAlarmHandler(TaviAPI_Namespace::CTaviMessage* message) override;
  bool ToDatabase(TaviAPI_Namespace::CTaviMessage* message) override;
  bool LogAction(TaviAPI_Namespace::CAction* action, const char* text, int32_t& reason) override;
  bool LogAlarmAction(TaviAPI_Namespace::CAction* action, const char* text, int64_t alarm_context,
                      int32_t& reason) override;
  const char* DatabaseReasonText(int32_t reason) override;
  bool GetDatabaseCreationTime(TQsmNativeDateTime& time) override;
  void SessionEnded(uint32_t session) override;
  TQsmNativeDateTime GetServerStartTime() override;
  bool HasVideoRouting() override;
  bool RouteSwitch(CDispatchSetup& setup, bool with_alarm, CServerVideoInput& camera,
                   CServerVideoOutput& monitor) override;
  bool KVRCrossSwitch(int32_t camera, int32_t monitor, bool with_alarm) override;
  bool KVRClear(int32_t monitor) override;
  void KVRCustomAction(int32_t number, const std::string& text) override;
  void OPCNewCommand(int32_t number, int32_t item, int32_t value, int32_t qualifier) override;
  void ForeignEventStates(bool platform, int32_t count, const void* states) override;

 private:
  TaviServerGlobalVarsRef& m_globals;
};
