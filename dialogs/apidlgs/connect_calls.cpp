#include "dialogs/apidlgs/connect_calls.h"

#include <cstring>
#include <string>

#include "dialogs/apidlgs/client_api.h"
#include "dialogs/apidlgs/connect_dialog.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/common/dialog_services.h"

bool ShowConnectDialog(const TaviAPIDlgs_ConnectParams& params, int32_t& handle, int32_t kind,
                       TRemoteConnectionList& list) {
  TConnectDlg dialog(kind, handle, list);
  // A caption that fills the field without its NUL ends there.
  const std::string caption(params.Caption, strnlen(params.Caption, sizeof params.Caption));
  if (!caption.empty()) dialog.Form().Caption = caption;
  DialogServices().ShowModal(dialog);
  return dialog.IsConnected();
}

bool DisconnectClient(int32_t handle, int32_t kind, TRemoteConnectionList& list) {
  if (list.IsLoaded()) list.Unload();
  list.ClientApi().Disconnect(kind, handle);
  return true;
}
