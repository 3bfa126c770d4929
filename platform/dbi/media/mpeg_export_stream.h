#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/base/huge_stream.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/media/callback_guard.h"
#include "platform/dbi/media/raw_video_stream.h"

class CVideoEncoderWrapper;

// Export types of a sequence.
inline constexpr uint32_t kExportTypeMpeg2 = 0;
inline constexpr uint32_t kExportTypeSigned = 4;

// The object behind an export handle: the export file and the writer of its
// running sequence, the media processor's encoder or a raw video stream (at
// most one of the two; neither while no sequence runs). Errors of the
// encoder's callbacks are kept (CallbackErrorKeeper) while the encoder call
// runs. Calls on one object must not overlap.
class CMpegExportStream : public Zantor::THugeFileStream, public CallbackErrorKeeper {
 public:
  // Creates the file: write access, always a new file, held with an exclusive
  // flock (no sharing); a file another export holds is left as it is and
  // gives "THugeFileStream::CheckedOpen: file create/open error!" (error 32).
  // The flags and attributes are not used.
  CMpegExportStream(const std::u16string& file_name, uint32_t flags_and_attributes);
  // Over an open descriptor, which is owned (and closed) from now on.
  explicit CMpegExportStream(int descriptor);
  // Stops the running sequence; a write error is dropped with a debug line.
  ~CMpegExportStream() override;

  // Stops a running sequence, then starts one of params.ExportType. A
  // refused type or a failed start leaves no sequence.
  void StartSequence(const TMpegExportSequenceParams& params);
  // Flushes and destroys the encoder, or closes the raw stream; the first
  // write error is raised after the sequence has gone.
  void StopSequence();
  bool SequenceRunning() const { return encoder_ != nullptr || raw_stream_ != nullptr; }

  struct PictureResult {
    int64_t counter = 0;
    double frame_duration = 0;
  };
  // Writes one picture through the running sequence (which must run).
  PictureResult PutImage(const TMpegExportImageParams& image);

  // The writers' three output operations. Write: the whole buffer, else the
  // stream error "THugeStream::WriteBuffer"; nothing for length 0.
  void WriteOut(const void* data, size_t length);
  uint64_t SeekOut(uint64_t offset);
  uint64_t TellOut();

  // A failed write ends the transfer and reports the bytes done, so that
  // WriteBuffer raises its stream error with the system's error code.
  uint32_t Write(const void* buffer, uint32_t count) override;

 private:
  void CreateExclusive(const std::u16string& file_name);
  void StartRawStream(const TMpegExportSequenceParams& params);

  std::unique_ptr<CVideoEncoderWrapper> encoder_;
  std::unique_ptr<CRawVideoStream> raw_stream_;
};
