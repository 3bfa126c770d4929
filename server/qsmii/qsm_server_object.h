// CQsmIIC_Obj: the link's object for one Quasmere II server. It connects,
// probes, starts and stops events through the database interface library and
// raises what happens as category-9 actions on "dispatch normal", without a
// sender.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "server/qsmii/qsm_dbi.h"
#include "server/qsmii/qsm_setup_data.h"

namespace TaviAPI_Namespace {
class CAction;
class CActStartQsmEvent;
class CActStopQsmEvent;
}  // namespace TaviAPI_Namespace

class CMessageQueue;
class TaviServerGlobalVarsRef;

class CQsmIIC_Obj {
 public:
  // Unconnected; owns the setup data.
  CQsmIIC_Obj(TaviServerGlobalVarsRef& globals, const TQsmDBI& dbi, std::unique_ptr<QsmIIC_ServerSetupData> data);
  // Closes the handle without raising an action.
  ~CQsmIIC_Obj();
  CQsmIIC_Obj(const CQsmIIC_Obj&) = delete;
  CQsmIIC_Obj& operator=(const CQsmIIC_Obj&) = delete;

  // Connects without a handle, else probes; a failed probe disconnects.
  void CheckConnection();
  // Closes the handle (taken by an atomic exchange), clears the started flags
  // and raises QsmServerDisconnected when there was a handle.
  void Disconnect();
  void StartEvent(TaviAPI_Namespace::CActStartQsmEvent& request);
  void StopEvent(TaviAPI_Namespace::CActStopQsmEvent& request);
  // Codes 0 (setup modified), 2 (event started or stopped), 32 (shutdown).
  void OnNotification(int32_t code, const QsmDBI_EventInfo* payload);
  // The new event list takes over the started flags by event type id.
  void ReplaceSetupData(std::unique_ptr<QsmIIC_ServerSetupData> data);

  const QsmIIC_ServerSetupData& SetupData() const { return *m_data; }
  int32_t GetServerID() const { return m_data->ServerID; }
  bool IsConnected() const { return m_handle.load() != nullptr; }
  // The process-unique key that the library's callback and the commands carry.
  uintptr_t GetKey() const { return m_key; }

 private:
  void Connect();
  void Close(QsmDBI_Handle handle);
  void Post(TaviAPI_Namespace::CAction* action);
  void Answer(bool started, TaviAPI_Namespace::CAction& request, int32_t eventRef, const std::string& requestName,
              int32_t kind, const QsmDBI_EventInfo& info);
  // 258 for a name that is too long, 259 without a handle, else 0: the kind of
  // a request that never reaches the library.
  static int32_t RefusedKind(const std::string& name, QsmDBI_Handle handle);
  // The record's event name, read up to a zero within its field.
  static std::string EventNameOf(const QsmDBI_EventInfo& info);

  TaviServerGlobalVarsRef& m_globals;
  const TQsmDBI& m_dbi;
  std::unique_ptr<QsmIIC_ServerSetupData> m_data;
  std::atomic<QsmDBI_Handle> m_handle{nullptr};
  uint8_t m_guid[16] = {};
  QsmDBI_EventParameter m_parameters[3];
  uintptr_t m_key;
};

// The notification target: the queue the callback posts commands into (none:
// notifications are dropped).
void QsmSetNotificationTarget(CMessageQueue* queue);
// Waits for a running callback (at most 49 yields), then clears the target
// under the lock that a callback holds while it posts.
void QsmClearNotificationTarget();
// The callback handed to the library; user is the server object's key.
bool QsmDBINotificationCallback(void* user, int32_t code, const QsmDBI_EventInfo* info);
