// The setup object's GUID lists handed to the caller's callback.
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"

int32_t CPlxClientSetup::GetGUIDList(TPlxDBIGuidCallback callback, void* user, const char* path, bool reset) {
  TPlxGuidCallbackReceiver receiver(callback, user, reset);
  return HandOutSubNodeGuids(receiver, path);
}

int32_t CPlxClientSetup::GetSortedGUIDList(TPlxDBIGuidCallback callback, void* user, const char* path,
                                           const char* value_name, bool reset) {
  TPlxGuidCallbackReceiver receiver(callback, user, reset);
  return HandOutSubNodeGuidsByValue(receiver, path, value_name);
}
