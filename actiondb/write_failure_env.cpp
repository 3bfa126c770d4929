#include "actiondb/write_failure_env.h"

#include <cerrno>

namespace {

class NotedFile final : public TDB_EnvFile {
 public:
  NotedFile(TDB_WriteFailureEnv& env, std::unique_ptr<TDB_EnvFile> file) : env_(env), file_(std::move(file)) {}

  int ReadAt(int64_t offset, void* bytes, int64_t count, int64_t* done) override {
    return file_->ReadAt(offset, bytes, count, done);
  }
  int WriteAt(int64_t offset, const void* bytes, int64_t count, int64_t* done) override {
    const int err = file_->WriteAt(offset, bytes, count, done);
    if (err != 0) {
      env_.Note(err);
    } else if (*done < count) {
      env_.Note(EIO);
    }
    return err;
  }
  int GetSize(int64_t* size) override { return file_->GetSize(size); }
  int Truncate(int64_t size) override { return Noted(file_->Truncate(size)); }
  int Sync() override { return Noted(file_->Sync()); }
  void StartWriteback(int64_t offset, int64_t count) override { file_->StartWriteback(offset, count); }

 private:
  int Noted(int err) {
    if (err != 0) env_.Note(err);
    return err;
  }

  TDB_WriteFailureEnv& env_;
  std::unique_ptr<TDB_EnvFile> file_;
};

}  // namespace

std::unique_ptr<TDB_EnvFile> TDB_WriteFailureEnv::Open(const std::string& path, Disposition disposition,
                                                       int options, int* err) {
  std::unique_ptr<TDB_EnvFile> file = inner_->Open(path, disposition, options, err);
  if (!file) return nullptr;
  return std::make_unique<NotedFile>(*this, std::move(file));
}

void TDB_WriteFailureEnv::Note(int err) {
  int none = 0;
  first_.compare_exchange_strong(none, err);
}
