#include "platform/dbi/listener/base_listener.h"

#include <netinet/in.h>

using Zantor::ReferencePointer;
using Zantor::ScopedLock;
using Zantor::TCPReceivedConnectionRequest;

MrvBaseListener::MrvBaseListener(TServerNotificationCallback callback, uintptr_t user)
    : callback_(callback), user_(user) {}

MrvBaseListener::~MrvBaseListener() {
  listener_.Release();
  gate_.reset();
}

void MrvBaseListener::StartListen(int32_t port, const char* password_text, const uint8_t* password_bytes,
                                  uint32_t byte_count) {
  StopListen();
  ReferencePointer<Zantor::RawTCPListener> previous;
  ScopedLock guard(control_lock_);
  previous.MoveAssign(listener_);
  password_.text = password_text != nullptr ? password_text : "";
  if (password_bytes != nullptr && byte_count > 0) {
    password_.bytes.assign(password_bytes, password_bytes + byte_count);
  } else {
    password_.bytes.clear();
  }
  gate_ = std::make_unique<FirstMessageGate>(port, limits_);
  listener_ = new Zantor::RawTCPListener(port, this, &MrvBaseListener::Accepted);
}

void MrvBaseListener::StopListen() {
  ReferencePointer<Zantor::RawTCPListener> listener;
  {
    ScopedLock guard(control_lock_);
    listener.MoveAssign(listener_);
  }
  // The listener's destructor stops its accept thread and waits without
  // limit; outside the control lock, which a hand-over in progress may need.
  listener.Release();
  // No accept thread is left to use the gate; its waiting connections close.
  std::unique_ptr<FirstMessageGate> gate;
  {
    ScopedLock guard(control_lock_);
    if (!listener_) gate.swap(gate_);
  }
}

void MrvBaseListener::SetLimits(const ListenerLimits& limits) {
  ScopedLock guard(control_lock_);
  limits_ = limits;
}

void MrvBaseListener::Admit(const ReferencePointer<CommunicationLogginBase>& loggin) {
  const sockaddr* peer = loggin->PeerAddress().Address();
  const uint32_t address = peer->sa_family == AF_INET ? reinterpret_cast<const sockaddr_in*>(peer)->sin_addr.s_addr : 0;
  // StopListen takes the gate away under the same lock.
  ScopedLock guard(control_lock_);
  if (gate_) gate_->Admit(loggin, address);
}

bool MrvBaseListener::Listening() {
  ScopedLock guard(control_lock_);
  return bool(listener_);
}

ListenerPassword MrvBaseListener::Password() { return password_; }

void MrvBaseListener::Accepted(void* context, ReferencePointer<TCPReceivedConnectionRequest> request, int32_t) {
  auto* self = static_cast<MrvBaseListener*>(context);
  try {
    ScopedLock guard(self->accept_lock_);
    self->OnAccept(request);
  } catch (...) {
  }
}
