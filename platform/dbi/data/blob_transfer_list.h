#pragma once

#include <cstdint>

#include "framework/base/buffer.h"
#include "platform/dbi/backup/blob_desc.h"

class CSQLAbortHandler;

// The blobs of one local transfer: the fetch records where each blob's value
// header lies in the result buffer, the transfer appends their data at the
// end. The file-reading list belongs to the local server.
class TSqlBlobTransferList {
 public:
  virtual ~TSqlBlobTransferList() = default;

  // Takes the blob for later transfer; returns its size.
  virtual int32_t Add(const TZbkBlobDesc& blob, int32_t header_position) = 0;
  // The bytes the pending blobs will add to the buffer.
  virtual uint32_t PendingBytes() const = 0;
  // Appends the pending blobs to the buffer and writes their positions into
  // their headers; with an abort handler it stops at a level-1 abort.
  virtual void Transfer(Zantor::Buffer& buffer, CSQLAbortHandler* abort) = 0;
  // Forgets every pending blob.
  virtual void Clear() = 0;
};
