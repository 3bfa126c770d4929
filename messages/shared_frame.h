// CSharedFrame: a framed telegram made once from a message and handed to every
// thread that sends the same telegram. A copy of the holder starts empty: a
// copied message is a message of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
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

  CSharedFrame() = default;
  ~CSharedFrame() { delete m_frame.load(std::memory_order_acquire); }
  CSharedFrame(const CSharedFrame&) {}
  CSharedFrame& operator=(const CSharedFrame&) {
    Forget();
    return *this;
  }

  // The frame kept for command, or null. It lives as long as the holder (a
  // caller holds a reference of the message while it reads it).
  const TFrame* Find(uint32_t command) const {
    const TFrame* frame = m_frame.load(std::memory_order_acquire);
    return frame != nullptr && frame->Command == command ? frame : nullptr;
  }
  // Keeps frame unless one is kept already.
  void Keep(std::unique_ptr<TFrame> frame) {
    const TFrame* none = nullptr;
    if (m_frame.compare_exchange_strong(none, frame.get(), std::memory_order_acq_rel)) frame.release();
  }
  // Only while no other thread reads the frame.
  void Forget() { delete m_frame.exchange(nullptr, std::memory_order_acq_rel); }

 private:
  std::atomic<const TFrame*> m_frame{nullptr};
};

}  // namespace TaviAPI_Namespace
