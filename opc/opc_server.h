#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/critical_section.h"
#include "opc/include/taviopc.h"
#include "opc/opc_connection.h"
#include "opc/opc_group.h"
#include "opc/opc_interfaces.h"

// The COM object an OPC client gets: one per client connection, with its
// locale, name, logged-on user, status times, shutdown sink and browse position.

namespace opc {

class TTaviOPCServer final : public IOPCServer,
                             public IOPCCommon,
                             public ITaviOPCConnetionPointHandling,
                             public IOPCItemProperties,
                             public IOPCBrowse,
                             public IOPCBrowseServerAddressSpace,
                             public IOPCItemIO,
                             public IOPCSecurityPrivate {
 public:
  // Made by the class factory only; freed by its final Release.
  TTaviOPCServer();

  bool IsValid() const { return self_check_.load() == this; }
  IUnknown* AsUnknown() { return static_cast<IOPCServer*>(this); }
  std::u16string ClientName() const;
  TTaviOPCShutdownCB& ShutdownSink() { return shutdown_sink_; }
  TTaviOPCGroupList& Groups() { return groups_; }
  static constexpr uint32_t kShutdownCookie = 0x12345678;
  // The rights of a client with this user id (0: none logged on).
  static bool MayRead(uint64_t user);
  static bool MayWrite(uint64_t user);

  bool CanRead() const;
  bool CanWrite() const;
  OPCUserId UserId() const;
  // The ids of the available locales, ascending (filled at library load).
  static const std::vector<LCID>& AvailableLocales();
  FILETIME GetStartTime() const { return start_time_; }
  FILETIME GetLastUpdateTime() const;
  void SetLastUpdateTime(const FILETIME& time);
  std::vector<std::u16string> GetBrowsePosition() const;
  void SetBrowsePosition(const std::vector<std::u16string>& position);
  // A state change the driver hands on to the groups.
  void OnItemsChanged(const TTaviOPCServerMatchMask& key);

  // IUnknown
  HRESULT QueryInterface(const IID& riid, void** ppv) override;
  uint32_t AddRef() override;
  uint32_t Release() override;

  // IOPCServer
  HRESULT AddGroup(const OLECHAR*, int32_t, uint32_t, OPCHANDLE, int32_t*, float*, uint32_t, OPCHANDLE*, uint32_t*,
                   const IID&, IUnknown**) override;
  HRESULT GetErrorString(HRESULT, LCID, OLECHAR**) override;
  HRESULT GetGroupByName(const OLECHAR*, const IID&, IUnknown**) override;
  HRESULT GetStatus(OPCSERVERSTATUS**) override;
  HRESULT RemoveGroup(OPCHANDLE, int32_t) override;
  HRESULT CreateGroupEnumerator(uint32_t, const IID&, IUnknown**) override;
  // IOPCCommon
  HRESULT SetLocaleID(LCID) override;
  HRESULT GetLocaleID(LCID*) override;
  HRESULT QueryAvailableLocaleIDs(uint32_t*, LCID**) override;
  HRESULT GetErrorString(HRESULT, OLECHAR**) override;
  HRESULT SetClientName(const OLECHAR*) override;
  // IConnectionPoint
  HRESULT Advise(IUnknown*, uint32_t*) override;
  HRESULT Unadvise(uint32_t) override;
  // IOPCItemProperties
  HRESULT QueryAvailableProperties(OLECHAR*, uint32_t*, uint32_t**, OLECHAR***, VARTYPE**) override;
  HRESULT GetItemProperties(OLECHAR*, uint32_t, uint32_t*, VARIANT**, HRESULT**) override;
  HRESULT LookupItemIDs(OLECHAR*, uint32_t, uint32_t*, OLECHAR***, HRESULT**) override;
  // IOPCBrowse
  HRESULT GetProperties(uint32_t, OLECHAR**, int32_t, uint32_t, uint32_t*, OPCITEMPROPERTIES**) override;
  HRESULT Browse(OLECHAR*, OLECHAR**, uint32_t, uint32_t, OLECHAR*, OLECHAR*, int32_t, int32_t, uint32_t, uint32_t*,
                 int32_t*, uint32_t*, OPCBROWSEELEMENT**) override;
  // IOPCBrowseServerAddressSpace
  HRESULT QueryOrganization(uint32_t*) override;
  HRESULT ChangeBrowsePosition(uint32_t, const OLECHAR*) override;
  HRESULT BrowseOPCItemIDs(uint32_t, const OLECHAR*, VARTYPE, uint32_t, IEnumString**) override;
  HRESULT GetItemID(OLECHAR*, OLECHAR**) override;
  HRESULT BrowseAccessPaths(const OLECHAR*, IEnumString**) override;
  // IOPCItemIO
  HRESULT Read(uint32_t, const OLECHAR**, uint32_t*, VARIANT**, uint16_t**, FILETIME**, HRESULT**) override;
  HRESULT WriteVQT(uint32_t, const OLECHAR**, OPCITEMVQT*, HRESULT**) override;
  // IOPCSecurityPrivate
  HRESULT IsAvailablePriv(int32_t* pbAvailable) override;
  HRESULT Logon(const OLECHAR* szUserID, const OLECHAR* szPassword) override;
  HRESULT Logoff() override;

 private:
  ~TTaviOPCServer();

  static OPCUserId ToUserId(uint64_t user);
  // Fills one item's properties for IOPCBrowse; false when the item or one
  // of its properties failed.
  bool FillItemProperties(const OLECHAR* item_id, const char* method, uint32_t property_count,
                          const uint32_t* property_ids, bool values, OPCITEMPROPERTIES& out);

  std::atomic<TTaviOPCServer*> self_check_{nullptr};
  std::atomic<uint32_t> ref_count_{0};
  std::atomic<LCID> locale_id_{0x800};
  std::u16string client_name_;
  mutable Zantor::CriticalSection name_lock_;
  std::atomic<uint64_t> user_id_{0};
  mutable Zantor::CriticalSection status_lock_;
  FILETIME start_time_{};
  FILETIME last_update_time_{};
  TTaviOPCShutdownCB shutdown_sink_;
  std::vector<std::u16string> browse_position_;
  mutable Zantor::CriticalSection browse_lock_;
  Zantor::ReferencePointer<TTaviOPCServerLink> link_;
  TTaviOPCGroupList groups_;
};

}  // namespace opc
