// Access units described as media blocks by one parser, as a stream's are
// (the time of the last intra frame carries over). Byte 0 bit 0: the next 8
// bytes are the frame time; the rest is the access unit. A description
// succeeds with the block's fixed fields and a known frame type, or fails
// with both headers zeroed.
//
// Every bi-predicted frame writes a line to standard error: the line goes to
// /dev/null while the parser runs, and the sanitizers report to the original
// standard error.
#include <fcntl.h>
#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/dbi/live/h264_frame_parser.h"

namespace {

int g_stderr = -1;
int g_null = -1;

bool AllZero(const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_stderr = dup(STDERR_FILENO);
  g_null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  __sanitizer_set_report_fd(reinterpret_cast<void*>(intptr_t(g_stderr)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static MRVLiveStream::TH264FrameParser parser;
  if (size < 1) return 0;
  int64_t time = 0;
  size_t at = 1;
  const bool timed = (data[0] & 1) != 0 && size >= 9;
  if (timed) {
    std::memcpy(&time, data + 1, sizeof time);
    at = 9;
  }
  MRVLiveStream::TMediaBlockHeader block;
  MRVLiveStream::TVideoFrameHeader frame;
  MRVLiveStream::H264FrameRequest request;
  request.frameTime = timed ? &time : nullptr;
  request.accessUnit = data + at;
  request.length = uint32_t(size - at);
  request.blockHeader = &block;
  request.frameHeader = &frame;
  dup2(g_null, STDERR_FILENO);
  const bool described = parser.DescribeFrame(request);
  dup2(g_stderr, STDERR_FILENO);
  if (!described) {
    if (!AllZero(&block, sizeof block) || !AllZero(&frame, sizeof frame)) abort();
    return 0;
  }
  if (block.kind != 0 || block.mediaType != 9 || block.headerLength != 80 || block.totalLength != request.length + 80) {
    abort();
  }
  const uint8_t type = frame.frameType;
  if (type != 0 && type != 1 && type != 2 && type != 5) abort();
  if (type == 0 && (frame.intraDistance != 0 || parser.LastIntraTime() != int64_t(frame.time))) abort();
  if (frame.value12 != 0xFFFFFFFF) abort();
  return 0;
}
