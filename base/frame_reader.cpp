#include "base/frame_reader.h"

#include <cstring>

#include "base/socket.h"
#include "base/tcp_buffer.h"
#include "base/telegram_frame.h"

int32_t CFrameReader::ReadFrom(CSocket& socket, bool& closed) {
  closed = false;
  int32_t total = 0;
  // A whole frame fits in what is held at most: more is read when it is gone.
  while (m_bytes.size() - m_at < static_cast<size_t>(telegram::kMaxTelegram)) {
    // What was handed on goes before the area grows.
    if (m_at > 0) {
      m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_at));
      m_at = 0;
    }
    const size_t held = m_bytes.size();
    m_bytes.resize(held + kReadStep);
    const int32_t got = socket.TryReceiveStream(m_bytes.data() + held, static_cast<int32_t>(kReadStep), closed);
    m_bytes.resize(held + static_cast<size_t>(got > 0 ? got : 0));
    if (got < 0) return -1;
    total += got;
    if (got < static_cast<int32_t>(kReadStep) || closed) return total;
  }
  return total;
}

void CFrameReader::Append(const uint8_t* data, size_t size) {
  if (size > 0) m_bytes.insert(m_bytes.end(), data, data + size);
}

int32_t CFrameReader::Next(CTCPBuffer& buffer) {
  int32_t used = 0;
  const int32_t result = buffer.LoadFrame(m_bytes.data() + m_at, m_bytes.size() - m_at, used);
  if (result == 0) {
    m_at += static_cast<size_t>(used);
    if (m_at == m_bytes.size()) Clear();
  }
  return result;
}

void CFrameReader::Clear() {
  m_bytes.clear();
  m_at = 0;
}
