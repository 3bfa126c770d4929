// What the tests of the connection and the server's notifications share: a
// window whose window-thread queue the test runs itself, targets that record
// what the window hands them, and the binary forms of messages.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "messages/action.h"
#include "procapi/exports/tavi_api.h"
#include "sending_support.h"
#include "tools/testclient/received_action_targets.h"
#include "tools/testclient/server_notifications.h"

namespace testclient_test {

using TaviAPI_Namespace::CAction;

// Lets a test play the library's part: a notification goes into the window's port through
// NotificationCallback, the calls the window posts wait in queue_, and what it passes on to its
// targets is recorded as strings in targets_. Posted work runs only when the test calls
// queue_.Run(), so a test can look at the state between arrival and handling, and Receive does
// both steps in one. Run executes the calls on the thread that calls it, which stands in for the
// window thread. BinaryOf and TextOf convert messages to bytes and bytes to text for building and
// checking notifications.
inline std::string Flag(bool value) { return value ? "true" : "false"; }

// Each call becomes one string in Calls, in order of arrival, so a test can compare a whole
// sequence at once.
class TRecordingTargets : public IReceivedActionTargets {
 public:
  void ShowCrossSwitch(int32_t input, int32_t output, bool alarm) override {
    Add("ShowCrossSwitch(" + N(input) + "," + N(output) + "," + Flag(alarm) + ")");
  }
  void ShowOutputCleared(int32_t output) override { Add("ShowOutputCleared(" + N(output) + ")"); }
  void ShowOutputAlarmCleared(int32_t output) override { Add("ShowOutputAlarmCleared(" + N(output) + ")"); }
  void ShowSyncState(int32_t input, bool failure) override {
    Add("ShowSyncState(" + N(input) + "," + Flag(failure) + ")");
  }
  void ShowInputContact(int32_t contact, bool state) override {
    Add("ShowInputContact(" + N(contact) + "," + Flag(state) + ")");
  }
  void ShowInputSabotage(int32_t contact) override { Add("ShowInputSabotage(" + N(contact) + ")"); }
  void ShowOutputContact(int32_t contact, bool closed) override {
    Add("ShowOutputContact(" + N(contact) + "," + Flag(closed) + ")");
  }
  void ShowPositionUnknown(int32_t camera) override { Add("ShowPositionUnknown(" + N(camera) + ")"); }
  void ShowPresetPosition(int32_t camera, int32_t position) override {
    Add("ShowPresetPosition(" + N(camera) + "," + N(position) + ")");
  }
  void ShowBasePosition(int32_t camera) override { Add("ShowBasePosition(" + N(camera) + ")"); }
  void ShowTelemetryActivity(int32_t camera) override { Add("ShowTelemetryActivity(" + N(camera) + ")"); }
  void ShowSensorAlarm(int32_t input, int32_t field, char measureTime) override {
    // The char is added as a character; passed through N it would appear as its numeric code.
    Add("ShowSensorAlarm(" + N(input) + "," + N(field) + "," + std::string(1, measureTime) + ")");
  }
  void ShowSensorAlarmEnd(int32_t input) override { Add("ShowSensorAlarmEnd(" + N(input) + ")"); }
  void ShowSensorArmed(int32_t input, bool armed) override {
    Add("ShowSensorArmed(" + N(input) + "," + Flag(armed) + ")");
  }
  void ShowDimLevel(CAction& action) override { Add(std::string("ShowDimLevel(") + action.GetName() + ")"); }
  void RefreshAllStates() override { Add("RefreshAllStates"); }
  // Records the event and the message's references as it arrives, and keeps it.
  void PostAlarmAction(std::unique_ptr<TServerNotification> event) override {
    auto* message = event->Message();
    // AddRef returns the raised count, so one is subtracted: a message with a single reference
    // gives 2 - 1 = 1. The Release below restores the count, and an event without a message
    // records 0.
    const int32_t references = message ? message->AddRef() - 1 : 0;
    if (message) message->Release();
    Add("PostAlarmAction(" + N(event->Event()) + ",refs " + N(references) + ")");
    // Has to come last, because the move leaves event null. Keeping the event alive lets the test
    // examine it afterwards.
    AlarmEvents.push_back(std::move(event));
  }
  void RecordReceivedAction(CAction& action) override {
    // Notes just the name and takes no reference to the action.
    Add(std::string("RecordReceivedAction(") + action.GetName() + ")");
  }

  std::vector<std::string> Calls;
  std::vector<std::unique_ptr<TServerNotification>> AlarmEvents;

 private:
  static std::string N(int64_t value) { return std::to_string(value); }
  void Add(std::string call) { Calls.push_back(std::move(call)); }
};

// The window thread's queue: filled from any thread, run by the test.
class TWindowQueue {
 public:
  bool Post(std::function<void()> call) {
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A refused call is discarded and false is returned, which lets a test see how the window
    // copes when posting fails.
    if (Refuse) return false;
    m_calls.push_back(std::move(call));
    return true;
  }
  size_t Size() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls.size();
  }
  // Runs the queued calls in their order, on the calling thread.
  void Run() {
    for (;;) {
      // The call is moved out under the lock but run after the lock is gone. A call may therefore
      // post again; with the mutex still held, Post would lock it a second time on the same
      // thread, which std::mutex does not allow. Calls added this way run in the same Run, which
      // returns once the queue is empty.
      std::function<void()> call;
      {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_calls.empty()) return;
        call = std::move(m_calls.front());
        m_calls.pop_front();
      }
      call();
    }
  }
  // Discards the waiting calls without running them; whatever they own through their captures is
  // destroyed with them.
  void Drop() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
  }
  bool Refuse = false;

 private:
  std::mutex m_mutex;
  std::deque<std::function<void()>> m_calls;
};

// The binary form of a message; the message keeps its reference.
inline std::vector<uint8_t> BinaryOf(CTaviMessage* message) {
  // The area is fixed at 4,096 bytes; a message that cannot be written into it gives an empty
  // vector.
  std::vector<uint8_t> area(4096);
  int32_t error = 0, used = 0;
  if (!CTaviMessage::WriteBinary(message, area.data(), static_cast<int32_t>(area.size()), error, used)) return {};
  area.resize(static_cast<size_t>(used));
  return area;
}

// The text form of a message's bytes.
inline std::string TextOf(const std::vector<uint8_t>& bytes) {
  int32_t error = 0, used = 0;
  // Creates a message with a reference of its own, which is released below whether or not the text
  // could be written.
  CTaviMessage* message = CTaviMessage::CreateFromBinary(bytes.data(), static_cast<int32_t>(bytes.size()), error, used);
  if (!message) return "(no message)";
  std::vector<char> text(4096);
  const bool ok = CTaviMessage::WriteText(message, text.data(), static_cast<int32_t>(text.size()), error, used);
  message->Release();
  return ok ? std::string(text.data()) : "(no text form)";
}

class NotificationTest : public SendingTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, because that is where the window is created.
    Post = [this](std::function<void()> call) { return queue_.Post(std::move(call)); };
    SendingTest::SetUp();
    // Possible only now, since window_ is empty until the base SetUp has run.
    window_->SetReceivedActionTargets(&targets_);
  }
  // What the library would call, on this thread, without running the queue.
  void Notify(int32_t kind, intptr_t value = 0) { NotificationCallback(&window_->NotificationPort(), kind, value); }
  void NotifyMessage(const std::vector<uint8_t>& bytes) {
    // The record lives on this stack frame and only points to the bytes. The window has to take
    // what it needs before the callback returns, as the queue runs later.
    TaviAPI_MessageRecord record{bytes.data(), static_cast<int32_t>(bytes.size())};
    Notify(kNotifyMessage, reinterpret_cast<intptr_t>(&record));
  }
  // Notifies the message of the text form and runs the queue.
  void Receive(const std::string& text) {
    NotifyMessage(BinaryForm(text));
    queue_.Run();
  }
  // Takes the label's name without its prefix: Counter("MessagesSent") reads Lab_MessagesSent.
  std::string Counter(const std::string& name) { return Form().Get<TLabelState>("Lab_" + name).Caption; }

  TWindowQueue queue_;
  TRecordingTargets targets_;
};

// The word is padded so that >> stands in the same column as in the lines of Send, Error and
// Answer; the strings must match the log to the space.
inline std::string Received(const std::string& text) { return "Received     >> " + text; }
inline std::string ServerNotify(const std::string& text) { return "ServerNotify >> " + text; }

}  // namespace testclient_test
