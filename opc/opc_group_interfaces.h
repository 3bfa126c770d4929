#pragma once

#include "opc/opc_interfaces.h"

// The OPC Data Access interfaces of a group, its callback sink and the
// enumerators, with their published identifiers, method order and records.

struct IEnumUnknown;

namespace opc_ids {

inline constexpr IID IID_IOPCGroupStateMgt = kDa(0x39C13A50);
inline constexpr IID IID_IOPCPublicGroupStateMgt = kDa(0x39C13A51);
inline constexpr IID IID_IOPCSyncIO = kDa(0x39C13A52);
inline constexpr IID IID_IOPCAsyncIO = kDa(0x39C13A53);
inline constexpr IID IID_IOPCItemMgt = kDa(0x39C13A54);
inline constexpr IID IID_IEnumOPCItemAttributes = kDa(0x39C13A55);
inline constexpr IID IID_IOPCDataCallback = kDa(0x39C13A70);
inline constexpr IID IID_IOPCAsyncIO2 = kDa(0x39C13A71);
inline constexpr IID IID_IOPCSyncIO2 = {0x730F5F0F, 0x55B1, 0x4C81, {0x9E, 0x18, 0xFF, 0x8A, 0x09, 0x04, 0xE1, 0xFA}};
inline constexpr IID IID_IOPCAsyncIO3 = {0x0967B97B, 0x36EF, 0x423E, {0xB6, 0xF8, 0x6B, 0xFF, 0x1E, 0x40, 0xD3, 0x9D}};
inline constexpr IID IID_IOPCGroupStateMgt2 = {
    0x8E368666, 0xD72E, 0x4F78, {0x87, 0xED, 0x64, 0x76, 0x11, 0xC6, 0x1C, 0x9F}};
inline constexpr IID IID_IOPCItemDeadbandMgt = {
    0x5946DA93, 0x8B39, 0x4EC8, {0xAB, 0x3D, 0xAA, 0x73, 0xDF, 0x5B, 0xC8, 0x6F}};
inline constexpr IID IID_IOPCItemSamplingMgt = {
    0x3E22D313, 0xF08B, 0x41A5, {0x86, 0xC8, 0x95, 0xE9, 0x5C, 0xB4, 0x9F, 0xFC}};
inline constexpr IID IID_IEnumConnectionPoints = {
    0xB196B285, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};

}  // namespace opc_ids

inline constexpr HRESULT OPC_E_INVALIDHANDLE = static_cast<HRESULT>(0xC0040001);
inline constexpr HRESULT OPC_E_DUPLICATENAME = static_cast<HRESULT>(0xC004000C);
inline constexpr HRESULT OPC_S_UNSUPPORTEDRATE = static_cast<HRESULT>(0x0004000D);
inline constexpr HRESULT OPC_E_DEADBANDNOTSUPPORTED = static_cast<HRESULT>(0xC0040401);
inline constexpr HRESULT CONNECT_E_NOCONNECTION = static_cast<HRESULT>(0x80040200);
inline constexpr HRESULT CONNECT_E_ADVISELIMIT = static_cast<HRESULT>(0x80040201);

inline constexpr uint32_t OPC_DS_CACHE = 1;
inline constexpr uint32_t OPC_DS_DEVICE = 2;
inline constexpr uint32_t OPC_ENUM_PUBLIC_CONNECTIONS = 2;
inline constexpr uint32_t OPC_ENUM_PUBLIC = 5;
inline constexpr uint16_t OPC_QUALITY_GOOD = 0xC0;

struct OPCSERVERSTATUS {
  FILETIME ftStartTime;
  FILETIME ftCurrentTime;
  FILETIME ftLastUpdateTime;
  uint32_t dwServerState;
  uint32_t dwGroupCount;
  uint32_t dwBandWidth;
  uint16_t wMajorVersion;
  uint16_t wMinorVersion;
  uint16_t wBuildNumber;
  uint16_t wReserved;
  OLECHAR* szVendorInfo;
};
static_assert(sizeof(OPCSERVERSTATUS) == 56 && offsetof(OPCSERVERSTATUS, szVendorInfo) == 48);

struct OPCITEMDEF {
  OLECHAR* szAccessPath;
  OLECHAR* szItemID;
  int32_t bActive;
  OPCHANDLE hClient;
  uint32_t dwBlobSize;
  uint8_t* pBlob;
  VARTYPE vtRequestedDataType;
  uint16_t wReserved;
};
static_assert(sizeof(OPCITEMDEF) == 48 && offsetof(OPCITEMDEF, vtRequestedDataType) == 40);

struct OPCITEMRESULT {
  OPCHANDLE hServer;
  VARTYPE vtCanonicalDataType;
  uint16_t wReserved;
  uint32_t dwAccessRights;
  uint32_t dwBlobSize;
  uint8_t* pBlob;
};
static_assert(sizeof(OPCITEMRESULT) == 24);

struct OPCITEMSTATE {
  OPCHANDLE hClient;
  FILETIME ftTimeStamp;
  uint16_t wQuality;
  uint16_t wReserved;
  VARIANT vDataValue;
};
static_assert(sizeof(OPCITEMSTATE) == 40 && offsetof(OPCITEMSTATE, vDataValue) == 16);

struct OPCITEMATTRIBUTES {
  OLECHAR* szAccessPath;
  OLECHAR* szItemID;
  int32_t bActive;
  OPCHANDLE hClient;
  OPCHANDLE hServer;
  uint32_t dwAccessRights;
  uint32_t dwBlobSize;
  uint8_t* pBlob;
  VARTYPE vtRequestedDataType;
  VARTYPE vtCanonicalDataType;
  uint32_t dwEUType;
  VARIANT vEUInfo;
};
static_assert(sizeof(OPCITEMATTRIBUTES) == 80 && offsetof(OPCITEMATTRIBUTES, vEUInfo) == 56);

struct IEnumUnknown : IUnknown {
  virtual HRESULT Next(uint32_t celt, IUnknown** rgelt, uint32_t* pceltFetched) = 0;
  virtual HRESULT Skip(uint32_t celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumUnknown** ppenum) = 0;

 protected:
  ~IEnumUnknown() = default;
};

struct IEnumConnectionPoints : IUnknown {
  virtual HRESULT Next(uint32_t cConnections, IConnectionPoint** ppCP, uint32_t* pcFetched) = 0;
  virtual HRESULT Skip(uint32_t cConnections) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumConnectionPoints** ppEnum) = 0;

 protected:
  ~IEnumConnectionPoints() = default;
};

struct IEnumOPCItemAttributes : IUnknown {
  virtual HRESULT Next(uint32_t celt, OPCITEMATTRIBUTES** ppItemArray, uint32_t* pceltFetched) = 0;
  virtual HRESULT Skip(uint32_t celt) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumOPCItemAttributes** ppEnumItemAttributes) = 0;

 protected:
  ~IEnumOPCItemAttributes() = default;
};

struct IOPCDataCallback : IUnknown {
  virtual HRESULT OnDataChange(uint32_t dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality, HRESULT hrMastererror,
                               uint32_t dwCount, OPCHANDLE* phClientItems, VARIANT* pvValues, uint16_t* pwQualities,
                               FILETIME* pftTimeStamps, HRESULT* pErrors) = 0;
  virtual HRESULT OnReadComplete(uint32_t dwTransid, OPCHANDLE hGroup, HRESULT hrMasterquality,
                                 HRESULT hrMastererror, uint32_t dwCount, OPCHANDLE* phClientItems,
                                 VARIANT* pvValues, uint16_t* pwQualities, FILETIME* pftTimeStamps,
                                 HRESULT* pErrors) = 0;
  virtual HRESULT OnWriteComplete(uint32_t dwTransid, OPCHANDLE hGroup, HRESULT hrMastererr, uint32_t dwCount,
                                  OPCHANDLE* pClienthandles, HRESULT* pErrors) = 0;
  virtual HRESULT OnCancelComplete(uint32_t dwTransid, OPCHANDLE hGroup) = 0;

 protected:
  ~IOPCDataCallback() = default;
};

struct IOPCItemMgt : IUnknown {
  virtual HRESULT AddItems(uint32_t dwCount, OPCITEMDEF* pItemArray, OPCITEMRESULT** ppAddResults,
                           HRESULT** ppErrors) = 0;
  virtual HRESULT ValidateItems(uint32_t dwCount, OPCITEMDEF* pItemArray, int32_t bBlobUpdate,
                                OPCITEMRESULT** ppValidationResults, HRESULT** ppErrors) = 0;
  virtual HRESULT RemoveItems(uint32_t dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) = 0;
  virtual HRESULT SetActiveState(uint32_t dwCount, OPCHANDLE* phServer, int32_t bActive, HRESULT** ppErrors) = 0;
  virtual HRESULT SetClientHandles(uint32_t dwCount, OPCHANDLE* phServer, OPCHANDLE* phClient,
                                   HRESULT** ppErrors) = 0;
  virtual HRESULT SetDatatypes(uint32_t dwCount, OPCHANDLE* phServer, VARTYPE* pRequestedDatatypes,
                               HRESULT** ppErrors) = 0;
  virtual HRESULT CreateEnumerator(const IID& riid, IUnknown** ppUnk) = 0;

 protected:
  ~IOPCItemMgt() = default;
};

struct IOPCItemDeadbandMgt : IUnknown {
  virtual HRESULT SetItemDeadband(uint32_t dwCount, OPCHANDLE* phServer, float* pPercentDeadband,
                                  HRESULT** ppErrors) = 0;
  virtual HRESULT GetItemDeadband(uint32_t dwCount, OPCHANDLE* phServer, float** ppPercentDeadband,
                                  HRESULT** ppErrors) = 0;
  virtual HRESULT ClearItemDeadband(uint32_t dwCount, OPCHANDLE* phServer, HRESULT** ppErrors) = 0;

 protected:
  ~IOPCItemDeadbandMgt() = default;
};

struct IOPCGroupStateMgt2 : IUnknown {
  virtual HRESULT GetState(uint32_t* pUpdateRate, int32_t* pActive, OLECHAR** ppName, int32_t* pTimeBias,
                           float* pPercentDeadband, LCID* pLCID, OPCHANDLE* phClientGroup,
                           OPCHANDLE* phServerGroup) = 0;
  virtual HRESULT SetState(uint32_t* pRequestedUpdateRate, uint32_t* pRevisedUpdateRate, int32_t* pActive,
                           int32_t* pTimeBias, float* pPercentDeadband, LCID* pLCID, OPCHANDLE* phClientGroup) = 0;
  virtual HRESULT SetName(const OLECHAR* szName) = 0;
  virtual HRESULT CloneGroup(const OLECHAR* szName, const IID& riid, IUnknown** ppUnk) = 0;
  virtual HRESULT SetKeepAlive(uint32_t dwKeepAliveTime, uint32_t* pdwRevisedKeepAliveTime) = 0;
  virtual HRESULT GetKeepAlive(uint32_t* pdwKeepAliveTime) = 0;

 protected:
  ~IOPCGroupStateMgt2() = default;
};

struct IOPCSyncIO2 : IUnknown {
  virtual HRESULT Read(uint32_t dwSource, uint32_t dwCount, OPCHANDLE* phServer, OPCITEMSTATE** ppItemValues,
                       HRESULT** ppErrors) = 0;
  virtual HRESULT Write(uint32_t dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, HRESULT** ppErrors) = 0;
  virtual HRESULT ReadMaxAge(uint32_t dwCount, OPCHANDLE* phServer, uint32_t* pdwMaxAge, VARIANT** ppvValues,
                             uint16_t** ppwQualities, FILETIME** ppftTimeStamps, HRESULT** ppErrors) = 0;
  virtual HRESULT WriteVQT(uint32_t dwCount, OPCHANDLE* phServer, OPCITEMVQT* pItemVQT, HRESULT** ppErrors) = 0;

 protected:
  ~IOPCSyncIO2() = default;
};

struct IOPCAsyncIO3 : IUnknown {
  virtual HRESULT Read(uint32_t dwCount, OPCHANDLE* phServer, uint32_t dwTransactionID, uint32_t* pdwCancelID,
                       HRESULT** ppErrors) = 0;
  virtual HRESULT Write(uint32_t dwCount, OPCHANDLE* phServer, VARIANT* pItemValues, uint32_t dwTransactionID,
                        uint32_t* pdwCancelID, HRESULT** ppErrors) = 0;
  virtual HRESULT Refresh2(uint32_t dwSource, uint32_t dwTransactionID, uint32_t* pdwCancelID) = 0;
  virtual HRESULT Cancel2(uint32_t dwCancelID) = 0;
  virtual HRESULT SetEnable(int32_t bEnable) = 0;
  virtual HRESULT GetEnable(int32_t* pbEnable) = 0;
  virtual HRESULT ReadMaxAge(uint32_t dwCount, OPCHANDLE* phServer, uint32_t* pdwMaxAge, uint32_t dwTransactionID,
                             uint32_t* pdwCancelID, HRESULT** ppErrors) = 0;
  virtual HRESULT WriteVQT(uint32_t dwCount, OPCHANDLE* phServer, OPCITEMVQT* pItemVQT, uint32_t dwTransactionID,
                           uint32_t* pdwCancelID, HRESULT** ppErrors) = 0;
  virtual HRESULT RefreshMaxAge(uint32_t dwMaxAge, uint32_t dwTransactionID, uint32_t* pdwCancelID) = 0;

 protected:
  ~IOPCAsyncIO3() = default;
};
