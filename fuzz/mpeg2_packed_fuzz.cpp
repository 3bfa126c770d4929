// Packed media records handed to the MPEG-2 picture writer: either refused
// with its one error text before anything is written, or written as one run
// of payloads that together are no longer than the data.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/base/exception.h"
#include "platform/dbi/media/mpeg2_bit_stream.h"

namespace {

class CountingWriter : public CMpeg2BitStream {
 public:
  void Write(const void*, size_t length) override {
    written += length;
    ++runs;
  }
  void SetPosition(int64_t) override {}
  size_t written = 0;
  size_t runs = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CountingWriter writer;
  TMpegFrameDesc frame;
  frame.kind = 4;
  frame.y = data;
  frame.dataLength = size;
  try {
    writer.WriteFrame(frame);
  } catch (const Zantor::ZantorException& error) {
    if (std::strcmp(error.what(), "CMpeg2BitStream::WriteFrame: invalid packed media records") != 0) abort();
    if (writer.written != 0) abort();
    return 0;
  }
  if (writer.runs > 1) abort();
  // The records lie before the index and hold the payloads.
  if (writer.written > size) abort();
  writer.Finish();
  if (writer.runs > 1) abort();
  return 0;
}
