#include "actiondb/flat_file.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "actiondb/db_exception.h"
#include "actiondb/header_writer.h"

namespace {
constexpr int64_t kZeroFillChunk = 0x800000;
}

TDB_FlatFile::TDB_FlatFile(TDB_Env* env) : env_(env) {}

TDB_FlatFile::~TDB_FlatFile() { Close(); }

void TDB_FlatFile::OpenWith(const char* path, int options, TDB_Env::Disposition disposition) {
  Close();
  // The whole path: a path cut short would name another file.
  path_.assign(path ? path : "");
  int err = 0;
  file_ = env_->Open(path_, disposition, options, &err);
  if (!file_) DB_RaiseSystem(err, path_.c_str());
  position_ = 0;
}

void TDB_FlatFile::Open(const char* path, int options) {
  OpenWith(path, options, TDB_Env::Disposition::kOpenExisting);
}

void TDB_FlatFile::Create(const char* path, int options, bool overwrite) {
  OpenWith(path, options, overwrite ? TDB_Env::Disposition::kCreateAlways : TDB_Env::Disposition::kCreateNew);
}

void TDB_FlatFile::Close() { file_.reset(); }

TDB_EnvFile& TDB_FlatFile::File() {
  if (!file_) DB_RaiseSystem(EBADF, path_.c_str());
  return *file_;
}

void TDB_FlatFile::Seek(int64_t position) {
  File();
  if (position < 0) DB_RaiseSystem(EINVAL, path_.c_str());
  position_ = position;
}

void TDB_FlatFile::Read(void* bytes, int64_t count) {
  int64_t done = 0;
  int err = File().ReadAt(position_, bytes, count, &done);
  if (err != 0) DB_RaiseSystem(err, path_.c_str());
  position_ += done;
  if (done < count) DB_Raise(DBERR_READ_BEYOND_EOF);
}

void TDB_FlatFile::Write(const void* bytes, int64_t count) {
  WriteAt(position_, bytes, count);
  position_ += count;
}

void TDB_FlatFile::WriteAt(int64_t position, const void* bytes, int64_t count) {
  if (position < 0) DB_RaiseSystem(EINVAL, path_.c_str());
  int64_t done = 0;
  int err = File().WriteAt(position, bytes, count, &done);
  if (err != 0) DB_RaiseSystem(err, path_.c_str());
  if (done < count) DB_Raise(DBERR_WRITE_BEYOND_EOF);
}

void TDB_FlatFile::StartWriteback(int64_t position, int64_t count) {
  if (file_) file_->StartWriteback(position, count);
}

void TDB_FlatFile::WaitForHeaderCopies(int64_t position, int64_t count) {
  if (header_writer_) header_writer_->WaitForOverlap(position, count);
}

int64_t TDB_FlatFile::GetSize() {
  int64_t size = 0;
  int err = File().GetSize(&size);
  if (err != 0) DB_RaiseSystem(err, path_.c_str());
  return size;
}

void TDB_FlatFile::SetSize(int64_t size, bool zero_fill) {
  if (size < 0) DB_RaiseSystem(EINVAL, path_.c_str());
  int64_t current = GetSize();
  if (current < size && zero_fill) {
    std::vector<char> zeros(size_t(std::min(kZeroFillChunk, size - current)), 0);
    Seek(current);
    while (position_ < size) Write(zeros.data(), std::min<int64_t>(int64_t(zeros.size()), size - position_));
  } else {
    Seek(size);
  }
  int err = File().Truncate(size);
  if (err != 0) DB_RaiseSystem(err, path_.c_str());
  err = File().Sync();
  if (err != 0) DB_RaiseSystem(err, "");
}

void TDB_FlatFile::Sync() {
  int err = File().Sync();
  if (err != 0) DB_RaiseSystem(err, path_.c_str());
}
