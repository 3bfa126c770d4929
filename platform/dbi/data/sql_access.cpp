#include "platform/dbi/data/sql_access.h"

#include <exception>

#include "framework/base/exception.h"
#include "framework/comm/command_result.h"
#include "platform/dbi/data/local_data_packet.h"
#include "platform/dbi/support/work_item_pool.h"

using Zantor::ReferencePointer;

namespace {
// ERROR_NO_SYSTEM_RESOURCES: the pool has no thread for the item.
constexpr uint32_t kNoSystemResources = 1450;
}  // namespace

TCustomSqlAccess::~TCustomSqlAccess() = default;

void TCustomSqlAccess::SendCommand(TCustomLocalDataPacket& packet) {
  Zantor::ScopedLock guard(lock_);
  queue_.emplace_back(&packet);
  AddReference();
  if (!Zantor::WorkItemPool::Instance().Queue(&TCustomSqlAccess::WorkItem, this)) {
    ReleaseReference();
    queue_.pop_back();
    Zantor::ThrowSystemError(kNoSystemResources, "TCustomSqlAccess::SendCommand");
  }
}

uint32_t TCustomSqlAccess::WorkItem(void* context) {
  const ReferencePointer<TCustomSqlAccess> self(static_cast<TCustomSqlAccess*>(context));
  self->ReleaseReference();
  self->RunNextCommand();
  return 0;
}

void TCustomSqlAccess::RunNextCommand() {
  ReferencePointer<TCustomLocalDataPacket> packet;
  {
    Zantor::ScopedLock guard(lock_);
    if (queue_.empty()) return;
    packet = queue_.front();
    queue_.pop_front();
  }
  Zantor::Buffer::PtrType result = Zantor::CreateSuccessResult();
  ReferencePointer<TPlxSQLFieldDefs> fields;
  try {
    RunTransfer(*packet, *result, fields);
  } catch (const Zantor::ZantorException& e) {
    result->Clear();
    Zantor::ServerExceptionInfo::FromException(e).WriteToBuffer(*result);
  } catch (...) {
    result->Clear();
    Zantor::ServerExceptionInfo::Unknown().WriteToBuffer(*result);
  }
  packet->transfer_result_ = result;
  packet->transfer_fields_ = fields;
  packet->completion_.Set();
}

void TCustomSqlAccess::RunTransfer(TCustomLocalDataPacket& packet, Zantor::Buffer& result,
                                   ReferencePointer<TPlxSQLFieldDefs>& fields) {
  TLocalFetchCommand& command = packet.command_;
  TSqlBlobTransferList* blobs = packet.blobs_.get();
  if (blobs != nullptr) blobs->Clear();
  if (!command.WithDescriptions) {
    RunLocalFetch(command, packet.abort_, result, blobs);
    return;
  }
  fields = new TPlxSQLFieldDefs;
  const int32_t cursor = OpenLocalStatement(command.Params.Statement, *fields);
  command.Params.CursorId = cursor;
  command.Params.Statement.clear();
  try {
    RunLocalFetch(command, packet.abort_, result, blobs);
  } catch (...) {
    // The fetch's error is the transfer's; the cursor goes in any case.
    try {
      CloseLocalCursor(cursor);
    } catch (...) {
    }
    throw;
  }
  CloseLocalCursor(cursor);
}
