#include "actiondb/query_answer.h"

#include "actiondb/message_buffer.h"
#include "messages/bin_transfer_buffer.h"
#include "messages/queries/db_answers.h"
#include "messages/queries/db_queries.h"

using namespace TaviAPI_Namespace;

// ---- request ----

CDB_Request& CDB_Request::operator=(CDB_Request&& other) noexcept {
  if (this != &other) {
    Reset();
    message_ = other.message_;
    tag_ = other.tag_;
    client_ = other.client_;
    other.message_ = nullptr;
  }
  return *this;
}

void CDB_Request::Reset() {
  if (message_ != nullptr) message_->Release();
  message_ = nullptr;
}

int32_t CDB_Request::TypeId() const { return message_ != nullptr ? message_->GetTypeId() : 0; }

int64_t CDB_Request::Key() const {
  if (auto* m = dynamic_cast<const CDBQGet*>(message_)) return m->PrimaryKey();
  if (auto* m = dynamic_cast<const CDBQGetNext*>(message_)) return m->PrimaryKey();
  if (auto* m = dynamic_cast<const CDBQGetPrev*>(message_)) return m->PrimaryKey();
  if (auto* m = dynamic_cast<const CDBQCreateActionQuery*>(message_)) return m->AlarmPrimaryKey();
  if (auto* m = dynamic_cast<const CDBFPK_LowEqu*>(message_)) return m->PrimaryKey();
  if (auto* m = dynamic_cast<const CDBFPK_GrtEqu*>(message_)) return m->PrimaryKey();
  return 0;
}

// ---- channel ----

bool CDB_QueryAnswerChannel::Send(int64_t tag, int32_t client, CDataBaseAnswer& answer) const {
  if (callback_ == nullptr) return false;
  CTaviMessageBuffer& shared = CTaviMessageBuffer::Instance();
  CAutoCriticalSection lock(shared.Lock());
  CTaviBinTransferBuffer buffer(shared.Data(), CTaviMessageBuffer::kSize);
  int32_t error = 0, used = 0;
  buffer.WriteInt64(tag);
  buffer.WriteInt32(client);
  if (!buffer.IsOk() || !answer.Write(buffer, error, used) || !buffer.IsOk()) return false;
  const TDB_DataBlock block{shared.Data(), buffer.Position()};
  callback_(context_, true, &block);
  return true;
}

void CDB_QueryAnswerChannel::SendResponse_AccessDenied(const CDB_Request& request) const {
  SendNew<CDBAAccessDenied>(request);
}

void CDB_QueryAnswerChannel::SendResponse_Ok(const CDB_Request& request) const { SendNew<CDBADBOk>(request); }

void CDB_QueryAnswerChannel::SendResponse_Error(int32_t code, int64_t tag, int32_t client) const {
  SendNew<CDBADBError>(tag, client, code, kErrorAnswerText);
}

void CDB_QueryAnswerChannel::SendResponse_Error(int32_t code, const CDB_Request& request) const {
  SendResponse_Error(code, request.Tag(), request.Client());
}

void CDB_QueryAnswerChannel::SendResponse_Terminated(const CDB_Request& request) const {
  SendNew<CDBADBTerminated>(request);
}

void CDB_QueryAnswerChannel::SendResponse_Nothing(const CDB_Request& request) const { SendNew<CDBANothing>(request); }

void CDB_QueryAnswerChannel::SendResponse_QueryHandle(const CDB_Request& request) const {
  SendNew<CDBAQueryHandle>(request, handle_);
}

void CDB_QueryAnswerChannel::SendResponse_DeletedEntries(int32_t first, int32_t second,
                                                         const CDB_Request& request) const {
  SendNew<CDBADeletedEntries>(request, first, second);
}
