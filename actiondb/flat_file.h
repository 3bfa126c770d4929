// TDB_FlatFile: one open database file with a position, over TDB_Env.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "actiondb/db_env.h"

class TDB_HeaderWriter;

class TDB_FlatFile {
 public:
  explicit TDB_FlatFile(TDB_Env* env = TDB_Env::Default());
  ~TDB_FlatFile();
  TDB_FlatFile(const TDB_FlatFile&) = delete;
  TDB_FlatFile& operator=(const TDB_FlatFile&) = delete;

  // Opens an existing file. Failure raises a system error named by the path.
  void Open(const char* path, int options);
  // Creates a new file; fails when it exists unless overwrite is set.
  void Create(const char* path, int options, bool overwrite);
  // Closing a closed file does nothing.
  void Close();
  bool IsOpen() const { return file_ != nullptr; }
  const std::string& Path() const { return path_; }

  void Seek(int64_t position);
  // A short read raises DB_Exception 12, a short write 13; a failed call a system error.
  void Read(void* bytes, int64_t count);
  void Write(const void* bytes, int64_t count);
  // Writes at position without using or moving the file's position: safe beside
  // a Seek/Read of another thread.
  void WriteAt(int64_t position, const void* bytes, int64_t count);
  int64_t GetSize();
  // Moves the end of the file to size; with zero_fill a growing file is written
  // with zeros in 8 MiB chunks. Then the file's data is synced.
  void SetSize(int64_t size, bool zero_fill);
  // Makes everything written so far durable.
  void Sync();
  // Starts writing a written range to the disk (a hint, see TDB_EnvFile).
  void StartWriteback(int64_t position, int64_t count);
  // The writer of header copies over this file (null: none). A write of the
  // file's pages first waits for every copy it overlaps to be written.
  void SetHeaderWriter(TDB_HeaderWriter* writer) { header_writer_ = writer; }
  void WaitForHeaderCopies(int64_t position, int64_t count);

 private:
  void OpenWith(const char* path, int options, TDB_Env::Disposition disposition);
  TDB_EnvFile& File();

  TDB_Env* env_;
  std::string path_;
  std::unique_ptr<TDB_EnvFile> file_;
  int64_t position_ = 0;
  TDB_HeaderWriter* header_writer_ = nullptr;
};
