// The PLC client on a logged-in remote server, driven step by step: push and
// pull delivery, notifications, closing, and the server's connect and
// disconnect in between.
#include <poll.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "framework/probe/probe.h"
#include "platform/dbi/probe/probe_server.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/plc/plc_client.h"
#include "platform/dbi/plc/plc_notification.h"
#include "platform/dbi/probe/plc_command_steps.h"
#include "platform/dbi/server/remote_server.h"

namespace zantor_probe {

namespace {

using Clock = std::chrono::steady_clock;
using Zantor::ReferencePointer;

constexpr int kPollSliceMs = 20;

std::mutex print_lock;

void Print(const std::string& line) {
  std::lock_guard<std::mutex> guard(print_lock);
  std::cout << line << std::endl;
}

std::string ThreadName() {
  char name[64] = {};
  pthread_getname_np(pthread_self(), name, sizeof name);
  return name;
}

// "notify TYPE HANDLE THREAD PAYLOAD": the payload is the buffer after the
// notification's offset in hex, "-" without a buffer.
void PrintNotification(int32_t type, uint32_t handle) {
  std::string payload = "-";
  if (handle != 0) {
    const ReferencePointer<TPlxPlcClientNotification> notification =
        PLCNotificationHandles().FindAs<TPlxPlcClientNotification>(handle);
    if (const Zantor::Buffer::PtrType& data = notification->RecordData()) {
      const uint32_t offset = static_cast<uint32_t>(notification->Offset());
      payload = ToHex(data->Data() + offset, data->DataSize() - offset);
    }
  }
  Print("notify\t" + std::to_string(type) + "\t" + std::to_string(handle) + "\t" + ThreadName() + "\t" + payload);
}

// What the callbacks saw, and their switches.
struct Session {
  std::mutex lock;
  std::condition_variable changed;
  int64_t seen = 0;
  uint32_t last_handle = 0;
  bool block_next = false;
  bool released = false;
  bool throw_calls = false;
  TPlxPLCClient* close_from_callback = nullptr;

  void Seen(int32_t type, uint32_t handle) {
    PrintNotification(type, handle);
    std::lock_guard<std::mutex> guard(lock);
    if (type != kPLCNotifyNone) ++seen;
    if (handle != 0) {
      last_handle = handle;
      NotePlcHandle(handle);
    }
    changed.notify_all();
  }

  static void Callback(void* user, int32_t type, uint32_t handle) {
    Session& self = *static_cast<Session*>(user);
    self.Seen(type, handle);
    std::unique_lock<std::mutex> guard(self.lock);
    if (self.block_next) {
      self.block_next = false;
      self.changed.wait(guard, [&] { return self.released; });
    }
    if (self.throw_calls) throw std::runtime_error("callback failure");
    if (TPlxPLCClient* client = std::exchange(self.close_from_callback, nullptr)) {
      guard.unlock();
      client->StopAndCloseCallback();
      Print("close\tcallback");
    }
  }

  static void Wake(void*, int32_t delivered) { Print("wake\t" + std::to_string(delivered)); }

  void Release() {
    std::lock_guard<std::mutex> guard(lock);
    released = true;
    changed.notify_all();
  }
};

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::max<int64_t>(left, 0));
}

bool Readable(int fd, int timeout_ms) {
  pollfd item{fd, POLLIN, 0};
  return poll(&item, 1, timeout_ms) > 0 && (item.revents & POLLIN) != 0;
}

// The size of the channel's receive queue, from its statistics text.
int64_t QueuedOnChannel(TPlxPLCClient& client) {
  const ReferencePointer<Zantor::Client::ClientConnection> channel = client.Channel();
  if (!channel || channel->Connection() == nullptr) return -1;
  const std::string text = channel->Connection()->GetStatistics();
  const std::string mark = "<receive><queue size=\"";
  const size_t at = text.find(mark);
  if (at == std::string::npos) return -1;
  return std::stoll(text.substr(at + mark.size()));
}

class Run {
 public:
  Run(TPlxRemoteServer& server, TPlxPLCClient& client) : server_(server), client_(client) {}

  void Step(const std::string& step) {
    RunStep(step, [this](const std::string& name, const std::string& text) { Do(name, text); }, Print);
  }

  void End() { session_.Release(); }

 private:
  void Do(const std::string& name, const std::string& step) {
    if (name == "connect") {
      Print("connect\t" + std::to_string(server_.Connect(nullptr, nullptr)));
    } else if (name == "disconnect") {
      server_.Disconnect(2000);
      Print("disconnect");
    } else if (name == "push") {
      client_.OpenPushCallback(&Session::Callback, &session_);
      Print("push");
    } else if (name == "pull") {
      pull_fd_ = client_.OpenPullCallback();
      Print("pull");
    } else if (name == "get") {
      int32_t type = 0;
      uint32_t handle = 0;
      client_.GetNotification(type, handle);
      session_.Seen(type, handle);
    } else if (name == "close") {
      client_.StopAndCloseCallback();
      pull_fd_ = -1;
      Print("close");
    } else if (name == "expect") {
      const Args parts = SplitStep(step, 3);
      Expect(ToInt(parts[1]), Clock::now() + std::chrono::milliseconds(ToInt(parts[2])));
    } else if (name == "wait-event") {
      const Args parts = SplitStep(step, 2);
      const bool ready = pull_fd_ >= 0 && Readable(pull_fd_, static_cast<int>(ToInt(parts[1])));
      Print(std::string("event\t") + (ready ? "1" : "0"));
    } else if (name == "queued") {
      const Args parts = SplitStep(step, 3);
      const auto deadline = Clock::now() + std::chrono::milliseconds(ToInt(parts[2]));
      int64_t queued = QueuedOnChannel(client_);
      while (queued < ToInt(parts[1]) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollSliceMs));
        queued = QueuedOnChannel(client_);
      }
      Print("queued\t" + std::to_string(queued));
    } else if (name == "block") {
      std::lock_guard<std::mutex> guard(session_.lock);
      session_.block_next = true;
      session_.released = false;
    } else if (name == "release") {
      session_.Release();
    } else if (name == "close-in-callback") {
      std::lock_guard<std::mutex> guard(session_.lock);
      session_.close_from_callback = &client_;
    } else if (name == "throw") {
      std::lock_guard<std::mutex> guard(session_.lock);
      session_.throw_calls = true;
    } else if (name == "input") {
      std::string line;
      std::getline(std::cin, line);
      Print("input");
    } else if (name == "keep") {
      uint32_t handle = 0;
      {
        std::lock_guard<std::mutex> guard(session_.lock);
        handle = session_.last_handle;
      }
      // A reference that is never given back: the notification outlives the library's objects.
      PLCNotificationHandles().FindAs<TPlxPlcClientNotification>(handle)->AddReference();
      Print("keep\t" + std::to_string(handle));
    } else if (!RunPlcCommandStep(client_, name, step, Print)) {
      throw UsageError("unknown step: " + step);
    }
  }

  // Until `count` notifications were seen in all: pushed ones, or in pull
  // mode those that get takes whenever the descriptor is readable.
  void Expect(int64_t count, Clock::time_point deadline) {
    if (pull_fd_ >= 0) {
      for (;;) {
        {
          std::lock_guard<std::mutex> guard(session_.lock);
          if (session_.seen >= count) break;
        }
        int32_t type = 0;
        uint32_t handle = 0;
        client_.GetNotification(type, handle);
        if (type != kPLCNotifyNone) {
          session_.Seen(type, handle);
          continue;
        }
        if (RemainingMs(deadline) == 0) break;
        Readable(pull_fd_, std::min(RemainingMs(deadline), kPollSliceMs));
      }
    }
    std::unique_lock<std::mutex> guard(session_.lock);
    session_.changed.wait_until(guard, deadline, [&] { return session_.seen >= count; });
    Print("seen\t" + std::to_string(session_.seen));
  }

  TPlxRemoteServer& server_;
  TPlxPLCClient& client_;
  Session session_;
  int pull_fd_ = -1;
};

// Prints "connect RESULT", then per step: "push", "pull", "close", "connect
// RESULT", "disconnect", a "notify TYPE HANDLE THREAD PAYLOAD" line per
// notification (get prints one for type 0 too), "seen COUNT" after expect,
// "event 0|1", "queued COUNT", "input" once a line was read, "keep HANDLE",
// "close callback" when the next callback closed the client (close-in-callback), "wake DELIVERED" after each
// pass of the push thread, and "error STEP CLASS CODE MESSAGE" for a failed step. The commands and
// accessors print as plc_command_steps.cpp says.
void Plc(const Args& args) {
  NeedArgs(args, 3);
  const ReferencePointer<TPlxRemoteServer> server = NewProbeServer(args[0], args[1], args[2]);
  Print("connect\t" + std::to_string(server->Connect(nullptr, nullptr)));
  ReferencePointer<TPlxPLCClient> client(new TPlxPLCClient(server.Get(), PLCNotificationHandles()));
  client->SetWakeHook(&Session::Wake, nullptr);
  Run run(*server, *client);
  for (size_t i = 3; i < args.size(); ++i) run.Step(args[i]);
  run.End();
  client.Release();
  server->Disconnect(2000);
}

const Command kCommands[] = {
    {"plc",
     "<host[:port]> <user> <encoded password> [push|pull|get|close|connect|disconnect|expect:N:MS|"
     "wait-event:MS|queued:N:MS|block|release|throw|close-in-callback|input|keep|<command>[:ARGS]|"
     "get-action|get-event|get-blocking-filter|get-tour|get-cycle|get-timer|destroy:H[:...]]...",
     Plc},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
