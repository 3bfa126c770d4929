// CDBThread: the one thread that talks to the action database engine. Every
// request becomes a command in the normal or the priority queue; the thread
// carries them out one at a time, priority queue first.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "actiondb/tavidb_infos.h"
#include "base/thread.h"
#include "server/database/db_messages.h"

namespace TaviAPI_Namespace {
class CTaviMessage;
class CAction;
}  // namespace TaviAPI_Namespace

class CDBHackObject;
class TaviServerGlobalVarsRef;
class TQsmRegistry;
struct TStoredSetup;

// The base time-out of the posting operations.
constexpr int32_t DB_BASE_TIMEOUT_MS = 30000;
// A plain or internal alarm-action log offered while the normal queue holds
// this many commands is refused like one under the busy marker.
constexpr size_t DB_NORMAL_QUEUE_LOG_LIMIT = 5000;

// The database file inside a database folder.
std::string DatabaseFilePath(const std::string& directory);

class CDBThread : public CThread {
 public:
  // started: the process-wide engine started flag; busy_marker: the marker the
  // engine sets; lost: the lost-actions counter.
  CDBThread(TaviServerGlobalVarsRef& globals, std::atomic<bool>& started, CDBHackObject& binding,
            std::atomic<int32_t>& busy_marker, std::atomic<int32_t>& lost);

  const char* GetTypeName() const override { return "CDBThread"; }

  // Waited management commands: true when carried out with 0; result in every case.
  bool StartDB(const char* directory, int32_t& result);
  bool StopDB(int32_t& result);
  bool CreateDB(const char* directory, int32_t size_mb, bool ring_mode, int32_t& result);
  bool AttachDB(const char* directory, int32_t& result);
  bool RemoveDB(int32_t& result);
  // Stores the setup in the file and puts it in force (the command closes the
  // file): kInForce only once it is in force, waiting for that after the
  // store as HandOverSetupFile does.
  TSetupStore NewRegistry(int fd, int32_t& result);
  bool DeleteAll(int32_t& result);
  // Out key only on success.
  bool LogAlarm(int32_t time_ms, int32_t day, int32_t alarm_id, int32_t group_id, const char* text,
                int64_t& alarm_key, int32_t& result);

  // Queued without a wait; the command takes its own reference of the query.
  bool Query(TaviAPI_Namespace::CTaviMessage* query, int32_t& result);
  // Not waited. The plain and internal forms are refused (false, 22, one lost
  // action) while the engine is busy or the normal queue is full.
  bool LogAction(int32_t time_ms, int32_t day, TaviAPI_Namespace::CTaviMessage* action, const char* text,
                 int32_t& result);
  bool LogAlarmActionStart(int32_t time_ms, int32_t day, TaviAPI_Namespace::CTaviMessage* action, const char* text,
                           int64_t alarm_key);
  bool LogAlarmActionInternal(int32_t time_ms, int32_t day, TaviAPI_Namespace::CTaviMessage* action,
                              const char* text, int64_t alarm_key, int32_t& result);
  bool LogAlarmActionAck(int32_t time_ms, int32_t day, TaviAPI_Namespace::CTaviMessage* action, const char* text,
                         int64_t alarm_key);
  bool LogAlarmActionQuit(int32_t time_ms, int32_t day, TaviAPI_Namespace::CTaviMessage* action, const char* text,
                          int64_t alarm_key);
  bool ClientDisconnected(uint32_t client);

  // On the caller's thread.
  bool GetInfo(DB_Infos& info, int32_t& result);
  bool ResetRingModeCounter();

  void ClearQueues();

  // Puts a command into a queue as it is (tests).
  void PostNormal(CDBMessage* message) { m_normal.AddMessage(message); }
  void PostPriority(CDBMessage* message) { m_priority.AddMessage(message); }
  size_t NormalCount() const { return m_normal.Count(); }

  // The base time-out of the waits (tests shorten it).
  void SetBaseTimeout(int32_t timeout_ms) { m_baseTimeout = timeout_ms; }
  bool IsStartOk() const { return m_startOk.load(); }
  std::string GetDirectory() const;
  int32_t GetSize() const { return m_size.load(); }

  // Carries one command out (the thread's step, also used by tests).
  void HandleMessage(CDBMessage* message);

  // On the database thread. The tree read from the engine's registry area with
  // the engine's figures in "Globals/Internals" (out tree: the caller's), or a
  // result: 20 without the library, 401 when the area or the tree is refused.
  // stored (may be null): the stream as it was stored, before the figures.
  int32_t ReadSetupFromDatabase(TQsmRegistry*& tree, std::string* stored = nullptr);
  // Writes a serialised setup into the area and hands its "AlarmRingPercent" to
  // the engine: 0, 20, or 401 (none, too large for the area, or refused).
  int32_t StoreSetupInDatabase(const TStoredSetup* setup);

 protected:
  void Execute() override;

 private:
  bool PostAndWait(CDBMessageQueue& queue, CDBMessage* message, int32_t timeout_ms, int32_t& result);
  // The next command: the priority queue first, then what was taken from the
  // normal queue, then a new take of at most limit; null when none waits.
  CDBMessage* NextMessage(size_t limit);
  // A carried-out log request that nobody else holds is kept for reuse, any
  // other command released.
  void Recycle(CDBMessage* message);
  // Releases what was taken and not carried out.
  void DropTaken();
  bool RefusedLog(int32_t& result);
  void PostLog(int32_t type, int32_t time_ms, int32_t day, TaviAPI_Namespace::CTaviMessage* action,
               const char* text, int64_t alarm_key);

  void HandleStartDB(CDBMessage* message, const std::string& directory);
  void HandleStopDB(CDBMessage* message);
  void HandleCreateDB(CDBCreateDB* message);
  void HandleAttachDB(CDBAttachDB* message);
  void HandleRemoveDB(CDBMessage* message);
  void HandleNewRegistry(CDBNewRegistry* message);
  // The last two steps of a start: store the current setup, or read the stored one.
  int32_t StoreCurrentSetup();
  int32_t ReadStoredSetup();
  // The current setup serialised under the shared setup lock; false without one.
  bool CopyCurrentSetup(TStoredSetup& setup);
  // True when the engine's registry area holds a setup.
  bool SetupAreaWritten();
  void HandleQuery(CDBQuery* message);
  void HandleGetInfo(CDBGetInfo* message);
  void HandleDeleteAll(CDBMessage* message);
  void HandleLogAlarm(CDBLogAlarm* message);
  void HandleLogAction(CDBLogActionBase* message);
  void HandleClientDisconnected(CDBClientDisconnected* message);
  // The first checks of every handler: false when the command was finished.
  bool CheckLibrary(CDBMessage* message);
  bool CheckStarted(CDBMessage* message);
  // Posts DataBaseReady (3), DataBaseMissing (4) or DataBaseFailure (5).
  void PostDatabaseState(int32_t type_id);
  // Answers a refused query with one "!!DBError".
  void AnswerQueryError(TaviAPI_Namespace::CTaviMessage* query, int32_t code, const char* text);
  void SetDirectory(const std::string& directory, int32_t size_mb);

  TaviServerGlobalVarsRef& m_globals;
  std::atomic<bool>& m_started;
  CDBHackObject& m_binding;
  std::atomic<int32_t>& m_busyMarker;
  std::atomic<int32_t>& m_lost;
  CDBMessageQueue m_normal;
  CDBMessageQueue m_priority;
  std::atomic<bool> m_startOk{true};
  bool m_storeSetup = false;
  mutable std::mutex m_directoryLock;
  std::string m_directory;
  std::atomic<int32_t> m_size{0};
  std::atomic<int32_t> m_baseTimeout{DB_BASE_TIMEOUT_MS};
  // The encoding area of actions and queries handed to the engine; used by
  // the database thread only.
  uint8_t m_buffer[10000];
  // Taken from the normal queue in one step (database thread only); the
  // commands from m_takenNext on wait.
  std::vector<CDBMessage*> m_taken;
  size_t m_takenNext = 0;
  // Carried-out log requests that go back to the queue at the next take.
  std::vector<CDBLogActionBase*> m_spares;
  // Set by ClearQueues: what was taken goes too.
  std::atomic<bool> m_dropTaken{false};
};
