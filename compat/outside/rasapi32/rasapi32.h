// The remote-access library's calls as the dial-up link binds them at run time,
// with the records they take. Records keep their field order with native sizes
// and UTF-16 texts; a record's first word is its size, which the caller sets to
// sizeof the record. Every call returns 0 on success, else an error number.
#pragma once

#include <cstdint>

extern "C" {

// A dial-up connection; null is none.
using RasConnectionHandle = void*;

// Error numbers.
constexpr uint32_t RAS_ERROR_INVALID_HANDLE = 6;
constexpr uint32_t RAS_ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t RAS_ERROR_MOD_NOT_FOUND = 126;
constexpr uint32_t RAS_ERROR_PROC_NOT_FOUND = 127;
constexpr uint32_t RAS_ERROR_PENDING = 600;
constexpr uint32_t RAS_ERROR_BUFFER_TOO_SMALL = 603;
constexpr uint32_t RAS_ERROR_BUFFER_INVALID = 610;
constexpr uint32_t RAS_ERROR_CANNOT_OPEN_PHONEBOOK = 621;
constexpr uint32_t RAS_ERROR_CANNOT_FIND_PHONEBOOK_ENTRY = 623;
constexpr uint32_t RAS_ERROR_USER_DISCONNECTION = 631;
constexpr uint32_t RAS_ERROR_INVALID_SIZE = 632;

// Connection states.
constexpr uint32_t RAS_STATE_OPEN_PORT = 0;
constexpr uint32_t RAS_STATE_SUBENTRY_CONNECTED = 22;
constexpr uint32_t RAS_STATE_CONNECTED = 8192;
constexpr uint32_t RAS_STATE_DISCONNECTED = 8193;

// Dial modes of a multilink entry.
constexpr uint32_t RAS_DIAL_MODE_DIAL_ALL = 1;
constexpr uint32_t RAS_DIAL_MODE_DIAL_AS_NEEDED = 2;

constexpr uint32_t RAS_NOTIFIER_FUNC1 = 1;   // the notifier is a RasDialFunc1
constexpr uint32_t RAS_NOTIFIER_FUNC2 = 2;   // the notifier is a RasDialFunc2
constexpr uint32_t RAS_DIAL_EVENT = 0xCCCD;  // the message of every notification
constexpr uint32_t RAS_PROJECTION_PPP_IP = 0x8021;

constexpr uint32_t RAS_ERROR_TEXT_CHARS = 512;

struct RASDIALPARAMSW {
  uint32_t dwSize;
  char16_t szEntryName[257];
  char16_t szPhoneNumber[129];
  char16_t szCallbackNumber[129];
  char16_t szUserName[257];
  char16_t szPassword[257];
  char16_t szDomain[16];
  uint32_t dwSubEntry;
  uintptr_t dwCallbackId;  // handed back to the notifier
};
static_assert(sizeof(RASDIALPARAMSW) == 2112);

struct RASDIALEXTENSIONS {
  uint32_t dwSize;
  uint32_t dwfOptions;
  void* hwndParent;
  uintptr_t reserved;
  uintptr_t reserved1;
  uint32_t dwSizeofEapInfo;
  uint8_t* pbEapInfo;
};
static_assert(sizeof(RASDIALEXTENSIONS) == 48);

struct RASCONNSTATUSW {
  uint32_t dwSize;
  uint32_t rasconnstate;
  uint32_t dwError;
  char16_t szDeviceType[17];
  char16_t szDeviceName[129];
  char16_t szPhoneNumber[129];
  uint32_t localEndPointType;
  uint8_t localEndPoint[16];
  uint32_t remoteEndPointType;
  uint8_t remoteEndPoint[16];
  uint32_t rasconnsubstate;
};
static_assert(sizeof(RASCONNSTATUSW) == 608);

struct RASPPPIPW {
  uint32_t dwSize;
  uint32_t dwError;
  char16_t szIpAddress[16];
  char16_t szServerIpAddress[16];
  uint32_t dwOptions;
  uint32_t dwServerOptions;
};
static_assert(sizeof(RASPPPIPW) == 80);

struct RASIPADDR {
  uint8_t a, b, c, d;
};

struct RASGUID {
  uint32_t data1;
  uint16_t data2;
  uint16_t data3;
  uint8_t data4[8];
};

// The properties of a phone-book entry, up to the redial values.
struct RASENTRYW {
  uint32_t dwSize;
  uint32_t dwfOptions;
  uint32_t dwCountryID;
  uint32_t dwCountryCode;
  char16_t szAreaCode[11];
  char16_t szLocalPhoneNumber[129];
  uint32_t dwAlternateOffset;
  RASIPADDR ipaddr;
  RASIPADDR ipaddrDns;
  RASIPADDR ipaddrDnsAlt;
  RASIPADDR ipaddrWins;
  RASIPADDR ipaddrWinsAlt;
  uint32_t dwFrameSize;
  uint32_t dwfNetProtocols;
  uint32_t dwFramingProtocol;
  char16_t szScript[260];
  char16_t szAutodialDll[260];
  char16_t szAutodialFunc[260];
  char16_t szDeviceType[17];
  char16_t szDeviceName[129];
  char16_t szX25PadType[33];
  char16_t szX25Address[201];
  char16_t szX25Facilities[201];
  char16_t szX25UserData[201];
  uint32_t dwChannels;
  uint32_t dwReserved1;
  uint32_t dwReserved2;
  uint32_t dwSubEntries;
  uint32_t dwDialMode;
  uint32_t dwDialExtraPercent;
  uint32_t dwDialExtraSampleSeconds;
  uint32_t dwHangUpExtraPercent;
  uint32_t dwHangUpExtraSampleSeconds;
  uint32_t dwIdleDisconnectSeconds;
  uint32_t dwType;
  uint32_t dwEncryptionType;
  uint32_t dwCustomAuthKey;
  RASGUID guidId;
  char16_t szCustomDialDll[260];
  uint32_t dwVpnStrategy;
  uint32_t dwfOptions2;
  uint32_t dwfOptions3;
  char16_t szDnsSuffix[256];
  uint32_t dwTcpWindowSize;
  char16_t szPrerequisitePbk[260];
  char16_t szPrerequisiteEntry[257];
  uint32_t dwRedialCount;
  uint32_t dwRedialPause;  // seconds
};
static_assert(sizeof(RASENTRYW) == 5616);

// Called on the library's own thread for every state a dial reaches; a return
// of 0 ends the notifications of that dial.
using RasDialFunc2 = uint32_t (*)(uintptr_t callback_id, uint32_t sub_entry, RasConnectionHandle handle,
                                  uint32_t message, uint32_t state, uint32_t error, uint32_t extended_error);

// A null phone book is the system's default one.
uint32_t RasDialW(RASDIALEXTENSIONS* extensions, const char16_t* phone_book, RASDIALPARAMSW* params,
                  uint32_t notifier_type, void* notifier, RasConnectionHandle* handle);
uint32_t RasHangUpW(RasConnectionHandle handle);
uint32_t RasGetErrorStringW(uint32_t code, char16_t* buffer, uint32_t characters);
uint32_t RasGetConnectStatusW(RasConnectionHandle handle, RASCONNSTATUSW* status);
// Without a record, *entry_size receives the size needed (result 603).
uint32_t RasGetEntryPropertiesW(const char16_t* phone_book, const char16_t* entry, RASENTRYW* record,
                                uint32_t* entry_size, uint8_t* device_info, uint32_t* device_info_size);
// Without a buffer, or one smaller than needed, *size receives the size needed (result 603).
uint32_t RasGetProjectionInfoW(RasConnectionHandle handle, uint32_t projection, void* buffer, uint32_t* size);

// The ANSI forms: 8-bit texts, the older records without sub-entries.
struct RASDIALPARAMSA {
  uint32_t dwSize;
  char szEntryName[257];
  char szPhoneNumber[129];
  char szCallbackNumber[129];
  char szUserName[257];
  char szPassword[257];
  char szDomain[16];
};
static_assert(sizeof(RASDIALPARAMSA) == 1052);

struct RASCONNA {
  uint32_t dwSize;
  RasConnectionHandle hrasconn;
  char szEntryName[257];
  char szDeviceType[17];
  char szDeviceName[129];
};
static_assert(sizeof(RASCONNA) == 424);

struct RASCONNSTATUSA {
  uint32_t dwSize;
  uint32_t rasconnstate;
  uint32_t dwError;
  char szDeviceType[17];
  char szDeviceName[129];
};
static_assert(sizeof(RASCONNSTATUSA) == 160);

struct RASENTRYNAMEA {
  uint32_t dwSize;
  char szEntryName[257];
};
static_assert(sizeof(RASENTRYNAMEA) == 264);

// Called on the library's own thread for every state a dial reaches.
using RasDialFunc1 = void (*)(RasConnectionHandle handle, uint32_t message, uint32_t state, uint32_t error,
                              uint32_t extended_error);

uint32_t RasCreatePhonebookEntryA(void* window, const char* phone_book);
uint32_t RasDialA(RASDIALEXTENSIONS* extensions, const char* phone_book, RASDIALPARAMSA* params,
                  uint32_t notifier_type, void* notifier, RasConnectionHandle* handle);
uint32_t RasEditPhonebookEntryA(void* window, const char* phone_book, const char* entry);
// *size is the buffer's size in bytes; too small: 603 with the size needed.
uint32_t RasEnumConnectionsA(RASCONNA* connections, uint32_t* size, uint32_t* count);
uint32_t RasEnumEntriesA(const char* reserved, const char* phone_book, RASENTRYNAMEA* entries, uint32_t* size,
                         uint32_t* count);
uint32_t RasGetConnectStatusA(RasConnectionHandle handle, RASCONNSTATUSA* status);
// *has_password: whether the password came back.
uint32_t RasGetEntryDialParamsA(const char* phone_book, RASDIALPARAMSA* params, int32_t* has_password);
uint32_t RasGetErrorStringA(uint32_t code, char* buffer, uint32_t characters);
uint32_t RasHangUpA(RasConnectionHandle handle);
uint32_t RasSetEntryDialParamsA(const char* phone_book, RASDIALPARAMSA* params, int32_t remove_password);

}  // extern "C"
