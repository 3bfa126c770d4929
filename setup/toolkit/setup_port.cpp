#include "setup/toolkit/setup_port.h"

bool ISetupPort::GetUsername(int32_t handle, std::string& user) {
  const char* name = nullptr;
  const char* second = nullptr;
  if (!TaviAPI_SetupClient_GetUsername(handle, &name, &second)) return false;
  user = name != nullptr ? name : "";
  return true;
}

bool ISetupPort::GetAddress(int32_t handle, std::string& address) {
  const char* text = nullptr;
  if (!TaviAPI_SetupClient_GetAddress(handle, &text)) return false;
  address = text != nullptr ? text : "";
  return true;
}

bool ISetupPort::SetNotification(int32_t handle, TaviAPI_NotificationCallback callback, void* instance) {
  return TaviAPI_SetupClient_SetCBNotification(handle, callback, instance);
}

bool ISetupPort::ActivateServerPing(int32_t handle, int32_t interval) {
  return TaviAPI_SetupClient_ActivateServerPing(handle, interval);
}

bool ISetupPort::Destroy(int32_t handle) { return TaviAPI_SetupClient_Destroy(handle); }

std::string ISetupPort::LastErrorText() {
  int32_t code = 0;
  int32_t sub1 = 0;
  int32_t sub2 = 0;
  const char* text = nullptr;
  if (!TaviAPI_GetLastError(&code, &sub1, &sub2, &text) || text == nullptr) return {};
  return text;
}
