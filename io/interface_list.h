// TTaviIOInterfaceInfoList: the configured interfaces of the I/O client by id,
// the driver factory by interface type, starting, stopping, routing server
// messages and bringing lost interfaces back.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

#include "compat/event.h"
#include "io/client_link.h"
#include "io/interface_thread.h"
#include "setupmodel/interface_setup.h"

struct TTaviIOInterfaceInfo {
  int32_t Type = 0;
  TInterfaceThread* InterfaceThread = nullptr;
  CKC0_SO_Interface* Setup = nullptr;  // one reference owned by the entry
};

// A driver factory: the new driver, or null; may throw ClientError.
using TInterfaceFactory = TInterfaceThread* (*)(CKC0_SO_Interface* setup, CTaviIOClientLink* client);
// The factory of an interface type, null for a type without a driver.
TInterfaceFactory InterfaceFactory(int32_t type);

class TTaviIOInterfaceInfoList {
 public:
  explicit TTaviIOInterfaceInfoList(CTaviIOClientLink* client) : m_client(client) {}
  ~TTaviIOInterfaceInfoList();
  TTaviIOInterfaceInfoList(const TTaviIOInterfaceInfoList&) = delete;
  TTaviIOInterfaceInfoList& operator=(const TTaviIOInterfaceInfoList&) = delete;

  // Takes over the reference; an id already present releases the setup.
  void AddInterface(CKC0_SO_Interface* setup);
  void StartInterfaces(bool reattach);
  // Stops every running driver and keeps the entries.
  void RestartAll(bool report);
  void StopLostInterfaces(bool report);
  void RemoveAll();
  bool PostToInterfaces(TaviAPI_Namespace::CTaviMessage* message);
  bool PostToInterface(TaviAPI_Namespace::CTaviMessage* message, int64_t interface_id);
  bool IsInterfaceAttached(int64_t interface_id);
  void MarkInterfaceLost(int64_t interface_id);

  void Abort() { m_abort.Set(); }
  void ResetAbort() { m_abort.Reset(); }
  // Consumes the signal.
  bool IsAborted() { return m_abort.Wait(0); }

  size_t Size();
  bool IsRunning(int64_t interface_id);

 private:
  void Send(TaviAPI_Namespace::CAction* report);
  static void StopDriver(TInterfaceThread* driver);

  std::set<int64_t> m_lost;
  std::mutex m_lostLock;
  std::map<int64_t, TTaviIOInterfaceInfo> m_map;
  std::mutex m_mapLock;
  CTaviIOClientLink* m_client;
  compat::Event m_abort{compat::EventReset::kAuto};
};
