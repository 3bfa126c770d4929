// The metadata object search: rows of the VCAData table merged into intervals per channel.
#include <algorithm>
#include <cmath>

#include "framework/base/exception.h"
#include "platform/dbi/data/alternating_fetch.h"
#include "platform/dbi/data/searches.h"
#include "platform/dbi/server/plx_server.h"

namespace {

constexpr int64_t kTicksPerMs = 10000;

int64_t Ticks(const Zantor::TZantorDateTime& time) { return int64_t(time.UTCMilliseconds()) * kTicksPerMs; }

bool InUnit(double value) { return value >= 0 && value <= 1; }

[[noreturn]] void Raise(const char* text) { throw Zantor::ZantorException(std::string(text), 0, 0); }

// The field's index in the data set's result; field-not-found when it has none.
int32_t FieldIndex(const TPlxDataSet& data_set, const char* name) {
  TSQLFieldDef field;
  if (!data_set.Find(field, name, nullptr)) RaiseFieldNotFound(name, nullptr);
  return field.Index;
}

struct RowFields {
  int32_t channel = -1, start = -1, end = -1, left = -1, right = -1, top = -1, bottom = -1, kind = -1;
};

TMosRow ReadRow(const TPlxDataPacket& packet, int32_t row, const RowFields& fields, const TMosRules& rules) {
  TMosRow out;
  packet.AsInt64(out.ChannelID, row, fields.channel);
  if (rules.ChannelOnly) return out;
  packet.AsInt64(out.DataKind, row, fields.kind);
  if (out.DataKind != rules.LastKind) {
    packet.AsDateTime(out.StartTime, row, fields.start);
    packet.AsDateTime(out.EndTime, row, fields.end);
    packet.AsFloat(out.Rect.Left, row, fields.left);
    packet.AsFloat(out.Rect.Right, row, fields.right);
    packet.AsFloat(out.Rect.Top, row, fields.top);
    packet.AsFloat(out.Rect.Bottom, row, fields.bottom);
  }
  return out;
}

}  // namespace

bool MosRectanglePasses(const TMosRectangle& search, double sensitivity, const TMosRectangle& row) {
  const TMosRectangle& s = search;
  const TMosRectangle& r = row;
  if (!InUnit(s.Left) || !InUnit(s.Top) || !InUnit(s.Right) || !InUnit(s.Bottom) || !(s.Left < s.Right) ||
      !(s.Top < s.Bottom)) {
    return true;
  }
  if (s.Left <= r.Left && r.Right <= s.Right && s.Top <= r.Top && r.Bottom <= s.Bottom) return true;
  if (s.Right > r.Left && s.Left < r.Right && s.Bottom > r.Top && s.Top < r.Bottom) {
    const double overlap = (std::min(r.Right, s.Right) - std::max(r.Left, s.Left)) *
                           (std::min(r.Bottom, s.Bottom) - std::max(r.Top, s.Top));
    const double area = (s.Right - s.Left) * (s.Bottom - s.Top);
    return overlap / area > 1 - sensitivity;
  }
  return false;
}

bool TMosCollector::Add(const TMosRow& row) {
  if (Full()) return false;
  channels_.insert(row.ChannelID);
  if (rules_.ChannelOnly || row.DataKind == rules_.LastKind) return !Full();
  if (!MosRectanglePasses(rules_.Search, rules_.Sensitivity, row.Rect)) return true;
  auto open = open_.find(row.ChannelID);
  if (open == open_.end()) {
    TMetaDataMOSItemDesc interval;
    interval.StartTime = row.StartTime;
    interval.EndTime = row.EndTime;
    interval.StartRect = interval.EndRect = row.Rect;
    interval.ChannelID = row.ChannelID;
    open_.emplace(row.ChannelID, interval);
    return true;
  }
  TMetaDataMOSItemDesc& interval = open->second;
  const int64_t gap = rules_.Backward ? Ticks(interval.StartTime) - Ticks(row.EndTime)
                                      : Ticks(row.StartTime) - Ticks(interval.EndTime);
  if (gap < rules_.MergeGap) {
    if (rules_.Backward) {
      interval.StartTime = row.StartTime;
      interval.StartRect = row.Rect;
    } else {
      interval.EndTime = row.EndTime;
      interval.EndRect = row.Rect;
    }
    return true;
  }
  Flush(interval);
  interval.StartTime = row.StartTime;
  interval.EndTime = row.EndTime;
  interval.StartRect = interval.EndRect = row.Rect;
  return !Full();
}

void TMosCollector::Flush(const TMetaDataMOSItemDesc& interval) {
  const int64_t length = Ticks(interval.EndTime) - Ticks(interval.StartTime);
  if ((length < 0 ? -length : length) < rules_.MinDuration) return;
  items_.push_back(interval);
  ++collected_;
}

void TMosCollector::FlushAll() {
  for (const auto& [channel, interval] : open_) {
    if (Full()) break;
    Flush(interval);
  }
  open_.clear();
}

std::vector<TMetaDataMOSItemDesc> TMosCollector::TakeItems() { return std::exchange(items_, {}); }

TMetaDataMOS::TMetaDataMOS() = default;
TMetaDataMOS::~TMetaDataMOS() = default;

void TMetaDataMOS::Setup(TDBIServerInterface* server, const TMetaDataMOSParams& params, bool channel_only,
                         Callback callback, void* user, ChannelCallback channel_callback, void* channel_user) {
  if (params.Sensitivity < 0 || params.Sensitivity > 1) {
    Raise("Sensitivity is out of range (Must be between 0.0 and 1.0)");
  }
  if (params.DataClass > kMaxDataClass) Raise("DataClass is out of range");
  TMosRules rules;
  bool use_rectangle = false;
  if (!channel_only) {
    const bool none = std::isnan(params.Left) || std::isnan(params.Top) || std::isnan(params.Right) ||
                      std::isnan(params.Bottom) ||
                      (params.Left == 0 && params.Top == 0 && params.Right == 1 && params.Bottom == 1);
    if (!none) {
      if (!InUnit(params.Left) || !InUnit(params.Top) || !InUnit(params.Right) || !InUnit(params.Bottom) ||
          !(params.Left < params.Right) || !(params.Top < params.Bottom)) {
        Raise("Rectangle not valid");
      }
      use_rectangle = true;
      rules.Search = {params.Left, params.Top, params.Right, params.Bottom};
    }
  }
  rules.LastKind = int64_t(params.DataClass) * 100 + 99;
  rules.Sensitivity = params.Sensitivity;
  rules.MergeGap = params.MergeGap * kTicksPerMs;
  rules.MinDuration = params.MinDuration * kTicksPerMs;
  rules.Backward = params.Backward != 0;
  rules.ChannelOnly = channel_only;
  rules.MaxItems = params.MaxItems == 0 ? 0xFFFFFFFFu : uint32_t(params.MaxItems);

  TVcaQuery query;
  query.DataClass = params.DataClass;
  query.From = params.From;
  query.To = params.To;
  query.UseRectangle = use_rectangle;
  query.Left = params.Left;
  query.Top = params.Top;
  query.Right = params.Right;
  query.Bottom = params.Bottom;
  query.Channels = params.Channels;
  query.ChannelCount = params.ChannelCount;
  query.Filters = params.Filters;
  query.FilterCount = params.FilterCount;
  query.Backward = rules.Backward;

  Zantor::ScopedLock guard(setup_lock_);
  settings_ = Settings{server, VcaStatement(query, channel_only), rules, callback, user, channel_callback,
                       channel_user};
}

std::string TMetaDataMOS::Statement() {
  Zantor::ScopedLock guard(setup_lock_);
  return settings_.statement;
}

TMosRules TMetaDataMOS::Rules() {
  Zantor::ScopedLock guard(setup_lock_);
  return settings_.rules;
}

std::vector<int64_t> TMetaDataMOS::SeenChannels() {
  Zantor::ScopedLock guard(result_lock_);
  return {channels_.begin(), channels_.end()};
}

bool TMetaDataMOS::GetAvailCheckResult(const std::function<void(const int64_t*)>& deliver, int32_t wait_ms) {
  if (!Idle(wait_ms)) return false;
  const std::vector<int64_t> channels = SeenChannels();
  deliver(nullptr);
  for (const int64_t& channel : channels) deliver(&channel);
  return true;
}

int32_t TMetaDataMOS::ChunkSize(bool channel_only, uint32_t wanted) {
  if (channel_only || wanted > kSmallChunk) return static_cast<int32_t>(std::min(wanted, kLargeChunk));
  return static_cast<int32_t>(kSmallChunk);
}

void TMetaDataMOS::ThreadMain() {
  {
    Zantor::ScopedLock guard(result_lock_);
    result_ = nullptr;
    channels_.clear();
  }
  Settings run;
  {
    Zantor::ScopedLock guard(setup_lock_);
    run = settings_;
  }
  if (!run.server) return;
  const TMosRules& rules = run.rules;
  TMosCollector collector(rules);
  {
    TAlternatingFetch fetch(*run.server, run.statement, StopEvent());
    RowFields fields;
    fields.channel = FieldIndex(fetch.DataSet(), "VCAData.ChannelID");
    if (!rules.ChannelOnly) {
      fields.start = FieldIndex(fetch.DataSet(), "VCAData.StartTime");
      fields.end = FieldIndex(fetch.DataSet(), "VCAData.EndTime");
      fields.left = FieldIndex(fetch.DataSet(), "VCAData.XLeft");
      fields.right = FieldIndex(fetch.DataSet(), "VCAData.XRight");
      fields.top = FieldIndex(fetch.DataSet(), "VCAData.YTop");
      fields.bottom = FieldIndex(fetch.DataSet(), "VCAData.YBottom");
      fields.kind = FieldIndex(fetch.DataSet(), "VCAData.DataKind");
    }
    const auto wanted = [&] { return rules.MaxItems - static_cast<uint32_t>(collector.Collected()); };
    fetch.Start(rules.Backward ? TAlternatingFetch::kLastRows : TAlternatingFetch::kFirstRows,
                ChunkSize(rules.ChannelOnly, wanted()));
    TPlxDataPacketState state{};
    while (!collector.Full()) {
      TPlxDataPacket* packet = fetch.Next(state);
      if (packet == nullptr) break;
      {
        Zantor::ScopedLock guard(result_lock_);
        Reserve(static_cast<size_t>(state.RecordCount));
        for (int32_t row = 0; row < state.RecordCount; ++row) {
          if (!collector.Add(ReadRow(*packet, row, fields, rules))) break;
        }
        for (const TMetaDataMOSItemDesc& item : collector.TakeItems()) Append(item);
        channels_ = collector.Channels();
      }
      if (collector.Full() || TAlternatingFetch::LastChunk(state.Status)) break;
      fetch.Continue(rules.Backward ? TAlternatingFetch::kPriorRows : TAlternatingFetch::kNextRows,
                     ChunkSize(rules.ChannelOnly, wanted()));
    }
  }
  if (rules.ChannelOnly) {
    if (Aborted() || run.channel_callback == nullptr) return;
    const std::vector<int64_t> channels = SeenChannels();
    run.channel_callback(run.channel_user, channels.empty() ? nullptr : channels.data(),
                     static_cast<int32_t>(channels.size()));
    return;
  }
  {
    Zantor::ScopedLock guard(result_lock_);
    collector.FlushAll();
    for (const TMetaDataMOSItemDesc& item : collector.TakeItems()) Append(item);
  }
  Deliver(run.callback, run.user);
}
