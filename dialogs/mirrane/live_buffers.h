// The message buffers that the create exports handed out, by address. A
// handle that is not among them (never made, or destroyed already) is refused
// without touching memory.
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

#include "dialogs/mirrane/message_buffer.h"

namespace MrvPLC {

class LiveBuffers {
 public:
  // Takes the buffer; its address is the handle.
  void* Add(std::unique_ptr<CInternalDlgsMessageBuffer> buffer);
  // False for a handle that is not live.
  bool Destroy(void* handle);
  size_t Count() const;

  // body(buffer) under the lock, so that a destroy in another thread waits;
  // `refused` for a handle that is not live.
  template <class Result, class Body>
  Result With(void* handle, Result refused, Body body) {
    std::lock_guard<std::mutex> guard(lock_);
    const auto found = buffers_.find(handle);
    if (found == buffers_.end()) return refused;
    return body(*found->second);
  }

 private:
  mutable std::mutex lock_;
  std::unordered_map<void*, std::unique_ptr<CInternalDlgsMessageBuffer>> buffers_;
};

// The library's one set.
LiveBuffers& TheLiveBuffers();

}  // namespace MrvPLC
