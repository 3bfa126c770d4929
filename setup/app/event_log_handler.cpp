#include "setup/app/event_log_handler.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

#include "base/debug_out.h"
#include "base/event_source.h"

void TTaviSetEventLogHandler::Write(const std::string& event) {
  if (WinUser.empty()) {
    RegisterEventSourceName("TaviSet");
    WinUser = SystemUserName();
  }
  DebugOutEventLog(DEBUGOUT_EVENT_INFORMATION, "TAVISET: %s; WIN_USER: '%s'; TAVI_USER: '%s'; TAVI_HOST: '%s'",
                   event.c_str(), WinUser.c_str(), TaviUser.c_str(), TaviHost.c_str());
}

void TTaviSetEventLogHandler::ClearConnection() {
  TaviUser.clear();
  TaviHost.clear();
}

TTaviSetEventLogHandler& TaviSetEventLog() {
  static TTaviSetEventLogHandler handler;
  return handler;
}

std::string SystemUserName() {
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) return {};
  std::string name = found->pw_name;
  if (name.size() > 256) name.resize(256);
  return name;
}
