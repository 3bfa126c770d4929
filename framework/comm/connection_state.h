#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/event.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/ntlm.h"

// The state of one framework connection and the per-connection objects that
// outlive single packets: the socket and the encryption state.

namespace Zantor {

class TCPAsyncSocket;
class TCPReceivedConnectionRequest;

// Shares one socket among the connection's holders.
class SocketReference : public ReferenceBaseClass<> {
 public:
  // A new, unconnected socket (outgoing connections).
  SocketReference();
  // Takes the accepted request's socket over; the request no longer owns it.
  explicit SocketReference(TCPReceivedConnectionRequest& request);

  std::shared_ptr<TCPAsyncSocket> GetSocket() const { return socket_; }

 private:
  std::shared_ptr<TCPAsyncSocket> socket_;
};

// A counted 32-bit value that holders read without a call.
template <class T>
class SharedValue : public ReferenceBaseClass<> {
 public:
  explicit SharedValue(T initial) : value_(initial) {}
  std::atomic<T>& Value() { return value_; }

 private:
  std::atomic<T> value_;
};

using SharedInt32 = SharedValue<int32_t>;

// Events that are all signalled when the connection's state changes.
class NotificationEvent : public ReferenceBaseClass<> {
 public:
  void Add(compat::Event* event);
  void Remove(compat::Event* event);
  void SignalAll();

 private:
  CriticalSection lock_{1000};
  std::vector<compat::Event*> events_;
};

class ConnectionState : public ReferenceBaseClass<> {
 public:
  enum Value : int32_t {
    kBeforeConnection = 0,
    kConnectionFailed = 1,
    kConnected = 2,
    kDisconnected = 3,
  };

  // A null encryption state gives a new one with default settings.
  ConnectionState(const ReferencePointer<SocketReference>& socket,
                  const ReferencePointer<CommunicationCryptHelper>& cipher);
  ~ConnectionState() override;

  // A change signals the notification list; the connection event is set for
  // every value but 0 and 2, which reset it.
  void SetState(int32_t state);
  int32_t State() const { return value_->load(std::memory_order_acquire); }
  // <connectionstate currentstate="Connected"/>
  std::string GetStateText() const;
  static const char* StateText(int32_t state);

  ReferencePointer<SharedInt32> GetSharedState() const { return shared_; }
  ReferencePointer<CommunicationCryptHelper> GetCipherState() const { return cipher_; }
  ReferencePointer<SocketReference> GetSocketReference() const { return socket_; }
  ReferencePointer<NotificationEvent> GetNotificationList() const { return notification_; }
  // The connection's HTTP authenticator, made on the first call (the first
  // HTTP request) and kept; a failing construction throws and a later call
  // tries again.
  ReferencePointer<NTLM> GetNtlm();
  // Manual-reset; signalled exactly while the state is failed or ended.
  compat::Event& ConnectionEvent() { return connection_event_; }

 private:
  compat::Event connection_event_{compat::EventReset::kManual, false};
  CriticalSection lock_{1000};
  ReferencePointer<SharedInt32> shared_;
  std::atomic<int32_t>* value_;
  ReferencePointer<NotificationEvent> notification_;
  ReferencePointer<SocketReference> socket_;
  ReferencePointer<CommunicationCryptHelper> cipher_;
  ReferencePointer<NTLM> ntlm_;
};

}  // namespace Zantor
