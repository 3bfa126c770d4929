// CQX_Connection: the setup program's one connection to a server's setup
// port. It connects through the connection dialog library, learns the
// session's user name and server address, forwards the client library's
// notifications to the main form's handler and moves whole setups between
// temporary files and the server. Constructing one makes it the current
// connection; destroying it does not disconnect.
#pragma once

#include <cstdint>
#include <string>

#include "setup/toolkit/setup_port.h"

// The main form's notification handler: (target, code, data); the client
// library calls it on its own thread.
using TSetupNotifyHandler = void (*)(void* target, int32_t code, intptr_t data);

class CQX_Connection {
 public:
  explicit CQX_Connection(ISetupPort& port);
  ~CQX_Connection();
  CQX_Connection(const CQX_Connection&) = delete;
  CQX_Connection& operator=(const CQX_Connection&) = delete;

  int32_t Handle = 0;
  bool Connected = false;
  TSetupNotifyHandler OnNotify = nullptr;
  void* NotifyTarget = nullptr;
  // The main window's native id, handed to the connection dialog as its parent.
  uintptr_t OwnerWindow = 0;

  // The connection dialog, then the session's user name and address and the
  // notification callback (with the caller's instance). A client whose name or
  // address cannot be read is disconnected and destroyed (Handle 0 again).
  bool Connect(std::string& userName, std::string& address, TSetupNotifyHandler handler, void* target,
               void* instance);
  // Only while connected: the library's disconnect, then the client destroyed.
  void Disconnect();
  // The descriptor's whole content as the server's new setup; on false the
  // client library's last error text as reply.
  bool WriteSetup(int fd, std::string& replyText);
  // The server's setup into a new temporary file whose path goes to fileName;
  // on false errorId is 10070 (no file could be made) or 10072 (the transfer
  // failed) and no file is left. The caller loads and removes the file.
  bool ReadSetup(std::string& fileName, uint32_t& errorId);
  // Starts (interval in ms) or stops (0) the server ping of the open client.
  bool ActivateServerPing(int32_t interval);

  // The callback registered with the client library: forwards to the current
  // connection's handler while there is one.
  static void NotificationCallback(void* instance, int32_t code, intptr_t data);

 private:
  ISetupPort& m_port;
};

// The program's current connection: the last one constructed, none after it
// was destroyed.
CQX_Connection* CurrentConnection();
