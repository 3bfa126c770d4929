// CSharedFrame: a framed telegram made once from a message and handed to every
// thread that sends the same telegram. A copy of the holder starts empty: a
// copied message is a message of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace TaviAPI_Namespace {

class CSharedFrame {
 public:
  // The telegram's bytes follow the frame in one allocation: a thread that
  // copies them reads on from the frame's own lines.
  struct TFrame {
    uint32_t Command = 0;
    int32_t RecipientAt = -1;  // where Recipient lies in the bytes (-1: nowhere)
    int64_t Recipient = 0;     // the recipient value it was made for
    size_t Size = 0;

    // A frame holding a copy of size bytes.
    static std::unique_ptr<TFrame> Make(const uint8_t* bytes, size_t size) {
      std::unique_ptr<TFrame> frame(new (::operator new(sizeof(TFrame) + size)) TFrame);
      frame->Size = size;
      if (size > 0) std::memcpy(frame.get() + 1, bytes, size);
      return frame;
    }
    static void operator delete(void* frame) { ::operator delete(frame); }
    const uint8_t* Data() const { return reinterpret_cast<const uint8_t*>(this + 1); }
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
