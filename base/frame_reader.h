// CFrameReader: the telegram frames of a stream that is read without blocking.
// Bytes are gathered as they arrive; a frame is handed on once all of its bytes
// are there, with the checks and reports of the blocking receive
// (CTCPBuffer::ReceiveTcp). Bytes behind a frame wait for the next one.
// Frame layout: base/telegram_frame.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CSocket;
class CTCPBuffer;

class CFrameReader {
 public:
  // Reads what the socket holds without blocking: the bytes read (0 when none
  // were there, with closed set when the peer has closed), or -1 on an error.
  int32_t ReadFrom(CSocket& socket, bool& closed);
  // Bytes of the stream taken from elsewhere.
  void Append(const uint8_t* data, size_t size);
  // 0 with the next frame loaded into buffer; telegram::kFrameIncomplete when
  // its bytes are not all there yet; telegram::kErrorClosed when it is refused
  // (the stream can no longer be trusted). Throws as ReceiveTcp does for a
  // coded trailer of an unknown code.
  int32_t Next(CTCPBuffer& buffer);
  // Some bytes of a frame have arrived.
  bool HasPartial() const { return m_at < m_bytes.size(); }
  // Bytes of the next frame that have arrived.
  size_t Held() const { return m_bytes.size() - m_at; }
  void Clear();

 private:
  static constexpr size_t kReadStep = 4096;
  std::vector<uint8_t> m_bytes;
  size_t m_at = 0;  // the next frame's first byte
};
