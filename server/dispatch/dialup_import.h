// The one-time import of the recording product's dial-up servers from
// "dialup-servers.csv" in the data folder: each line names a server, its host,
// the call-back window (start hour, hour count), user and password. The
// import runs while the server option "ImportCPAList" is not 0 and sets it to
// 0; the entries go into a copy of the setup, which is then put in force.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "setupmodel/server_list_setup.h"

class CServerServerSetup;
class TaviServerGlobalVarsRef;

// The longest text field of a line, in bytes; a longer one skips the line.
constexpr size_t DIALUP_FIELD_MAX = 255;

struct TDialUpLine {
  TDialUpLine() = default;
  TDialUpLine(const TDialUpLine&) = default;
  TDialUpLine& operator=(const TDialUpLine&) = default;
  // The clear-text password is wiped.
  ~TDialUpLine();

  std::string Name;
  std::string Host;
  std::string User;
  std::string Password;
  int32_t StartHour = 0;
  int32_t HourCount = 0;
};

// Reads one line (up to its first control character); false when it does not
// count: a field missing or too long, or name, host, user or password empty.
bool ParseDialUpLine(const char* line, TDialUpLine& out);
// count hours from start on, wrapping past midnight.
THourFlags DialUpHours(int32_t start, int32_t count);
// Inserts or updates the entries of the recording product's servers; a new
// entry gets the password in the bridge's stored form. False when no line
// was taken.
bool MergeDialUpServers(CServerServerSetup& setup, const std::vector<TDialUpLine>& lines);
// The lines of the file that count; false when the file is not there.
bool ReadDialUpFile(const std::string& path, std::vector<TDialUpLine>& lines);

// Runs the import on a thread of its own, one at a time; waits for it when
// destroyed.
class CDialUpImporter {
 public:
  explicit CDialUpImporter(TaviServerGlobalVarsRef& globals) : m_globals(globals) {}
  ~CDialUpImporter();
  CDialUpImporter(const CDialUpImporter&) = delete;
  CDialUpImporter& operator=(const CDialUpImporter&) = delete;

  // Starts the import unless one runs.
  void Start();

 private:
  void Run();

  TaviServerGlobalVarsRef& m_globals;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_stop = false;
  bool m_running = false;
  std::thread m_thread;
};
