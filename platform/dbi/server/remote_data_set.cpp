#include "platform/dbi/server/remote_data_set.h"

#include "framework/base/critical_section.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/transfer_answer.h"
#include "platform/dbi/server/command_request.h"
#include "platform/dbi/server/remote_server.h"

using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;
using Zantor::Client::CommandRequest;

namespace {
constexpr uint32_t kRequestReserve = 32;
constexpr uint32_t kCloseCapacity = 32;
}  // namespace

TPlxRemoteDataSet::TPlxRemoteDataSet(TPlxRemoteServer* server) : server_(server) {}

TPlxRemoteDataSet::~TPlxRemoteDataSet() = default;

TPlxServer* TPlxRemoteDataSet::Server() const { return server_.Get(); }

ReferencePointer<ClientConnection> TPlxRemoteDataSet::Connection() const {
  Zantor::ScopedLock guard(Lock());
  return connection_;
}

void TPlxRemoteDataSet::Open(int32_t mode) {
  Zantor::ScopedLock guard(Lock());
  if (!server_) RaiseServerConnectionRequired();
  // The form over a logical channel of its own, for servers that take
  // asynchronous requests, is not served yet.
  if (server_->AsyncRequests()) RaiseNotImplemented("DataSetOpenRequest");
  const ReferencePointer<ClientConnection> connection = server_->GetConnection();
  const std::string statement = Statement();
  CommandRequest request(connection, kDataSetGroup, kDataSetOpen,
                         static_cast<uint32_t>(statement.size()) + kRequestReserve);
  request.Request().AppendInt32(mode);
  request.Request().WriteString(statement);
  const Zantor::Buffer::PtrType answer = request.Send(request.Request().DataSize() >= kSecondFormSize);
  const int32_t handle = answer->ReadRawInt32();
  connection_ = connection;
  SetOpenHandle(handle);
  ReadFieldList(*answer, *this);
}

void TPlxRemoteDataSet::CloseCursor() {
  Zantor::ScopedLock guard(Lock());
  const int32_t handle = OpenHandle();
  ReferencePointer<ClientConnection> connection;
  connection.MoveAssign(connection_);
  SetOpenHandle(0);
  if (handle == 0 || !connection) return;
  CommandRequest request(connection, kDataSetGroup, kDataSetClose, kCloseCapacity);
  request.Request().AppendInt32(handle);
  request.Send();
}
