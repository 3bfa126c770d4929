#pragma once

#include <cstdint>

#include "platform/dbi/include/PlxDBI.h"

typedef struct PlxAction PlxAction;

namespace Plx {

// Every call of the bridge into libPlxDBI.so and libPlxActions.so, named as
// the export it stands for. The library binds the linked exports; tests bind
// a platform of their own.
struct PlatformCalls {
  bool (*PlxDBIGetLastError)(TPlxDBIErrorInfo* info);
  bool (*PlxDBI_EncodeStringA)(TPlxDBIStringCallbackA callback, void* user, const char* text, int32_t length,
                               const void* key, int32_t key_length, int32_t mode);
  bool (*PlxDBI_CreateRemoteServerA)(uint32_t* handle, const char* name);
  bool (*PlxServer_SetConnectParams)(uint32_t handle, const TPlxServerConnectParams* params);
  bool (*PlxServer_Connect)(uint32_t handle, int32_t* result, TPlxServerProgressCallback callback, void* user);
  bool (*PlxServer_Connected)(uint32_t handle, uint8_t* connected, int32_t* state);
  bool (*PlxServer_Disconnect)(uint32_t handle, int32_t timeout_ms);
  bool (*PlxServer_Destroy)(uint32_t handle);
  bool (*PlxServer_CreatePLC)(uint32_t server, uint32_t* plc);
  bool (*PlxPLC_Destroy)(uint32_t plc);
  bool (*PlxPLC_OpenPushCallback)(uint32_t plc, TPlxPlcNotificationCallback callback, void* user);
  bool (*PlxPLC_CloseCallback)(uint32_t plc);
  bool (*PlxPLC_SubscribeActionsAll)(uint32_t plc);
  bool (*PlxPLC_EnumerateEvents)(uint32_t plc, TPlxPlcHandleListCallback callback, void* user, uint8_t variant);
  bool (*PlxPLC_SendAction)(uint32_t plc, int32_t size, const void* action);
  bool (*PlxPLC_Notification_Destroy)(uint32_t notification);
  bool (*PlxPLC_Notification_GetActionData)(uint32_t notification, TPlxPlcActionData* record);
  bool (*PlxPLC_Notification_GetEventData)(uint32_t notification, TPlxPlcEventData* record);

  PlxAction* (*PlxAct_CreateFromBinBuffer)(const void* buffer, int32_t size, int32_t kind, int32_t* consumed);
  bool (*PlxAct_GetProperty)(PlxAction* action, const char16_t* name, const char16_t** value);
  bool (*PlxAct_SetProperty)(PlxAction* action, const char16_t* name, const char16_t* value);
  bool (*PlxAct_StoreToBinBuffer)(PlxAction* action, void* buffer, int32_t capacity, int32_t* needed);
  bool (*PlxAct_CloseHandle)(PlxAction* action);
};

}  // namespace Plx
