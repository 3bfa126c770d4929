#include "opc/opc_server.h"

#include <cstdio>
#include <string>

#include "opc/opc_driver.h"
#include "opc/opc_helpers.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

std::u16string AddressText(const void* address) {
  char text[24];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)));
  return std::u16string(text, text + 16);
}

uint64_t ToWord64(const OPCUserId& id) { return uint64_t(id.Low) | (uint64_t(id.High) << 32); }

// IIDs that are asked for routinely and answered with a DEBUG line only.
struct KnownIid {
  const IID* iid;
  const char* name;
};
constexpr KnownIid kRoutineIids[] = {
    {&com_ids::IID_IDataObject, "IDataObject"},
    {&opc_ids::IID_IOPCServerPublicGroups, "IOPCServerPublicGroups"},
};

}  // namespace

TTaviOPCServer::TTaviOPCServer()
    : ITaviOPCConnetionPointHandling(opc_ids::IID_IOPCShutdown),
      name_lock_(1000),
      status_lock_(1000),
      browse_lock_(1000),
      link_(new TTaviOPCServerLink(this)) {
  if (TraceLifecycle()) Trace("DRV", "TTaviOPCServer::TTaviOPCServer()");
  self_check_ = this;
  client_name_ = AddressText(this);
  start_time_ = CurrentFileTime();
  last_update_time_ = start_time_;
  TTaviOPCDriver::Instance()->RegisterOPCServer(this);
}

TTaviOPCServer::~TTaviOPCServer() {
  if (TraceLifecycle()) Trace("DRV", "TTaviOPCServer::~TTaviOPCServer()");
  TTaviOPCDriver::Instance()->UnregisterOPCServer(this);
  link_->Clear();
  groups_.DisconnectAll();
  self_check_ = nullptr;
}

std::u16string TTaviOPCServer::ClientName() const {
  Zantor::ScopedLock guard(name_lock_);
  return client_name_;
}

OPCUserId TTaviOPCServer::UserId() const { return ToUserId(user_id_.load()); }

OPCUserId TTaviOPCServer::ToUserId(uint64_t id) {
  return OPCUserId{static_cast<uint32_t>(id), static_cast<uint32_t>(id >> 32)};
}

bool TTaviOPCServer::CanRead() const { return MayRead(user_id_.load()); }

bool TTaviOPCServer::CanWrite() const { return MayWrite(user_id_.load()); }

bool TTaviOPCServer::MayRead(uint64_t user) {
  return user != 0 || TTaviOPCDriver::Instance()->Data().GeneralReadAccess() != 0;
}

bool TTaviOPCServer::MayWrite(uint64_t user) {
  return user != 0 || TTaviOPCDriver::Instance()->Data().GeneralWriteAccess() != 0;
}

FILETIME TTaviOPCServer::GetLastUpdateTime() const {
  Zantor::ScopedLock guard(status_lock_);
  return last_update_time_;
}

void TTaviOPCServer::SetLastUpdateTime(const FILETIME& time) {
  Zantor::ScopedLock guard(status_lock_);
  last_update_time_ = time;
}

std::vector<std::u16string> TTaviOPCServer::GetBrowsePosition() const {
  Zantor::ScopedLock guard(browse_lock_);
  return browse_position_;
}

void TTaviOPCServer::SetBrowsePosition(const std::vector<std::u16string>& position) {
  Zantor::ScopedLock guard(browse_lock_);
  browse_position_ = position;
}

void TTaviOPCServer::OnItemsChanged(const TTaviOPCServerMatchMask& key) { groups_.DistributeKey(key); }

HRESULT TTaviOPCServer::QueryInterface(const IID& riid, void** ppv) {
  if (ppv == nullptr) return E_INVALIDARG;
  const TTaviOPCInterfaceEntry entries[] = {
      {&com_ids::IID_IUnknown, "IUnknown", static_cast<IOPCServer*>(this)},
      {&opc_ids::IID_IOPCServer, "IOPCServer", static_cast<IOPCServer*>(this)},
      {&opc_ids::IID_IOPCCommon, "IOPCCommon", static_cast<IOPCCommon*>(this)},
      {&com_ids::IID_IConnectionPointContainer, "IConnectionPointContainer",
       static_cast<IConnectionPointContainer*>(this)},
      {&com_ids::IID_IConnectionPoint, "IConnectionPoint", static_cast<IConnectionPoint*>(this)},
      {&opc_ids::IID_IOPCItemProperties, "IOPCItemProperties", static_cast<IOPCItemProperties*>(this)},
      {&opc_ids::IID_IOPCBrowse, "IOPCBrowse", static_cast<IOPCBrowse*>(this)},
      {&opc_ids::IID_IOPCBrowseServerAddressSpace, "IOPCBrowseServerAddressSpace",
       static_cast<IOPCBrowseServerAddressSpace*>(this)},
      {&opc_ids::IID_IOPCItemIO, "IOPCItemIO", static_cast<IOPCItemIO*>(this)},
      {&opc_ids::IID_IOPCSecurityPrivate, "IOPCSecurityPrivate", static_cast<IOPCSecurityPrivate*>(this)},
  };
  if (const TTaviOPCInterfaceEntry* entry = FindInterfaceEntry(entries, riid)) {
    if (TraceCalls()) Trace("SER", std::string("TTaviOPCServer::QueryInterface(") + entry->name + ")");
    *ppv = entry->pointer;
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  if (TraceCalls()) {
    const char* name = MarshalIidName(riid);
    for (const KnownIid& known : kRoutineIids) {
      if (*known.iid == riid) name = known.name;
    }
    if (name != nullptr) {
      Trace("SER", std::string("TTaviOPCServer::QueryInterface(") + name + ")");
    } else {
      TraceWarning("SER", "TTaviOPCServer::QueryInterface( " + GuidToAnsiString(riid) + " )");
    }
  }
  return E_NOINTERFACE;
}

uint32_t TTaviOPCServer::AddRef() {
  if (TraceCalls()) Trace("SER", "TTaviOPCServer::AddRef()");
  if (!IsValid()) {
    if (TraceCalls()) TraceError("SER", "TTaviOPCServer::AddRef() INVALID OBJECT!");
    return 0;
  }
  return ++ref_count_;
}

uint32_t TTaviOPCServer::Release() {
  if (TraceCalls()) Trace("SER", "TTaviOPCServer::Release()");
  if (!IsValid()) {
    if (TraceCalls()) TraceError("SER", "TTaviOPCServer::Release() INVALID OBJECT!");
    return 0;
  }
  const uint32_t left = --ref_count_;
  if (left == 0) delete this;
  return left;
}

// IOPCSecurityPrivate

HRESULT TTaviOPCServer::IsAvailablePriv(int32_t* pbAvailable) {
  if (pbAvailable == nullptr) return E_INVALIDARG;
  if (TraceCalls()) Trace("SEC", "TTaviOPCServer::IsAvailablePriv()");
  *pbAvailable = 1;
  return S_OK;
}

HRESULT TTaviOPCServer::Logon(const OLECHAR* szUserID, const OLECHAR* szPassword) {
  HRESULT result = S_OK;
  OLECHAR* principal = nullptr;
  uint32_t authn_level = 0, imp_level = 0;
  void* privileges = nullptr;
  const HRESULT blanket =
      CoQueryClientBlanket(nullptr, nullptr, &principal, &authn_level, &imp_level, &privileges, nullptr);
  if (Failed(blanket)) {
    TraceError("SEC", "Cannot query client security blanket!" + CodeSuffix(blanket));
  } else {
    if (TraceCalls()) {
      Zantor::DebugOut("SEC") << "CoQueryClientBlanket(0, 0, \"" << (principal != nullptr ? principal : u"") << "\", "
                              << authn_level << ", " << imp_level << ", \""
                              << (privileges != nullptr ? static_cast<const char16_t*>(privileges) : u"")
                              << "\", 0)";
    }
    if (authn_level < RPC_C_AUTHN_LEVEL_PKT_PRIVACY) {
      result = OPC_E_LOW_AUTHN_LEVEL;
      TraceWarning("SEC", "Low authentication level on call TTaviOPCServer::Logon()!");
    }
  }
  const std::string user = WideToAnsi(szUserID);
  const std::string password = WideToAnsi(szPassword);
  if (TraceCalls()) Trace("SEC", "TTaviOPCServer::Logon(" + user + ")");
  OPCUserId identity{0, 0};
  if (!TTaviOPCDriverData::CallCheckUser(&identity, user.c_str(), password.c_str())) {
    TraceWarning("SEC", "OPC user \"" + user + "\" login failed!");
    result = E_ACCESSDENIED;
    identity = OPCUserId{0, 0};
  }
  user_id_ = ToWord64(identity);
  return result;
}

HRESULT TTaviOPCServer::Logoff() {
  if (TraceCalls()) Trace("SEC", "TTaviOPCServer::Logoff()");
  user_id_ = 0;
  return S_OK;
}

}  // namespace opc
