#include "platform/dbi/data/local_data_packet.h"

#include "framework/base/critical_section.h"
#include "framework/comm/command_result.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/local_blob_transfer_list.h"

TCustomLocalDataPacket::TCustomLocalDataPacket(TCustomSqlAccess* access, std::unique_ptr<TSqlBlobTransferList> blobs)
    : access_(access), blobs_(std::move(blobs)) {}

TCustomLocalDataPacket::~TCustomLocalDataPacket() = default;

void TCustomLocalDataPacket::Clear() {
  Zantor::ScopedLock guard(Lock());
  if (running_) {
    // The work item shares the command, the abort handler and the blob list
    // with the next transfer: it must have ended before they are reused.
    if (!completion_.IsSet()) abort_.SetAbortLevel(CSQLAbortHandler::kDiscard);
    completion_.Wait(compat::kInfinite);
    running_ = false;
  }
  completion_.Reset();
  transfer_result_.Release();
  transfer_fields_.Release();
  TPlxDataPacket::Clear();
}

int TCustomLocalDataPacket::StartExecute(const TSQLFetchCommandBaseParams& params, int32_t flags) {
  return Send(params, flags, true);
}

int TCustomLocalDataPacket::StartFetch(TPlxDataSet&, const TSQLFetchCommandBaseParams& params) {
  return Send(params, 0, false);
}

int TCustomLocalDataPacket::Send(const TSQLFetchCommandBaseParams& params, int32_t flags, bool with_descriptions) {
  Zantor::ScopedLock guard(Lock());
  if (!access_) RaiseServerConnectionRequired();
  TLocalFetchCommand command;
  command.Position = TSQLBookmark::Validate(params.PositionBookmark());
  command.Params = params;
  command.ExecuteFlags = flags;
  command.WithDescriptions = with_descriptions;
  command_ = std::move(command);
  abort_.Start(CancelHandle());
  access_->SendCommand(*this);
  running_ = true;
  return completion_.fd();
}

void TCustomLocalDataPacket::Abort(bool soft, int32_t wait_ms) {
  {
    Zantor::ScopedLock guard(Lock());
    if (completion_.IsSet()) return;
    abort_.SetAbortLevel(soft ? CSQLAbortHandler::kStop : CSQLAbortHandler::kDiscard);
  }
  if (wait_ms != 0) completion_.Wait(wait_ms);
}

void TCustomLocalDataPacket::Complete() {
  Zantor::ScopedLock guard(Lock());
  // Set already: the event orders the work item's writes before these reads.
  if (!completion_.IsSet()) return;
  running_ = false;
  const Zantor::Buffer::PtrType result = transfer_result_;
  transfer_result_.Release();
  if (command_.WithDescriptions && transfer_fields_) Assign(*transfer_fields_);
  transfer_fields_.Release();
  if (!result) return;
  Zantor::CheckCommandResult(*result);
  TakeResult(result);
}

int TCustomLocalDataPacket::CancelHandle() { return access_ ? access_->GetStopHandle() : kNoTransfer; }

TPlxLocalDataPacket::TPlxLocalDataPacket(TDBILocalDevice* reader, TCustomSqlAccess* access)
    : TCustomLocalDataPacket(access, std::make_unique<TLocalBlobTransferList>(reader)) {}
