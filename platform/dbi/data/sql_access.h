#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"

// The local engine as the local data sets and packets reach it, and the queue
// that runs local transfers on the work-item pool: one work item per command,
// each taking the oldest packet. The engine side (statements, cursors, the
// fetch driver, the stop handle) is the derived class's.

class CSQLAbortHandler;
class TCustomLocalDataPacket;
class TPlxSQLFieldDefs;
class TSqlBlobTransferList;
struct TLocalFetchCommand;

class TCustomSqlAccess : public virtual Zantor::VirtualReferenceCountBaseClass {
 public:
  // Queues the packet's transfer. A refused work item takes the packet off
  // again and raises the system error "TCustomSqlAccess::SendCommand".
  void SendCommand(TCustomLocalDataPacket& packet);

  // Signalled while the owner stops every local query (a pollable
  // descriptor, or -1).
  virtual int GetStopHandle() = 0;
  // Runs the statement and adds its result columns to `fields`; returns the
  // cursor's identifier. A refusal raises EDBISqlError.
  virtual int32_t OpenLocalStatement(const std::string& text, TPlxSQLFieldDefs& fields) = 0;
  // A refusal raises EDBISqlError.
  virtual void CloseLocalCursor(int32_t cursor) = 0;
  // Fetches the command's rows on its cursor into the result buffer.
  virtual void RunLocalFetch(const TLocalFetchCommand& command, CSQLAbortHandler& abort, Zantor::Buffer& result,
                             TSqlBlobTransferList* blobs) = 0;

 protected:
  TCustomSqlAccess() = default;
  ~TCustomSqlAccess() override;

 private:
  // The pool's routine: one queued command; the access object's reference
  // that SendCommand added is dropped afterwards.
  static uint32_t WorkItem(void* context);
  void RunNextCommand();
  // The statement or the fetch of one packet, in the transfer's result.
  void RunTransfer(TCustomLocalDataPacket& packet, Zantor::Buffer& result,
                   Zantor::ReferencePointer<TPlxSQLFieldDefs>& fields);

  Zantor::CriticalSection lock_{1000};
  std::deque<Zantor::ReferencePointer<TCustomLocalDataPacket>> queue_;
};
