#include "test_support.h"

#include "base/exception.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/actiondb-XXXXXX";
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (!::mkdtemp(name.data())) throw std::runtime_error("mkdtemp failed");
  path_ = name.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

uint32_t LeU32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

uint64_t LeU64(const std::vector<uint8_t>& b, size_t at) { return LeU32(b, at) | uint64_t(LeU32(b, at + 4)) << 32; }

void PutLeU32(std::vector<uint8_t>& b, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = uint8_t(value >> (8 * i));
}

void PutLeU64(std::vector<uint8_t>& b, size_t at, uint64_t value) {
  PutLeU32(b, at, uint32_t(value));
  PutLeU32(b, at + 4, uint32_t(value >> 32));
}

uint32_t FileCrc(const uint8_t* bytes, size_t count) {
  return uint32_t(crc32(0L, bytes, uInt(count))) ^ 0xFFFFFFFFu;
}

int32_t ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const EException& e) {
    return e.Code();
  }
  return 0;
}

std::vector<uint8_t> ReadBytes(const std::string& path, int64_t offset, int64_t count) {
  std::ifstream in(path, std::ios::binary);
  in.seekg(offset);
  std::vector<uint8_t> bytes(static_cast<size_t>(count));
  in.read(reinterpret_cast<char*>(bytes.data()), count);
  bytes.resize(size_t(in.gcount()));
  return bytes;
}

void WriteBytesAt(const std::string& path, int64_t offset, const std::vector<uint8_t>& bytes) {
  int fd = ::open(path.c_str(), O_WRONLY);
  if (fd < 0) throw std::runtime_error("open failed");
  ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
  ::close(fd);
  if (n != ssize_t(bytes.size())) throw std::runtime_error("pwrite failed");
}

int64_t FileSize(const std::string& path) { return int64_t(std::filesystem::file_size(path)); }

void SetFileSize(const std::string& path, int64_t size) { std::filesystem::resize_file(path, uintmax_t(size)); }

void CopyFile(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

class RecordingFile final : public TDB_EnvFile {
 public:
  RecordingFile(RecordingEnv& env, std::unique_ptr<TDB_EnvFile> file) : env_(env), file_(std::move(file)) {}

  int ReadAt(int64_t offset, void* bytes, int64_t count, int64_t* done) override {
    {
      std::lock_guard<std::mutex> guard(env_.lock_);
      env_.ops.push_back({'R', offset, count});
    }
    return file_->ReadAt(offset, bytes, count, done);
  }

  int WriteAt(int64_t offset, const void* bytes, int64_t count, int64_t* done) override {
    *done = 0;
    if (env_.before_write) env_.before_write(offset);
    std::lock_guard<std::mutex> guard(env_.lock_);
    if (env_.crashed_) return EIO;
    ++env_.writes;
    env_.ops.push_back({'W', offset, count});
    if (env_.fault_at_ != 0 && env_.writes == env_.fault_at_) {
      if (env_.fault_ == RecordingEnv::Fault::kTear) {
        int64_t torn = 0;
        int64_t keep = env_.tear_bytes_ < 0 ? count / 2 : std::min(env_.tear_bytes_, count);
        file_->WriteAt(offset, bytes, keep, &torn);
        env_.crashed_ = true;
      }
      return EIO;
    }
    return file_->WriteAt(offset, bytes, count, done);
  }

  int GetSize(int64_t* size) override { return file_->GetSize(size); }

  int Truncate(int64_t size) override {
    std::lock_guard<std::mutex> guard(env_.lock_);
    if (env_.crashed_) return EIO;
    env_.ops.push_back({'T', size, 0});
    return file_->Truncate(size);
  }

  int Sync() override {
    std::lock_guard<std::mutex> guard(env_.lock_);
    if (env_.crashed_) return EIO;
    env_.ops.push_back({'S', 0, 0});
    return file_->Sync();
  }

 private:
  RecordingEnv& env_;
  std::unique_ptr<TDB_EnvFile> file_;
};

std::unique_ptr<TDB_EnvFile> RecordingEnv::Open(const std::string& path, Disposition disposition, int options,
                                                int* err) {
  auto file = TDB_Env::Default()->Open(path, disposition, options, err);
  if (!file) return nullptr;
  return std::make_unique<RecordingFile>(*this, std::move(file));
}

void RecordingEnv::FaultAtWrite(int64_t at, Fault fault, int64_t tear_bytes) {
  fault_at_ = writes + at;
  fault_ = fault;
  tear_bytes_ = tear_bytes;
  crashed_ = false;
}

int64_t RecordingEnv::Count(char kind) const {
  int64_t n = 0;
  for (const auto& op : ops) n += op.kind == kind;
  return n;
}
