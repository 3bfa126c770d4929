#include "platform/bridge/exports/linked_calls.h"

#include "platform/actions/include/plx_actions.h"
#include "platform/dbi/include/PlxDBI.h"

namespace Plx {

PlatformCalls LinkedPlatformCalls() {
  PlatformCalls calls{};
  calls.PlxDBIGetLastError = &::PlxDBIGetLastError;
  calls.PlxDBI_EncodeStringA = &::PlxDBI_EncodeStringA;
  calls.PlxDBI_CreateRemoteServerA = &::PlxDBI_CreateRemoteServerA;
  calls.PlxServer_SetConnectParams = &::PlxServer_SetConnectParams;
  calls.PlxServer_Connect = &::PlxServer_Connect;
  calls.PlxServer_Connected = &::PlxServer_Connected;
  calls.PlxServer_Disconnect = &::PlxServer_Disconnect;
  calls.PlxServer_Destroy = &::PlxServer_Destroy;
  calls.PlxServer_CreatePLC = &::PlxServer_CreatePLC;
  calls.PlxPLC_Destroy = &::PlxPLC_Destroy;
  calls.PlxPLC_OpenPushCallback = &::PlxPLC_OpenPushCallback;
  calls.PlxPLC_CloseCallback = &::PlxPLC_CloseCallback;
  calls.PlxPLC_SubscribeActionsAll = &::PlxPLC_SubscribeActionsAll;
  calls.PlxPLC_EnumerateEvents = &::PlxPLC_EnumerateEvents;
  calls.PlxPLC_SendAction = &::PlxPLC_SendAction;
  calls.PlxPLC_Notification_Destroy = &::PlxPLC_Notification_Destroy;
  calls.PlxPLC_Notification_GetActionData = &::PlxPLC_Notification_GetActionData;
  calls.PlxPLC_Notification_GetEventData = &::PlxPLC_Notification_GetEventData;
  calls.PlxAct_CreateFromBinBuffer = &::PlxAct_CreateFromBinBuffer;
  calls.PlxAct_GetProperty = &::PlxAct_GetProperty;
  calls.PlxAct_SetProperty = &::PlxAct_SetProperty;
  calls.PlxAct_StoreToBinBuffer = &::PlxAct_StoreToBinBuffer;
  calls.PlxAct_CloseHandle = &::PlxAct_CloseHandle;
  return calls;
}

}  // namespace Plx
