#include "opc/opc_message_queue.h"

#include "opc/opc_trace.h"

namespace opc {

void TTaviOPCMessageQueue::Put(const TTaviOPCServerMatchMask& key) {
  Zantor::ScopedLock guard(lock_);
  const size_t queued = keys_.size();
  if (queued <= kLimit) {
    if (queued == 0) ready_.Set();
    keys_.push_back(key);
    return;
  }
  if (TraceCalls()) Zantor::DebugOut("QUE", Zantor::kDebugOutWarning, 32) << "QUEUE OVERFLOW, INITIATE RESYNC";
  keys_.clear();
  keys_.push_back(TTaviOPCServerMatchMask{0, 0});
}

bool TTaviOPCMessageQueue::Get(TTaviOPCServerMatchMask& key) {
  Zantor::ScopedLock guard(lock_);
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  if (keys_.empty()) ready_.Reset();
  return true;
}

size_t TTaviOPCMessageQueue::Size() {
  Zantor::ScopedLock guard(lock_);
  return keys_.size();
}

}  // namespace opc
