// Stand-in of the older matrix product's database interface library.
//
// Every server connects unless its name is a line of the file named by
// HALCYRA_QSMDBI_DOWN (read at each connect and probe). The database GUID is
// the MD5 of the server name. A start answers state 2 with one more running
// instance of the event name and a new event id, a stop state 3 with one fewer.
// Each line "<server> <code> <event name> <state>" of the file named by
// HALCYRA_QSMDBI_EVENTS (looked up at each poll, every 50 ms) is raised once,
// as a notification on the callback of every connected handle of that server. HALCYRA_QSMDBI_LOG names a file that gets
// one line per call (never a password); a notification filter whose size field
// is not 28 is refused.
#include "qsmdbi.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

// Unmangled names with default visibility let a caller look the functions up by name at run time.
#define QSMDBI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The library's own size of the event notification filter record.
constexpr int32_t kFilterRecordSize = 28;

// Connected, Callback and User are used under Library::Lock, because the watcher thread reads them
// too.
struct Connection {
  std::string Server;
  bool Connected = false;
  QsmDBI_NotificationCallback Callback = nullptr;
  void* User = nullptr;
};

// Kept per server and not per handle: handles to one server share the counts, which also outlast
// Database_Destroy. LastId is 0 until the first start, and TypeId 0 means that Count has not
// numbered the event yet.
struct EventCount {
  uint32_t Running = 0;
  int64_t LastId = 0;
  int32_t TypeId = 0;
};

// The unsigned char parameter matters: std::toupper is undefined for the negative values a plain
// char above 0x7F can give.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// The comparison is exact, case included. A missing file or an unset variable means that no server
// is down.
bool IsDown(const std::string& server) {
  const std::string path = Env("HALCYRA_QSMDBI_DOWN");
  if (path.empty()) return false;
  std::ifstream file(path);
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == server) return true;
  }
  return false;
}

class Library {
 public:
  // The thread uses the members below, so it has to be joined before they are destroyed.
  ~Library() { StopWatcher(); }

  // Guards Handles, Events and both counters. It is not recursive.
  std::mutex Lock;
  std::set<Connection*> Handles;
  // Per server and upper-case event name.
  std::map<std::string, std::map<std::string, EventCount>> Events;
  // Both counters run across all servers, so an event id or a type id is not handed out twice.
  int64_t NextEventId = 1000;
  int32_t NextTypeId = 1;

  // Needs Lock held. The pointer is looked up before anyone dereferences it, so null or a
  // destroyed handle gives null here.
  Connection* Find(QsmDBI_Handle handle) {
    auto* connection = static_cast<Connection*>(handle);
    return Handles.count(connection) != 0 ? connection : nullptr;
  }

  // Needs Lock held. Creates the entry at first use and numbers it from 1: "Fire" gets type 1, and
  // a later "FIRE" on the same server finds the same entry.
  EventCount& Count(const std::string& server, const std::string& name) {
    EventCount& count = Events[server][Upper(name)];
    if (count.TypeId == 0) count.TypeId = NextTypeId++;
    return count;
  }

  // Has its own lock, so callers write their line after letting go of Lock and file access does
  // not hold up the other calls.
  void Log(const std::string& line) {
    const std::string path = Env("HALCYRA_QSMDBI_LOG");
    if (path.empty()) return;
    std::lock_guard<std::mutex> guard(m_logLock);
    std::ofstream(path, std::ios::app) << line << '\n';
  }

  void StartWatcher() {
    std::lock_guard<std::mutex> guard(m_watchLock);
    // One thread serves all handles; later calls find it joinable and leave it running.
    if (m_watcher.joinable()) return;
    // Sets the path and offset before the thread exists. From then on the watcher alone changes
    // them.
    Follow();
    m_stop = false;
    m_watcher = std::thread([this] { Watch(); });
  }

  void StopWatcher() {
    {
      std::lock_guard<std::mutex> guard(m_watchLock);
      m_stop = true;
    }
    // Notify and join come after the lock is released, because Watch needs it to wake and see
    // m_stop. The join also waits for a poll in progress.
    m_wake.notify_all();
    if (m_watcher.joinable()) m_watcher.join();
  }

 private:
  void Watch() {
    std::unique_lock<std::mutex> guard(m_watchLock);
    while (!m_stop) {
      // There is no predicate, so an early wake-up merely polls sooner; m_stop is checked again
      // right after.
      m_wake.wait_for(guard, std::chrono::milliseconds(50));
      if (m_stop) break;
      // Released while polling, so that StartWatcher and StopWatcher need not wait for file
      // reading and callbacks.
      guard.unlock();
      Poll();
      guard.lock();
    }
  }

  // The events file named now; a newly named one is read from its start.
  void Follow() {
    // Needs m_watchLock held. An unchanged path keeps the offset, so lines already raised are not
    // raised again.
    const std::string path = Env("HALCYRA_QSMDBI_EVENTS");
    if (path == m_path) return;
    m_path = path;
    m_offset = 0;
  }

  void Poll() {
    {
      std::lock_guard<std::mutex> guard(m_watchLock);
      Follow();
    }
    if (m_path.empty()) return;
    // Binary mode keeps the characters read equal to the bytes in the file, which the offset
    // arithmetic below relies on.
    std::ifstream file(m_path, std::ios::binary);
    if (!file) return;
    file.seekg(m_offset);
    std::string line;
    while (std::getline(file, line)) {
      if (file.eof()) break;  // a line still being written
      // The 1 is the newline that getline drops: "srv 2 Fire 2" has 12 characters, so the next
      // poll starts 13 bytes further. The offset moves before Raise, so a malformed line is
      // skipped once and not tried again.
      m_offset += static_cast<std::streamoff>(line.size() + 1);
      Raise(line);
    }
  }

  void Raise(const std::string& line) {
    std::istringstream fields(line);
    std::string server;
    std::string name;
    int32_t code = 0;
    int32_t state = 0;
    // The fields are split at white space, so an event name here cannot contain a blank. A
    // trailing CR stays unread behind the state.
    if (!(fields >> server >> code >> name >> state)) return;
    std::lock_guard<std::mutex> guard(Lock);
    QsmDBI_EventInfo info{};
    info.Size = sizeof info;
    info.State = state;
    std::snprintf(info.EventName, sizeof info.EventName, "%s", name.c_str());
    if (code == QSMDBI_NOTIFY_EVENT) {
      EventCount& count = Count(server, name);
      // States 2 and 4 count as a start with a new id; any other state takes one instance away,
      // but not below zero. The count changes even when no handle is connected to hear of it.
      if (state == 2 || state == 4) {
        ++count.Running;
        count.LastId = NextEventId++;
      } else if (count.Running > 0) {
        --count.Running;
      }
      info.Instances = count.Running;
      info.EventID = count.LastId;
      info.EventTypeID = count.TypeId;
    }
    // Callbacks run under the lock: none runs once Database_Destroy returned.
    for (Connection* connection : Handles) {
      // A callback must not call a function that takes Lock, such as Database_GetDateTime: this
      // thread already holds it.
      if (connection->Server != server || !connection->Connected || connection->Callback == nullptr) continue;
      connection->Callback(connection->User, code, &info);
    }
  }

  std::mutex m_logLock;
  // Guards m_stop and the starting of the thread; Watch sleeps on it.
  std::mutex m_watchLock;
  std::condition_variable m_wake;
  std::thread m_watcher;
  std::string m_path;
  std::streamoff m_offset = 0;
  bool m_stop = false;
};

Library g_library;

// Changes no character; it just gives null a printable form, since a std::string cannot be built
// from null.
std::string Escape(const char* text) { return text != nullptr ? text : "(null)"; }

}  // namespace

QSMDBI_EXPORT bool DBI_CreateRemoteDatabase(QsmDBI_Handle* handle, const char* server, const char* /*server2*/,
                                            const char* user, const char* /*password*/, int32_t, int32_t, int32_t) {
  if (handle == nullptr || server == nullptr) return false;
  // Belongs to the handle until Database_Destroy deletes it. Creating one contacts no server and
  // leaves it unconnected.
  auto* connection = new Connection;
  connection->Server = server;
  {
    std::lock_guard<std::mutex> guard(g_library.Lock);
    g_library.Handles.insert(connection);
  }
  *handle = connection;
  g_library.Log("create " + connection->Server + " " + Escape(user));
  return true;
}

QSMDBI_EXPORT bool Database_SetOptions(QsmDBI_Handle handle, uint32_t /*options*/) {
  std::lock_guard<std::mutex> guard(g_library.Lock);
  return g_library.Find(handle) != nullptr;
}

QSMDBI_EXPORT bool Database_SetCBNotification(QsmDBI_Handle handle, QsmDBI_NotificationCallback callback,
                                              void* user) {
  {
    std::lock_guard<std::mutex> guard(g_library.Lock);
    Connection* connection = g_library.Find(handle);
    if (connection == nullptr) return false;
    // Replaces the earlier callback and its user value together, under the lock Raise holds, so a
    // callback never gets the other one's value.
    connection->Callback = callback;
    connection->User = user;
  }
  // Called after Lock is released; even a null callback starts the watcher.
  g_library.StartWatcher();
  return true;
}

QSMDBI_EXPORT bool Database_Connect(QsmDBI_Handle handle, int32_t* result, int32_t, int32_t, int32_t, int32_t,
                                    int32_t) {
  std::string server;
  {
    std::lock_guard<std::mutex> guard(g_library.Lock);
    Connection* connection = g_library.Find(handle);
    if (connection == nullptr || result == nullptr) return false;
    server = connection->Server;
    const bool down = IsDown(server);
    // A server that is down still makes the call return true; the failure is told through *result
    // alone. Connecting again on the same handle is how it recovers.
    connection->Connected = !down;
    *result = down ? 1 : 0;
  }
  g_library.Log("connect " + server + " " + std::to_string(*result));
  return true;
}

QSMDBI_EXPORT bool Database_GetDatabaseInfo(QsmDBI_Handle handle, QsmDBI_DatabaseInfo* info) {
  std::lock_guard<std::mutex> guard(g_library.Lock);
  Connection* connection = g_library.Find(handle);
  // The size is checked before anything is written, so a record of another layout stays untouched.
  // The MD5 fills the 16 bytes of Guid exactly, and no connection is needed for it.
  if (connection == nullptr || info == nullptr || info->Size != static_cast<int32_t>(sizeof *info)) return false;
  unsigned int length = 0;
  return EVP_Digest(connection->Server.data(), connection->Server.size(), info->Guid, &length, EVP_md5(),
                    nullptr) == 1;
}

QSMDBI_EXPORT bool Database_EnableNotifications(QsmDBI_Handle handle, int32_t /*kinds*/) {
  std::lock_guard<std::mutex> guard(g_library.Lock);
  // Checks the handle and nothing else: Raise delivers to a connected handle with a callback
  // whether or not this was called.
  return g_library.Find(handle) != nullptr;
}

QSMDBI_EXPORT bool Database_SetEventNotificationList(QsmDBI_Handle handle,
                                                     const QsmDBI_EventNotificationFilter* filters,
                                                     int32_t count) {
  bool accepted = false;
  std::string server;
  {
    std::lock_guard<std::mutex> guard(g_library.Lock);
    Connection* connection = g_library.Find(handle);
    if (connection == nullptr || filters == nullptr || count < 1) return false;
    server = connection->Server;
    // Looks at the first filter's size and stores nothing, so the list does not narrow which
    // events are raised.
    accepted = filters[0].Size == kFilterRecordSize;
  }
  g_library.Log("filter " + server + " size=" + std::to_string(filters[0].Size) + " count=" + std::to_string(count));
  return accepted;
}

QSMDBI_EXPORT bool Database_GetDateTime(QsmDBI_Handle handle, int64_t* first, int64_t* second) {
  std::string server;
  bool alive = false;
  {
    std::lock_guard<std::mutex> guard(g_library.Lock);
    Connection* connection = g_library.Find(handle);
    if (connection == nullptr) return false;
    server = connection->Server;
    // A probe can turn a connected handle into an unconnected one but not back: after the server
    // returns, Database_Connect is needed. The events of that server are also held back from the
    // handle until then.
    if (connection->Connected && IsDown(server)) connection->Connected = false;
    alive = connection->Connected;
  }
  // The raw tick count of the system clock, in the unit of the standard library. Both outputs are
  // written even when the probe answers false.
  const int64_t now = std::chrono::system_clock::now().time_since_epoch().count();
  if (first != nullptr) *first = now;
  if (second != nullptr) *second = now;
  g_library.Log("probe " + server + " " + (alive ? "1" : "0"));
  return alive;
}

namespace {

// Walks the linked list and gives each present parameter a leading blank, as in " Zone=5
// Text=abc", so that the result can be put straight behind the log line. Other value types are
// left out.
std::string DescribeParameters(const QsmDBI_EventParameter* parameter) {
  std::string text;
  for (; parameter != nullptr; parameter = parameter->Next) {
    if (parameter->Present == 0) continue;
    // The name may fill its field without a terminating zero, so the length is bounded by the
    // field.
    const std::string name(parameter->Name, strnlen(parameter->Name, sizeof parameter->Name));
    if (parameter->ValueType == QSMDBI_VALUE_INT64) {
      text += " " + name + "=" + std::to_string(parameter->Value.Int64);
    } else if (parameter->ValueType == QSMDBI_VALUE_DATA && parameter->Value.Block.Data != nullptr) {
      text += " " + name + "=" + std::string(parameter->Value.Block.Data);
    }
  }
  return text;
}

// Fills the answer of a start (running + 1) or a stop (running - 1).
bool Answer(QsmDBI_Handle handle, const char* name, bool start, int32_t* result, QsmDBI_EventInfo* info,
            std::string& server) {
  // Without a place for the answer nothing is counted and nothing written.
  if (result == nullptr || info == nullptr || info->Size != static_cast<int32_t>(sizeof *info)) return false;
  std::lock_guard<std::mutex> guard(g_library.Lock);
  Connection* connection = g_library.Find(handle);
  // Unknown handle and missing name share one code. The server is not filled in yet, so the
  // caller's log line has an empty server here.
  if (connection == nullptr || name == nullptr) {
    *result = 87;
    return false;
  }
  server = connection->Server;
  if (!connection->Connected) {
    *result = 5;
    return false;
  }
  // Two starts from fresh counters give ids 1000 and 1001; a stop then answers one instance and id
  // 1001, the latest start. A stop with nothing running still succeeds, with 0 instances. No
  // callback is raised from here.
  EventCount& count = g_library.Count(server, name);
  if (start) {
    ++count.Running;
    count.LastId = g_library.NextEventId++;
  } else if (count.Running > 0) {
    --count.Running;
  }
  info->State = start ? 2 : 3;
  info->Instances = count.Running;
  info->EventID = count.LastId;
  info->EventTypeID = count.TypeId;
  std::snprintf(info->EventName, sizeof info->EventName, "%s", name);
  *result = 0;
  return true;
}

}  // namespace

QSMDBI_EXPORT bool Database_StartQsmEvent(QsmDBI_Handle handle, const QsmDBI_StartEventRequest* request,
                                          int32_t* result, QsmDBI_EventInfo* info) {
  if (request == nullptr || request->Size != static_cast<int32_t>(sizeof *request)) return false;
  std::string server;
  // A refused start is logged as well; just a null request or a wrong size returns before the log.
  const bool done = Answer(handle, request->EventName, true, result, info, server);
  g_library.Log("start " + server + " " + Escape(request->EventName) + " kind=" +
                std::to_string(request->StartKind) + DescribeParameters(request->Parameters));
  return done;
}

QSMDBI_EXPORT bool Database_StopQsmEvent(QsmDBI_Handle handle, const QsmDBI_StopEventRequest* request,
                                         int32_t* result, QsmDBI_EventInfo* info) {
  if (request == nullptr || request->Size != static_cast<int32_t>(sizeof *request)) return false;
  std::string server;
  const bool done = Answer(handle, request->EventName, false, result, info, server);
  g_library.Log("stop " + server + " " + Escape(request->EventName) + " ignore=" +
                std::to_string(request->IgnoreRefs));
  return done;
}

QSMDBI_EXPORT bool Database_Disconnect(QsmDBI_Handle handle) {
  std::string server;
  {
    std::lock_guard<std::mutex> guard(g_library.Lock);
    Connection* connection = g_library.Find(handle);
    if (connection == nullptr) return false;
    // The handle stays registered and can connect again; until then Raise passes it over.
    connection->Connected = false;
    server = connection->Server;
  }
  g_library.Log("disconnect " + server);
  return true;
}

QSMDBI_EXPORT bool Database_Destroy(QsmDBI_Handle handle) {
  std::string server;
  {
    std::lock_guard<std::mutex> guard(g_library.Lock);
    Connection* connection = g_library.Find(handle);
    if (connection == nullptr) return false;
    // Removed from the set before it is deleted, both under Lock, so neither Raise nor Find can
    // meet a freed connection. The name is copied first for the log.
    g_library.Handles.erase(connection);
    server = connection->Server;
    delete connection;
  }
  g_library.Log("destroy " + server);
  return true;
}

QSMDBI_EXPORT bool DBI_GetLastError(int32_t* code, int32_t* subcode, int32_t* extra, const char** text) {
  if (code != nullptr) *code = 0;
  if (subcode != nullptr) *subcode = 0;
  if (extra != nullptr) *extra = 0;
  // Reads the text the caller passed in and logs it; the pointer itself is left as it was.
  g_library.Log("lasterror " + Escape(text != nullptr ? *text : nullptr));
  return true;
}
