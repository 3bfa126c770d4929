// TNewConnectionForm: the two-page wizard of a new saved connection. Page 1
// (PageName) asks for the name (edConnectionName), page 2 (PageLogon) for the
// computer name (edAddress), the user name and password (edUsername,
// edPassword, cbSavePassword; cbAutoConnect is invisible) and the connection
// type (RBConnectLocal, RBConnectViaLAN, RBConnectViaModem with
// BtnDialUpSettings in GBConnectionType). The notebook Notebook shows no
// tabs: BtnBwd and BtnFwd turn its pages, and Forward on page 2 ends the
// wizard with OK; BtnCancel cancels. Image1 is the picture on the left.
#pragma once

#include "dialogs/apidlgs/dial_up_connection.h"
#include "dialogs/apidlgs/remote_connection.h"
#include "dialogs/common/form_presenter.h"

class TRemoteConnectionList;

class TNewConnectionForm : public TFormPresenter {
 public:
  // For a new connection of the list (whose names it must not take).
  explicit TNewConnectionForm(TRemoteConnectionList& list);

  // What the wizard holds, for TRemoteConnectionList::CreateFromWizard.
  TNewConnectionInput Input() const;
  // What its dial-up settings dialog gave back (at first no entry, 5
  // attempts and 10 seconds).
  const TDialUpSettings& DialUp() const { return m_dialUp; }

 private:
  bool OnPage(int page) const;
  void ForwardClick();
  void BackClick();
  void NameChange();
  // Forward on page 2: with the local connection, or an address.
  void AddressRule();
  // Dial-up settings with the modem; the address unless local; then the address rule.
  void RadioRule();
  // The password edit and its label with "Save password"; ticking it focuses the edit.
  void SavePasswordRule();
  // "Connect automatically" keeps "Save password" ticked and disabled.
  void AutoConnectRule();
  void DialUpSettingsClick();

  TRemoteConnectionList& m_list;
  TDialUpSettings m_dialUp;
};
