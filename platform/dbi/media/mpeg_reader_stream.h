#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "framework/base/huge_stream.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/media/callback_guard.h"

// The object behind a reader handle: an export file that the media
// processor's checker reads through four callbacks over a 1 MiB buffer. The
// buffer holds the Fill bytes that end at the file's position P. An error
// raised in a callback is kept (the checker sees a failed call) and raised
// once the checker's call has returned. Calls on one object must not overlap.
class CMpegReaderStream : public Zantor::THugeFileStream, public CallbackErrorKeeper {
 public:
  static constexpr uint32_t kBufferSize = 1 << 20;

  // Opens an existing file for reading, held with a shared flock (read
  // sharing): a file an export holds gives "THugeFileStream::CheckedOpen:
  // file create/open error!" (error 32).
  explicit CMpegReaderStream(const std::u16string& file_name);
  // Over an open descriptor, which is owned (and closed) from now on.
  explicit CMpegReaderStream(int descriptor);

  // The extended check (mode 1): its result; `deliver` gets the checker's
  // description when it answered 0, else an empty text.
  int32_t GetSequenceInformation(const std::function<void(std::string_view)>& deliver);
  // The same with the description converted from UTF-8 to UTF-16.
  int32_t GetSequenceInformationW(const std::function<void(std::u16string_view)>& deliver);
  // The check with the caller's options and progress callback: its result.
  int32_t AuthenticateSequence(uint32_t options, TMpegReaderProgressCallback progress, void* progress_user);

  // The callbacks' operations.
  // Up to `length` bytes from the buffer, refilled as needed; fewer at the end.
  uint32_t BufferedRead(void* buffer, uint32_t length);
  // Inside the buffered range only the read offset moves.
  void BufferedSeek(uint64_t target);
  uint64_t BufferedTell() const;
  // True without a progress callback, else the callback's answer.
  bool AskProgress();

  uint64_t FileSize() const { return file_size_; }

  static bool ProgressCallback(void* context);
  static uint32_t ReadCallback(void* context, void* buffer, uint32_t length);
  static void SeekCallback(void* context, uint32_t position_low, uint32_t position_high);
  static int64_t TellCallback(void* context);

 private:
  // Size taken, buffer emptied, file at 0, the progress callback set.
  void StartCheck(TMpegReaderProgressCallback progress, void* progress_user);
  TM4AStreamCallbacks Callbacks(uint32_t user_value);

  std::unique_ptr<uint8_t[]> buffer_;
  uint32_t fill_ = 0;
  uint32_t read_offset_ = 0;
  uint64_t position_ = 0;  // P, where the last file read or seek left the file
  uint64_t file_size_ = 0;
  TMpegReaderProgressCallback progress_callback_ = nullptr;
  void* progress_user_ = nullptr;
};
