#pragma once

#include <cstdint>
#include <string>

#include "platform/dbi/media/mpeg2_bit_stream.h"
#include "platform/dbi/media/raw_video_stream.h"

class CMpegExportStream;

// Export type 0: the pictures of a sequence through the MPEG-2 writer into
// the export file. The counter counts the pictures the writer writes: each
// image adds its repeat count, the time to the next image in frame periods
// of the stream's frame rate (30 Hz for 480 or 240 lines, else 25 Hz), at
// most 30 s of it, at least one picture when the next image is not later.
class CMpegRawStream : public CRawVideoStream {
 public:
  static constexpr double kNtscFramePeriod = 1000.0 / 30;
  static constexpr double kPalFramePeriod = 1000.0 / 25;

  // Fills the writer's record once from the sequence (the user text copied).
  CMpegRawStream(CMpegExportStream& output, const TMpegExportSequenceParams& params);
  // Finishes the writer's stream unless Close did.
  ~CMpegRawStream() override;

  int64_t PutImage(const TMpegExportImageParams& image) override;
  double FrameDuration() const override;
  // Lets the writer finish its stream (end code 00 00 01 B7).
  void Close() override;

  // The pictures one image counts.
  static int32_t RepeatCount(int64_t time, int64_t next_time, bool ntsc);
  // The writer's frame kind of an image kind: 1 -> 2, 2 -> 3, 3 -> 4, else 0.
  static int32_t FrameKind(uint32_t image_kind);

 private:
  // The writer with the export file as its sink.
  class Writer : public CMpeg2BitStream {
   public:
    explicit Writer(CMpegExportStream& output) : output_(output) {}
    void Write(const void* data, size_t length) override;
    void SetPosition(int64_t offset) override;

   private:
    CMpegExportStream& output_;
  };

  Writer writer_;
  std::string user_text_;
  TMpegFrameDesc frame_;
  int64_t counter_ = 0;
  bool closed_ = false;
};
