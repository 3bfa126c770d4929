#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/comm/tcp_listener.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/listener/communication_loggin.h"
#include "platform/dbi/listener/first_message_gate.h"

// A TCP listener whose accept thread ("RawTCPListenThread") hands each
// accepted connection to OnAccept, one at a time under the accept lock.
// Handshakes go through the listener's gate (first_message_gate.h), made anew
// at each StartListen.

class MrvBaseListener : public Zantor::ReferenceBaseClass<> {
 public:
  MrvBaseListener(TServerNotificationCallback callback, uintptr_t user);
  ~MrvBaseListener() override;

  // Restarts on the port with the password (text null: empty; bytes null or
  // count 0: none). The framework's socket errors pass on.
  void StartListen(int32_t port, const char* password_text, const uint8_t* password_bytes, uint32_t byte_count);
  // Stops the accept thread and waits for it; nothing when not listening.
  void StopListen();
  bool Listening();
  // The gate's limits from the next StartListen on.
  void SetLimits(const ListenerLimits& limits);

  virtual void OnAccept(Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> socket) = 0;

 protected:
  ListenerPassword Password();
  // Hands the connection's handshake to the gate; it runs once the peer sends.
  void Admit(const Zantor::ReferencePointer<CommunicationLogginBase>& loggin);

  Zantor::CriticalSection control_lock_{1000};
  TServerNotificationCallback callback_;
  uintptr_t user_;

 private:
  static void Accepted(void* context, Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> request,
                       int32_t port);

  Zantor::ReferencePointer<Zantor::RawTCPListener> listener_;
  Zantor::CriticalSection accept_lock_{1000};
  ListenerPassword password_;
  ListenerLimits limits_;
  // Made before the accept thread starts and dropped after it ended.
  std::unique_ptr<FirstMessageGate> gate_;
};
