// TTaviSetEventLogHandler: the setup program's lines in the event log, with
// the operator's system user and the open connection's user and server.
#pragma once

#include <string>

class TTaviSetEventLogHandler {
 public:
  std::string WinUser;   // fetched with the first line
  std::string TaviUser;  // of the open connection, empty without one
  std::string TaviHost;

  // "TAVISET: <event>; WIN_USER: '...'; TAVI_USER: '...'; TAVI_HOST: '...'" at
  // the information type; before it, while WinUser is empty, registers the
  // program's event source and reads the system user name.
  void Write(const std::string& event);
  void ClearConnection();
};

TTaviSetEventLogHandler& TaviSetEventLog();
// The name of the process's effective user, at most 256 bytes; empty when the
// password database has none.
std::string SystemUserName();
