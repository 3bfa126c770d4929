#include "base/thread_map.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/format_string.h"

CThreadMapList& CThreadMapList::Instance() {
  // Never destroyed: threads may end after static destruction has begun.
  static CThreadMapList* map = new CThreadMapList;
  return *map;
}

void CThreadMapList::Startup() {
  CAutoCriticalSection lock(m_lock);
  ++m_users;
}

void CThreadMapList::Shutdown() {
  CAutoCriticalSection lock(m_lock);
  if (m_users > 0 && --m_users == 0) m_threads.clear();
}

bool CThreadMapList::IsStarted() {
  CAutoCriticalSection lock(m_lock);
  return m_users > 0;
}

bool CThreadMapList::Register(const std::string& name, int32_t serial_number, int32_t thread_id,
                              pthread_t handle) {
  CAutoCriticalSection lock(m_lock);
  if (m_users <= 0) return false;
  return m_threads.emplace(serial_number, CThreadMapEntry{name, thread_id, handle}).second;
}

bool CThreadMapList::Unregister(int32_t serial_number) {
  CAutoCriticalSection lock(m_lock);
  if (m_users <= 0) return false;
  return m_threads.erase(serial_number) > 0;
}

std::vector<std::pair<int32_t, CThreadMapEntry>> CThreadMapList::Snapshot() {
  CAutoCriticalSection lock(m_lock);
  return {m_threads.begin(), m_threads.end()};
}

void CThreadMapList::OutputThreadList(std::string& text) {
  char line[256];
  for (const auto& [serial, entry] : Snapshot()) {
    FormatString(line, sizeof line, "%-35s   ID: %8d   SYSID: %8d\r\n", entry.name.c_str(), serial,
                 entry.thread_id);
    text += line;
  }
}

namespace {

// Kernel and user time of a thread of this process in clock ticks, from
// /proc/self/task/<tid>/stat (fields 15 and 14). False when it has ended.
bool ReadThreadTimes(int32_t thread_id, unsigned long long& kernel, unsigned long long& user) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread_id) + "/stat");
  std::string stat;
  if (!std::getline(file, stat)) return false;
  // The command name in parentheses may hold blanks: fields start after ')'.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // Field 3 (state) is the first after ')'; utime is field 14, stime field 15.
  for (int i = 3; i < 14; ++i) fields >> field;
  fields >> user >> kernel;
  return !fields.fail();
}

struct Duration {
  int hours, minutes, seconds, micros;
};

Duration FromTicks(unsigned long long ticks) {
  long per_second = sysconf(_SC_CLK_TCK);
  if (per_second <= 0) per_second = 100;
  unsigned long long micros_total = ticks * 1000000ULL / static_cast<unsigned long long>(per_second);
  unsigned long long seconds_total = micros_total / 1000000ULL;
  return Duration{static_cast<int>(seconds_total / 3600), static_cast<int>(seconds_total / 60 % 60),
                  static_cast<int>(seconds_total % 60), static_cast<int>(micros_total % 1000000ULL)};
}

}  // namespace

void CThreadMapList::OutputThreadTimeList(std::string& text) {
  char line[256];
  for (const auto& [serial, entry] : Snapshot()) {
    unsigned long long kernel = 0, user = 0;
    if (!ReadThreadTimes(entry.thread_id, kernel, user)) continue;
    Duration kt = FromTicks(kernel), ut = FromTicks(user);
    FormatString(line, sizeof line, "%-27s %4d/%4d KT: %02d:%02d:%02d:%06d  UT: %02d:%02d:%02d:%06d\r\n",
                 entry.name.c_str(), serial, entry.thread_id, kt.hours, kt.minutes, kt.seconds, kt.micros,
                 ut.hours, ut.minutes, ut.seconds, ut.micros);
    text += line;
  }
}
