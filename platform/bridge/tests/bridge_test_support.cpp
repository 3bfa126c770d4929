#include "platform/bridge/tests/bridge_test_support.h"

#include <thread>

#include "compat/utf8.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/debug_out_streamer.h"

namespace bridge_test {

bool Eventually(const std::function<bool()>& predicate, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void Recorder::Register(Plx::CallbackTable& table) {
  table.connection.Set(this, &OnConnection);
  table.action.Set(this, &OnAction);
  table.event_state.Set(this, &OnEventStates);
  table.warning.Set(this, &OnWarning);
  table.error.Set(this, &OnError);
}

std::vector<std::string> Recorder::Reports() {
  std::lock_guard<std::mutex> guard(lock_);
  return reports_;
}

std::vector<std::string> Recorder::Reports(const std::string& kind) {
  std::vector<std::string> chosen;
  for (const std::string& report : Reports()) {
    if (report.rfind(kind + " ", 0) == 0) chosen.push_back(report);
  }
  return chosen;
}

int Recorder::WarningsAndErrors() {
  std::lock_guard<std::mutex> guard(lock_);
  return warnings_and_errors_;
}

std::vector<ReceivedAction> Recorder::Actions() {
  std::lock_guard<std::mutex> guard(lock_);
  return actions_;
}

void Recorder::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  reports_.clear();
  actions_.clear();
}

void Recorder::Add(std::string report) {
  std::lock_guard<std::mutex> guard(lock_);
  reports_.push_back(std::move(report));
}

void Recorder::OnConnection(void* user, const char* alias, int32_t state) {
  static_cast<Recorder*>(user)->Add("connection " + std::string(alias != nullptr ? alias : "(null)") + " " +
                                    std::to_string(state));
}

void Recorder::OnAction(void* user, const char* alias, const void* buffer, int32_t size, int32_t live_check) {
  auto* recorder = static_cast<Recorder*>(user);
  {
    std::lock_guard<std::mutex> guard(recorder->lock_);
    recorder->actions_.push_back(ReceivedAction{alias == nullptr, alias != nullptr ? alias : "",
                                                std::string(static_cast<const char*>(buffer), size), buffer,
                                                live_check});
  }
  recorder->Add("action " + std::string(alias != nullptr ? alias : "(null)") + " " + std::to_string(size) + " " +
                std::to_string(live_check));
}

void Recorder::OnEventStates(void* user, int32_t count, const TTaviPlavikEventState* states) {
  std::string report = "states";
  if (states == nullptr) report += " null";
  report += " " + std::to_string(count);
  for (int32_t i = 0; states != nullptr && i < count; ++i) {
    report += " " + std::string(states[i].Server) + "/" + compat::Utf16ToUtf8(states[i].EventName) + "=" +
              std::to_string(states[i].State);
  }
  static_cast<Recorder*>(user)->Add(report);
}

void Recorder::OnWarning(void* user, int32_t /*code*/, const char* /*text*/) {
  auto* recorder = static_cast<Recorder*>(user);
  std::lock_guard<std::mutex> guard(recorder->lock_);
  ++recorder->warnings_and_errors_;
}

void Recorder::OnError(void* user, int32_t code, const char* text) { OnWarning(user, code, text); }

int64_t LineMark() { return Zantor::DebugOutStreamer::Instance()->History().Count(); }

std::vector<std::string> BridgeLines(int64_t mark) {
  Zantor::OutputHistoryStreamer& history = Zantor::DebugOutStreamer::Instance()->History();
  std::vector<Zantor::OutputHistoryStreamer::HistoryEntry> entries;
  int64_t count;
  do {
    count = history.Count();
    entries = history.Entries();
  } while (count != history.Count());
  const size_t fresh = std::min<size_t>(static_cast<size_t>(count - mark), entries.size());
  std::vector<std::string> lines;
  for (size_t i = entries.size() - fresh; i < entries.size(); ++i) {
    if (entries[i].source != u"PLX") continue;
    const Zantor::DebugOutLevel level = entries[i].level;
    const char* kind = level == Zantor::kDebugOutError     ? "ERROR "
                       : level == Zantor::kDebugOutWarning ? "WARNG "
                       : level == Zantor::kDebugOutInfo    ? "INFO "
                                                           : "OTHER ";
    lines.push_back(kind + compat::Utf16ToUtf8(entries[i].text));
  }
  return lines;
}

ServerList::ServerList(std::vector<ServerEntry> entries) : entries_(std::move(entries)) {
  for (const ServerEntry& entry : entries_) {
    records_.push_back(TTaviPlavikServer{entry.alias.c_str(), entry.host.c_str(), entry.user.c_str(),
                                         entry.password.c_str(), entry.live_check, entry.echo, 0, 0});
  }
}

}  // namespace bridge_test
