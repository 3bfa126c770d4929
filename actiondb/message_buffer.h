// CTaviMessageBuffer: the one buffer through which the engine hands messages and
// answers to the host. Whoever writes into it holds its lock until the host's
// callback has returned.
#pragma once

#include <cstdint>

#include "actiondb/db_callbacks.h"
#include "base/critical_section.h"

namespace TaviAPI_Namespace {
class CTaviMessage;
}

class CTaviMessageBuffer {
 public:
  static constexpr int32_t kSize = 10000;

  // The process-wide buffer.
  static CTaviMessageBuffer& Instance();

  CXCriticalSection& Lock() { return lock_; }
  uint8_t* Data() { return data_; }

  // Writes message in the binary form and hands it to callback (answer false);
  // false when there is no callback or the message does not fit.
  bool Send(TDB_ActionCallback callback, void* context, TaviAPI_Namespace::CTaviMessage* message);

 private:
  CXCriticalSection lock_;
  uint8_t data_[kSize] = {};
};
