#include "opc/opc_group.h"

#include <new>
#include <string>

#include "compat/com/com_iids.h"
#include "framework/base/date_time.h"
#include "opc/opc_group_thread.h"
#include "opc/opc_helpers.h"
#include "opc/opc_server.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

void TraceGroup(const std::string& text) {
  if (TraceCalls()) Trace("GRP", text);
}

}  // namespace

void TTaviOPCServerLink::Clear() {
  Zantor::ScopedLock guard(lock_);
  server_ = nullptr;
}

bool TTaviOPCServerLink::HasServer() {
  return With([](TTaviOPCServer* server) { return server != nullptr; });
}

bool TTaviOPCServerLink::MayRead() {
  return With([](TTaviOPCServer* server) {
    return server != nullptr ? server->CanRead() : TTaviOPCServer::MayRead(0);
  });
}

bool TTaviOPCServerLink::MayWrite() {
  return With([](TTaviOPCServer* server) {
    return server != nullptr ? server->CanWrite() : TTaviOPCServer::MayWrite(0);
  });
}

bool TTaviOPCServerLink::UserId(OPCUserId& user) {
  return With([&user](TTaviOPCServer* server) {
    if (server == nullptr) return false;
    user = server->UserId();
    return true;
  });
}

void TTaviOPCServerLink::SetLastUpdateTime(const FILETIME& time) {
  With([&time](TTaviOPCServer* server) {
    if (server != nullptr) server->SetLastUpdateTime(time);
    return 0;
  });
}

TTaviOPCGroup::TTaviOPCGroup(Zantor::ReferencePointer<TTaviOPCServerLink> server, const OLECHAR* name,
                             int32_t active, uint32_t requested_rate, OPCHANDLE client_handle,
                             const int32_t* time_bias, LCID lcid)
    : ITaviOPCConnetionPointHandling(opc_ids::IID_IOPCDataCallback),
      core_(new TTaviOPCGroupCore(std::move(server))),
      name_lock_(1000) {
  if (TraceLifecycle()) Trace("GRP", "TTaviOPCGroup::TTaviOPCGroup()");
  thread_ = new TTaviOPCGroupThread(core_);
  self_check_ = this;
  name_ = name != nullptr ? name : u"";
  core_->active = active;
  lcid_ = lcid;
  core_->client_handle = client_handle;
  if (time_bias != nullptr) {
    time_bias_ = *time_bias;
  } else {
    Zantor::TZantorDateTime now;
    now.SetNow();
    time_bias_ = now.Bias();
  }
  thread_->Timers().SetUpdateRate(requested_rate);
}

TTaviOPCGroup::~TTaviOPCGroup() {
  if (TraceLifecycle()) Trace("GRP", "TTaviOPCGroup::~TTaviOPCGroup() stopping thread...");
  thread_->WaitFor(2000);
  thread_.Release();
  if (TraceLifecycle()) Trace("GRP", "TTaviOPCGroup::~TTaviOPCGroup() stopping thread ok");
  self_check_ = nullptr;
  core_->callback.Clear();
  core_->jobs.Clear();
}

bool TTaviOPCGroup::Valid() const { return thread_ != nullptr && thread_->Timers().Valid(); }

std::u16string TTaviOPCGroup::Name() const {
  Zantor::ScopedLock guard(name_lock_);
  return name_;
}

void TTaviOPCGroup::SetGroupName(const std::u16string& name) {
  Zantor::ScopedLock guard(name_lock_);
  name_ = name;
}

void TTaviOPCGroup::StartThread() { thread_->Start(); }

void TTaviOPCGroup::TerminateThread() { thread_->Stop(); }

uint32_t TTaviOPCGroup::GetUpdateRate() { return thread_->Timers().UpdateRate(); }

int32_t TTaviOPCGroup::GetEnableFlag() { return thread_->Enable(); }

HRESULT TTaviOPCGroup::QueryInterface(const IID& riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  const TTaviOPCInterfaceEntry entries[] = {
      {&com_ids::IID_IUnknown, "IUnknown", static_cast<IOPCItemMgt*>(this)},
      {&opc_ids::IID_IOPCItemMgt, "IOPCItemMgt", static_cast<IOPCItemMgt*>(this)},
      {&opc_ids::IID_IOPCGroupStateMgt, "IOPCGroupStateMgt", static_cast<IOPCGroupStateMgt2*>(this)},
      {&opc_ids::IID_IOPCGroupStateMgt2, "IOPCGroupStateMgt2", static_cast<IOPCGroupStateMgt2*>(this)},
      {&opc_ids::IID_IOPCSyncIO, "IOPCSyncIO", static_cast<IOPCSyncIO2*>(this)},
      {&opc_ids::IID_IOPCSyncIO2, "IOPCSyncIO2", static_cast<IOPCSyncIO2*>(this)},
      {&opc_ids::IID_IOPCAsyncIO2, "IOPCAsyncIO2", static_cast<IOPCAsyncIO3*>(this)},
      {&opc_ids::IID_IOPCAsyncIO3, "IOPCAsyncIO3", static_cast<IOPCAsyncIO3*>(this)},
      {&opc_ids::IID_IOPCItemDeadbandMgt, "IOPCItemDeadbandMgt", static_cast<IOPCItemDeadbandMgt*>(this)},
      {&com_ids::IID_IConnectionPointContainer, "IConnectionPointContainer",
       static_cast<IConnectionPointContainer*>(this)},
      {&com_ids::IID_IConnectionPoint, "IConnectionPoint", static_cast<IConnectionPoint*>(this)},
      {&com_ids::IID_IDataObject, "IDataObject", nullptr},
      {&opc_ids::IID_IOPCPublicGroupStateMgt, "IOPCPublicGroupStateMgt", nullptr},
      {&opc_ids::IID_IOPCItemSamplingMgt, "IOPCItemSamplingMgt", nullptr},
      {&opc_ids::IID_IOPCAsyncIO, "IOPCAsyncIO", nullptr},
  };
  *ppv = nullptr;
  if (const TTaviOPCInterfaceEntry* entry = FindInterfaceEntry(entries, riid)) {
    TraceGroup(std::string("TTaviOPCGroup::QueryInterface(") + entry->name + ")");
    if (entry->pointer == nullptr) return E_NOINTERFACE;
    *ppv = entry->pointer;
    AddRef();
    return S_OK;
  }
  if (const char* name = MarshalIidName(riid)) {
    TraceGroup(std::string("TTaviOPCGroup::QueryInterface(") + name + ")");
  } else if (TraceCalls()) {
    TraceWarning("GRP", "TTaviOPCGroup::QueryInterface( " + GuidToAnsiString(riid) + " )");
  }
  return E_NOINTERFACE;
}

uint32_t TTaviOPCGroup::AddRef() {
  TraceGroup("TTaviOPCGroup::AddRef()");
  if (!IsValid()) {
    if (TraceCalls()) TraceError("GRP", "TTaviOPCGroup::AddRef() INVALID OBJECT!");
    return 0;
  }
  return static_cast<uint32_t>(++ref_count_);
}

uint32_t TTaviOPCGroup::Release() {
  TraceGroup("TTaviOPCGroup::Release()");
  if (!IsValid()) {
    if (TraceCalls()) TraceError("GRP", "TTaviOPCGroup::Release() INVALID OBJECT!");
    return 0;
  }
  const int32_t left = --ref_count_;
  if (left == 0) delete this;
  return static_cast<uint32_t>(left);
}

HRESULT TTaviOPCGroup::Advise(IUnknown* pUnkSink, uint32_t* pdwCookie) {
  if (pUnkSink == nullptr || pdwCookie == nullptr) return E_INVALIDARG;
  const HRESULT hr = core_->callback.Advise(pUnkSink, opc_ids::IID_IOPCDataCallback,
                                            [] { TraceGroup("TTaviOPCGroup::Advise()"); });
  if (hr != S_OK) return hr;
  *pdwCookie = kCookie;
  if (core_->active.load() != 0 && core_->jobs.CanQueue(kJobDeviceRefresh)) {
    core_->jobs.AddJob(std::unique_ptr<TTaviOPCJob>(new (std::nothrow) TTaviOPCJob(kJobDeviceRefresh, 0)));
  }
  return S_OK;
}

HRESULT TTaviOPCGroup::Unadvise(uint32_t dwCookie) {
  if (dwCookie != kCookie) return E_INVALIDARG;
  TraceGroup("TTaviOPCGroup::Unadvise()");
  core_->callback.Clear();
  return S_OK;
}

// Group list.

uint32_t TTaviOPCGroupList::NextHandle() {
  do {
    ++last_handle_;
  } while (last_handle_ == 0 || groups_.count(last_handle_) != 0);
  return last_handle_;
}

TTaviOPCGroup* TTaviOPCGroupList::FindLocked(const std::u16string& name) {
  for (const auto& [handle, group] : groups_) {
    if (group->Name() == name) return group;
  }
  return nullptr;
}

std::u16string TTaviOPCGroupList::MakeUniqueName() {
  uint32_t n = static_cast<uint32_t>(groups_.size());
  for (;;) {
    ++n;
    std::string digits = std::to_string(n);
    std::u16string name = u"Group " + std::u16string(digits.begin(), digits.end());
    if (FindLocked(name) == nullptr) return name;
  }
}

uint32_t TTaviOPCGroupList::AddGroup(TTaviOPCGroup* group) {
  if (group == nullptr) return 0;
  Zantor::ScopedLock guard(lock_);
  const std::u16string name = group->Name();
  if (name.empty()) {
    group->SetGroupName(MakeUniqueName());
  } else if (FindLocked(name) != nullptr) {
    return 0;
  }
  const uint32_t handle = NextHandle();
  groups_[handle] = group;
  group->SetServerHandle(handle);
  group->StartThread();
  group->AddRef();
  return handle;
}

bool TTaviOPCGroupList::RemoveGroup(uint32_t server_handle, bool force) {
  TTaviOPCGroup* group;
  {
    Zantor::ScopedLock guard(lock_);
    auto it = groups_.find(server_handle);
    if (it == groups_.end()) return false;
    group = it->second;
    groups_.erase(it);
    group->TerminateThread();
    if (force) CoDisconnectObject(group->AsUnknown(), 0);
  }
  // A last release waits for the thread: not under the lock the key fan-out takes.
  group->Release();
  return true;
}

TTaviOPCGroup* TTaviOPCGroupList::FindGroupByName(const OLECHAR* name, bool add_ref) {
  Zantor::ScopedLock guard(lock_);
  TTaviOPCGroup* group = FindLocked(name != nullptr ? name : u"");
  if (group != nullptr && add_ref) group->AddRef();
  return group;
}

HRESULT TTaviOPCGroupList::RenameGroup(TTaviOPCGroup* group, const OLECHAR* name) {
  if (group == nullptr) return E_FAIL;
  Zantor::ScopedLock guard(lock_);
  const std::u16string text = name != nullptr ? name : u"";
  if (text.empty()) {
    group->SetGroupName(MakeUniqueName());
    return S_OK;
  }
  if (FindLocked(text) != nullptr) return OPC_E_DUPLICATENAME;
  group->SetGroupName(text);
  return S_OK;
}

void TTaviOPCGroupList::GetGroupNames(uint32_t position, uint32_t count, std::vector<std::u16string>& out) {
  out.clear();
  Zantor::ScopedLock guard(lock_);
  uint32_t index = 0;
  for (const auto& [handle, group] : groups_) {
    if (out.size() >= count) break;
    if (index++ >= position) out.push_back(group->Name());
  }
}

void TTaviOPCGroupList::GetGroups(uint32_t position, uint32_t count, std::vector<TTaviOPCGroup*>& out) {
  out.clear();
  Zantor::ScopedLock guard(lock_);
  uint32_t index = 0;
  for (const auto& [handle, group] : groups_) {
    if (out.size() >= count) break;
    if (index++ >= position) {
      group->AddRef();
      out.push_back(group);
    }
  }
}

uint32_t TTaviOPCGroupList::GetGroupCount() {
  Zantor::ScopedLock guard(lock_);
  return static_cast<uint32_t>(groups_.size());
}

void TTaviOPCGroupList::DistributeKey(const TTaviOPCServerMatchMask& key) {
  Zantor::ScopedLock guard(lock_);
  for (const auto& [handle, group] : groups_) group->Core().queue.Put(key);
}

void TTaviOPCGroupList::DisconnectAll() {
  std::map<uint32_t, TTaviOPCGroup*> groups;
  {
    Zantor::ScopedLock guard(lock_);
    groups.swap(groups_);
  }
  for (const auto& [handle, group] : groups) {
    CoDisconnectObject(group->AsUnknown(), 0);
    group->Release();
  }
}

}  // namespace opc
