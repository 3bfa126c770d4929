#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/com/com.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "opc/opc_browse.h"
#include "opc/opc_driver_data.h"
#include "opc/opc_item.h"

// The one process-wide driver: the driver data, the browse tree, the live
// server objects, the class object's registration and the fan-out of state
// changes.

namespace opc {

class TTaviOPCServer;
class TTaviOPCEnumBrowseOPCItemIDs;

using TTaviOPCBrowsePosition = std::vector<std::u16string>;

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

  // Name space. Each takes the name-space lock (re-entrant); node pointers
  // stay valid only while the caller holds it.
  TTaviOPCBrowseElement* ResolvePosition(const TTaviOPCBrowsePosition& position);
  TTaviOPCBrowseElement* FindElement(const std::u16string& item_id);
  bool BrowseDown(TTaviOPCBrowsePosition& position, const std::u16string& path);
  bool BrowseTo(TTaviOPCBrowsePosition& position, const std::u16string& item_id);
  std::u16string GetPositionItemID(const TTaviOPCBrowsePosition& position);
  void FillBrowseItemIDs(std::vector<std::u16string>& out, uint32_t count,
                         const TTaviOPCEnumBrowseOPCItemIDs* enumerator);
  // The one item gate: resolves the id, checks the requested type and reads
  // the value. `kind` receives the element's descriptor on success.
  HRESULT LookUpItem(TTaviOPCItem& item, const TTaviOPCElementDescriptor** kind);
  // Resolves an unresolved item or reads its value again; true when it changed.
  bool RefreshItem(TTaviOPCItem& item);

  struct TTaviOPCBrowseCollectItem {
    std::u16string name;
    std::u16string item_id;
    uint8_t branch = 0;
    uint8_t item = 0;
  };
  struct TTaviOPCBrowseCollection {
    std::vector<TTaviOPCBrowseCollectItem> elements;
    std::u16string item_id;
    std::u16string continuation_point;
    std::u16string name_filter;
    uint32_t max_elements = 0;
    uint32_t browse_filter = 0;
  };
  // Lists one branch page; `next` receives the id of the first selected
  // child that did not fit (empty when none).
  HRESULT CollectBrowseElements(TTaviOPCBrowseCollection& collection, std::u16string& next);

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
