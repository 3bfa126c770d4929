#pragma once

#include "compat/com/com.h"
#include "compat/com/com_iids.h"

#include <cstddef>

// The OPC interfaces the server object implements, with their published
// identifiers and method order.

struct OPCSERVERSTATUS;
struct IEnumConnectionPoints;
struct IEnumConnections;
struct IConnectionPoint;

using OPCHANDLE = uint32_t;

namespace opc_ids {

inline constexpr GUID kDa(uint32_t data1) {
  return GUID{data1, 0x011E, 0x11D0, {0x96, 0x75, 0x00, 0x20, 0xAF, 0xD8, 0xAD, 0xB3}};
}

inline constexpr IID IID_IOPCServer = kDa(0x39C13A4D);
inline constexpr IID IID_IOPCServerPublicGroups = kDa(0x39C13A4E);
inline constexpr IID IID_IOPCBrowseServerAddressSpace = kDa(0x39C13A4F);
inline constexpr IID IID_IOPCItemProperties = kDa(0x39C13A72);
inline constexpr IID IID_IOPCCommon = {0xF31DFDE2, 0x07B6, 0x11D2, {0xB2, 0xD8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};
inline constexpr IID IID_IOPCShutdown = {0xF31DFDE1, 0x07B6, 0x11D2, {0xB2, 0xD8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};
inline constexpr IID IID_IOPCSecurityPrivate = {
    0x7AA83A02, 0x6C77, 0x11D3, {0x84, 0xF9, 0x00, 0x00, 0x86, 0x30, 0xA3, 0x8B}};
inline constexpr IID IID_IOPCBrowse = {0x39227004, 0xA18F, 0x4B57, {0x8B, 0x0A, 0x52, 0x35, 0x67, 0x0F, 0x44, 0x68}};
inline constexpr IID IID_IOPCItemIO = {0x85C0B427, 0x2893, 0x4CBC, {0xBD, 0x78, 0xE5, 0xFC, 0x51, 0x46, 0xF0, 0x8F}};

// Component categories of Data Access servers.
inline constexpr CATID CATID_OPCDAServer10 = {
    0x63D5F430, 0xCFE4, 0x11D1, {0xB2, 0xC8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};
inline constexpr CATID CATID_OPCDAServer20 = {
    0x63D5F432, 0xCFE4, 0x11D1, {0xB2, 0xC8, 0x00, 0x60, 0x08, 0x3B, 0xA1, 0xFB}};
inline constexpr CATID CATID_OPCDAServer30 = {
    0xCC603642, 0x66D7, 0x48F1, {0xB6, 0x9A, 0xB6, 0x25, 0xE7, 0x36, 0x52, 0xD7}};

}  // namespace opc_ids

// OPC codes.
inline constexpr HRESULT OPC_E_BADTYPE = static_cast<HRESULT>(0xC0040004);
inline constexpr HRESULT OPC_E_BADRIGHTS = static_cast<HRESULT>(0xC0040006);
inline constexpr HRESULT OPC_E_UNKNOWNITEMID = static_cast<HRESULT>(0xC0040007);
inline constexpr HRESULT OPC_E_INVALIDITEMID = static_cast<HRESULT>(0xC0040008);
inline constexpr HRESULT OPC_E_INVALID_PID = static_cast<HRESULT>(0xC0040203);
inline constexpr HRESULT OPC_E_LOW_AUTHN_LEVEL = static_cast<HRESULT>(0xC0040303);
inline constexpr HRESULT OPC_E_INVALIDCONTINUATIONPOINT = static_cast<HRESULT>(0xC0040403);
inline constexpr HRESULT OPC_E_NOTSUPPORTED = static_cast<HRESULT>(0xC0040406);

// Name space, browse directions, types and filters.
inline constexpr uint32_t OPC_NS_HIERARCHIAL = 1;
inline constexpr uint32_t OPC_BROWSE_UP = 1;
inline constexpr uint32_t OPC_BROWSE_DOWN = 2;
inline constexpr uint32_t OPC_BROWSE_TO = 3;
inline constexpr uint32_t OPC_BRANCH = 1;
inline constexpr uint32_t OPC_LEAF = 2;
inline constexpr uint32_t OPC_FLAT = 3;
inline constexpr uint32_t OPC_BROWSE_FILTER_ALL = 1;
inline constexpr uint32_t OPC_BROWSE_FILTER_BRANCHES = 2;
inline constexpr uint32_t OPC_BROWSE_FILTER_ITEMS = 3;
inline constexpr uint32_t OPC_BROWSE_HASCHILDREN = 1;
inline constexpr uint32_t OPC_BROWSE_ISITEM = 2;

// The Data Access records, in natural alignment.
struct OPCITEMPROPERTY {
  VARTYPE vtDataType;
  uint16_t wReserved;
  uint32_t dwPropertyID;
  OLECHAR* szItemID;
  OLECHAR* szDescription;
  VARIANT vValue;
  HRESULT hrErrorID;
  uint32_t dwReserved;
};
static_assert(sizeof(OPCITEMPROPERTY) == 56 && offsetof(OPCITEMPROPERTY, vValue) == 24);

struct OPCITEMPROPERTIES {
  HRESULT hrErrorID;
  uint32_t dwNumProperties;
  OPCITEMPROPERTY* pItemProperties;
  uint32_t dwReserved;
};
static_assert(sizeof(OPCITEMPROPERTIES) == 24);

struct OPCBROWSEELEMENT {
  OLECHAR* szName;
  OLECHAR* szItemID;
  uint32_t dwFlagValue;
  uint32_t dwReserved;
  OPCITEMPROPERTIES ItemProperties;
};
static_assert(sizeof(OPCBROWSEELEMENT) == 48);

struct OPCITEMVQT {
  VARIANT vDataValue;
  int32_t bQualitySpecified;
  uint16_t wQuality;
  uint16_t wReserved;
  int32_t bTimeStampSpecified;
  uint32_t dwReserved;
  FILETIME ftTimeStamp;
};
static_assert(sizeof(OPCITEMVQT) == 48 && offsetof(OPCITEMVQT, ftTimeStamp) == 40);

struct IOPCServer : IUnknown {
  virtual HRESULT AddGroup(const OLECHAR* szName, int32_t bActive, uint32_t dwRequestedUpdateRate,
                           OPCHANDLE hClientGroup, int32_t* pTimeBias, float* pPercentDeadband, uint32_t dwLCID,
                           OPCHANDLE* phServerGroup, uint32_t* pRevisedUpdateRate, const IID& riid,
                           IUnknown** ppUnk) = 0;
  virtual HRESULT GetErrorString(HRESULT dwError, LCID dwLocale, OLECHAR** ppString) = 0;
  virtual HRESULT GetGroupByName(const OLECHAR* szName, const IID& riid, IUnknown** ppUnk) = 0;
  virtual HRESULT GetStatus(OPCSERVERSTATUS** ppServerStatus) = 0;
  virtual HRESULT RemoveGroup(OPCHANDLE hServerGroup, int32_t bForce) = 0;
  virtual HRESULT CreateGroupEnumerator(uint32_t dwScope, const IID& riid, IUnknown** ppUnk) = 0;

 protected:
  ~IOPCServer() = default;
};

struct IOPCCommon : IUnknown {
  virtual HRESULT SetLocaleID(LCID dwLcid) = 0;
  virtual HRESULT GetLocaleID(LCID* pdwLcid) = 0;
  virtual HRESULT QueryAvailableLocaleIDs(uint32_t* pdwCount, LCID** pdwLcid) = 0;
  virtual HRESULT GetErrorString(HRESULT dwError, OLECHAR** ppString) = 0;
  virtual HRESULT SetClientName(const OLECHAR* szName) = 0;

 protected:
  ~IOPCCommon() = default;
};

struct IConnectionPointContainer : IUnknown {
  virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** ppEnum) = 0;
  virtual HRESULT FindConnectionPoint(const IID& riid, IConnectionPoint** ppCP) = 0;

 protected:
  ~IConnectionPointContainer() = default;
};

struct IConnectionPoint : IUnknown {
  virtual HRESULT GetConnectionInterface(IID* pIID) = 0;
  virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppCPC) = 0;
  virtual HRESULT Advise(IUnknown* pUnkSink, uint32_t* pdwCookie) = 0;
  virtual HRESULT Unadvise(uint32_t dwCookie) = 0;
  virtual HRESULT EnumConnections(IEnumConnections** ppEnum) = 0;

 protected:
  ~IConnectionPoint() = default;
};

struct IOPCItemProperties : IUnknown {
  virtual HRESULT QueryAvailableProperties(OLECHAR* szItemID, uint32_t* pdwCount, uint32_t** ppPropertyIDs,
                                           OLECHAR*** ppDescriptions, VARTYPE** ppvtDataTypes) = 0;
  virtual HRESULT GetItemProperties(OLECHAR* szItemID, uint32_t dwCount, uint32_t* pdwPropertyIDs,
                                    VARIANT** ppvData, HRESULT** ppErrors) = 0;
  virtual HRESULT LookupItemIDs(OLECHAR* szItemID, uint32_t dwCount, uint32_t* pdwPropertyIDs,
                                OLECHAR*** ppszNewItemIDs, HRESULT** ppErrors) = 0;

 protected:
  ~IOPCItemProperties() = default;
};

struct IOPCBrowse : IUnknown {
  virtual HRESULT GetProperties(uint32_t dwItemCount, OLECHAR** pszItemIDs, int32_t bReturnPropertyValues,
                                uint32_t dwPropertyCount, uint32_t* pdwPropertyIDs,
                                OPCITEMPROPERTIES** ppItemProperties) = 0;
  virtual HRESULT Browse(OLECHAR* szItemID, OLECHAR** pszContinuationPoint, uint32_t dwMaxElementsReturned,
                         uint32_t dwBrowseFilter, OLECHAR* szElementNameFilter, OLECHAR* szVendorFilter,
                         int32_t bReturnAllProperties, int32_t bReturnPropertyValues, uint32_t dwPropertyCount,
                         uint32_t* pdwPropertyIDs, int32_t* pbMoreElements, uint32_t* pdwCount,
                         OPCBROWSEELEMENT** ppBrowseElements) = 0;

 protected:
  ~IOPCBrowse() = default;
};

struct IOPCBrowseServerAddressSpace : IUnknown {
  virtual HRESULT QueryOrganization(uint32_t* pNameSpaceType) = 0;
  virtual HRESULT ChangeBrowsePosition(uint32_t dwBrowseDirection, const OLECHAR* szString) = 0;
  virtual HRESULT BrowseOPCItemIDs(uint32_t dwBrowseFilterType, const OLECHAR* szFilterCriteria,
                                   VARTYPE vtDataTypeFilter, uint32_t dwAccessRightsFilter,
                                   IEnumString** ppIEnumString) = 0;
  virtual HRESULT GetItemID(OLECHAR* szItemDataID, OLECHAR** szItemID) = 0;
  virtual HRESULT BrowseAccessPaths(const OLECHAR* szItemID, IEnumString** ppIEnumString) = 0;

 protected:
  ~IOPCBrowseServerAddressSpace() = default;
};

struct IOPCItemIO : IUnknown {
  virtual HRESULT Read(uint32_t dwCount, const OLECHAR** pszItemIDs, uint32_t* pdwMaxAge, VARIANT** ppvValues,
                       uint16_t** ppwQualities, FILETIME** ppftTimeStamps, HRESULT** ppErrors) = 0;
  virtual HRESULT WriteVQT(uint32_t dwCount, const OLECHAR** pszItemIDs, OPCITEMVQT* pItemVQT,
                           HRESULT** ppErrors) = 0;

 protected:
  ~IOPCItemIO() = default;
};

struct IOPCSecurityPrivate : IUnknown {
  virtual HRESULT IsAvailablePriv(int32_t* pbAvailable) = 0;
  virtual HRESULT Logon(const OLECHAR* szUserID, const OLECHAR* szPassword) = 0;
  virtual HRESULT Logoff() = 0;

 protected:
  ~IOPCSecurityPrivate() = default;
};

struct IOPCShutdown : IUnknown {
  virtual HRESULT ShutdownRequest(const OLECHAR* szReason) = 0;

 protected:
  ~IOPCShutdown() = default;
};
