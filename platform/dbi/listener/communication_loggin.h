#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/tcp_listener.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/listener/calling_message.h"
#include "platform/dbi/support/work_item.h"

// The handshake of one accepted connection, run on a pool thread: the first
// packet (plain, compressed, or after a key exchange enciphered) is handed to
// ProcessFirstMessage; the socket is closed afterwards unless it was kept.
// A compressed packet is inflated only for a work item that reads its
// contents, and only up to the largest record (4 MiB): a first packet that
// states more closes the connection unanswered. Once admitted by the
// listener's gate, the first message must be complete by the gate's
// deadline, and every later transfer of the handshake takes at most the
// gate's time again (the callback's own time not counted).

// The listener's own password in its stored form (bytes empty: none).
struct ListenerPassword {
  std::string text;
  std::vector<uint8_t> bytes;
};

class CommunicationLogginBase : public Zantor::RefCntQueueUserWorkItem {
 public:
  CommunicationLogginBase(Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> socket,
                          ListenerPassword password, DBIHandleList* servers, DBIHandleList* setups);

  void Run() override;
  // The accepted socket's descriptor while no socket object has taken it, else -1.
  int Socket() const;
  const Zantor::IPAddress& PeerAddress() const { return socket_->PeerAddress(); }
  // The gate's hold on the connection, kept until the item goes; the first
  // message's deadline and the time of each later transfer.
  void Admitted(std::shared_ptr<void> admission, std::chrono::steady_clock::time_point first_message_deadline,
                int transfer_ms);
  // Called by Run; `cipher` is null for a plain session.
  virtual void ProcessFirstMessage(Zantor::Buffer::PtrType& packet, Zantor::CommunicationCryptHelper* cipher) = 0;
  virtual bool IsSpecial() { return false; }
  // False for a work item that never looks into the first packet.
  virtual bool ReadsFirstMessage() const { return true; }
  virtual void SetState(int32_t code) = 0;
  const ListenerPassword& Password() const { return password_; }

 protected:
  // Through the plain or the encrypted writer; false when it fails.
  bool Reply(Zantor::Buffer& packet, Zantor::CommunicationCryptHelper* cipher);
  bool ReplyValue(uint32_t value, Zantor::CommunicationCryptHelper* cipher);
  // The next packet of the session, inflated when it carries the trailer; null for none.
  Zantor::Buffer::PtrType ReadPacket(Zantor::CommunicationCryptHelper* cipher);
  // The socket stays open for its new owner, without the handshake's time limit.
  void KeepSocket();
  // Each transfer from here on takes at most the gate's time (none without a gate).
  void RenewTimeLimit();

  ListenerPassword password_;
  DBIHandleList* servers_;
  DBIHandleList* setups_;
  Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> socket_;

 private:
  bool kept_ = false;
  std::shared_ptr<void> admission_;
  std::chrono::steady_clock::time_point first_message_deadline_{};
  int transfer_ms_ = -1;  // -1: not admitted, no time limits
};

class RawListenerLoggin : public CommunicationLogginBase {
 public:
  using CommunicationLogginBase::CommunicationLogginBase;
  void ProcessFirstMessage(Zantor::Buffer::PtrType&, Zantor::CommunicationCryptHelper*) override {}
  void SetState(int32_t) override {}
  bool ReadsFirstMessage() const override { return false; }
};

// The own password decoded; "" when decoding fails.
std::u16string DecodeListenerPassword(const ListenerPassword& password);

class ServerNotificationLoggin : public CommunicationLogginBase {
 public:
  ServerNotificationLoggin(Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> socket,
                           ListenerPassword password, DBIHandleList* servers, DBIHandleList* setups,
                           TServerNotificationCallback callback, uintptr_t user);

  void ProcessFirstMessage(Zantor::Buffer::PtrType& packet, Zantor::CommunicationCryptHelper* cipher) override;
  void SetState(int32_t code) override;

  static constexpr const char* kFailedReason = "Failed reason Exception";

 private:
  // The callback with a copy of `code` under the notification lock; its
  // exceptions are swallowed.
  void Notify(int32_t& code);
  void Accept(Zantor::CommunicationCryptHelper* cipher);

  Zantor::CriticalSection notification_lock_{1000};
  TServerNotificationCallback callback_;
  uintptr_t user_;
  TServerNotification record_{};
  std::u16string server_name_;
  std::u16string host_;
  std::string xml_;
};

// Size 80, value 10, texts null, handles 0, id zero, state 2147483647.
void InitServerNotification(TServerNotification& record);
