#include "server/macro/macro_player.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "base/file_helpers.h"
#include "base/ini_file.h"
#include "server/scheduler/tavi_timer.h"

using TaviAPI_Namespace::CAction;

namespace {

constexpr size_t kStepTextMax = 1000;

}  // namespace

void QMakroPlayerTrace::Start() {
  StartTime = TaviTimerCounter();
  if (StartTime == 0) StartTime = 1;  // 0 means idle
  NextStep = 0;
}

bool ParseMacroStep(const std::string& value, QMakroPlayerAction& step) {
  const size_t separator = value.find(';');
  if (separator == std::string::npos) return false;
  step.Time = static_cast<uint32_t>(std::strtoll(value.c_str(), nullptr, 10));
  step.Action = QMakroPlayer::TemplateFromText(value.substr(separator + 1, kStepTextMax));
  return true;
}

TMatchRef QMakroPlayer::TemplateFromText(const std::string& text) { return MatchRefFromActionText(text); }

void QMakroPlayer::Reload() {
  std::string path;
  try {
    path = GetDataFolder() + kMacroFileName;
  } catch (...) {
    Clear();
    return;
  }
  if (FileExists(path.c_str())) {
    Load(path);
  } else {
    Clear();
  }
}

void QMakroPlayer::Load(const std::string& path) {
  TIniFile file;
  if (!file.Load(path)) {
    Clear();
    return;
  }
  const std::vector<std::string> sections = file.Sections();
  std::lock_guard<std::mutex> lock(m_lock);
  for (auto it = m_macros.begin(); it != m_macros.end();) {
    const bool listed = std::any_of(sections.begin(), sections.end(),
                                    [&it](const std::string& section) { return SameNameIgnoringCase(section, it->first); });
    it = listed ? std::next(it) : m_macros.erase(it);
  }
  for (const std::string& section : sections) {
    QMakroPlayerTrace trace;
    trace.Name = file.Value(section, "Name").value_or(section);
    trace.StartBy = TemplateFromText(file.Value(section, "StartBy").value_or(""));
    trace.StopBy = TemplateFromText(file.Value(section, "StopBy").value_or(""));
    trace.Retrigger = std::strtol(file.Value(section, "Retrigger").value_or("0").c_str(), nullptr, 10) != 0;
    for (int n = 1;; ++n) {
      const std::string value = file.Value(section, "Action" + std::to_string(n)).value_or("");
      if (value.empty()) break;
      QMakroPlayerAction step;
      if (ParseMacroStep(value, step)) trace.Steps.push_back(step);
    }
    std::stable_sort(trace.Steps.begin(), trace.Steps.end(),
                     [](const QMakroPlayerAction& a, const QMakroPlayerAction& b) { return a.Time < b.Time; });
    auto existing = m_macros.find(trace.Name);
    if (existing != m_macros.end()) {
      trace.StartTime = existing->second.StartTime;
      trace.NextStep = existing->second.NextStep;
    }
    m_macros[trace.Name] = trace;
  }
  m_count.store(static_cast<int32_t>(m_macros.size()), std::memory_order_release);
}

void QMakroPlayer::Clear() {
  std::lock_guard<std::mutex> lock(m_lock);
  m_macros.clear();
  m_count.store(0, std::memory_order_release);
}

void QMakroPlayer::CheckTriggers(CAction* action) {
  if (action == nullptr) return;
  std::lock_guard<std::mutex> lock(m_lock);
  for (auto& [name, trace] : m_macros) {
    const auto matches = [action](const TMatchRef& ref) { return ref.Get() != nullptr && ref.Get()->Match(action); };
    if (trace.Retrigger) {
      if (matches(trace.StartBy)) {
        trace.Start();
        m_started.Set();
      } else if (matches(trace.StopBy)) {
        trace.Stop();
      }
    } else if (!trace.IsRunning()) {
      if (matches(trace.StartBy)) {
        trace.Start();
        m_started.Set();
      }
    } else if (matches(trace.StopBy)) {
      trace.Stop();
    }
  }
}

void QMakroPlayer::PlayDue(const std::function<void(CAction*)>& post) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (auto& [name, trace] : m_macros) {
    if (!trace.IsRunning()) continue;
    const auto count = static_cast<int32_t>(trace.Steps.size());
    while (trace.NextStep < count) {
      const QMakroPlayerAction& step = trace.Steps[trace.NextStep];
      if (TaviTimerCounter() - trace.StartTime < static_cast<int64_t>(step.Time) * TaviTimerTicksPerMs()) break;
      if (step.Action.Get() != nullptr && post) {
        if (CAction* action = step.Action.Get()->CreateAction(nullptr)) post(action);
      }
      ++trace.NextStep;
    }
    if (trace.NextStep >= count) trace.Stop();
  }
}

int32_t QMakroPlayer::MsToNextStep() const {
  std::lock_guard<std::mutex> lock(m_lock);
  const int64_t per_ms = TaviTimerTicksPerMs();
  const int64_t now = TaviTimerCounter();
  int64_t next = -1;
  for (const auto& [name, trace] : m_macros) {
    if (!trace.IsRunning() || trace.NextStep >= static_cast<int32_t>(trace.Steps.size())) continue;
    const int64_t left = static_cast<int64_t>(trace.Steps[trace.NextStep].Time) * per_ms - (now - trace.StartTime);
    const int64_t ms = left <= 0 ? 0 : (left + per_ms - 1) / per_ms;
    if (next < 0 || ms < next) next = ms;
  }
  return next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
}

int32_t QMakroPlayer::Count() const { return m_count.load(std::memory_order_acquire); }

bool QMakroPlayer::Find(const std::string& name, QMakroPlayerTrace& trace) const {
  std::lock_guard<std::mutex> lock(m_lock);
  auto it = m_macros.find(name);
  if (it == m_macros.end()) return false;
  trace = it->second;
  return true;
}

QMakroPlayer& MakroPlayer() {
  static QMakroPlayer player;
  return player;
}
