// The video routing library's interface: six entry points looked up by name,
// the init record with six callbacks, and the setup record with its three
// arrays. Fields keep their order with native sizes; the init record's size
// field holds sizeof(TKVRInitRecord). Arrays and texts handed to the library
// belong to the caller and are valid during the call only.
#pragma once

#include <stdbool.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Callbacks: the record's context comes back as the first argument.
// switch: input 0 clears the output; alarm not 0 switches with alarm; the
// numbers are local to the interface named by recipient.
typedef void (*KVRSwitchCallback)(int32_t context, int32_t input, int32_t output, uint8_t alarm, int64_t recipient);
typedef void (*KVRClearCallback)(int32_t context, int32_t output);
typedef void (*KVRTextCallback)(int32_t context, int32_t output, const char* text);
typedef void (*KVRReportCallback)(int32_t context, int32_t code, int32_t subcode, const char* text);
typedef void (*KVRCustomCallback)(int32_t context, int32_t number, const char* text);

typedef struct TKVRInitRecord {
  int32_t Size;
  int32_t Context;
  KVRSwitchCallback Switch;
  KVRClearCallback ClearOutput;
  KVRTextCallback Text;
  KVRReportCallback Warning;
  KVRReportCallback Error;
  KVRCustomCallback CustomAction;
  uint8_t Reserved[16];
} TKVRInitRecord;

typedef struct CKVRVIInfo {
  int32_t GlobalID;
  int32_t LocalID;
  int64_t InterfaceID;
  const char* Name;
  const char* Description;
  uint8_t HasPTZ;
  uint8_t HasSensor;
  uint8_t HasContrast;
  uint8_t SyncDetection;
  uint8_t Reserved[4];
} CKVRVIInfo;

typedef struct CKVRVOInfo {
  int32_t GlobalID;
  int32_t LocalID;
  int64_t InterfaceID;
  const char* Name;
  const char* Description;
  int32_t CurrentInput;
  int32_t CurrentCycle;
  uint8_t Alarm;
  uint8_t Reserved[7];
} CKVRVOInfo;

typedef struct CKVRClientInfo {
  int64_t UserID;
  const char* Name;
  const char* FullName;
  const char* Description;
  int32_t UserType;
  int32_t InterfaceType;
  int32_t Sessions;
  int32_t AccessProfile;
  uint8_t Reserved[4];
} CKVRClientInfo;

typedef struct TKVRSetupRecord {
  int32_t InputCount;
  const CKVRVIInfo* Inputs;
  int32_t OutputCount;
  const CKVRVOInfo* Outputs;
  int32_t UserCount;
  const CKVRClientInfo* Users;
} TKVRSetupRecord;

// The entry points.
typedef void (*KVRInInitFunction)(const TKVRInitRecord* record);
typedef void (*KVRInDoneFunction)(void);
typedef bool (*KVRInCrossSwitchFunction)(int32_t input, int32_t output, int32_t alarm);
typedef bool (*KVRInClearVideoOutputFunction)(int32_t output);
typedef void (*KVRInCustomActionFunction)(int32_t number, const char* text);
typedef void (*KVRInSetupChangedFunction)(const TKVRSetupRecord* setup);

#ifdef __cplusplus
}
#endif
