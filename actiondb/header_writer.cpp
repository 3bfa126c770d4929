#include "actiondb/header_writer.h"

#include <system_error>

#include "actiondb/db_exception.h"
#include "actiondb/paged_file.h"
#include "base/debug_out.h"
#include "compat/thread_name.h"

namespace {
void LogFailure(const char* what) {
  try {
    throw;
  } catch (const EException& e) {
    DebugOutError("TaviDB, TDB_HeaderWriter: %s: %s\n", what, DB_Describe(e).c_str());
  } catch (...) {
    DebugOutError("TaviDB, TDB_HeaderWriter: %s: unknown exception\n", what);
  }
}
}  // namespace

TDB_HeaderWriter::TDB_HeaderWriter(TDB_PagedFile& file) : file_(file) { file_.FlatFile().SetHeaderWriter(this); }

TDB_HeaderWriter::~TDB_HeaderWriter() {
  WaitIdle();
  {
    std::lock_guard<std::mutex> guard(lock_);
    stop_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  file_.FlatFile().SetHeaderWriter(nullptr);
}

bool TDB_HeaderWriter::StartThread() {
  if (thread_.joinable()) return true;
  try {
    thread_ = std::thread([this] {
      compat::SetCurrentThreadName("TDB_HeaderWrite");
      Run();
    });
    return true;
  } catch (const std::system_error&) {
    DebugOutError("TaviDB, TDB_HeaderWriter: no thread, pages written in place\n");
    return false;
  }
}

void TDB_HeaderWriter::Submit(std::vector<TDB_HeaderCopy> headers) {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [this] { return !has_job_; });
  job_ = std::move(headers);
  has_job_ = true;
  headers_pending_ = !job_.empty();
  ++submitted_;
  if (!StartThread()) {
    // No thread: the caller writes them itself.
    guard.unlock();
    RunJob();
    return;
  }
  changed_.notify_all();
}

void TDB_HeaderWriter::SubmitBodies(std::vector<TDB_BodyRun> runs) {
  if (runs.empty()) return;
  std::unique_lock<std::mutex> guard(lock_);
  if (!StartThread()) {
    guard.unlock();
    WriteBodies(runs);
    guard.lock();
    written_.insert(written_.end(), runs.begin(), runs.end());
    return;
  }
  bodies_.insert(bodies_.end(), runs.begin(), runs.end());
  changed_.notify_all();
}

void TDB_HeaderWriter::WriteBodies(std::vector<TDB_BodyRun>& runs) {
  TDB_FlatFile& flat = file_.FlatFile();
  for (TDB_BodyRun& run : runs) {
    try {
      flat.WriteAt(run.Position, run.Bytes, run.Length);
      run.Written = true;
      flat.StartWriteback(run.Position, run.Length);
    } catch (...) {
      // The blocks stay dirty: the next flush writes them.
      LogFailure("records not written");
    }
  }
}

void TDB_HeaderWriter::FinishBodies() {
  std::vector<TDB_BodyRun> done;
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (written_.empty()) return;
    done.swap(written_);
  }
  TDB_PageGuard pages;
  for (const TDB_BodyRun& run : done) {
    run.Page->FinishBodyRunLocked(run);
    file_.Unpin(run.Page);
  }
}

void TDB_HeaderWriter::WaitIdle() {
  {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [this] { return !has_job_ && bodies_.empty() && !writing_bodies_; });
  }
  FinishBodies();
}

void TDB_HeaderWriter::WaitForOverlap(int64_t position, int64_t count) {
  if (!headers_pending_.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [&] {
    if (!headers_pending_) return true;
    for (const TDB_HeaderCopy& h : job_) {
      int64_t at = h.Page->Offset() + (int64_t(h.First) << h.Page->BlockShift());
      if (at < position + count && position < at + int64_t(h.Bytes.size())) return false;
    }
    return true;
  });
}

size_t TDB_HeaderWriter::WriteHeaders() {
  TDB_FlatFile& flat = file_.FlatFile();
  size_t written = 0;
  try {
    flat.Sync();
    for (const TDB_HeaderCopy& h : job_) {
      flat.WriteAt(h.Page->Offset() + (int64_t(h.First) << h.Page->BlockShift()), h.Bytes.data(),
                   int64_t(h.Bytes.size()));
      ++written;
    }
  } catch (...) {
    LogFailure("headers not written");
  }
  return written;
}

void TDB_HeaderWriter::Release(size_t written) {
  TDB_PageGuard pages;
  for (size_t i = 0; i < job_.size(); ++i) {
    TDB_HeaderCopy& h = job_[i];
    try {
      // The page's bytes are at least as new as the copy: the next flush writes them.
      if (i >= written) h.Page->MarkDirty(h.First, h.End);
    } catch (...) {
      LogFailure("header not marked");
    }
    file_.Unpin(h.Page);
  }
}

void TDB_HeaderWriter::Run() {
  for (;;) {
    std::vector<TDB_BodyRun> runs;
    bool job = false;
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [this] { return stop_ || has_job_ || !bodies_.empty(); });
      if (!has_job_ && bodies_.empty()) return;
      runs.swap(bodies_);
      writing_bodies_ = !runs.empty();
      job = has_job_;
    }
    if (!runs.empty()) {
      WriteBodies(runs);
      {
        std::lock_guard<std::mutex> guard(lock_);
        written_.insert(written_.end(), runs.begin(), runs.end());
        writing_bodies_ = false;
      }
      changed_.notify_all();
    }
    if (job) RunJob();
  }
}

void TDB_HeaderWriter::RunJob() {
  // The job stays put while has_job_ is set: only its runner changes it then.
  size_t written = WriteHeaders();
  {
    std::lock_guard<std::mutex> guard(lock_);
    headers_pending_ = false;
  }
  changed_.notify_all();
  // Without the writer's lock: a waiter in WaitForOverlap may hold the page lock.
  Release(written);
  if (written > 0) {
    try {
      file_.FlatFile().Sync();
    } catch (...) {
      LogFailure("sync after the headers");
    }
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    TDB_RecycleHeaderCopies(job_);
    has_job_ = false;
  }
  changed_.notify_all();
}
