#include "server/qsmii/qsm_link.h"

#include "base/debug_out.h"
#include "base/multi_lock.h"
#include "compat/wait.h"
#include "messages/actions/act_qsm.h"
#include "server/global_vars.h"
#include "server/qsmii/qsm_commands.h"
#include "server/qsmii/qsm_setup_data.h"

using namespace TaviAPI_Namespace;

namespace {
const char kLastErrorText[] = "QsmDBISimuEnde";
}  // namespace

// ---- CQsmIIC_ObjList ----

CQsmIIC_ObjList::CQsmIIC_ObjList(TaviServerGlobalVarsRef& globals, CMessageQueue& queue)
    : m_queue(queue), m_globals(globals) {
  QsmSetNotificationTarget(&m_queue);
}

void CQsmIIC_ObjList::ApplySetup() {
  CAutoCriticalSection connection(m_connectionLock);
  QsmIIC_SetupDataList collected;
  {
    CAutoMultiLock setupLock(m_globals.GetSetupLock());
    if (CServerServerSetup* setup = m_globals.GetSetup()) QsmIIC_SetupAgent(*setup).Collect(collected);
  }
  if (!m_libraryLoaded) {
    DebugOutNotice("Starting QsmII-Connection-Oject, LoadLibrary \n");
    m_libraryLoaded = m_dbi.Load();
    if (!m_libraryLoaded) DebugOutError("Starting QsmII-Connection-Oject: QsmDBI.dll is missing!\n");
  }
  if (m_libraryLoaded) {
    ForEach([&](CQsmIIC_Obj* object) {
      QsmIIC_ServerSetupData* data = collected.Find(object->GetServerID());
      if (data != nullptr && !data->Differs(object->SetupData())) {
        object->ReplaceSetupData(collected.Take(object->GetServerID()));
        return;
      }
      object->Disconnect();
      RemoveElement(object);
      delete object;
    });
    for (auto& data : collected.TakeAll()) Add(new CQsmIIC_Obj(m_globals, m_dbi, std::move(data)));
  }
  m_setupApplied.Set();
}

CQsmIIC_Obj* CQsmIIC_ObjList::FindByServerID(int32_t serverId) {
  CQsmIIC_Obj* found = nullptr;
  ForEach([&](CQsmIIC_Obj* object) {
    if (found == nullptr && object->GetServerID() == serverId) found = object;
  });
  return found;
}

CQsmIIC_Obj* CQsmIIC_ObjList::FindByKey(uintptr_t key) {
  CQsmIIC_Obj* found = nullptr;
  ForEach([&](CQsmIIC_Obj* object) {
    if (object->GetKey() == key) found = object;
  });
  return found;
}

std::vector<CQsmIIC_Obj*> CQsmIIC_ObjList::Snapshot() {
  CAutoLock<CQsmIIC_ObjList> lock(*this);
  std::vector<CQsmIIC_Obj*> objects;
  ForEach([&objects](CQsmIIC_Obj* object) { objects.push_back(object); });
  return objects;
}

void CQsmIIC_ObjList::Dispatch(CTaviMessage* message) {
  if (!m_libraryLoaded || m_shutDown || message == nullptr) return;
  if (message->GetKind() == TAVI_KIND_COMMAND) {
    auto* command = static_cast<CCommandMessage*>(message);
    if (command->GetCommand() == COMMAND_SETUP_CHANGED) {
      ApplySetup();
      return;
    }
    auto* notification = dynamic_cast<CCommandQsmBaseMessage*>(message);
    if (notification == nullptr) return;
    if (CQsmIIC_Obj* object = FindByKey(notification->GetServerObject())) {
      object->OnNotification(notification->GetNotificationCode(), notification->GetPayload());
    }
    return;
  }
  if (message->GetKind() != TAVI_KIND_ACTION) return;
  auto* action = static_cast<CAction*>(message);
  if (action->GetCategory() != 9) return;
  // Requests also hold the connection lock: the login thread cannot close the
  // handle while a request uses it.
  CAutoCriticalSection connection(m_connectionLock);
  if (auto* start = dynamic_cast<CActStartQsmEvent*>(action)) {
    if (CQsmIIC_Obj* object = FindByServerID(start->QsmServerID())) object->StartEvent(*start);
  } else if (auto* stop = dynamic_cast<CActStopQsmEvent*>(action)) {
    if (CQsmIIC_Obj* object = FindByServerID(stop->QsmServerID())) object->StopEvent(*stop);
  } else if (auto* disconnect = dynamic_cast<CActQsmServerDisconnect*>(action)) {
    if (CQsmIIC_Obj* object = FindByServerID(disconnect->QsmServerID())) object->Disconnect();
  }
}

void CQsmIIC_ObjList::Shutdown() {
  QsmClearNotificationTarget();
  {
    CAutoLock<CQsmIIC_ObjList> lock(*this);
    if (m_shutDown) return;
    m_shutDown = true;
    Clear();
  }
  if (m_libraryLoaded) {
    int32_t code = 0;
    int32_t subcode = 0;
    int32_t extra = 0;
    const char* text = kLastErrorText;
    m_dbi.GetLastError(&code, &subcode, &extra, &text);
  }
}

// ---- QsmIIC_Thread ----

QsmIIC_Thread::QsmIIC_Thread(TaviServerGlobalVarsRef& globals)
    : CThread(true), m_globals(globals), m_list(globals, m_queue) {}

int32_t QsmIIC_Thread::HandleMessages() {
  int32_t taken = 0;
  CTaviMessage* message = nullptr;
  while (taken < kMessagesPerWake && m_queue.GetFirstMessage(message)) {
    ++taken;
    try {
      CAutoLock<CQsmIIC_ObjList> lock(m_list);
      m_list.Dispatch(message);
    } catch (...) {
      DebugOutError("QsmIIC_Thread::Execute: DispatchTaviMessage-Exception\n");
    }
    message->Release();
  }
  return taken;
}

void QsmIIC_Thread::Execute() {
  try {
    CAutoLock<CQsmIIC_ObjList> lock(m_list);
    m_list.ApplySetup();
  } catch (...) {
    DebugOutError("QsmIIC_Thread::Execute: Start-Setup-Exception\n");
  }
  for (;;) {
    const int ready = compat::WaitAny({GetStopEvent(), m_queue.GetEvent()}, compat::kInfinite);
    if (ready != 1 || IsStopRequested()) return;
    HandleMessages();
  }
}

// ---- QsmIIC_LoginThread ----

QsmIIC_LoginThread::QsmIIC_LoginThread(TaviServerGlobalVarsRef& globals, CQsmIIC_ObjList& list)
    : CThread(true), m_globals(globals), m_list(list) {}

void QsmIIC_LoginThread::CheckAll() {
  for (CQsmIIC_Obj* object : m_list.Snapshot()) {
    CAutoCriticalSection connection(m_list.ConnectionLock());
    if (m_list.SetupApplied().IsSet() || IsStopRequested()) return;
    object->CheckConnection();
  }
}

void QsmIIC_LoginThread::Execute() {
  int32_t wait = kFirstWait;
  for (;;) {
    compat::WaitAny({GetStopEvent(), m_list.SetupApplied()}, wait);
    wait = kWait;
    if (IsStopRequested()) return;
    if (m_list.SetupApplied().IsSet()) m_list.SetupApplied().Reset();
    CheckAll();
  }
}
