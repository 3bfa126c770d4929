#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "textserver/action_server_listener.h"

namespace travo {
namespace {

// A client stand-in on a real framework thread: records what it is sent and
// runs until it is stopped, then leaves the list as a handler does.
class RecordingHandler : public ActionServerTCPHandlerBase {
 public:
  RecordingHandler(ActionServerTCPHandlerList* list, bool fails) : ActionServerTCPHandlerBase("Recording"),
                                                                    list_(list), fails_(fails) {}
  void ThreadMain() override {
    StopEvent().Wait(compat::kInfinite);
    list_->Remove(this);
  }
  void SendAction(const std::string& action) override {
    if (fails_) throw std::runtime_error("send failed");
    std::lock_guard<std::mutex> guard(lock_);
    received_.push_back(action);
  }
  void SendText(const std::string& text, const std::string& line_end) override { SendAction(text + line_end); }
  std::vector<std::string> Received() {
    std::lock_guard<std::mutex> guard(lock_);
    return received_;
  }

 private:
  Zantor::ReferencePointer<ActionServerTCPHandlerList> list_;
  bool fails_;
  std::mutex lock_;
  std::vector<std::string> received_;
};

struct Roster {
  Zantor::ReferencePointer<ActionServerTCPHandlerList> list = new ActionServerTCPHandlerList;
  std::vector<Zantor::ReferencePointer<RecordingHandler>> handlers;

  Roster(std::initializer_list<bool> failing) {
    for (bool fails : failing) {
      handlers.push_back(new RecordingHandler(list.Get(), fails));
      list->Add(handlers.back().Get());
      handlers.back()->Start();
    }
  }
  ~Roster() { list->StopAll(); }
};

TEST(TextServerHandlerList, FailedClientIsStoppedAndTheOthersStillReceive) {
  Roster roster({false, true, false});
  const auto started = std::chrono::steady_clock::now();
  roster.list->SendActionToAll("OpenContact(5)");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(roster.handlers[0]->Received(), std::vector<std::string>{"OpenContact(5)"});
  EXPECT_EQ(roster.handlers[2]->Received(), std::vector<std::string>{"OpenContact(5)"});
  // Stopped with a bounded wait; a loaded machine may finish it a little later.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (roster.handlers[1]->State() != Zantor::kThreadFinished && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(roster.handlers[1]->State(), Zantor::kThreadFinished);
  EXPECT_EQ(roster.list->Count(), 2u);
  // The others were not stopped (a handler may still be starting).
  for (int i : {0, 2}) EXPECT_LT(roster.handlers[i]->State(), Zantor::kThreadStopping);
}

TEST(TextServerHandlerList, BroadcastStopsAtTheFirstFailure) {
  Roster roster({false, true});
  EXPECT_THROW(roster.list->SendTextToAll("hello", "\r\n"), std::runtime_error);
  Roster working({false, false});
  working.list->SendTextToAll("hello", "\r\n");
  for (auto& handler : working.handlers) EXPECT_EQ(handler->Received(), std::vector<std::string>{"hello\r\n"});
}

TEST(TextServerHandlerList, StopAllEndsEveryHandler) {
  Roster roster({false, false, false});
  roster.list->StopAll();
  EXPECT_EQ(roster.list->Count(), 0u);
  for (auto& handler : roster.handlers) EXPECT_EQ(handler->State(), Zantor::kThreadFinished);
  roster.list->Remove(roster.handlers[0].Get());  // not registered: nothing happens
}

}  // namespace
}  // namespace travo
