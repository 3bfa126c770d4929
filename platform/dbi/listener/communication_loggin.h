#pragma once

#include <cstdint>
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
  // Called by Run; `cipher` is null for a plain session.
  virtual void ProcessFirstMessage(Zantor::Buffer::PtrType& packet, Zantor::CommunicationCryptHelper* cipher) = 0;
  virtual bool IsSpecial() { return false; }
  virtual void SetState(int32_t code) = 0;
  const ListenerPassword& Password() const { return password_; }

 protected:
  // Through the plain or the encrypted writer; false when it fails.
  bool Reply(Zantor::Buffer& packet, Zantor::CommunicationCryptHelper* cipher);
  bool ReplyValue(uint32_t value, Zantor::CommunicationCryptHelper* cipher);
  // The next packet of the session, inflated when it carries the trailer; null for none.
  Zantor::Buffer::PtrType ReadPacket(Zantor::CommunicationCryptHelper* cipher);
  void KeepSocket() { kept_ = true; }

  ListenerPassword password_;
  DBIHandleList* servers_;
  DBIHandleList* setups_;
  Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> socket_;

 private:
  bool kept_ = false;
};

class RawListenerLoggin : public CommunicationLogginBase {
 public:
  using CommunicationLogginBase::CommunicationLogginBase;
  void ProcessFirstMessage(Zantor::Buffer::PtrType&, Zantor::CommunicationCryptHelper*) override {}
  void SetState(int32_t) override {}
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
