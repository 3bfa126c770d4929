// The state of one query between its requests (filters, key bounds, last key
// sent, abort flag) and the scan that walks a table from a key in one
// direction until a record passes every filter.
#pragma once

#include <atomic>
#include <cstdint>

#include "actiondb/db_error_codes.h"
#include "actiondb/message_buffer.h"
#include "actiondb/query_answer.h"
#include "actiondb/query_filters.h"
#include "actiondb/query_tables.h"

class CThread;
namespace TaviAPI_Namespace {
class CDataBaseFilter;
}

// Does something with the record the scan stands on; sets stop to end the scan.
class CDB_QueryRealizer {
 public:
  virtual ~CDB_QueryRealizer() = default;
  virtual void Realize(bool& stop) = 0;
};

// The send realizers of both workers: the record's entry in full, else in a
// reduced form, else error 530; either way the record counts as sent.
template <typename Info>
class CDB_QuerySendRealizer : public CDB_QueryRealizer {
 public:
  CDB_QuerySendRealizer(const CDB_QueryAnswerChannel& channel, Info& info, const CDB_Request& request, bool* sent,
                        int64_t* key_sent)
      : channel_(channel), info_(info), request_(request), sent_(sent), key_sent_(key_sent) {}

  void Realize(bool& stop) override {
    stop = true;
    CAutoCriticalSection lock(CTaviMessageBuffer::Instance().Lock());
    if (!SendFull() && !SendReduced()) channel_.SendResponse_Error(DBERR_QUERY_CANNOT_WRITE_ANSWER, request_);
    *sent_ = true;
    *key_sent_ = info_.Key();
  }

 protected:
  virtual bool SendFull() = 0;
  virtual bool SendReduced() = 0;

  const CDB_QueryAnswerChannel& channel_;
  Info& info_;
  const CDB_Request& request_;

 private:
  bool* sent_;
  int64_t* key_sent_;
};

class CDB_QueryWorker0 {
 public:
  static constexpr int64_t kMaxKey = 0x7FFFFFFFFFFFFFFF;

  CDB_QueryWorker0(const CDB_QueryAnswerChannel& channel, CDB_QueryTables* tables, bool deleting_allowed);
  virtual ~CDB_QueryWorker0();
  CDB_QueryWorker0(const CDB_QueryWorker0&) = delete;
  CDB_QueryWorker0& operator=(const CDB_QueryWorker0&) = delete;

  // Carries out one request and answers it.
  virtual void HandleRequest(CThread* thread, const CDB_Request& request);

  // Set from another thread; the running scan ends at its next record.
  void Abort() { abort_ = true; }
  int64_t LowerBound() const { return lower_; }
  int64_t UpperBound() const { return upper_; }
  int64_t LastKeySent() const { return last_key_sent_; }
  int32_t FilterCount() const { return filters_.Count(); }
  // True from the start of a navigation or delete scan to its end.
  bool IsScanning() const { return scanning_.load(); }

 protected:
  // Fetch under the lock from position in mode within bound; loads the record
  // into the record information. *key = the record's key. *skip: the record
  // is not one of this query's and takes no further step. cursor: see
  // CDB_Tab::FetchCopy (null: search from position).
  virtual bool FetchAndLoad(int64_t position, int64_t bound, int32_t mode, int64_t* key, bool* skip,
                            TDB_TabPosition* cursor) = 0;
  virtual void ClearRecord() = 0;
  virtual void UnmapRecord() = 0;
  virtual std::unique_ptr<CDB_QueryFilter_0> CreateFilter(const TaviAPI_Namespace::CDataBaseFilter& filter) = 0;
  // Sends the record as an entry; *key_sent = the record's key.
  virtual std::unique_ptr<CDB_QueryRealizer> NewSendRealizer(const CDB_Request& request, bool* sent,
                                                             int64_t* key_sent) = 0;
  virtual void DeleteAll(CThread* thread, const CDB_Request& request) = 0;
  virtual uint8_t ScanTable() const = 0;

  // Records a scan reads under one hold of the shared lock.
  static constexpr int32_t kScanRun = 256;
  // The scan; true when it ended by the abort flag. locked: the caller already
  // holds the lock shared. abort_flag: the flag to watch (the worker's own by default).
  bool Scan(CThread* thread, int32_t mode, int64_t start, CDB_QueryRealizer* in_lock, CDB_QueryRealizer* after_lock,
            bool locked = false, const std::atomic<bool>* abort_flag = nullptr);
  // Delete-all framing: a temporary upper bound when there is none, then fn;
  // the bound is restored also when fn raises.
  template <typename Fn>
  void WithDeleteBound(Fn fn);

  void Navigate(CThread* thread, const CDB_Request& request, int32_t mode, int64_t start);
  void AddFilter(const CDB_Request& request);

  CDB_QueryAnswerChannel channel_;
  CDB_QueryTables* tables_;
  bool deleting_allowed_;
  int64_t lower_ = 0;
  int64_t upper_ = 0;
  int64_t last_key_sent_ = 0;
  CDB_QueryFilterList0 filters_;
  std::atomic<bool> abort_{false};
  std::atomic<bool> scanning_{false};
};

template <typename Fn>
void CDB_QueryWorker0::WithDeleteBound(Fn fn) {
  const int64_t saved = upper_;
  if (upper_ == 0) {
    CDB_AutoReader<CDB_QueryTables> lock(*tables_);
    const int64_t last = tables_->LastKey(ScanTable());  // read from the file: any value
    upper_ = last < INT64_MAX ? last + 1 : INT64_MAX;
  }
  try {
    fn();
  } catch (...) {
    upper_ = saved;
    throw;
  }
  upper_ = saved;
}
