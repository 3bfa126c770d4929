// TDB_HeaderWriter: writes the page headers taken at a flush point on a thread
// of its own, so that the log thread goes on with the next batch meanwhile: a
// sync first (the records the headers count were written before the headers
// were taken), then the headers, then a sync again. One flush point at a time.
// Between flush points the same thread writes the records of pages the log
// thread has left (body runs), so that their copies into the file cost the log
// thread nothing.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "actiondb/file_page.h"

class TDB_PagedFile;

class TDB_HeaderWriter {
 public:
  // Registers with the paged file's flat file.
  explicit TDB_HeaderWriter(TDB_PagedFile& file);
  // Finishes what was handed over, then ends the thread.
  ~TDB_HeaderWriter();
  TDB_HeaderWriter(const TDB_HeaderWriter&) = delete;
  TDB_HeaderWriter& operator=(const TDB_HeaderWriter&) = delete;

  // Hands over the headers of one flush point, after waiting for the ones before.
  // An empty list still syncs the file.
  void Submit(std::vector<TDB_HeaderCopy> headers);
  // Hands over body runs (TDB_FilePage::TakeBodyRunsLocked) to be written.
  void SubmitBodies(std::vector<TDB_BodyRun> runs);
  // Ends the body runs written so far: their blocks become clean (unless
  // changed meanwhile) and their pins come off. Takes the page lock.
  void FinishBodies();
  // Waits until everything handed over is written and synced, then
  // FinishBodies. The caller must not hold the page lock.
  void WaitIdle();
  // Waits while a header handed over that overlaps position .. position + count - 1
  // is not written yet (the caller may hold the page lock).
  void WaitForOverlap(int64_t position, int64_t count);
  // Flush points handed over so far (status and tests).
  int64_t Submitted() const { return submitted_.load(); }

 private:
  void Run();
  // One handed-over job: sync, headers, release, sync.
  void RunJob();
  // Writes the job's headers after a sync; the number written.
  size_t WriteHeaders();
  // Puts the headers not written back as dirty and takes the pins off.
  void Release(size_t written);
  // Starts the thread unless it runs; false when it cannot be made.
  bool StartThread();
  void WriteBodies(std::vector<TDB_BodyRun>& runs);

  TDB_PagedFile& file_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<TDB_HeaderCopy> job_;
  bool has_job_ = false;
  // The job's headers are on their way (WaitForOverlap waits for them).
  std::atomic<bool> headers_pending_{false};
  bool stop_ = false;
  // Body runs handed over, being written, and written (to be finished).
  std::vector<TDB_BodyRun> bodies_;
  bool writing_bodies_ = false;
  std::vector<TDB_BodyRun> written_;
  std::atomic<int64_t> submitted_{0};
  std::thread thread_;
};
