// The process-wide map of running worker threads, by serial number.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/critical_section.h"

struct CThreadMapEntry {
  std::string name;
  int32_t thread_id = 0;  // system thread id
  pthread_t handle{};
};

class CThreadMapList {
 public:
  // The process-wide map; started when first used.
  static CThreadMapList& Instance();

  // The map works only between start-up and shut-down; both count users, and
  // shut-down of the last user empties the map.
  void Startup();
  void Shutdown();
  bool IsStarted();

  // True when serial_number was new; false when it was already there or the
  // map is not started.
  bool Register(const std::string& name, int32_t serial_number, int32_t thread_id, pthread_t handle);
  // True when serial_number was found; false otherwise or when not started.
  bool Unregister(int32_t serial_number);

  // A copy of the entries in serial number order.
  std::vector<std::pair<int32_t, CThreadMapEntry>> Snapshot();

  // Appends one line per running thread: "%-35s   ID: %8d   SYSID: %8d\r\n"
  // (name, serial number, system thread id).
  void OutputThreadList(std::string& text);
  // Appends one line per running thread with its kernel and user times:
  // "%-27s %4d/%4d KT: %02d:%02d:%02d:%06d  UT: %02d:%02d:%02d:%06d\r\n"
  // (name, serial number, system thread id, hours, minutes, seconds, microseconds).
  void OutputThreadTimeList(std::string& text);

 private:
  CThreadMapList() = default;

  CXCriticalSection m_lock;
  std::map<int32_t, CThreadMapEntry> m_threads;
  int m_users = 1;  // the process itself
};
