#pragma once

#include <cstddef>
#include <deque>

#include "compat/event.h"
#include "framework/base/critical_section.h"
#include "opc/include/taviopc.h"

// The keys of changed items on their way from the driver to one group's
// update thread. A queue that falls too far behind is replaced by the
// request to read everything again, the key {0, 0}.

namespace opc {

class TTaviOPCMessageQueue {
 public:
  static constexpr size_t kLimit = 1000;

  TTaviOPCMessageQueue() : lock_(1000), ready_(compat::EventReset::kManual) {}

  void Put(const TTaviOPCServerMatchMask& key);
  // The oldest key; false when the queue is empty.
  bool Get(TTaviOPCServerMatchMask& key);
  size_t Size();
  // Set exactly while keys are queued.
  compat::Event& Ready() { return ready_; }

 private:
  Zantor::CriticalSection lock_;
  compat::Event ready_;
  std::deque<TTaviOPCServerMatchMask> keys_;
};

}  // namespace opc
