#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "compat/com/com.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "opc/opc_browse.h"
#include "opc/opc_driver_data.h"

// The one process-wide driver: the driver data, the browse tree, the live
// server objects, the class object's registration and the fan-out of state
// changes.

namespace opc {

class TTaviOPCServer;

// The OPC server class.
inline constexpr CLSID kOPCServerClassId = {
    0x5A3D7E40, 0x1C93, 0x4D58, {0xA2, 0xB7, 0x69, 0xF0, 0xC3, 0x1E, 0x8D, 0x25}};

class TTaviOPCDriver : public Zantor::IGlobalObjectInterface, public Zantor::ReferenceBaseClass<> {
 public:
  TTaviOPCDriver();
  ~TTaviOPCDriver() override;
  void FinalRelease() override { delete this; }

  // The driver, made on first use.
  static Zantor::ReferencePointer<TTaviOPCDriver> Instance();
  // Drops the process's reference now; the next Instance makes a new driver.
  static void DestroyDriver();
  // Makes the process-wide holder now, so that it outlives what is made after it.
  static void PrepareHolder();

  void GlobalObjectInitialize() override;
  void GlobalObjectStart() override;
  void GlobalObjectStop() override;
  void GlobalObjectDeinitialize() override;

  void DisconnectAllServers();
  void RegisterOPCServer(TTaviOPCServer* server);
  void UnregisterOPCServer(TTaviOPCServer* server);
  size_t ServerCount();

  void NewSetupData(const TTaviOPCSetupPlain& setup);
  void NewCommand(const TTaviOPCServerMatchMask& key, const int32_t value[2]);
  void RebuildBrowseTree();

  bool ConsoleMode() const { return console_mode_; }
  void SetConsoleMode(bool on) { console_mode_ = on; }
  void SetAnonymousAccess(bool on) { anonymous_access_ = on; }
  uint32_t ClassObjectCookie() const { return cookie_; }

  TTaviOPCDriverData& Data() { return data_; }
  Zantor::CriticalSection& BrowseLock() { return browse_lock_; }
  // Valid only while the browse lock is held.
  TTaviOPCBrowseElement& Root() { return area_.Root(); }

 private:
  std::atomic<bool> console_mode_{false};
  std::atomic<bool> anonymous_access_{false};
  Zantor::CriticalSection servers_lock_;
  std::vector<TTaviOPCServer*> servers_;
  uint32_t cookie_ = 0;
  TTaviOPCDriverData data_;
  Zantor::CriticalSection browse_lock_;
  TTaviOPCBrowseArea area_;
};

}  // namespace opc
