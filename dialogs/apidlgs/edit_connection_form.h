// TFrmEditConnection: the properties form of a saved connection
// (TRemoteConnection::EditProperties fills it and takes it over). Controls:
// Image1; the read-only name display edConnectionName; "&Computer name"
// edAddress; "&User name" edUsername; "&Password" edPassword (32 characters,
// "*"); cbSavePassword; the invisible cbAutoConnect; the group
// GBConnectionType with RBConnectLocal, RBConnectViaLAN, RBConnectViaModem and
// BtnDialUpSettings; BtnOk (default) and BtnCancel (cancel).
#pragma once

#include "dialogs/apidlgs/dial_up_connection.h"
#include "dialogs/common/form_presenter.h"

class TFrmEditConnection : public TFormPresenter {
 public:
  TFrmEditConnection();

  // What the dial-up settings dialog starts with and gave back last.
  TDialUpSettings DialUp;

 private:
  // The dial-up settings with the modem only, the address unless local.
  void TypeClick(bool local, bool modem);
  void SavePasswordClick();
  void DialUpSettingsClick();
};
