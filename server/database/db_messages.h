// The database thread's commands (CDBMessage) and its command queues.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "actiondb/tavidb_infos.h"
#include "base/reference_object.h"
#include "compat/event.h"
#include "messages/message_queue.h"
#include "server/sub_objects.h"

namespace TaviAPI_Namespace {
class CTaviMessage;
}

// Command numbers.
enum : int32_t {
  DBMSG_NEW_REGISTRY = 1,
  DBMSG_CREATE_DB = 2,
  DBMSG_ATTACH_DB = 3,
  DBMSG_START_DB = 4,
  DBMSG_STOP_DB = 5,
  DBMSG_REMOVE_DB = 6,
  DBMSG_QUERY = 7,
  DBMSG_GET_INFO = 8,
  DBMSG_DELETE_ALL = 9,
  DBMSG_LOG_ALARM = 10,
  DBMSG_LOG_ALARM_ACTION_START = 11,
  DBMSG_LOG_ALARM_ACTION_INTERNAL = 12,
  DBMSG_LOG_ALARM_ACTION_ACK = 13,
  DBMSG_LOG_ALARM_ACTION_QUIT = 14,
  DBMSG_LOG_ACTION = 15,
  DBMSG_CLIENT_DISCONNECTED = 16,
};

// Result codes of the database link (they share the engine's code space).
enum : int32_t {
  DBRES_OK = 0,
  DBRES_CREATE_ERROR = 10,
  DBRES_LIBRARY_MISSING = 20,
  DBRES_NOT_CARRIED_OUT = 22,
  DBRES_FILE_NOT_EXISTS = 23,
  DBRES_UNKNOWN_REQUEST = 201,
  DBRES_REGISTRY_ERROR = 401,
  DBRES_QUERY_CANNOT_READ = 501,
  DBRES_QUERY_NOT_FOUND = 502,
  DBRES_QUERY_NOT_EXISTS = 503,
  DBRES_QUERY_NOT_CREATED = 508,
  DBRES_ALREADY_STARTED = 901,
  DBRES_NOT_STARTED = 952,
  DBRES_UNKNOWN_EXCEPTION = 954,
};

class CDBMessage : public CReferenceObject {
 public:
  // waited: the command gets a completion event that its poster waits for.
  CDBMessage(int32_t type, bool waited);
  // Finishes with 22 unless finished before.
  ~CDBMessage() override;

  int32_t GetType() const { return m_type; }
  int32_t GetResult() const { return m_result.load(); }
  bool IsDone() const { return m_done.load(); }
  // Only the first call counts: sets done, the result and the completion event.
  void Finish(int32_t result);
  // Waits for the completion event; false on time-out or without an event.
  bool WaitDone(int32_t timeout_ms);

 protected:
  // A finished command without a waiter made ready to be posted again as type.
  void Restart(int32_t type);

 private:
  int32_t m_type;
  std::unique_ptr<compat::Event> m_completion;  // none: nobody waits
  std::atomic<int32_t> m_result{DBRES_NOT_CARRIED_OUT};
  std::atomic<bool> m_done{false};
};

// 1: a new setup as an open .set stream file; the command closes it. Before
// it finishes, the database thread says what became of the setup: kInForce
// when it was stored and handed over, and Applied then tells when it is in force.
class CDBNewRegistry : public CDBMessage {
 public:
  CDBNewRegistry(int fd, bool waited) : CDBMessage(DBMSG_NEW_REGISTRY, waited), File(fd) {}
  ~CDBNewRegistry() override;
  int File;
  std::atomic<TSetupStore> Outcome{TSetupStore::kNotStored};
  std::future<bool> Applied;
};

// 2
class CDBCreateDB : public CDBMessage {
 public:
  CDBCreateDB(std::string directory, int32_t size_mb, bool ring_mode, bool waited)
      : CDBMessage(DBMSG_CREATE_DB, waited), Directory(std::move(directory)), SizeMB(size_mb), RingMode(ring_mode) {}
  std::string Directory;
  int32_t SizeMB;
  bool RingMode;
};

// 3 and 4
class CDBAttachDB : public CDBMessage {
 public:
  CDBAttachDB(std::string directory, bool waited)
      : CDBMessage(DBMSG_ATTACH_DB, waited), Directory(std::move(directory)) {}
  std::string Directory;
};

class CDBStartDB : public CDBMessage {
 public:
  CDBStartDB(std::string directory, bool waited)
      : CDBMessage(DBMSG_START_DB, waited), Directory(std::move(directory)) {}
  std::string Directory;
};

// 5, 6, 9 and any other plain command
class CDBPlainCommand : public CDBMessage {
 public:
  using CDBMessage::CDBMessage;
};

// 7: holds one reference of the query.
class CDBQuery : public CDBMessage {
 public:
  CDBQuery(TaviAPI_Namespace::CTaviMessage* query, bool waited);
  ~CDBQuery() override;
  TaviAPI_Namespace::CTaviMessage* Query;
};

// 8
class CDBGetInfo : public CDBMessage {
 public:
  explicit CDBGetInfo(bool waited) : CDBMessage(DBMSG_GET_INFO, waited) {}
  DB_Infos Info{};
};

// 10
class CDBLogAlarm : public CDBMessage {
 public:
  CDBLogAlarm(int32_t time_ms, int32_t day, int32_t alarm_id, int32_t group_id, const char* text, bool waited)
      : CDBMessage(DBMSG_LOG_ALARM, waited), TimeMs(time_ms), Day(day), AlarmID(alarm_id), GroupID(group_id),
        HasText(text != nullptr && *text != '\0'), Text(HasText ? text : "") {}
  const char* TextOrNone() const { return HasText ? Text.c_str() : nullptr; }
  int32_t TimeMs;
  int32_t Day;
  int32_t AlarmID;
  int32_t GroupID;
  bool HasText;
  std::string Text;
  std::atomic<int64_t> AlarmKey{0};
};

// 11 to 15: an action with its time stamp and text (one reference held).
class CDBLogActionBase : public CDBMessage {
 public:
  CDBLogActionBase(int32_t type, TaviAPI_Namespace::CTaviMessage* action, int32_t time_ms, int32_t day,
                   const char* text, int64_t alarm_key);
  ~CDBLogActionBase() override;
  const char* TextOrNone() const { return HasText ? Text.c_str() : nullptr; }
  // A finished request without other holders, used again for a new action.
  void Reuse(int32_t type, TaviAPI_Namespace::CTaviMessage* action, int32_t time_ms, int32_t day, const char* text,
             int64_t alarm_key);
  // Gives the action's reference back (the request stays for reuse).
  void DropAction();
  TaviAPI_Namespace::CTaviMessage* Action;
  int32_t TimeMs;
  int32_t Day;
  bool HasText;
  std::string Text;
  int64_t AlarmKey;  // 0 for a plain action
  int64_t ActionKey = 0;
};

// 16
class CDBClientDisconnected : public CDBMessage {
 public:
  explicit CDBClientDisconnected(uint32_t client) : CDBMessage(DBMSG_CLIENT_DISCONNECTED, false), Client(client) {}
  uint32_t Client;
};

// An ordered list of commands without an upper limit. Its event is set while it
// holds commands, except for log requests added while the consumer polls (see
// Poll); level changes are reported under the name "db thread".
class CDBMessageQueue {
 public:
  CDBMessageQueue();
  ~CDBMessageQueue();
  CDBMessageQueue(const CDBMessageQueue&) = delete;
  CDBMessageQueue& operator=(const CDBMessageQueue&) = delete;

  // Takes over the caller's reference. A deferrable add from a thread with a
  // CWakeDeferral wakes the database thread at its flush; nobody may wait for it.
  void AddMessage(CDBMessage* message, bool deferrable = false);
  // Adds a log request (types 11 to 15, deferrable, not waited) for the action,
  // which gets a reference of its own; a request handed back by the consumer
  // is used again before a new one is made.
  void AddLog(int32_t type, TaviAPI_Namespace::CTaviMessage* action, int32_t time_ms, int32_t day,
              const char* text, int64_t alarm_key);
  // The oldest command with its reference; false when empty.
  bool GetFirstMessage(CDBMessage*& message);
  // Up to max of the oldest commands in one step, appended in order with their
  // references; the same step keeps the finished log requests of spares (each
  // with its only reference and no action) for reuse. They stay in Count()
  // until the consumer calls Started for each. How many were taken.
  size_t TakeMessages(std::vector<CDBMessage*>& messages, size_t max, std::vector<CDBLogActionBase*>& spares);
  // One taken command goes to be carried out.
  void Started() { m_count.fetch_sub(1, std::memory_order_relaxed); }
  // One taken command was not carried out and leaves the count.
  void Dropped() { Started(); }
  // Releases every queued command.
  void Clear();
  // Queued commands, and taken ones not started yet; without a lock.
  size_t Count() const { return m_count.load(std::memory_order_relaxed); }
  compat::Event& GetEvent() { return m_event; }
  // While the consumer polls, deferrable adds do not set the event.
  CWorkerPoll& Poll() { return m_poll; }

  // Requests kept for reuse at most.
  static constexpr size_t kMaxSpares = 1024;

 private:
  // With the lock held.
  void Push(CDBMessage* message, bool deferrable);

  mutable std::mutex m_lock;
  std::deque<CDBMessage*> m_messages;
  std::vector<CDBLogActionBase*> m_spares;  // guarded by the lock
  std::atomic<size_t> m_count{0};
  compat::Event m_event{compat::EventReset::kManual};
  CWorkerPoll m_poll;
  int32_t m_level = 0;
};
