// The client API library, bound at run time: the device-client calls the I/O
// program makes, loaded by TryToLoadAPIDll.
#pragma once

#include <cstdint>

#include "procapi/exports/tavi_api.h"

struct TTaviProcApi {
  decltype(&TaviAPI_InterfaceVersion) InterfaceVersion = nullptr;
  decltype(&TaviAPI_SetOutputToConsole) SetOutputToConsole = nullptr;
  decltype(&TaviAPI_FreeArray) FreeArray = nullptr;
  decltype(&TaviAPI_DeviceClient_Create) Create = nullptr;
  decltype(&TaviAPI_DeviceClient_Destroy) Destroy = nullptr;
  decltype(&TaviAPI_DeviceClient_SetCBNotification) SetCBNotification = nullptr;
  decltype(&TaviAPI_DeviceClient_Connect) Connect = nullptr;
  decltype(&TaviAPI_DeviceClient_Disconnect) Disconnect = nullptr;
  decltype(&TaviAPI_DeviceClient_ActivateServerPing) ActivateServerPing = nullptr;
  decltype(&TaviAPI_DeviceClient_SendPing) SendPing = nullptr;
  decltype(&TaviAPI_DeviceClient_SendMessage) SendMessage = nullptr;
  decltype(&TaviAPI_DeviceClient_SendQuery) SendQuery = nullptr;
  decltype(&TaviAPI_DeviceClient_AbortAllQueries) AbortAllQueries = nullptr;
  decltype(&TaviAPI_DeviceClient_ReadSetup) ReadSetup = nullptr;
  decltype(&TaviAPI_DeviceClient_SyncTime) SyncTime = nullptr;
  decltype(&TaviAPI_StartTaviIOUDPThread) StartTaviIOUDPThread = nullptr;
  decltype(&TaviAPI_StopTaviIOUDPThread) StopTaviIOUDPThread = nullptr;
};

// The bound library's calls; valid after TryToLoadAPIDll answered true.
const TTaviProcApi& ProcApi();

// Loads libTaviProcAPI.so through the normal search, then from the program's
// own folder, binds the calls and asks the library's interface version.
bool TryToLoadAPIDll();
