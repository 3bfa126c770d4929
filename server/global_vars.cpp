#include "server/global_vars.h"

#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/debug_out.h"
#include "messages/tavi_message.h"
#include "setupmodel/registry.h"
#include "setupmodel/setup_handler.h"

using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::CTaviMessage;

namespace {

void ReleaseMessage(CTaviMessage* message) {
  if (message != nullptr) message->Release();
}

// Deletes a sub-object unless its threads still run; then it is reported and kept.
template <class T>
void DestroySubObject(T*& object, int32_t position) {
  if (object == nullptr) return;
  if (object->HasRunningThreads()) {
    DebugOutError("%sthreads still run, the object is kept\n", ServerStatusLabel(position));
  } else {
    delete object;
  }
  object = nullptr;
}

}  // namespace

TaviServerGlobalVars::~TaviServerGlobalVars() {
  DestroySubObject(m_waitThreads, STATUS_WAIT_THREADS);
  DestroySubObject(m_setupHandler, STATUS_SETUP_OBJECT);
  DestroySubObject(m_databaseObject, STATUS_DATABASE_OBJECT);
  DestroySubObject(m_dispatchObject, STATUS_DISPATCH_OBJECT);
  DestroySubObject(m_alarmHandler, STATUS_ALARM_HANDLER);
  DestroySubObject(m_eventHandler, STATUS_EVENT_HANDLER);
  DestroySubObject(m_timeScheduler, STATUS_TIME_SCHEDULER);
  DestroySubObject(m_qsmIIConnection, STATUS_QSMII_CONNECTION);
}

CTaviServerBaseObject* TaviServerGlobalVars::SubObjectAt(int32_t position) const {
  switch (position) {
    case STATUS_WAIT_THREADS:
      return m_waitThreads;
    case STATUS_SETUP_OBJECT:
      return m_setupHandler;
    case STATUS_DATABASE_OBJECT:
      return m_databaseObject;
    case STATUS_DISPATCH_OBJECT:
      return m_dispatchObject;
    case STATUS_EVENT_HANDLER:
      return m_eventHandler;
    case STATUS_ALARM_HANDLER:
      return m_alarmHandler;
    case STATUS_TIME_SCHEDULER:
      return m_timeScheduler;
    case STATUS_QSMII_CONNECTION:
      return m_qsmIIConnection;
    default:
      return nullptr;
  }
}

bool TaviServerGlobalVars::HasRunningThreads() const {
  for (int32_t i = 0; i < STATUS_COUNT; ++i) {
    if (CTaviServerBaseObject* object = SubObjectAt(i); object != nullptr && object->HasRunningThreads()) return true;
  }
  return false;
}

void TaviServerGlobalVars::AddNewClient() {
  DebugOutNotice("%s: soll nicht genutzt werden\n", "TaviServerGlobalVars::AddNewClient");
}

namespace {

// Without a dispatcher a message is checked, logged and dropped.
void DropUndispatched(CTaviMessage* message) {
  if (message == nullptr) return;
  DebugOutTrace("no dispatcher: message of kind %d from %lld dropped\n", message->GetKind(),
                static_cast<long long>(message->GetSender()));
  message->Release();
}

}  // namespace

void TaviServerGlobalVars::Dispatch(CTaviMessage* message) {
  if (m_dispatchObject != nullptr) {
    m_dispatchObject->Dispatch(message);
  } else {
    DropUndispatched(message);
  }
}

void TaviServerGlobalVars::DispatchPrior(CTaviMessage* message) {
  if (m_dispatchObject != nullptr) {
    m_dispatchObject->DispatchPrior(message);
  } else {
    DropUndispatched(message);
  }
}

bool TaviServerGlobalVars::DispatchQueuedHere() {
  return m_dispatchObject != nullptr && m_dispatchObject->RunRoundHere();
}

void TaviServerGlobalVars::DispatchToMessage(const char* user_name, CTaviMessage* message) {
  static const char kPrefix[] = "TaviServerGlobalVars::DispatchToMessage";
  if (message == nullptr) {
    DebugOutError("%s: NULL MESSAGE!\n", kPrefix);
    return;
  }
  if (user_name == nullptr) {
    DebugOutError("%s: NULL NAME!\n", kPrefix);
    message->Release();
    return;
  }
  CAutoMultiLock lock(m_setupLock);
  int64_t user_id = 0;
  if (m_setupHandler != nullptr && m_setupHandler->FindUserAddress(user_name, &user_id)) {
    message->SetRecipient(user_id);
    Dispatch(message);
  } else {
    DebugOutError("%s: Cannot find user '%s'\n", kPrefix, user_name);
    message->Release();
  }
}

namespace {

// A post to a sub-object that may be missing, with the texts of its route.
template <class T>
void PostTo(T* target, CTaviMessage* message, const char* exception_text, const char* missing_text) {
  if (target == nullptr) {
    DebugOutError("%s", missing_text);
    ReleaseMessage(message);
    return;
  }
  try {
    target->Post(message);
  } catch (...) {
    DebugOutError("%s", exception_text);
  }
}

}  // namespace

void TaviServerGlobalVars::PostToTimeScheduler(CTaviMessage* message) {
  PostTo(m_timeScheduler, message, "Exception in send message to time scheduler!\n",
         "Time scheduler not available!\n");
}

void TaviServerGlobalVars::PostToQsmII(CTaviMessage* message) {
  PostTo(m_qsmIIConnection, message, "Exception in send message to Qsm II connection!\n",
         "Qsm II connection not available!\n");
}

void TaviServerGlobalVars::PostToEventHandler(CTaviMessage* message) {
  PostTo(m_eventHandler, message, "Exception in send message to event handler!\n", "Event handler not avalaible!\n");
}

void TaviServerGlobalVars::PostToAlarmHandler(CTaviMessage* message) {
  PostTo(m_alarmHandler, message, "Exception in send message to alarm handler!\n", "Alarm handler not avalaible!\n");
}

bool TaviServerGlobalVars::HandleDatabaseQuery(CTaviMessage* message) {
  if (m_databaseObject == nullptr) {
    ReleaseMessage(message);
    return false;
  }
  int32_t result = 0;
  return m_databaseObject->HandleQuery(message, result);
}

CAction* TaviServerGlobalVars::FindNamedAction(const char* name) {
  return m_setupHandler != nullptr && name != nullptr ? m_setupHandler->FindNamedAction(name) : nullptr;
}

CGeneralUser* TaviServerGlobalVars::FindUser(const char* name) {
  return m_setupHandler != nullptr && name != nullptr ? m_setupHandler->FindUser(name) : nullptr;
}

CServerServerSetup* TaviServerGlobalVars::GetSetup() {
  return m_setupHandler != nullptr ? m_setupHandler->GetSetup() : nullptr;
}

TQsmRegistry* TaviServerGlobalVars::GetSetupRegistry() {
  return m_setupHandler != nullptr ? m_setupHandler->GetSetupRegistry() : nullptr;
}

bool TaviServerGlobalVars::SetNewSetup(TQsmRegistry* tree) {
  if (m_setupHandler != nullptr) return m_setupHandler->SetNewSetup(tree);
  DebugOutError("%s: no setup handler, the new setup is dropped\n", "TaviServerGlobalVars::SetNewSetup");
  delete tree;
  return false;
}

std::unique_ptr<NewSetupInfo> TaviServerGlobalVars::BuildNewSetup(TQsmRegistry* tree) {
  if (m_setupHandler != nullptr) return m_setupHandler->BuildNewSetup(tree);
  delete tree;
  return nullptr;
}

bool TaviServerGlobalVars::HandOverNewSetup(std::unique_ptr<NewSetupInfo> info) {
  if (m_setupHandler != nullptr) return m_setupHandler->HandOverNewSetup(std::move(info));
  DebugOutError("%s: no setup handler, the new setup is dropped\n", "TaviServerGlobalVars::HandOverNewSetup");
  return false;
}

CReferenceObject* TaviServerGlobalVars::AcquireSetupGeneration() {
  return m_setupHandler != nullptr ? m_setupHandler->AcquireSetupGeneration() : nullptr;
}

bool TaviServerGlobalVars::IsSetupUpdatePending() {
  return m_setupHandler != nullptr && m_setupHandler->IsSetupUpdatePending();
}

TSetupStore TaviServerGlobalVars::StoreSetupInDatabase(int fd) {
  if (m_databaseObject == nullptr) {
    if (fd >= 0) close(fd);
    return TSetupStore::kNotStored;
  }
  return m_databaseObject->StoreSetup(fd);
}

bool TaviServerGlobalVars::WriteSetupToFile(int fd) {
  if (m_setupHandler == nullptr) return false;
  CAutoMultiLock lock(m_setupLock);
  return m_setupHandler->WriteSetupToFile(fd);
}

bool TaviServerGlobalVars::WriteClientSetupToFile(int fd, const char* client_name) {
  if (m_setupHandler == nullptr || client_name == nullptr) return false;
  CAutoMultiLock lock(m_setupLock);
  return m_setupHandler->WriteClientSetupToFile(fd, client_name);
}

bool TaviServerGlobalVars::GetDispatchStatistics(int32_t values[6]) {
  for (int i = 0; i < 6; ++i) values[i] = 0;
  if (m_dispatchObject == nullptr) return false;
  m_dispatchObject->GetStatistics(values);
  return true;
}

bool TaviServerGlobalVars::GetEventStatistics(int32_t values[4]) {
  for (int i = 0; i < 4; ++i) values[i] = 0;
  if (m_eventHandler == nullptr) return false;
  m_eventHandler->GetStatistics(values);
  return true;
}

bool TaviServerGlobalVars::GetAlarmStatistics(int32_t values[4]) {
  for (int i = 0; i < 4; ++i) values[i] = 0;
  if (m_alarmHandler == nullptr) return false;
  m_alarmHandler->GetStatistics(values);
  return true;
}

void TaviServerGlobalVars::WaitWhileReset() {
  m_workerSemaphore.Release();
  while (m_resetEvent.IsSet()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  m_workerSemaphore.Acquire();
}

bool TaviServerGlobalVars::IsAlarmHandlerBusy() {
  return m_alarmHandler != nullptr && m_alarmHandler->IsBusy();
}
