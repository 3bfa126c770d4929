#pragma once

#include <cstdint>
#include <string>

#include "framework/base/reference.h"
#include "framework/base/value_list.h"
#include "framework/comm/client_connection.h"
#include "framework/comm/thread.h"
#include "platform/dbi/server/plx_server.h"

// The end of a client object's callback thread: a stop request, 1000 ms of
// waiting and then no limit (at once on the thread itself); the reference goes.
template <class T>
void StopCallbackThread(Zantor::ReferencePointer<T>& thread) {
  constexpr uint32_t kFirstWaitMs = 1000;
  if (!thread) return;
  if (!thread->WaitFor(kFirstWaitMs)) thread->WaitFor(static_cast<uint32_t>(compat::kInfinite));
  thread.Release();
}

// The base of client objects that work through a server (null allowed; then
// every command raises EDBI 1003).
class TPlxClientBaseObject : public virtual Zantor::ReferenceBaseClass<> {
 public:
  explicit TPlxClientBaseObject(TPlxServer* server) : server_(server) {}

  TPlxServer* Server() const { return server_.Get(); }
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> GetConnection();
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> OpenLogicalChannel(uint8_t type, const std::string& name,
                                                                               Zantor::ValueList& request,
                                                                               Zantor::ValueList* answer);

 private:
  Zantor::ReferencePointer<TPlxServer> server_;
};
