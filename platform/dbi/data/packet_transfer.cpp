// The transfers of a data packet: starting one, waiting for it, accepting,
// clearing and resetting.
#include <cstring>

#include "compat/wait.h"
#include "framework/base/critical_section.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/include/PlxDBI.h"

namespace {

// Modes of kFetchKindFetch.
constexpr int32_t kModeFirst = 0;
constexpr int32_t kModeLast = 1;
constexpr int32_t kModeAfterPosition = 2;
constexpr int32_t kModeLastRow = 3;

struct FetchPlan {
  int32_t mode;
  bool backward;
};

FetchPlan PlanOfKind(int32_t kind, bool has_position) {
  if (kind == 0 && !has_position) kind = 2;
  if (kind == 1 && !has_position) kind = 3;
  switch (kind) {
    case 1:
      return {kModeAfterPosition, true};
    case 2:
      return {kModeFirst, false};
    case 3:
      return {kModeLast, true};
    case 4:
      return {kModeLastRow, true};
    default:
      return {kModeAfterPosition, false};
  }
}

void RequirePosition(const TPlxBookmark& position) {
  if (!position.IsSet()) RaiseEDBI(kTextPositionBookmarkRequired, kPositionBookmarkRequired);
}

// The limits; the open data set's cursor (code 1 while closed).
TSQLFetchCommandBaseParams Prepare(const TPlxDataSet* data_set, const TPlxFetchParams* params, bool backward) {
  TSQLFetchCommandBaseParams command;
  command.SetLimits(params, backward);
  if (data_set != nullptr) {
    command.CursorId = data_set->OpenHandle();
    if (command.CursorId == 0) RaiseEDBI(kTextDataSetNotOpen, kDataSetNotOpen);
  }
  return command;
}

}  // namespace

void TPlxDataPacket::RequireIdle() const {
  if (pending_ != kNoTransfer) RaiseEDBI(kTextTransferPending, kTransferPending);
}

int TPlxDataPacket::Start(TPlxDataSet* data_set, TSQLFetchCommandBaseParams& command, const TPlxFetchParams* params,
                          bool backward, int32_t encoding, const void* text) {
  command.AssignStatement(encoding, text);
  Clear();
  backward_ = backward ? 1 : 0;
  step_ = params != nullptr ? params->Step : 0;
  int handle;
  if (data_set == nullptr) {
    SetDescriptionsWithResult(true);
    handle = StartExecute(command, 0);
  } else {
    Assign(*data_set);
    SetDescriptionsWithResult(false);
    handle = StartFetch(*data_set, command);
  }
  pending_ = handle;
  ++serial_;
  return handle;
}

int TPlxDataPacket::ExecuteSql(int32_t encoding, const void* text, int32_t kind, const TPlxFetchParams* params,
                               const TPlxBookmark& position) {
  Zantor::ScopedLock guard(Lock());
  RequireIdle();
  const FetchPlan plan = PlanOfKind(kind, position.IsSet());
  TSQLFetchCommandBaseParams command = Prepare(nullptr, params, plan.backward);
  command.FetchKind = kFetchKindFetch;
  command.Mode = plan.mode;
  if (plan.mode == kModeAfterPosition) command.SetPosition(PositionOf(position));
  return Start(nullptr, command, params, plan.backward, encoding, text);
}

int TPlxDataPacket::Fetch(TPlxDataSet& data_set, int32_t encoding, const void* text, int32_t kind,
                          const TPlxFetchParams* params, const TPlxBookmark& position) {
  Zantor::ScopedLock set_guard(data_set.Lock());
  Zantor::ScopedLock guard(Lock());
  RequireIdle();
  const FetchPlan plan = PlanOfKind(kind, position.IsSet());
  TSQLFetchCommandBaseParams command = Prepare(&data_set, params, plan.backward);
  command.FetchKind = kFetchKindFetch;
  command.Mode = plan.mode;
  if (plan.mode == kModeAfterPosition) command.SetPosition(PositionOf(position));
  return Start(&data_set, command, params, plan.backward, encoding, text);
}

int TPlxDataPacket::LocateWhere(TPlxDataSet& data_set, int32_t encoding, const void* condition, int32_t type,
                                const TPlxFetchParams* params, const TPlxBookmark& position) {
  Zantor::ScopedLock set_guard(data_set.Lock());
  Zantor::ScopedLock guard(Lock());
  RequireIdle();
  const bool backward = type == 1 || type == 3;
  TSQLFetchCommandBaseParams command = Prepare(&data_set, params, backward);
  command.FetchKind = kFetchKindLocateWhere;
  command.Mode = type;
  if (type == 2 || type == 3) {
    RequirePosition(position);
    command.SetPosition(position);
  }
  return Start(&data_set, command, params, backward, encoding, condition);
}

int TPlxDataPacket::LocateBookmark(TPlxDataSet& data_set, const TPlxBookmark& bookmark, int32_t mode,
                                   const TPlxFetchParams* params) {
  Zantor::ScopedLock set_guard(data_set.Lock());
  Zantor::ScopedLock guard(Lock());
  RequireIdle();
  mode &= ~0x80;
  const bool backward = mode == 1 || mode == 4;
  TSQLFetchCommandBaseParams command = Prepare(&data_set, params, backward);
  command.FetchKind = kFetchKindLocateBookmark;
  command.Mode = mode;
  RequirePosition(bookmark);
  command.SetPosition(bookmark);
  return Start(&data_set, command, params, backward, kStatementUtf8, nullptr);
}

bool TPlxDataPacket::WaitForTransfer(TPlxDataPacketState& state, int32_t wait_ms) {
  std::memset(&state, 0, sizeof state);
  state.Status = 3;
  int cancel_handle;
  int transfer;
  uint32_t serial;
  {
    Zantor::ScopedLock guard(Lock());
    cancel_.Reset();
    cancel_handle = CancelHandle();
    if (cancel_handle == kNoTransfer) {
      DropTransfer();
      return false;
    }
    transfer = pending_;
    serial = serial_;
  }
  const int signalled =
      transfer == kNoTransfer
          ? compat::kWaitFailed
          : compat::WaitAny({cancel_, compat::Waitable::Readable(cancel_handle), compat::Waitable::Readable(transfer)},
                            wait_ms < 0 ? compat::kInfinite : wait_ms);
  switch (signalled) {
    case compat::kWaitTimeout:
    case 0:
      return false;
    case 1: {
      Zantor::ScopedLock guard(Lock());
      if (serial == serial_) DropTransfer();
      return false;
    }
    case 2: {
      Zantor::ScopedLock guard(Lock());
      if (serial != serial_) return false;
      if (TransferLost()) {
        DropTransfer();
        return false;
      }
      pending_ = kNoTransfer;
      ++serial_;
      Complete();
      State(state);
      return true;
    }
    default:
      RaiseEDBI(kTextNoTransferPending, kNoTransferPending);
  }
}

void TPlxDataPacket::State(TPlxDataPacketState& state) const {
  Zantor::ScopedLock guard(Lock());
  std::memset(&state, 0, sizeof state);
  state.Status = status_;
  state.RecordCount = static_cast<int32_t>(records_.Count());
  state.FieldCount = static_cast<int32_t>(Count());
  state.Step = step_;
  state.PendingTransfer = pending_;
  state.Backward = backward_;
}

int TPlxDataPacket::PendingTransfer() const {
  Zantor::ScopedLock guard(Lock());
  return pending_;
}

void TPlxDataPacket::Reset(int32_t wait_ms) {
  // The abort waits without the lock, so that other callers see the packet meanwhile.
  if (PendingTransfer() != kNoTransfer) Abort(false, wait_ms);
  {
    Zantor::ScopedLock guard(Lock());
    Clear();
    backward_ = 0;
    descriptions_with_result_ = 0;
    step_ = 0;
  }
  cancel_.Set();
}

void TPlxDataPacket::Clear() {
  Zantor::ScopedLock guard(Lock());
  pending_ = kNoTransfer;
  ++serial_;
  ClearResult();
  ClearFields();
}

void TPlxDataPacket::DropTransfer() {
  Clear();
  backward_ = 0;
  step_ = 0;
}

int TPlxDataPacket::StartExecute(const TSQLFetchCommandBaseParams&, int32_t) { RaiseNotImplemented("StartExecute"); }

int TPlxDataPacket::StartFetch(TPlxDataSet&, const TSQLFetchCommandBaseParams&) { RaiseNotImplemented("StartFetch"); }

void TPlxDataPacket::Abort(bool, int32_t) {}
