#include "platform/dbi/server/remote_data_packet.h"

#include "framework/base/buffer_pool.h"
#include "framework/base/critical_section.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/transfer_answer.h"
#include "platform/dbi/server/remote_data_set.h"
#include "platform/dbi/server/remote_server.h"

using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;
using Zantor::Client::CommandRequest;

namespace {
constexpr int32_t kSoftAbort = 0;
constexpr int32_t kHardAbort = 1;
}  // namespace

void WriteFetchCommand(Zantor::Buffer& request, const TSQLFetchCommandBaseParams& command) {
  request.AppendInt32(command.CursorId);
  request.AppendInt32(command.Step);
  request.AppendInt32(command.MaxRecords);
  request.AppendInt32(command.MaxBytes);
  request.AppendInt32(command.MaxTime);
  request.AppendInt32(command.MinRecords);
  request.AppendInt32(command.MinBytes);
  request.AppendInt32(command.MinTime);
  request.AppendUInt16(command.FetchKind);
  request.AppendUInt16(command.Flags);
  request.AppendInt32(command.Mode);
  const uint8_t reserved[8] = {};
  request.Append(reserved, sizeof reserved);
  request.WriteString(command.Statement);
  request.AppendInt32(static_cast<int32_t>(command.Position.size()));
  request.Append(command.Position.data(), command.Position.size());
}

TPlxRemoteDataPacket::TPlxRemoteDataPacket(TPlxRemoteServer* server) : server_(server) {}

TPlxRemoteDataPacket::~TPlxRemoteDataPacket() = default;

void TPlxRemoteDataPacket::DropRequest() {
  follow_up_.Release();
  answer_.Release();
  connection_.Release();
  data_set_.Release();
}

void TPlxRemoteDataPacket::Clear() {
  Zantor::ScopedLock guard(Lock());
  DropRequest();
  TPlxDataPacket::Clear();
}

int TPlxRemoteDataPacket::Send(const ReferencePointer<ClientConnection>& connection, uint32_t command,
                               const TSQLFetchCommandBaseParams& params) {
  CommandRequest request(connection, kDataSetGroup, command);
  WriteFetchCommand(request.Request(), params);
  answer_ = request.SendAsync(request.Request().DataSize() >= kSecondFormSize);
  connection_ = connection;
  return answer_->Record()->AnswerEvent().fd();
}

int TPlxRemoteDataPacket::StartExecute(const TSQLFetchCommandBaseParams& params, int32_t flags) {
  Zantor::ScopedLock guard(Lock());
  if (!server_) RaiseServerConnectionRequired();
  if (server_->GetServerCommandVersion() >= kExecuteCommandVersion) {
    return Send(server_->GetConnection(), kPacketExecute, params);
  }
  const ReferencePointer<TPlxRemoteDataSet> temporary(new TPlxRemoteDataSet(server_.Get()));
  temporary->OpenStatement(params.Statement, flags);
  Assign(*temporary);
  TSQLFetchCommandBaseParams fetch = params;
  fetch.CursorId = temporary->OpenHandle();
  if (fetch.CursorId == 0) RaiseEDBI(kTextDataSetNotOpen, kDataSetNotOpen);
  fetch.Statement.clear();
  SetDescriptionsWithResult(false);
  return StartFetch(*temporary, fetch);
}

int TPlxRemoteDataPacket::StartFetch(TPlxDataSet& data_set, const TSQLFetchCommandBaseParams& params) {
  Zantor::ScopedLock guard(Lock());
  auto* remote = dynamic_cast<TPlxRemoteDataSet*>(&data_set);
  if (remote == nullptr) {
    RaiseInvalidParameter("TPlxRemoteDataPacket::InternalFetch", "DataSet (must be a RemoteDataSet)");
  }
  ReferencePointer<ClientConnection> connection = remote->Connection();
  if (!connection) RaiseEDBI(kTextDataSetNotOpen, kDataSetNotOpen);
  const int handle = Send(connection, kPacketFetch, params);
  data_set_ = &data_set;
  return handle;
}

void TPlxRemoteDataPacket::Abort(bool soft, int32_t wait_ms) {
  Zantor::Client::PendingAnswer answer;
  {
    Zantor::ScopedLock guard(Lock());
    if (!answer_ || !connection_ || !connection_->IsConnected()) return;
    const Zantor::Buffer::PtrType follow_up = CommandRequest::FollowUp(answer_, soft ? kSoftAbort : kHardAbort);
    if (!follow_up) return;
    follow_up_ = CommandRequest::ContinuePending(*connection_, answer_, follow_up);
    answer = answer_;
  }
  // The answer is held here: a clear or the packet's end meanwhile leaves it valid.
  if (wait_ms != 0) answer->Wait(wait_ms);
}

void TPlxRemoteDataPacket::Complete() {
  Zantor::ScopedLock guard(Lock());
  const Zantor::Client::PendingAnswer answer = answer_;
  // The data set was kept for the transfer only.
  const ReferencePointer<TPlxDataSet> data_set = data_set_;
  DropRequest();
  const Zantor::Buffer::PtrType result = CommandRequest::ReadAnswer(answer);
  ReadTransferAnswer(result, *this, DescriptionsWithResult());
}

int TPlxRemoteDataPacket::CancelHandle() {
  Zantor::ScopedLock guard(Lock());
  if (!answer_ || !connection_ || !connection_->IsConnected()) return kNoTransfer;
  return connection_->ShouldTerminateEvent()->fd();
}

bool TPlxRemoteDataPacket::TransferLost() {
  return answer_ && answer_->State() == Zantor::BufferHolder::kTerminated;
}
