#include "platform/dbi/listener/first_message_gate.h"

#include <arpa/inet.h>
#include <poll.h>
#include <pthread.h>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "compat/event.h"
#include "framework/base/debug_out_settings.h"
#include "platform/dbi/listener/communication_loggin.h"

using Zantor::ReferencePointer;

namespace {

using SteadyClock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;

std::string AddressText(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr value{address};
  inet_ntop(AF_INET, &value, text, sizeof text);
  return text;
}

// A line when a limit bites, at most one in 10 s per listener; those held back are counted into the next.
constexpr Milliseconds kReportInterval{10000};

}  // namespace

namespace {
class Admission;
}  // namespace

struct FirstMessageGate::State {
  struct Waiting {
    ReferencePointer<CommunicationLogginBase> item;
    std::shared_ptr<Admission> admission;
    int fd;
    uint32_t address;
    SteadyClock::time_point deadline;
    uint64_t id;
    bool readable = false;
  };

  int32_t port;
  ListenerLimits limits;
  std::mutex lock;
  compat::Event wake{compat::EventReset::kAuto, false};
  bool stopping = false;
  std::list<Waiting> waiting;  // in the order of their accept
  std::map<uint32_t, size_t> per_address;
  size_t total = 0;
  size_t running = 0;
  uint64_t next_id = 0;
  std::optional<SteadyClock::time_point> reported_at;
  uint64_t unreported = 0;

  // With the lock held.
  void Report(const std::string& what) {
    ++unreported;
    const SteadyClock::time_point now = SteadyClock::now();
    if (reported_at && now - *reported_at < kReportInterval) return;
    std::string line = "PlxListener on port " + std::to_string(port) + ": " + what;
    if (unreported > 1) line += " (" + std::to_string(unreported - 1) + " more since the last report)";
    Zantor::OutputDebugText(line + "\r\n");
    reported_at = now;
    unreported = 0;
  }
};

namespace {

// Held by a work item until it is gone: its place among the connections
// without login, and among the running handshakes once it is queued.
class Admission {
 public:
  Admission(std::shared_ptr<FirstMessageGate::State> state, uint32_t address)
      : state_(std::move(state)), address_(address) {}
  ~Admission() {
    {
      std::lock_guard<std::mutex> guard(state_->lock);
      --state_->total;
      auto entry = state_->per_address.find(address_);
      if (entry != state_->per_address.end() && --entry->second == 0) state_->per_address.erase(entry);
      if (running_) --state_->running;
    }
    if (running_) state_->wake.Set();
  }
  Admission(const Admission&) = delete;
  Admission& operator=(const Admission&) = delete;
  // With the lock held.
  void Run() {
    running_ = true;
    ++state_->running;
  }

 private:
  std::shared_ptr<FirstMessageGate::State> state_;
  uint32_t address_;
  bool running_ = false;
};

}  // namespace


FirstMessageGate::FirstMessageGate(int32_t port, const ListenerLimits& limits) : state_(std::make_shared<State>()) {
  state_->port = port;
  state_->limits = limits;
  state_->limits.total = std::max<size_t>(state_->limits.total, 1);
  state_->limits.per_address = std::max<size_t>(state_->limits.per_address, 1);
  state_->limits.handshakes = std::max<size_t>(state_->limits.handshakes, 1);
  thread_ = std::thread([this] { Serve(); });
}

FirstMessageGate::~FirstMessageGate() {
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->stopping = true;
  }
  state_->wake.Set();
  thread_.join();
  std::list<State::Waiting> closed;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    closed.swap(state_->waiting);
  }
  // The items go outside the lock: their admissions take it.
}

void FirstMessageGate::Admit(const ReferencePointer<CommunicationLogginBase>& item, uint32_t address) {
  State& state = *state_;
  const int fd = item->Socket();
  if (fd < 0) return;
  for (;;) {
    std::list<State::Waiting> evicted;
    {
      std::lock_guard<std::mutex> guard(state.lock);
      if (state.stopping) return;
      const auto entry = state.per_address.find(address);
      const bool address_full = entry != state.per_address.end() && entry->second >= state.limits.per_address;
      const bool all_full = state.total >= state.limits.total;
      if (!address_full && !all_full) {
        auto admission = std::make_shared<Admission>(state_, address);
        ++state.total;
        ++state.per_address[address];
        const SteadyClock::time_point deadline = SteadyClock::now() + Milliseconds(state.limits.first_message_ms);
        item->Admitted(admission, deadline, state.limits.first_message_ms);
        state.waiting.push_back({item, admission, fd, address, deadline, ++state.next_id});
        state.wake.Set();
        return;
      }
      // The oldest connection of the address (or of all) that has sent nothing makes room;
      // bytes the gate's thread has not seen yet count as sent.
      auto victim = std::find_if(state.waiting.begin(), state.waiting.end(), [&](State::Waiting& w) {
        if (w.readable || (address_full && w.address != address)) return false;
        pollfd check{w.fd, POLLIN | POLLRDHUP, 0};
        if (poll(&check, 1, 0) > 0) w.readable = true;
        return !w.readable;
      });
      const std::string whom = address_full ? "from " + AddressText(address) : "in all";
      const size_t count = address_full ? entry->second : state.total;
      if (victim == state.waiting.end()) {
        state.Report(std::to_string(count) + " connections without login " + whom +
                     ", none of them idle: a new connection from " + AddressText(address) + " is closed");
        break;
      }
      state.Report(std::to_string(count) + " connections without login " + whom +
                   ": the oldest idle one is closed for a new one from " + AddressText(address));
      evicted.splice(evicted.end(), state.waiting, victim);
    }
    // Released outside the lock, which its admission takes; then the new one is tried again.
  }
}

void FirstMessageGate::Serve() {
  pthread_setname_np(pthread_self(), "PlxListenerGate");
  State& state = *state_;
  std::vector<pollfd> polled;
  std::vector<uint64_t> owners;
  for (;;) {
    int timeout = -1;
    polled.clear();
    owners.clear();
    polled.push_back({state.wake.fd(), POLLIN, 0});
    {
      std::lock_guard<std::mutex> guard(state.lock);
      if (state.stopping) return;
      const SteadyClock::time_point now = SteadyClock::now();
      for (auto it = state.waiting.begin(); it != state.waiting.end(); ++it) {
        // Rounded up, so that the wake-up finds the deadline passed.
        const int64_t left = std::max<int64_t>(std::chrono::ceil<Milliseconds>(it->deadline - now).count(), 0);
        if (timeout < 0 || left < timeout) timeout = static_cast<int>(std::min<int64_t>(left, INT32_MAX));
        // A readable one waits for a free handshake, not for its socket.
        if (it->readable) continue;
        polled.push_back({it->fd, POLLIN | POLLRDHUP, 0});
        owners.push_back(it->id);
      }
    }
    int ready;
    do {
      ready = poll(polled.data(), polled.size(), timeout);
    } while (ready < 0 && errno == EINTR);
    if (polled[0].revents != 0) state.wake.Reset();

    std::list<State::Waiting> closed;
    std::vector<ReferencePointer<CommunicationLogginBase>> started;
    {
      std::lock_guard<std::mutex> guard(state.lock);
      if (state.stopping) return;
      // Admit may have closed some of the polled ones meanwhile.
      for (size_t i = 1; i < polled.size(); ++i) {
        if (polled[i].revents == 0) continue;
        for (State::Waiting& w : state.waiting) {
          if (w.id == owners[i - 1]) w.readable = true;
        }
      }
      const SteadyClock::time_point now = SteadyClock::now();
      for (auto it = state.waiting.begin(); it != state.waiting.end();) {
        auto next = std::next(it);
        if (it->deadline <= now) {
          state.Report("a connection from " + AddressText(it->address) + " sent no first message within " +
                       std::to_string(state.limits.first_message_ms) + " ms and is closed");
          closed.splice(closed.end(), state.waiting, it);
        } else if (it->readable && state.running < state.limits.handshakes) {
          it->admission->Run();
          started.push_back(it->item);
          state.waiting.erase(it);
        }
        it = next;
      }
    }
    // Queued outside the lock: a refused item is released at once, and its admission takes the lock.
    for (ReferencePointer<CommunicationLogginBase>& item : started) item->Queue();
  }
}
