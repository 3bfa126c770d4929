// Shared helpers of the action database tests: a temporary folder, whole-file
// byte access, and a TDB_Env that records every file operation and can fail or
// tear any write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "actiondb/db_env.h"

// Where the pages of a newly created file start, and the length of each.
constexpr int64_t kPageArea = 0x2001000;
constexpr int64_t kPageSize = 0x20000;

class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Little-endian fields of byte vectors, read and written independently of the code under test.
uint32_t LeU32(const std::vector<uint8_t>& bytes, size_t at);
uint64_t LeU64(const std::vector<uint8_t>& bytes, size_t at);
void PutLeU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
void PutLeU64(std::vector<uint8_t>& bytes, size_t at, uint64_t value);

// The header check of the database file computed with zlib: the common CRC-32
// of the bytes, complemented.
uint32_t FileCrc(const uint8_t* bytes, size_t count);

// The error code of the EException that action raises, 0 when it raises none.
int32_t ErrorOf(const std::function<void()>& action);

std::vector<uint8_t> ReadBytes(const std::string& path, int64_t offset, int64_t count);
void WriteBytesAt(const std::string& path, int64_t offset, const std::vector<uint8_t>& bytes);
int64_t FileSize(const std::string& path);
void SetFileSize(const std::string& path, int64_t size);
void CopyFile(const std::string& from, const std::string& to);

// One operation seen by RecordingEnv.
struct EnvOp {
  char kind;  // 'R' read, 'W' write, 'S' sync, 'T' truncate
  int64_t offset;
  int64_t count;
};

class RecordingEnv : public TDB_Env {
 public:
  enum class Fault { kFail, kTear };

  std::unique_ptr<TDB_EnvFile> Open(const std::string& path, Disposition disposition, int options,
                                    int* err) override;

  // The at-th write from now on (counted from 1 over every file of this env) fails with EIO
  // and writes nothing (kFail), or writes its first tear_bytes (half when
  // negative) and then fails (kTear). After a tear every later write and sync
  // fails as well: the process died.
  void FaultAtWrite(int64_t at, Fault fault, int64_t tear_bytes = -1);
  void ClearFault() { fault_at_ = 0; crashed_ = false; }

  // Called before every write, outside the env's lock: a test can hold a write here.
  std::function<void(int64_t offset)> before_write;

  // Read while no file of the env is in use.
  std::vector<EnvOp> ops;
  int64_t writes = 0;
  int64_t Count(char kind) const;

 private:
  friend class RecordingFile;
  std::mutex lock_;  // files of the env may be used by several threads
  int64_t fault_at_ = 0;
  Fault fault_ = Fault::kFail;
  int64_t tear_bytes_ = -1;
  bool crashed_ = false;
};
