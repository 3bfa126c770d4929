#include "textserver/action_server_listener.h"

#include <chrono>
#include <thread>
#include <vector>

#include "compat/event.h"
#include "framework/base/text_format.h"
#include "framework/comm/tcp_socket.h"
#include "textserver/debugger_output.h"

namespace travo {
namespace {

constexpr int kAcceptWaitMs = 1000;
constexpr int kErrorPauseMs = 100;
constexpr int kLimitPauseMs = 1000;
constexpr uint32_t kFailedSendStopMs = 1000;

int64_t NowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ActionServerTCPHandlerList::~ActionServerTCPHandlerList() { StopAll(); }

void ActionServerTCPHandlerList::SendActionToAll(const std::string& text) {
  std::vector<Zantor::ReferencePointer<ActionServerTCPHandlerBase>> failed;
  {
    Zantor::ScopedLock guard(lock_);
    for (const auto& handler : handlers_) {
      try {
        handler->SendAction(text);
      } catch (...) {
        failed.push_back(handler);
      }
    }
  }
  for (auto& handler : failed) handler->WaitFor(kFailedSendStopMs);
}

void ActionServerTCPHandlerList::SendTextToAll(const std::string& text, const std::string& line_end) {
  Zantor::ScopedLock guard(lock_);
  for (const auto& handler : handlers_) handler->SendText(text, line_end);
}

void ActionServerTCPHandlerList::Add(ActionServerTCPHandlerBase* handler) {
  Zantor::ScopedLock guard(lock_);
  handlers_.insert(handler);
  count_.store(handlers_.size(), std::memory_order_release);
}

void ActionServerTCPHandlerList::Remove(ActionServerTCPHandlerBase* handler) {
  Zantor::ReferencePointer<ActionServerTCPHandlerBase> removed;  // released after the lock
  Zantor::ScopedLock guard(lock_);
  const auto found = handlers_.find(handler);
  if (found == handlers_.end()) return;
  removed = *found;
  handlers_.erase(found);
  count_.store(handlers_.size(), std::memory_order_release);
}

void ActionServerTCPHandlerList::StopAll() {
  std::vector<Zantor::ReferencePointer<ActionServerTCPHandlerBase>> stopping;
  {
    Zantor::ScopedLock guard(lock_);
    stopping.assign(handlers_.begin(), handlers_.end());
    handlers_.clear();
    count_.store(0, std::memory_order_release);
  }
  for (auto& handler : stopping) handler->WaitFor(static_cast<uint32_t>(compat::kInfinite));
}

size_t ActionServerTCPHandlerList::Count() {
  Zantor::ScopedLock guard(lock_);
  return handlers_.size();
}

ActionServerTCPListener::ActionServerTCPListener(ActionServerTCPHandlerList* handlers,
                                                 const ActionServerSettings& settings)
    : Zantor::Thread("ActionServerTCPListener"), handlers_(handlers), settings_(settings), last_start_ns_(NowNs()) {}

void ActionServerTCPListener::ThreadMain() {
  try {
    listener_.AddPort(static_cast<int32_t>(settings_.TCPPort));
  } catch (...) {
  }
  while (!StopRequested()) {
    try {
      Zantor::TCPListenerResult result = listener_.WaitForConnection(kAcceptWaitMs);
      if (result.kind == Zantor::TCPListenerResult::kStop) break;
      if (result.kind == Zantor::TCPListenerResult::kConnection && result.request) AcceptConnection(*result.request);
    } catch (...) {
      StopEvent().Wait(kErrorPauseMs);
    }
  }
  handlers_->StopAll();
}

void ActionServerTCPListener::OnControlEvent(int32_t code) {
  if (code == 1) listener_.Stop();
}

void ActionServerTCPListener::AcceptConnection(Zantor::TCPReceivedConnectionRequest& connection) {
  if (!accepted_before_) {
    accepted_before_ = true;
  } else {
    // Elapsed time in 100-ns units, rounded to whole milliseconds (halves up).
    const int64_t units = (NowNs() - last_start_ns_) / 100;
    const int64_t elapsed_ms = (units + 5000) / 10000;
    if (elapsed_ms < kMinimumStartIntervalMs) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kMinimumStartIntervalMs - elapsed_ms));
    }
  }
  size_t count = handlers_->Count();
  if (count > MaxTCPConnections()) {
    DebuggerLine(Zantor::Text::Format("Too much TCP connections [{0}] - sleeping 1 second", count));
    StopEvent().Wait(kLimitPauseMs);
    count = handlers_->Count();
    if (count > MaxTCPConnections() || StopRequested()) {
      DebuggerLine(Zantor::Text::Format("Still too much TCP connections [{0}] - resetting connection", count));
      Zantor::TCPAsyncSocket refused(connection);
      refused.SetConnected();
      refused.Close();
      return;
    }
  }
  Zantor::ReferencePointer<ActionServerTCPHandler> handler =
      new ActionServerTCPHandler(settings_, handlers_.Get(), connection);
  // Registered before its thread runs, so StopAll reaches every handler started here.
  handlers_->Add(handler.Get());
  if (!handler->Start()) handlers_->Remove(handler.Get());
  last_start_ns_ = NowNs();
}

}  // namespace travo
