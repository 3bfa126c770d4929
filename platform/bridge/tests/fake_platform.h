#pragma once

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/bridge/platform_calls.h"

namespace bridge_test {

struct FakeEvent {
  std::u16string name;
  int32_t state;  // as the platform's event record gives it
};

// One PlxPLC_SendAction: the server's alias, the bytes and where they were.
struct SentAction {
  std::string alias;
  std::string bytes;
  const void* address;
};

// An in-process platform for the connection threads: a server per alias that
// is reachable or not, its events, calls that fail with a last error, and a
// log of every call. One at a time; the call table reaches the latest made.
class FakePlatform {
 public:
  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  Plx::PlatformCalls Calls() const;

  // The servers of an alias: whether a connect reaches it (default yes) and its events.
  void SetReachable(const std::string& alias, bool reachable);
  void SetEvents(const std::string& alias, std::vector<FakeEvent> events);
  // The connection of the alias's server goes down.
  void Drop(const std::string& alias);
  // It goes down just before the next PlxServer_Connected call answers.
  void DropAtNextCheck(const std::string& alias);
  // Every later call of that export fails with the message as its last error.
  void Fail(const std::string& call, const std::string& message);
  // Later sends to the alias's server fail with the message as their last error.
  void FailSendsTo(const std::string& alias, const std::string& message);
  // While held, PlxServer_Connect waits.
  void HoldConnects(bool hold);
  // The notification to the push callback open on the alias's PLC client, on
  // the calling thread; false when none is open. A failure that leaves the
  // callback is caught, as the platform's notification thread does, and kept.
  bool Notify(const std::string& alias, int32_t type, uint32_t notification);
  // A new action notification whose data are the bytes; with null_data its
  // data pointer is null.
  uint32_t ActionNotification(const std::string& bytes, bool null_data = false);
  // The texts of the failures that left the push callback, in order
  // ("(no text)" for one without).
  std::vector<std::string> NotificationFailures();
  // Every action sent, in order (none kept after CountSendsOnly).
  std::vector<SentAction> Sent();
  // From now on sends are counted, not kept.
  void CountSendsOnly();
  int64_t SendCount();

  // "<export>[ <arguments>]" per call, in order.
  std::vector<std::string> CallLog();
  int Count(const std::string& call);
  // The names the servers were created with.
  std::vector<std::string> Created();
  // The names of the threads that created them.
  std::vector<std::string> CreatingThreads();
  // Server and PLC handles not destroyed.
  size_t LiveHandles();
  // Enumerated event handles not destroyed.
  size_t LiveEventHandles();
  // Every handle given to PlxPLC_Notification_Destroy, in order.
  std::vector<uint32_t> DestroyedNotifications();

  // The calls of the table, on any thread.
  struct Access;

 private:
  struct Server {
    std::string alias;
    bool connected = false;
  };
  struct Client {
    uint32_t server;
    TPlxPlcNotificationCallback callback = nullptr;
    void* user = nullptr;
  };
  struct EventHandle {
    std::u16string name;
    int32_t state;
  };
  struct ActionData {
    std::string bytes;
    bool null_data;
  };

  std::mutex lock_;
  std::condition_variable changed_;  // a connect on hold waits on it
  std::map<std::string, bool> reachable_;
  std::map<std::string, std::vector<FakeEvent>> events_;
  std::map<std::string, std::string> failing_;
  std::set<std::string> drop_at_next_check_;
  bool hold_connects_ = false;
  std::map<uint32_t, Server> servers_;
  std::map<uint32_t, Client> clients_;
  std::map<uint32_t, EventHandle> event_handles_;
  std::map<uint32_t, ActionData> action_notifications_;
  std::map<std::string, std::string> failing_sends_;
  std::vector<SentAction> sent_;
  bool keep_sent_ = true;
  int64_t send_count_ = 0;
  std::vector<std::string> notification_failures_;
  std::vector<std::string> log_;
  std::vector<std::string> created_;
  std::vector<std::string> creating_threads_;
  std::vector<uint32_t> destroyed_notifications_;
  uint32_t next_handle_ = 1;
  uint32_t next_notification_ = 1000;
};

}  // namespace bridge_test
