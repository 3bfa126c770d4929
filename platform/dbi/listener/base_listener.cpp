#include "platform/dbi/listener/base_listener.h"

using Zantor::ReferencePointer;
using Zantor::ScopedLock;
using Zantor::TCPReceivedConnectionRequest;

MrvBaseListener::MrvBaseListener(TServerNotificationCallback callback, uintptr_t user)
    : callback_(callback), user_(user) {}

MrvBaseListener::~MrvBaseListener() { listener_.Release(); }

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
