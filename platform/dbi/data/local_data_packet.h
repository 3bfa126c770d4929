#pragma once

#include <cstdint>
#include <memory>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/reference.h"
#include "platform/dbi/data/abort_handler.h"
#include "platform/dbi/data/blob_transfer_list.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/sql_access.h"

// A packet whose transfers run on the local engine through an access object.
// A transfer's work item touches the packet only through the command copy,
// its result slot, the abort handler, the blob list and the completion event,
// which it signals last; the packet takes the result when it completes.

// The packet's copy of a transfer's command.
struct TLocalFetchCommand {
  TSQLFetchCommandBaseParams Params;
  TSQLBookmark Position = TSQLBookmark::Empty();  // validated
  int32_t ExecuteFlags = 0;
  // The statement is run first and its descriptions come with the result.
  bool WithDescriptions = false;
};

class TDBILocalDevice;

class TCustomLocalDataPacket : public TPlxDataPacket {
 public:
  // Without an access object no transfer can start. The blob list may be null.
  TCustomLocalDataPacket(TCustomSqlAccess* access, std::unique_ptr<TSqlBlobTransferList> blobs);
  ~TCustomLocalDataPacket() override;

  // Waits until a work item that still runs for this packet has ended (asking
  // it to stop hard first), resets the completion event, then the base Clear.
  void Clear() override;
  // Raise "Invalid bookmark." for a malformed position; without an access
  // object EDBI 1003.
  int StartExecute(const TSQLFetchCommandBaseParams& params, int32_t flags) override;
  int StartFetch(TPlxDataSet& data_set, const TSQLFetchCommandBaseParams& params) override;
  // Level 0 (soft) or 1 while the transfer runs.
  void Abort(bool soft, int32_t wait_ms) override;
  // The answer flag 0 raises the error the transfer stored.
  void Complete() override;
  // The access object's stop handle.
  int CancelHandle() override;

  CSQLAbortHandler& AbortHandler() { return abort_; }

 private:
  friend class TCustomSqlAccess;

  int Send(const TSQLFetchCommandBaseParams& params, int32_t flags, bool with_descriptions);

  Zantor::ReferencePointer<TCustomSqlAccess> access_;
  std::unique_ptr<TSqlBlobTransferList> blobs_;
  compat::Event completion_{compat::EventReset::kManual, false};
  CSQLAbortHandler abort_;
  TLocalFetchCommand command_;
  // Written by the work item before it signals the completion.
  Zantor::Buffer::PtrType transfer_result_;
  Zantor::ReferencePointer<TPlxSQLFieldDefs> transfer_fields_;
  // A work item was queued and the packet has not yet seen it end.
  bool running_ = false;
};

// A packet of a local server: its blobs are read from the server's file
// reader of the moment the packet was made (which it keeps), its transfers
// run on the server's engine.
class TPlxLocalDataPacket : public TCustomLocalDataPacket {
 public:
  TPlxLocalDataPacket(TDBILocalDevice* reader, TCustomSqlAccess* access);
};
