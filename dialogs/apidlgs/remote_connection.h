// TRemoteConnection: one saved connection, the logon data of one server, kept
// as a subkey of the current user's connections key (TConnectionsRegistry):
//
//   value            type    content                            read default  bounds
//   Address          string  computer name or address           ""            -
//   UserName         string  user name of the logon             ""            -
//   ConfigBool       dword   save password, 0 or 1              0             0..1
//   AutoConnect      dword   auto connect, 0 or 1               0             0..1
//   ConfigState      string  password digest, or "" unsaved     ""            32 characters
//   ConnectionType   dword   0 local, 1 LAN, 2 dial-up          0             0..2
//   DialUpEntryname  string  phone-book entry (type 2 only)     ""            -
//   DialUpRetries    dword   dial attempts (type 2 only)        5             0..999
//   DialUpDelay      dword   seconds between them (type 2 only) 10            0..999
//
// An integer outside its bounds reads as the nearer bound. The password is
// kept only as the MD5 digest text that the client API takes at logon.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/apidlgs/dial_up_connection.h"

class TFormState;
class TRemoteConnectionList;

namespace ConnectionType {
inline constexpr int32_t Local = 0;
inline constexpr int32_t Lan = 1;
inline constexpr int32_t DialUp = 2;
}  // namespace ConnectionType

// What the new-connection wizard was filled with.
struct TNewConnectionInput {
  std::string Name;      // edConnectionName
  std::string Address;   // edAddress
  std::string UserName;  // edUsername
  std::string Password;  // edPassword, as typed
  bool SavePassword = false;                        // cbSavePassword
  int32_t ConnectionType = ConnectionType::Lan;     // RBConnectLocal, RBConnectViaLAN, RBConnectViaModem
  std::string DialUpEntry;                          // chosen in the wizard's dial-up settings
  int32_t DialUpAttempts = 5;                       // set there too
  int32_t DialUpDelay = 10;
};

// The input of a wizard form with those control names and the settings of its
// dial-up settings dialog.
TNewConnectionInput NewConnectionInputOf(const TFormState& wizard, const TDialUpSettings& dialUp);

class TRemoteConnection {
 public:
  // Read from its key in the list's registry.
  TRemoteConnection(TRemoteConnectionList& list, const std::string& name);
  // Made from the filled wizard (not saved yet).
  TRemoteConnection(TRemoteConnectionList& list, const TNewConnectionInput& wizard);
  // A connected dial-up link is hung up; the client belongs to the host and stays.
  ~TRemoteConnection();
  TRemoteConnection(const TRemoteConnection&) = delete;
  TRemoteConnection& operator=(const TRemoteConnection&) = delete;

  // Writes every value to its key in the order of the table above; the three
  // dial-up values are deleted for the other types.
  void Save(TRemoteConnectionList& list);
  // "Local", "LAN", the dial-up text; empty for another type.
  std::string TypeText() const;

  // Connects a client of the kind (0, 1 or 3) through this connection, asking
  // for the password when none is saved; true when the client's handle is in
  // the variable. After a failed logon the variable is 0; while connected, or
  // when the password dialog is cancelled, it is left as it was.
  bool Connect(int32_t& handle, int32_t kind, TRemoteConnectionList& list);
  // Disconnects and destroys the client of the variable; false when this
  // connection was not connected.
  bool Disconnect(int32_t& handle, int32_t kind);
  // The properties form (TFrmEditConnection) over this connection; after OK
  // the connection takes what the form holds and is saved: true. False when
  // the form was left otherwise.
  bool EditProperties(TRemoteConnectionList& list);
  // The dial-up link dropped: disconnects the connection's own client.
  void OnLinkLost();

  std::string Name;            // also the name of its key
  std::string Address;         // "localhost" for a local connection
  std::string UserName;
  std::string PasswordDigest;  // 32 hexadecimal characters; empty when not saved
  bool SavePassword = false;
  bool AutoConnect = false;    // kept, never acted on
  int32_t ConnectionType = ConnectionType::Local;
  int32_t ClientKind = 0;      // of the last successful connect
  std::unique_ptr<TDialUpConnection> DialUp;
  bool Connected = false;
  int32_t ClientHandle = 0;    // of the last successful connect
  std::string DialUpText;      // "Dial-Up via <entry>"

 private:
  TRemoteConnectionList& m_list;
};
