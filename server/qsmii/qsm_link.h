// The link's server object list and its two threads.
//
// CQsmIIC_ObjList holds the server objects in insertion order; its own lock
// is the list lock. The connection lock keeps a setup pass, the requests and
// the login thread's work on a server object apart. The link thread takes the
// list lock first, then the connection lock; the login thread holds one of
// them at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "base/critical_section.h"
#include "base/ptr_vector.h"
#include "base/thread.h"
#include "compat/event.h"
#include "messages/message_queue.h"
#include "server/qsmii/qsm_dbi.h"
#include "server/qsmii/qsm_server_object.h"

class TaviServerGlobalVarsRef;

class CQsmIIC_ObjList : public CTPtrVector<CQsmIIC_Obj, 16, 16> {
 public:
  // Becomes the notification target.
  CQsmIIC_ObjList(TaviServerGlobalVarsRef& globals, CMessageQueue& queue);

  // With the list lock held: collects the setup, loads the library at the
  // first pass, keeps, replaces, removes and adds server objects, sets "setup
  // applied".
  void ApplySetup();
  // With the list lock held: one message of the link queue.
  void Dispatch(TaviAPI_Namespace::CTaviMessage* message);
  // Clears the notification target, destroys every server object silently and
  // tells a loaded library that the link ends; later messages are ignored.
  void Shutdown();

  // Under the list lock: the server objects in list order.
  std::vector<CQsmIIC_Obj*> Snapshot();
  // With the list lock held; none when absent.
  CQsmIIC_Obj* FindByServerID(int32_t serverId);
  CQsmIIC_Obj* FindByKey(uintptr_t key);

  CXCriticalSection& ConnectionLock() { return m_connectionLock; }
  compat::Event& SetupApplied() { return m_setupApplied; }
  bool IsLibraryLoaded() const { return m_libraryLoaded; }

 private:
  CXCriticalSection m_connectionLock;
  compat::Event m_setupApplied{compat::EventReset::kManual};
  CMessageQueue& m_queue;
  TaviServerGlobalVarsRef& m_globals;
  bool m_libraryLoaded = false;
  bool m_shutDown = false;
  TQsmDBI m_dbi;
};

// Applies the setup at its start, then handles the link queue, up to nine
// messages per wake.
class QsmIIC_Thread : public CThread {
 public:
  static constexpr int32_t kMessagesPerWake = 9;

  explicit QsmIIC_Thread(TaviServerGlobalVarsRef& globals);
  const char* GetTypeName() const override { return "QsmIIC_Thread"; }

  CQsmIIC_ObjList& ObjList() { return m_list; }
  CMessageQueue& Queue() { return m_queue; }
  // Takes up to nine messages and dispatches each under the list lock; the
  // number taken.
  int32_t HandleMessages();

 protected:
  void Execute() override;

 private:
  TaviServerGlobalVarsRef& m_globals;
  CMessageQueue m_queue{"qsmII thread"};
  CQsmIIC_ObjList m_list;
};

// Connects new server objects right after a setup pass and probes every one
// about every 30 s.
class QsmIIC_LoginThread : public CThread {
 public:
  static constexpr int32_t kFirstWait = 1000;
  static constexpr int32_t kWait = 30000;

  QsmIIC_LoginThread(TaviServerGlobalVarsRef& globals, CQsmIIC_ObjList& list);
  const char* GetTypeName() const override { return "QsmIIC_LoginThread"; }

  // One pass over a snapshot; ends early when a setup pass or a stop comes.
  void CheckAll();

 protected:
  void Execute() override;

 private:
  TaviServerGlobalVarsRef& m_globals;
  CQsmIIC_ObjList& m_list;
};
