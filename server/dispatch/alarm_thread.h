// CAlarmThread: keeps the runtime state of every alarm and monitor group. For
// each action handed to it (explicit alarm commands, actions that an alarm or
// group condition names, time range starts) it runs one pass under the alarm
// lock and the setup lock: the explicit command, the conditions of the alarms
// and the groups, then the auto cycle and the time-outs. What it decides goes
// back to the dispatcher as actions of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "messages/message_queue.h"
#include "base/multi_lock.h"
#include "base/thread.h"
#include "base/time_stamp.h"
#include "messages/action.h"
#include "server/scheduler/tavi_timer.h"

class CDispatchSetup;
class CMatchActionList;
class CServerAlarm;
class CServerMonitorGroup;
class TMatchTemplateList;
class TaviServerGlobalVarsRef;

// What the alarm thread hands to others. The posts take over the reference.
class CAlarmServices {
 public:
  virtual ~CAlarmServices() = default;
  virtual void PostPrior(TaviAPI_Namespace::CTaviMessage* message) = 0;
  virtual void PostNormal(TaviAPI_Namespace::CTaviMessage* message) = 0;
  virtual void ToTimeScheduler(TaviAPI_Namespace::CTaviMessage* message) = 0;
  // The database link; false with the reason while it cannot log.
  virtual bool LogAlarm(int32_t alarmType, int32_t group, const char* text,
                        int64_t& instance, int32_t& reason);
  virtual bool LogAlarmActionStart(TaviAPI_Namespace::CAction* action, const char* text, int64_t instance,
                                   int32_t& reason);
  virtual bool LogAlarmActionAck(TaviAPI_Namespace::CAction* action, const char* text, int64_t instance,
                                 int32_t& reason);
  virtual bool LogAlarmActionQuit(TaviAPI_Namespace::CAction* action, const char* text, int64_t instance,
                                  int32_t& reason);
  virtual const char* ReasonText(int32_t reason);
  // The monitor group redirection of the process's tables; false when none applies.
  virtual bool RedirectGroup(int32_t from, int32_t& to);
};

// The neighbours as the server directory offers them.
class CAlarmDirectoryServices : public CAlarmServices {
 public:
  explicit CAlarmDirectoryServices(TaviServerGlobalVarsRef& globals) : m_globals(globals) {}
  void PostPrior(TaviAPI_Namespace::CTaviMessage* message) override;
  void PostNormal(TaviAPI_Namespace::CTaviMessage* message) override;
  void ToTimeScheduler(TaviAPI_Namespace::CTaviMessage* message) override;
  bool LogAlarm(int32_t alarmType, int32_t group, const char* text,
                int64_t& instance, int32_t& reason) override;
  bool LogAlarmActionStart(TaviAPI_Namespace::CAction* action, const char* text, int64_t instance,
                           int32_t& reason) override;
  bool LogAlarmActionAck(TaviAPI_Namespace::CAction* action, const char* text, int64_t instance,
                         int32_t& reason) override;
  bool LogAlarmActionQuit(TaviAPI_Namespace::CAction* action, const char* text, int64_t instance,
                          int32_t& reason) override;
  const char* ReasonText(int32_t reason) override;

 private:
  TaviServerGlobalVarsRef& m_globals;
};

class CAlarmThread : public CThread {
 public:
  using SetupSource = std::function<CDispatchSetup*()>;
  using Clock = std::function<int64_t()>;

  // alarmLock: the process-wide alarm lock that the setup transfer also takes.
  CAlarmThread(TaviServerGlobalVarsRef& globals, CAlarmServices& services, SetupSource setups, CMultiLock& alarmLock);

  const char* GetTypeName() const override { return "CAlarmThread"; }

  // Takes over the reference; null is ignored.
  void Post(TaviAPI_Namespace::CTaviMessage* message);
  void ClearQueue();
  bool GetStatistics(int32_t& queued, int32_t& highest, int32_t& averageMs, int32_t& largestMs);
  bool HasActiveAlarms();
  // After a reset of the alarms.
  void ClearActiveCount() {
    std::lock_guard<std::mutex> lock(m_countLock);
    m_activeCount = 0;
  }

  // The alarm clock in ms (the timer unit's counter); tests set their own.
  void SetClock(Clock clock) { m_clock = std::move(clock); }
  // One pass with the message (kept by the caller) or none, as the loop runs it.
  void RunPass(TaviAPI_Namespace::CTaviMessage* message);
  int32_t GetWait() const { return m_wait; }

  // The local instance counter: -1, -2, ... for starts the database did not log.
  static int64_t NextLocalInstance();

 protected:
  ~CAlarmThread() override;
  void Execute() override;

 private:
  friend class CAlarmPass;

  TaviServerGlobalVarsRef& m_globals;
  CAlarmServices& m_services;
  SetupSource m_setups;
  CMultiLock& m_alarmLock;
  CMessageQueue m_queue{"alarm thread"};
  Clock m_clock;
  int32_t m_wait = 0;
  int64_t m_now = 0;
  bool m_changed = false;
  int32_t m_activeCount = 0;
  std::mutex m_countLock;
  // Durations of the passes.
  TTaviTimerStatistics m_passTimes;
};
