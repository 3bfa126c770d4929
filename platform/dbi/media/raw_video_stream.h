#pragma once

#include <cstdint>

#include "platform/dbi/include/PlxDBI.h"

// A writer that turns the pictures of one sequence into bytes of the export
// file (the MPEG-2 stream, the signed H.264/HEVC stream). Close writes the
// closing data once; a stream destroyed before it was closed closes itself
// and drops a write error (CloseDroppingErrors in the destructor).
class CRawVideoStream {
 public:
  CRawVideoStream() = default;
  CRawVideoStream(const CRawVideoStream&) = delete;
  CRawVideoStream& operator=(const CRawVideoStream&) = delete;
  virtual ~CRawVideoStream() = default;

  // Writes one picture; returns the stream's counter afterwards. A failed
  // write leaves the counter as it was.
  virtual int64_t PutImage(const TMpegExportImageParams& image) = 0;
  // Milliseconds per counter step.
  virtual double FrameDuration() const = 0;
  // Ends the stream; later calls write nothing.
  virtual void Close() = 0;

 protected:
  // For the destructors of the implementations: Close, its error as a debug line.
  void CloseDroppingErrors(const char* stream_name) noexcept;
};
