// The time line scanner: the events of a time range in chunks of 1000 rows.
#include "platform/dbi/data/alternating_fetch.h"
#include "platform/dbi/data/searches.h"
#include "platform/dbi/server/plx_server.h"

TTimeLineScanner::TTimeLineScanner() = default;
TTimeLineScanner::~TTimeLineScanner() = default;

void TTimeLineScanner::Setup(TDBIServerInterface* server, const Zantor::TZantorDateTime& from,
                             const Zantor::TZantorDateTime& to, const int64_t* channels, int32_t channel_count,
                             const int64_t* types, int32_t type_count, Callback callback, void* user) {
  Settings next{server, EventsStatement(from, to, channels, channel_count, types, type_count), callback, user};
  Zantor::ScopedLock guard(setup_lock_);
  settings_ = std::move(next);
}

std::string TTimeLineScanner::Statement() {
  Zantor::ScopedLock guard(setup_lock_);
  return settings_.statement;
}

void TTimeLineScanner::ThreadMain() {
  DropResult();
  Settings run;
  {
    Zantor::ScopedLock guard(setup_lock_);
    run = settings_;
  }
  if (!run.server) return;
  {
    TAlternatingFetch fetch(*run.server, run.statement, StopEvent());
    fetch.Start(TAlternatingFetch::kFirstRows, kChunkRows);
    TPlxDataPacketState state{};
    while (TPlxDataPacket* packet = fetch.Next(state)) {
      if (!TAlternatingFetch::LastChunk(state.Status)) fetch.Continue(TAlternatingFetch::kNextRows, kChunkRows);
      Zantor::ScopedLock guard(result_lock_);
      Reserve(static_cast<size_t>(state.RecordCount));
      for (int32_t row = 0; row < state.RecordCount; ++row) {
        TTimeLineScannerItemDesc item;
        packet->AsInt64(item.EventID, row, 0);
        packet->AsInt64(item.EventTypeID, row, 1);
        packet->AsDateTime(item.StartTime, row, 2);
        packet->AsDateTime(item.StopTime, row, 3);
        packet->AsDateTime(item.PrehistTime, row, 4);
        Append(item);
      }
    }
  }
  Deliver(run.callback, run.user);
}
