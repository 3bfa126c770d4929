// The one door of the database to the file system. Every read, write, size change
// and sync of a database file goes through a TDB_Env, so that tests can put a torn
// write or an I/O error at any write and check what survives.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class TDB_EnvFile {
 public:
  virtual ~TDB_EnvFile() = default;
  // Each call returns 0 or an errno value. A short transfer returns 0 with *done < count.
  virtual int ReadAt(int64_t offset, void* bytes, int64_t count, int64_t* done) = 0;
  virtual int WriteAt(int64_t offset, const void* bytes, int64_t count, int64_t* done) = 0;
  virtual int GetSize(int64_t* size) = 0;
  virtual int Truncate(int64_t size) = 0;
  // Makes the written data durable.
  virtual int Sync() = 0;
  // Starts writing a range to the disk without waiting: a later Sync has less
  // to wait for. Only a hint; it makes nothing durable.
  virtual void StartWriteback(int64_t offset, int64_t count) {
    (void)offset;
    (void)count;
  }
};

class TDB_Env {
 public:
  enum class Disposition { kOpenExisting, kCreateNew, kCreateAlways };

  // Option bits of TDB_FlatFile.
  static constexpr int kOptHiddenSystem = 1;  // no meaning on Linux
  static constexpr int kOptTemporary = 2;     // no meaning on Linux
  static constexpr int kOptWriteThrough = 4;  // every write reaches the disk before it returns
  static constexpr int kOptNoBuffering = 8;   // no meaning here: buffers are not aligned

  virtual ~TDB_Env() = default;
  // Opens with read and write access, exclusively (a second open of the same file
  // fails with EWOULDBLOCK) and not inherited by child processes. New files get
  // mode 0600. Returns null with *err set on failure.
  virtual std::unique_ptr<TDB_EnvFile> Open(const std::string& path, Disposition disposition, int options,
                                            int* err) = 0;

  // The real file system.
  static TDB_Env* Default();
};
