#include "actiondb/db_env.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

int Errno() { return errno != 0 ? errno : EIO; }

// Repeats a partial transfer until count bytes moved, the file ended (a call
// moved nothing) or a call failed.
template <class Call>
int Transfer(int64_t count, int64_t* done, Call call) {
  *done = 0;
  while (*done < count) {
    ssize_t n = call(*done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Errno();
    }
    if (n == 0) break;
    *done += n;
  }
  return 0;
}

class PosixFile final : public TDB_EnvFile {
 public:
  explicit PosixFile(int fd) : fd_(fd) {}
  ~PosixFile() override { ::close(fd_); }

  int ReadAt(int64_t offset, void* bytes, int64_t count, int64_t* done) override {
    char* p = static_cast<char*>(bytes);
    return Transfer(count, done, [&](int64_t at) { return ::pread(fd_, p + at, size_t(count - at), off_t(offset + at)); });
  }

  int WriteAt(int64_t offset, const void* bytes, int64_t count, int64_t* done) override {
    const char* p = static_cast<const char*>(bytes);
    return Transfer(count, done, [&](int64_t at) { return ::pwrite(fd_, p + at, size_t(count - at), off_t(offset + at)); });
  }

  int GetSize(int64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return Errno();
    *size = st.st_size;
    return 0;
  }

  int Truncate(int64_t size) override { return ::ftruncate(fd_, off_t(size)) == 0 ? 0 : Errno(); }

  int Sync() override { return ::fdatasync(fd_) == 0 ? 0 : Errno(); }

  void StartWriteback(int64_t offset, int64_t count) override {
    ::sync_file_range(fd_, off_t(offset), off_t(count), SYNC_FILE_RANGE_WRITE);
  }

 private:
  int fd_;
};

class PosixEnv final : public TDB_Env {
 public:
  std::unique_ptr<TDB_EnvFile> Open(const std::string& path, Disposition disposition, int options,
                                    int* err) override {
    int flags = O_RDWR | O_CLOEXEC;
    if (disposition == Disposition::kCreateNew) flags |= O_CREAT | O_EXCL;
    if (disposition == Disposition::kCreateAlways) flags |= O_CREAT;
    if (options & kOptWriteThrough) flags |= O_DSYNC;
    int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
      *err = Errno();
      return nullptr;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      *err = Errno();
      ::close(fd);
      return nullptr;
    }
    if (disposition == Disposition::kCreateAlways && ::ftruncate(fd, 0) != 0) {
      *err = Errno();
      ::close(fd);
      return nullptr;
    }
    *err = 0;
    return std::make_unique<PosixFile>(fd);
  }
};

}  // namespace

TDB_Env* TDB_Env::Default() {
  static PosixEnv env;
  return &env;
}
