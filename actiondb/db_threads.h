// The engine's threads: the log thread (the only writer of log records), the
// pack thread and the ring-mode thread.
#pragma once

#include "base/thread.h"

class CDB_TabPool;
class CDB_LogQueue;

// Writes the queued requests in batches, each under one hold of the exclusive
// lock, so that readers get in between batches. Changes reach the file at least
// once a second while requests keep coming and as soon as the queue has been
// empty for a moment; at a stop it writes everything still queued.
class CDB_LogThread : public CThread {
 public:
  static constexpr int kFlushIntervalMs = 1000;
  static constexpr int kIdleFlushMs = 20;
  static constexpr int kQuietFlushMs = 30000;
  // One batch: at most this many requests or about this many milliseconds.
  static constexpr int32_t kBatchRecords = 4096;
  static constexpr int32_t kBatchMs = 2;
  // After a batch of fewer requests than this the thread lets the next ones
  // gather for kGatherMs: a caller then finds the queue taken less often and
  // signals the thread less often, and the thread wakes less often.
  static constexpr int32_t kGatherRecords = 256;
  static constexpr int kGatherMs = 1;

  CDB_LogThread(CDB_LogQueue& queue, CDB_TabPool& pool) : CThread(true), queue_(queue), pool_(pool) {}
  const char* GetTypeName() const override { return "CDB_LogThread"; }

 protected:
  void Execute() override;

 private:
  CDB_LogQueue& queue_;
  CDB_TabPool& pool_;
};

// Packs the tables whenever the pool's pack event is signalled.
class CDB_PackThread : public CThread {
 public:
  explicit CDB_PackThread(CDB_TabPool& pool) : CThread(true), pool_(pool) {}
  const char* GetTypeName() const override { return "CDB_PackThread"; }

 protected:
  void Execute() override;

 private:
  CDB_TabPool& pool_;
};

// Waits on the pool's ring-mode event; ring-mode deletion itself runs in the log thread.
class CDB_RingMode_Thread : public CThread {
 public:
  explicit CDB_RingMode_Thread(CDB_TabPool& pool) : CThread(true), pool_(pool) {}
  const char* GetTypeName() const override { return "CDB_RingMode_Thread"; }

 protected:
  void Execute() override;

 private:
  CDB_TabPool& pool_;
};
