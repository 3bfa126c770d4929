#include "dialogs/mirrane/live_buffers.h"

namespace MrvPLC {

void* LiveBuffers::Add(std::unique_ptr<CInternalDlgsMessageBuffer> buffer) {
  void* handle = buffer.get();
  std::lock_guard<std::mutex> guard(lock_);
  buffers_.emplace(handle, std::move(buffer));
  return handle;
}

bool LiveBuffers::Destroy(void* handle) {
  std::unique_ptr<CInternalDlgsMessageBuffer> gone;
  {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = buffers_.find(handle);
    if (found == buffers_.end()) return false;
    gone = std::move(found->second);
    buffers_.erase(found);
  }
  return true;
}

size_t LiveBuffers::Count() const {
  std::lock_guard<std::mutex> guard(lock_);
  return buffers_.size();
}

LiveBuffers& TheLiveBuffers() {
  static LiveBuffers buffers;
  return buffers;
}

}  // namespace MrvPLC
