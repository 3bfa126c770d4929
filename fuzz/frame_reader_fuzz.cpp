// Frames gathered without blocking against the blocking receive: the first
// byte of the input picks the piece size in which the rest reaches the frame
// reader; every frame it hands on, and where it refuses, must be what the
// blocking receive of the same bytes gives.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/frame_reader.h"
#include "base/qsmii_buf.h"
#include "base/socket.h"
#include "base/telegram_frame.h"
#include "fuzz/fuzz_peer.h"

namespace {

using Outcome = std::vector<std::string>;

std::string Payload(CQSMIIBuf& buffer) {
  std::string payload(static_cast<size_t>(buffer.GetLength()), '\0');
  if (!payload.empty()) buffer.PeekBytes(payload.data(), static_cast<int32_t>(payload.size()));
  return payload;
}

// The frames of the blocking receive, then "refused", "thrown" or "incomplete".
Outcome Blocking(const uint8_t* data, size_t size) {
  Outcome out;
  const int stream = fuzz_peer::StreamOf(data, size);
  if (stream < 0) return out;
  CSocket connection(false, 0);
  TAcceptedSocket accepted;
  accepted.socket = stream;
  connection.Attach(accepted);
  CQSMIIBuf buffer;
  for (;;) {
    bool timed_out = false;
    int32_t result;
    try {
      result = buffer.ReceiveTcp(connection, 1, timed_out);
    } catch (const EException&) {
      out.push_back("thrown");
      break;
    }
    if (result != 0) {
      // The peer's close in the middle of a frame, or before one.
      out.push_back(result == telegram::kErrorClosed ? "refused" : "error");
      break;
    }
    out.push_back(Payload(buffer));
  }
  return out;
}

Outcome Gathered(const uint8_t* data, size_t size, size_t piece) {
  Outcome out;
  CFrameReader frames;
  CQSMIIBuf buffer;
  for (size_t at = 0;; at += piece) {
    if (at < size) frames.Append(data + at, std::min(piece, size - at));
    int32_t result;
    try {
      while ((result = frames.Next(buffer)) == 0) out.push_back(Payload(buffer));
    } catch (const EException&) {
      out.push_back("thrown");
      return out;
    }
    if (result != telegram::kFrameIncomplete) {
      out.push_back("refused");
      return out;
    }
    // The stream's end: what is left is a frame cut short.
    if (at >= size) {
      out.push_back("refused");
      return out;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t piece = 1 + data[0] % 64;
  const Outcome blocking = Blocking(data + 1, size - 1);
  const Outcome gathered = Gathered(data + 1, size - 1, piece);
  if (blocking != gathered) __builtin_trap();
  return 0;
}
