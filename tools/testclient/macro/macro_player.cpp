/*
 * Copies and clears traces, stamps their start, and turns one line of a trace file into a delay
 * and a template. StartTime carries the running state: Start makes it non-zero, Stop zeroes it,
 * and assignment hands it over with the other fields. Both assignments and the destructor pass
 * through Reset to release the old templates. The trace methods take no lock themselves; Clear of
 * the player does.
 */
#include "tools/testclient/macro/macro_player.h"

#include <climits>
#include <cstdlib>
#include <string_view>

#include "compat/clock.h"
#include "compat/utf8.h"
#include "tools/testclient/macro/action_texts.h"

namespace testclient {

namespace {

constexpr size_t kActionTextMax = 1000;

}  // namespace

const int64_t TicksPerMillisecond = compat::PerformanceFrequency() / 1000;

QMakroPlayer EditorPlayer;
QMakroPlayer RunningPlayer;

QMakroPlayerTrace& QMakroPlayerTrace::operator=(const QMakroPlayerTrace& other) {
  // Reset would otherwise empty the source before it is copied.
  if (this == &other) return *this;
  Reset();
  Name = other.Name;
  Actions = other.Actions;
  StartTime = other.StartTime;
  NextIndex = other.NextIndex;
  StartBy = other.StartBy;
  StopBy = other.StopBy;
  Retrigger = other.Retrigger;
  return *this;
}

QMakroPlayerTrace& QMakroPlayerTrace::operator=(QMakroPlayerTrace&& other) noexcept {
  if (this == &other) return *this;
  Reset();
  Name = std::move(other.Name);
  Actions = std::move(other.Actions);
  StartTime = other.StartTime;
  NextIndex = other.NextIndex;
  StartBy = std::move(other.StartBy);
  StopBy = std::move(other.StopBy);
  Retrigger = other.Retrigger;
  return *this;
}

void QMakroPlayerTrace::Start() {
  StartTime = compat::PerformanceCounter();
  if (StartTime == 0) StartTime = 1;  // 0 means stopped
  NextIndex = 0;
}

void QMakroPlayerTrace::Reset() {
  Actions.clear();
  Stop();
  StartBy = TMatchRef();
  StopBy = TMatchRef();
}

void QMakroPlayer::Clear() {
  CAutoCriticalSection lock(Lock);
  Traces.clear();
}

bool ParseActionLine(const std::string& line, QMakroPlayerAction& action) {
  action.Action = TMatchRef();
  const size_t separator = line.find(';');
  // By now the old template is gone, but Delay keeps its former value.
  if (separator == std::string::npos) return false;
  // A long has 32 bits where the file comes from: out-of-range numbers stop at its limits.
  long long delay = std::strtoll(line.c_str(), nullptr, 10);
  if (delay > INT32_MAX) delay = INT32_MAX;
  if (delay < INT32_MIN) delay = INT32_MIN;
  // A negative delay wraps: -5 becomes 4294967291, which is larger than every non-negative one.
  action.Delay = static_cast<uint32_t>(static_cast<int32_t>(delay));
  const std::string_view text = std::string_view(line).substr(separator + 1);
  action.Action = TextToMatchAction(std::string(compat::Utf8Prefix(text, kActionTextMax)));
  return true;
}

}  // namespace testclient
