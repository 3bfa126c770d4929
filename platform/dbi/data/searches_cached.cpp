// The cached one-channel metadata search that steps from item to item.
#include <algorithm>
#include <limits>

#include "platform/dbi/data/searches.h"
#include "platform/dbi/server/plx_server.h"

namespace {

constexpr int64_t kOneMs = 1;

Zantor::TZantorDateTime Later(const Zantor::TZantorDateTime& time, int64_t ms) {
  return Zantor::TZantorDateTime(int64_t(time.UTCMilliseconds()) + ms, time.Bias());
}

}  // namespace

TCachedMetaDataMOS::TCachedMetaDataMOS() = default;
TCachedMetaDataMOS::~TCachedMetaDataMOS() = default;

void TCachedMetaDataMOS::Setup(TDBIServerInterface* server, const TCachedMetaDataMOSParams& params) {
  {
    Zantor::ScopedLock guard(setup_lock_);
    cached_server_ = server;
    params_ = params;
  }
  SetupSearch(params.Time, true);
}

void TCachedMetaDataMOS::SetupSearch(const Zantor::TZantorDateTime& time, bool forward) {
  TMetaDataMOSParams search;
  Zantor::ReferencePointer<TDBIServerInterface> server;
  int64_t channel;
  {
    Zantor::ScopedLock guard(setup_lock_);
    server = cached_server_;
    channel = params_.ChannelID;
    search.DataClass = params_.DataClass;
    search.MaxItems = params_.MaxItems;
  }
  if (forward) {
    search.From = time;
  } else {
    search.To = time;
  }
  search.Left = search.Top = search.Right = search.Bottom = std::numeric_limits<double>::quiet_NaN();
  search.Channels = &channel;
  search.ChannelCount = 1;
  search.Backward = forward ? 0 : 1;
  search.MergeGap = kMergeGapMs;
  search.MinDuration = kMinDurationMs;
  search.Sensitivity = kSensitivity;
  TMetaDataMOS::Setup(server.Get(), search, false, nullptr, nullptr, nullptr, nullptr);
  Zantor::ScopedLock guard(result_lock_);
  forward_ = forward;
}

int TCachedMetaDataMOS::StartSearch(const Zantor::TZantorDateTime& time, bool forward) {
  SetupSearch(time, forward);
  return Start();
}

void TCachedMetaDataMOS::ThreadMain() {
  // Also after a failed run: the index of what it left.
  struct IndexAfterRun {
    TCachedMetaDataMOS& search;
    ~IndexAfterRun() {
      Zantor::ScopedLock guard(search.result_lock_);
      if (!search.result_) {
        search.current_ = -1;
      } else {
        search.current_ = search.forward_ ? 0 : static_cast<int32_t>(search.HeldCount()) - 1;
      }
    }
  } index{*this};
  TMetaDataMOS::ThreadMain();
}

size_t TCachedMetaDataMOS::Position(int32_t index) const {
  return forward_ ? size_t(index) : HeldCount() - 1 - size_t(index);
}

bool TCachedMetaDataMOS::GetCurrentItem(TMetaDataMOSItemDesc& out, int32_t wait_ms) {
  if (!Wait(wait_ms)) return false;
  Zantor::ScopedLock guard(result_lock_);
  if (current_ < 0 || size_t(current_) >= HeldCount()) return false;
  out = HeldItems()[Position(current_)];
  return true;
}

int TCachedMetaDataMOS::StartScan(bool next) {
  if (Running()) return -1;
  Zantor::TZantorDateTime time;
  {
    Zantor::ScopedLock setup(setup_lock_);
    time = params_.Time;
  }
  {
    Zantor::ScopedLock guard(result_lock_);
    const auto count = static_cast<int32_t>(HeldCount());
    if (next && current_ + 1 < count && current_ >= 0) {
      ++current_;
      return -1;
    }
    if (!next && current_ > 0) {
      --current_;
      return -1;
    }
    const TMetaDataMOSItemDesc* items = HeldItems();
    const bool turning = forward_ != next;
    if (items != nullptr) {
      if (turning && current_ >= 0 && current_ < count) {
        // The neighbour of the item shown: before its start, or after its end.
        const TMetaDataMOSItemDesc& shown = items[Position(current_)];
        time = next ? Later(shown.EndTime, kOneMs) : shown.StartTime;
      } else if (!turning) {
        // On from the far end of the held items.
        const TMetaDataMOSItemDesc& last = items[count - 1];
        time = next ? Later(last.EndTime, kOneMs) : last.StartTime;
      }
    }
  }
  return StartSearch(time, next);
}

int TCachedMetaDataMOS::StartScanByDateTime(const Zantor::TZantorDateTime& time, bool forward) {
  if (Running()) return -1;
  {
    Zantor::ScopedLock guard(result_lock_);
    if (result_) {
      TMetaDataMOSItemDesc* items = HeldItems();
      const size_t count = HeldCount();
      if (forward != forward_ && count != 0) {
        std::reverse(items, items + count);
        forward_ = forward;
      }
      const uint64_t t = time.UTCMilliseconds();
      if (count != 0 && forward == forward_) {
        if (forward && items[0].StartTime.UTCMilliseconds() <= t && t <= items[count - 1].StartTime.UTCMilliseconds()) {
          const auto* found = std::partition_point(
              items, items + count, [t](const TMetaDataMOSItemDesc& i) { return i.StartTime.UTCMilliseconds() < t; });
          current_ = static_cast<int32_t>(found - items);
          return -1;
        }
        if (!forward && items[count - 1].EndTime.UTCMilliseconds() <= t && t <= items[0].EndTime.UTCMilliseconds()) {
          const auto* found = std::partition_point(
              items, items + count, [t](const TMetaDataMOSItemDesc& i) { return i.EndTime.UTCMilliseconds() > t; });
          current_ = static_cast<int32_t>(count - 1 - size_t(found - items));
          return -1;
        }
      }
    }
  }
  return StartSearch(time, forward);
}

bool TCachedMetaDataMOS::GetAvailCheckResult(bool& available, int32_t wait_ms) {
  if (!Wait(wait_ms)) return false;
  const std::vector<int64_t> seen = SeenChannels();
  Zantor::ScopedLock guard(setup_lock_);
  available = seen.size() == 1 && seen[0] == params_.ChannelID;
  return true;
}

int32_t TCachedMetaDataMOS::CurrentIndex() {
  Zantor::ScopedLock guard(result_lock_);
  return current_;
}

bool TCachedMetaDataMOS::Forward() {
  Zantor::ScopedLock guard(result_lock_);
  return forward_;
}
