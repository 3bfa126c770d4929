// Byte streams under the registry tree: the abstract TRegStream, a stream over a
// C file and a stream over memory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/exception.h"

// Errors of the registry tree and its stream (error code 0, category 220).
class EQsmRegistry : public EException {
 public:
  explicit EQsmRegistry(const char* message);
};

class TRegStream {
 public:
  virtual ~TRegStream() = default;
  // Writes exactly length bytes; raises "Registry stream write error." otherwise.
  virtual void Write(const void* data, size_t length) = 0;
  // Reads exactly length bytes (0 does nothing); raises "Registry stream read error."
  // when fewer came.
  virtual void Read(void* data, size_t length) = 0;
  // The number of bytes left to read, or -1 when the stream cannot tell.
  // Readers ask it often: it must be cheap.
  virtual int64_t Remaining() const { return -1; }
};

// A stream over a C file: either one that the caller opened (not closed here) or
// one opened by name and owned. A file that did not open fails every Read and Write.
// One thread uses a stream and its file at a time: the file is not locked per call.
class TRegFileStream : public TRegStream {
 public:
  enum class Mode { kRead, kWrite };

  explicit TRegFileStream(FILE* file);
  // kRead opens for reading; kWrite creates or truncates and opens for reading and
  // writing, with mode 0600 for a new file (setups hold password digests).
  TRegFileStream(const char* file_name, Mode mode);
  ~TRegFileStream() override;
  TRegFileStream(const TRegFileStream&) = delete;
  TRegFileStream& operator=(const TRegFileStream&) = delete;

  bool IsOpen() const { return file_ != nullptr; }
  void Write(const void* data, size_t length) override;
  void Read(void* data, size_t length) override;
  int64_t Remaining() const override;
  // Flushes the C buffers; raises the write error when that fails.
  void Flush();

 private:
  static constexpr int64_t kNotAsked = -2;

  FILE* file_;
  bool owned_;
  // Asked of the file once, then counted down by the reads; a write asks again.
  mutable int64_t remaining_ = kNotAsked;
};

// A stream that reads from its own copy of a block of bytes and appends what is
// written to a buffer of its own.
class TRegMemoryStream : public TRegStream {
 public:
  TRegMemoryStream() = default;
  explicit TRegMemoryStream(std::string input) : input_(std::move(input)) {}

  void Write(const void* data, size_t length) override;
  void Read(void* data, size_t length) override;
  int64_t Remaining() const override { return static_cast<int64_t>(input_.size() - position_); }

  const std::string& Written() const { return output_; }
  size_t Position() const { return position_; }

 private:
  std::string input_;
  size_t position_ = 0;
  std::string output_;
};
