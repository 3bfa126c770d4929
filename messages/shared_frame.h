// CSharedFrame: a framed telegram made once from a message and handed to every
// thread that sends the same telegram. A copy of the holder starts empty: a
// copied message is a message of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace TaviAPI_Namespace {

class CSharedFrame {
 public:
  struct TFrame {
    uint32_t Command = 0;
    int64_t Recipient = 0;    // the recipient value it was made for
    int32_t RecipientAt = -1;  // where that value lies in Bytes (-1: nowhere)
    std::vector<uint8_t> Bytes;
  };
  using TFramePtr = std::shared_ptr<const TFrame>;

  CSharedFrame() = default;
  CSharedFrame(const CSharedFrame&) {}
  CSharedFrame& operator=(const CSharedFrame&) {
    Forget();
    return *this;
  }

  // The frame kept for command, or null.
  TFramePtr Find(uint32_t command) const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_frame != nullptr && m_frame->Command == command ? m_frame : nullptr;
  }
  // Keeps frame unless one is kept already.
  void Keep(TFramePtr frame) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_frame == nullptr) m_frame = std::move(frame);
  }
  void Forget() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_frame.reset();
  }

 private:
  mutable std::mutex m_lock;
  TFramePtr m_frame;
};

}  // namespace TaviAPI_Namespace
