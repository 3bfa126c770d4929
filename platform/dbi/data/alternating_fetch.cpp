#include "platform/dbi/data/alternating_fetch.h"

#include <vector>

#include "compat/wait.h"
#include "framework/base/critical_section.h"
#include "platform/dbi/server/plx_server.h"

namespace {

constexpr int32_t kNothingReceived = 3;
constexpr int32_t kResetWaitMs = 500;

}  // namespace

TAlternatingFetch::TAlternatingFetch(TDBIServerInterface& server, const std::string& statement, compat::Event& stop)
    : data_set_(server.CreateDataSet()), stop_(stop) {
  packets_[0] = server.CreateDataPacket();
  packets_[1] = server.CreateDataPacket();
  data_set_->OpenStatement(statement, 0);
}

TPlxFetchParams TAlternatingFetch::Params(int32_t rows) {
  return TPlxFetchParams{static_cast<int32_t>(sizeof(TPlxFetchParams)), rows, -1, -1, 0, 0, 0, 1};
}

void TAlternatingFetch::Start(int32_t kind, int32_t rows) {
  const TPlxFetchParams params = Params(rows);
  packets_[0]->Fetch(*data_set_, kStatementUtf8, nullptr, kind, &params, {});
  pending_ = 0;
}

TPlxDataPacket* TAlternatingFetch::Next(TPlxDataPacketState& state) {
  if (pending_ < 0) return nullptr;
  TPlxDataPacket& packet = *packets_[pending_];
  const int transfer = packet.PendingTransfer();
  std::vector<compat::Waitable> waits{stop_, compat::Waitable::Readable(transfer)};
  // The connection's end also ends the wait, as a failed transfer.
  const int cancel = packet.CancelHandle();
  if (cancel >= 0) waits.push_back(compat::Waitable::Readable(cancel));
  last_ = pending_;
  pending_ = -1;
  if (compat::WaitAny(waits, compat::kInfinite) == 0) {
    stopped_ = true;
    packet.Reset(kResetWaitMs);
    return nullptr;
  }
  if (!packet.WaitForTransfer(state, 0)) {
    packet.Reset(kResetWaitMs);
    return nullptr;
  }
  if (state.Status == kNothingReceived || state.RecordCount == 0) return nullptr;
  return &packet;
}

void TAlternatingFetch::Continue(int32_t kind, int32_t rows) {
  std::vector<uint8_t> position;
  {
    const TPlxDataPacket& from = *packets_[last_];
    Zantor::ScopedLock guard(from.Lock());
    const TPlxRecord record = from.RecordAt(-1);
    const auto* bytes = static_cast<const uint8_t*>(record.Bookmark.Bookmark);
    if (bytes != nullptr && record.Bookmark.Size > 0) position.assign(bytes, bytes + record.Bookmark.Size);
  }
  const TPlxBookmark bookmark{static_cast<int32_t>(position.size()), position.empty() ? nullptr : position.data()};
  const TPlxFetchParams params = Params(rows);
  const int next = 1 - last_;
  packets_[next]->Fetch(*data_set_, kStatementUtf8, nullptr, kind, &params, bookmark);
  pending_ = next;
}
