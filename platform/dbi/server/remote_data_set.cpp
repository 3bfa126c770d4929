#include "platform/dbi/server/remote_data_set.h"

#include "framework/base/buffer_pool.h"
#include "framework/base/critical_section.h"
#include "framework/base/value_list.h"
#include "framework/comm/command_result.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/transfer_answer.h"
#include "platform/dbi/server/command_request.h"
#include "platform/dbi/server/remote_server.h"

using Zantor::Buffer;
using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;
using Zantor::Client::CommandRequest;

namespace {

constexpr uint32_t kRequestReserve = 32;
constexpr uint32_t kCloseCapacity = 32;
constexpr uint32_t kListCompressionOn = 1;
constexpr char kOpenRequestEntry[] = "DataSetOpenRequest";
constexpr char kOpenResultEntry[] = "DataSetOpenResult";
constexpr char kCloseRequestEntry[] = "DataSetCloseRequest";

void WriteOpenRequest(Buffer& out, int32_t mode, const std::string& statement) {
  out.AppendInt32(mode);
  out.WriteString(statement);
}

// A list entry of type 13 holding the bytes.
Zantor::Variant ListBytes(const Buffer& bytes) { return Zantor::BinaryData(bytes.Data(), bytes.DataSize()); }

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
  if (server_->AsyncRequests()) {
    OpenOnChannel(mode);
  } else {
    OpenOnConnection(mode);
  }
}

void TPlxRemoteDataSet::OpenOnChannel(int32_t mode) {
  const std::string statement = Statement();
  const Buffer::PtrType bytes =
      Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(statement.size()) + kRequestReserve);
  WriteOpenRequest(*bytes, mode, statement);
  Zantor::ValueList request;
  request.Add(kOpenRequestEntry, ListBytes(*bytes));
  request.SetCompression(kListCompressionOn, kSecondFormSize);
  Zantor::ValueList answer;
  const ReferencePointer<ClientConnection> channel =
      server_->OpenLogicalChannel(kDataSetChannelType, kDataSetChannelName, request, &answer);
  Buffer::PtrType result;
  answer.Get(kOpenResultEntry, result);
  Zantor::CheckCommandResult(*result);
  const int32_t handle = result->ReadRawInt32();
  connection_ = channel;
  on_channel_ = true;
  SetOpenHandle(handle);
  ReadFieldList(*result, *this);
}

void TPlxRemoteDataSet::OpenOnConnection(int32_t mode) {
  const ReferencePointer<ClientConnection> connection = server_->GetConnection();
  const std::string statement = Statement();
  CommandRequest request(connection, kDataSetGroup, kDataSetOpen,
                         static_cast<uint32_t>(statement.size()) + kRequestReserve);
  WriteOpenRequest(request.Request(), mode, statement);
  const Buffer::PtrType answer = request.Send(request.Request().DataSize() >= kSecondFormSize);
  const int32_t handle = answer->ReadRawInt32();
  connection_ = connection;
  on_channel_ = false;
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
  if (on_channel_) {
    const Buffer::PtrType bytes = Zantor::BufferPool::Instance()->Allocate(kCloseCapacity);
    bytes->AppendInt32(handle);
    Zantor::ValueList request;
    request.Add(kCloseRequestEntry, ListBytes(*bytes));
    Zantor::ValueList answer;
    connection->CloseLogicalChannel(request, answer);
    return;
  }
  CommandRequest request(connection, kDataSetGroup, kDataSetClose, kCloseCapacity);
  request.Request().AppendInt32(handle);
  request.Send();
}
