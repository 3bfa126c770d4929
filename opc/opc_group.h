#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "compat/event.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "opc/opc_connection.h"
#include "opc/opc_group_interfaces.h"
#include "opc/opc_group_items.h"
#include "opc/opc_message_queue.h"

// An OPC group: the COM object a client adds items to and reads, writes and
// subscribes through, the state it shares with its update thread, and the
// server's table of its groups.

namespace opc {

class TTaviOPCServer;
class TTaviOPCGroupThread;

// Where a group finds its server. The server empties it when it goes, so a
// group a client still holds never reaches a freed server.
class TTaviOPCServerLink : public Zantor::ReferenceBaseClass<> {
 public:
  explicit TTaviOPCServerLink(TTaviOPCServer* server) : lock_(1000), server_(server) {}

  void Clear();
  bool HasServer();
  // The server client's rights; without a server those of an anonymous client.
  bool MayRead();
  bool MayWrite();
  // False without a server.
  bool UserId(OPCUserId& user);
  void SetLastUpdateTime(const FILETIME& time);
  // Runs `action` with the server (null when gone) under the link's lock.
  template <class Action>
  auto With(Action action) {
    Zantor::ScopedLock guard(lock_);
    return action(server_);
  }

 private:
  Zantor::CriticalSection lock_;
  TTaviOPCServer* server_;
};

// The state a group shares with its update thread; each side holds a
// reference, so a thread that outlives its group still finds it.
class TTaviOPCGroupCore : public Zantor::ReferenceBaseClass<> {
 public:
  explicit TTaviOPCGroupCore(Zantor::ReferencePointer<TTaviOPCServerLink> link)
      : server(std::move(link)), items(this), new_item(compat::EventReset::kAuto) {}

  // Wakes the update thread of an active group for an update pass.
  void SignalNewItem() {
    if (active.load() != 0) new_item.Set();
  }

  Zantor::ReferencePointer<TTaviOPCServerLink> server;
  std::atomic<int32_t> active{0};
  std::atomic<uint32_t> client_handle{0};
  TTaviOPCItemManagement items;
  TTaviOPCJobManagement jobs;
  TTaviOPCDataCB callback;
  TTaviOPCMessageQueue queue;
  compat::Event new_item;
};

class TTaviOPCGroup final : public IOPCItemMgt,
                            public IOPCGroupStateMgt2,
                            public IOPCSyncIO2,
                            public IOPCAsyncIO3,
                            public IOPCItemDeadbandMgt,
                            public ITaviOPCConnetionPointHandling {
 public:
  static constexpr uint32_t kCookie = 0x87654321;

  // Made with reference count 0; the update thread starts when the group list takes the group.
  TTaviOPCGroup(Zantor::ReferencePointer<TTaviOPCServerLink> server, const OLECHAR* name, int32_t active,
                uint32_t requested_rate, OPCHANDLE client_handle, const int32_t* time_bias, LCID lcid);

  bool IsValid() const { return self_check_.load() == this; }
  // False when the thread's timers could not be made.
  bool Valid() const;
  IUnknown* AsUnknown() { return static_cast<IOPCItemMgt*>(this); }
  std::u16string Name() const;
  void SetGroupName(const std::u16string& name);
  OPCHANDLE ServerHandle() const { return server_handle_.load(); }
  void SetServerHandle(OPCHANDLE handle) { server_handle_ = handle; }
  void StartThread();
  // A stop request, no wait.
  void TerminateThread();
  void SignalNewItem() { core_->SignalNewItem(); }
  void SetLastUpdateTime(const FILETIME& time) { core_->server->SetLastUpdateTime(time); }
  uint32_t GetUpdateRate();
  int32_t GetEnableFlag();
  TTaviOPCGroupCore& Core() { return *core_; }

  // IUnknown
  HRESULT QueryInterface(const IID& riid, void** ppv) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // IOPCItemMgt
  HRESULT AddItems(uint32_t dwCount, OPCITEMDEF* pItemArray, OPCITEMRESULT** ppAddResults,
                   HRESULT** ppErrors) override;
  HRESULT ValidateItems(uint32_t dwCount, OPCITEMDEF* pItemArray, int32_t bBlobUpdate,
                        OPCITEMRESULT** ppValidationResults, HRESULT** ppErrors) override;
  HRESULT RemoveItems(uint32_t dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) override;
  HRESULT SetActiveState(uint32_t dwCount, OPCHANDLE* phServer, int32_t bActive, HRESULT** ppErrors) override;
  HRESULT SetClientHandles(uint32_t dwCount, OPCHANDLE* phServer, OPCHANDLE* phClient, HRESULT** ppErrors) override;
  HRESULT SetDatatypes(uint32_t dwCount, OPCHANDLE* phServer, VARTYPE* pRequestedDatatypes,
                       HRESULT** ppErrors) override;
  HRESULT CreateEnumerator(const IID& riid, IUnknown** ppUnk) override;

  // IOPCItemDeadbandMgt
  HRESULT SetItemDeadband(uint32_t dwCount, OPCHANDLE* phServer, float* pPercentDeadband,
                          HRESULT** ppErrors) override;
  HRESULT GetItemDeadband(uint32_t dwCount, OPCHANDLE* phServer, float** ppPercentDeadband,
                          HRESULT** ppErrors) override;
  HRESULT ClearItemDeadband(uint32_t dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) override;

  // IOPCGroupStateMgt2
  HRESULT GetState(uint32_t* pUpdateRate, int32_t* pActive, OLECHAR** ppName, int32_t* pTimeBias,
                   float* pPercentDeadband, LCID* pLCID, OPCHANDLE* phClientGroup, OPCHANDLE* phServerGroup) override;
  HRESULT SetState(uint32_t* pRequestedUpdateRate, uint32_t* pRevisedUpdateRate, int32_t* pActive,
                   int32_t* pTimeBias, float* pPercentDeadband, LCID* pLCID, OPCHANDLE* phClientGroup) override;
  HRESULT SetName(const OLECHAR* szName) override;
  HRESULT CloneGroup(const OLECHAR* szName, const IID& riid, IUnknown** ppUnk) override;
  HRESULT SetKeepAlive(uint32_t dwKeepAliveTime, uint32_t* pdwRevisedKeepAliveTime) override;
  HRESULT GetKeepAlive(uint32_t* pdwKeepAliveTime) override;

  // IOPCSyncIO2
  HRESULT Read(uint32_t dwSource, uint32_t dwCount, OPCHANDLE* phServer, OPCITEMSTATE** ppItemValues,
               HRESULT** ppErrors) override;
  HRESULT Write(uint32_t dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, HRESULT** ppErrors) override;
  HRESULT ReadMaxAge(uint32_t dwCount, OPCHANDLE* phServer, uint32_t* pdwMaxAge, VARIANT** ppvValues,
                     uint16_t** ppwQualities, FILETIME** ppftTimeStamps, HRESULT** ppErrors) override;
  HRESULT WriteVQT(uint32_t dwCount, OPCHANDLE* phServer, OPCITEMVQT* pItemVQT, HRESULT** ppErrors) override;

  // IOPCAsyncIO3
  HRESULT Read(uint32_t dwCount, OPCHANDLE* phServer, uint32_t dwTransactionID, uint32_t* pdwCancelID,
               HRESULT** ppErrors) override;
  HRESULT Write(uint32_t dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, uint32_t dwTransactionID,
                uint32_t* pdwCancelID, HRESULT** ppErrors) override;
  HRESULT Refresh2(uint32_t dwSource, uint32_t dwTransactionID, uint32_t* pdwCancelID) override;
  HRESULT Cancel2(uint32_t dwCancelID) override;
  HRESULT SetEnable(int32_t bEnable) override;
  HRESULT GetEnable(int32_t* pbEnable) override;
  HRESULT ReadMaxAge(uint32_t dwCount, OPCHANDLE* phServer, uint32_t* pdwMaxAge, uint32_t dwTransactionID,
                     uint32_t* pdwCancelID, HRESULT** ppErrors) override;
  HRESULT WriteVQT(uint32_t dwCount, OPCHANDLE* phServer, OPCITEMVQT* pItemVQT, uint32_t dwTransactionID,
                   uint32_t* pdwCancelID, HRESULT** ppErrors) override;
  HRESULT RefreshMaxAge(uint32_t dwMaxAge, uint32_t dwTransactionID, uint32_t* pdwCancelID) override;

  // IConnectionPoint
  HRESULT Advise(IUnknown* pUnkSink, uint32_t* pdwCookie) override;
  HRESULT Unadvise(uint32_t dwCookie) override;

 private:
  ~TTaviOPCGroup();

  // The item lookups of AddItems and ValidateItems.
  HRESULT AddOrValidate(bool add, uint32_t count, OPCITEMDEF* items, OPCITEMRESULT** results, HRESULT** errors);
  // The cache read shared by Read and ReadMaxAge: the records in the caller's
  // order, their values, and one time stamp for all.
  bool ReadPath(uint32_t count, const OPCHANDLE* handles, TTaviOPCItemReadRequestList& records, FILETIME& time);
  // The write shared by the synchronous and asynchronous writes; the value of
  // item i is `value(i)` (null: not sent, S_OK). False when the item table
  // answered another count.
  template <class Values>
  bool WritePath(uint32_t count, const OPCHANDLE* handles, Values value, HRESULT* errors,
                 std::vector<uint32_t>* succeeded);
  // The argument, connection and permission checks of the writes and of the asynchronous reads.
  HRESULT AdmitWrite(uint32_t count, const OPCHANDLE* handles, const void* values, HRESULT** errors,
                     bool async = false);
  HRESULT AdmitAsyncRead(uint32_t count, const OPCHANDLE* handles, HRESULT** errors);
  HRESULT AsyncWriteJob(uint32_t count, OPCHANDLE* phServer, uint32_t transaction,
                        uint32_t* cancel_id, HRESULT** ppErrors, OPCITEMVQT* vqts, VARIANT* values);

  std::atomic<TTaviOPCGroup*> self_check_{nullptr};
  Zantor::ReferencePointer<TTaviOPCGroupCore> core_;
  Zantor::ReferencePointer<TTaviOPCGroupThread> thread_;
  mutable Zantor::CriticalSection name_lock_;
  std::u16string name_;
  std::atomic<LCID> lcid_{0};
  std::atomic<OPCHANDLE> server_handle_{0};
  std::atomic<int32_t> time_bias_{0};
  std::atomic<int32_t> ref_count_{0};
};

// The groups of one server object by server handle; every entry holds one
// reference to its group.
class TTaviOPCGroupList {
 public:
  TTaviOPCGroupList() : lock_(1000) {}
  ~TTaviOPCGroupList() { DisconnectAll(); }

  // The new server handle, or 0 when the name is taken. Starts the group's thread.
  uint32_t AddGroup(TTaviOPCGroup* group);
  bool RemoveGroup(uint32_t server_handle, bool force);
  // The first group with exactly that name, in handle order; with `add_ref`
  // the caller gets a reference of its own.
  TTaviOPCGroup* FindGroupByName(const OLECHAR* name, bool add_ref = false);
  HRESULT RenameGroup(TTaviOPCGroup* group, const OLECHAR* name);
  void GetGroupNames(uint32_t position, uint32_t count, std::vector<std::u16string>& out);
  // The same selection; each pointer comes with a reference for the caller.
  void GetGroups(uint32_t position, uint32_t count, std::vector<TTaviOPCGroup*>& out);
  uint32_t GetGroupCount();
  void DistributeKey(const TTaviOPCServerMatchMask& key);
  void DisconnectAll();

 private:
  TTaviOPCGroup* FindLocked(const std::u16string& name);
  std::u16string MakeUniqueName();
  uint32_t NextHandle();

  Zantor::CriticalSection lock_;
  std::map<uint32_t, TTaviOPCGroup*> groups_;
  uint32_t last_handle_ = 0;
};

}  // namespace opc
