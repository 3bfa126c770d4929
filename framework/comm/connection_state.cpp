#include "framework/comm/connection_state.h"

#include <algorithm>

#include "framework/comm/statistics_text.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/tcp_socket.h"

namespace Zantor {

SocketReference::SocketReference() : socket_(std::make_shared<TCPAsyncSocket>()) {}

SocketReference::SocketReference(TCPReceivedConnectionRequest& request) : socket_(request.TakeSocketObject()) {}

void NotificationEvent::Add(compat::Event* event) {
  ScopedLock lock(lock_);
  events_.push_back(event);
}

void NotificationEvent::Remove(compat::Event* event) {
  ScopedLock lock(lock_);
  auto at = std::find(events_.begin(), events_.end(), event);
  if (at != events_.end()) events_.erase(at);
}

void NotificationEvent::SignalAll() {
  ScopedLock lock(lock_);
  for (compat::Event* event : events_) event->Set();
}

ConnectionState::ConnectionState(const ReferencePointer<SocketReference>& socket,
                                 const ReferencePointer<CommunicationCryptHelper>& cipher)
    : shared_(new SharedInt32(kBeforeConnection)),
      value_(&shared_->Value()),
      notification_(new NotificationEvent),
      socket_(socket),
      cipher_(cipher ? cipher : ReferencePointer<CommunicationCryptHelper>(new CommunicationCryptHelper)) {}

ConnectionState::~ConnectionState() = default;

void ConnectionState::SetState(int32_t state) {
  ScopedLock lock(lock_);
  const int32_t old = value_->exchange(state, std::memory_order_acq_rel);
  if (old != state) notification_->SignalAll();
  if (state == kBeforeConnection || state == kConnected) {
    connection_event_.Reset();
  } else {
    connection_event_.Set();
  }
}

ReferencePointer<NTLM> ConnectionState::GetNtlm() {
  ScopedLock lock(lock_);
  if (!ntlm_) ntlm_ = new NTLM;
  return ntlm_;
}

const char* ConnectionState::StateText(int32_t state) {
  switch (state) {
    case kBeforeConnection:
      return "BeforeConnection";
    case kConnectionFailed:
      return "ConnectionFailed";
    case kConnected:
      return "Connected";
    case kDisconnected:
      return "Disconnected";
    default:
      return "Unknown";
  }
}

std::string ConnectionState::GetStateText() const {
  return StatisticsElement("connectionstate", {{"currentstate", StateText(State())}}, true);
}

}  // namespace Zantor
