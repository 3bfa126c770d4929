#include "platform/dbi/listener/communication_loggin.h"

#include <algorithm>
#include <cstring>
#include <utility>


#include "framework/base/buffer_pool.h"
#include "framework/comm/client_connection.h"
#include "framework/comm/payload_compression.h"
#include "framework/comm/raw_transfer.h"
#include "framework/comm/tcp_socket.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/setup/tree_streams.h"
#include "platform/dbi/server/password_secrets.h"
#include "platform/dbi/server/passwords.h"
#include "platform/dbi/server/remote_server.h"

using Zantor::Buffer;
using Zantor::CommunicationCryptHelper;
using Zantor::ReferencePointer;

namespace {

// Replies of the handshake.
constexpr uint32_t kReplyWrongPassword = 2;
constexpr uint32_t kReplyAccepted = 1;
constexpr uint32_t kReplyRefused = 5;
constexpr uint32_t kReplyClosing = 6;
// The calling server's answer to kReplyAccepted.
constexpr uint32_t kAnswerAttach = 3;
constexpr uint32_t kAnswerDeclined = 7;
// The code the callback finds before it decides.
constexpr int32_t kCodeUndecided = 3;
// States handed to the callback.
constexpr int32_t kStateChecked = 0;
constexpr int32_t kStateAttached = 1;
constexpr int32_t kStateFailed = 2;
constexpr int32_t kStateDeclined = 3;

enum class Inflated { kAsIs, kFailed, kTooLarge };

// Inflates a packet with the trailer up to the largest record; kFailed
// leaves the packet unchanged, kTooLarge is a packet that states more.
Inflated Inflate(Buffer::PtrType& packet) {
  const uint32_t size = packet->DataSize();
  if (size < 8) return Inflated::kAsIs;
  uint32_t trailer[2];
  std::memcpy(trailer, packet->Data() + size - 8, sizeof trailer);
  if (trailer[1] != Zantor::kCompressionMagic) return Inflated::kAsIs;
  if (trailer[0] > Zantor::kMaxRawRecordBytes) return Inflated::kTooLarge;
  return Zantor::DecompressPayload(packet, Zantor::kMaxRawRecordBytes) ? Inflated::kAsIs : Inflated::kFailed;
}

}  // namespace

void InitServerNotification(TServerNotification& record) {
  std::memset(&record, 0, sizeof record);
  record.Size = sizeof record;
  record.Value = 10;
  record.State = 2147483647;
}

CommunicationLogginBase::CommunicationLogginBase(ReferencePointer<Zantor::TCPReceivedConnectionRequest> socket,
                                                 ListenerPassword password, DBIHandleList* servers,
                                                 DBIHandleList* setups)
    : password_(std::move(password)), servers_(servers), setups_(setups), socket_(std::move(socket)) {}

int CommunicationLogginBase::Socket() const { return socket_ ? socket_->Socket() : -1; }

void CommunicationLogginBase::Admitted(std::shared_ptr<void> admission,
                                       std::chrono::steady_clock::time_point first_message_deadline,
                                       int transfer_ms) {
  admission_ = std::move(admission);
  first_message_deadline_ = first_message_deadline;
  transfer_ms_ = transfer_ms;
}

void CommunicationLogginBase::RenewTimeLimit() {
  if (transfer_ms_ >= 0) socket_->GetSocket()->SetTransferTimeLimit(transfer_ms_);
}

void CommunicationLogginBase::KeepSocket() {
  socket_->GetSocket()->SetTransferTimeLimit(compat::kInfinite);
  kept_ = true;
}

Buffer::PtrType CommunicationLogginBase::ReadPacket(CommunicationCryptHelper* cipher) {
  Buffer::PtrType packet = cipher != nullptr ? Zantor::ReadEncryptedBufferFromStream(socket_->GetSocket(), cipher)
                                             : Zantor::ReadBufferFromStream(socket_->GetSocket());
  // A packet that states more than a record may hold is no answer.
  if (packet && Inflate(packet) == Inflated::kTooLarge) return {};
  return packet;
}

bool CommunicationLogginBase::Reply(Buffer& packet, CommunicationCryptHelper* cipher) {
  return cipher != nullptr ? Zantor::WriteEncryptedBufferToStream(socket_->GetSocket(), &packet, cipher)
                           : Zantor::WriteBufferToStream(socket_->GetSocket(), &packet);
}

bool CommunicationLogginBase::ReplyValue(uint32_t value, CommunicationCryptHelper* cipher) {
  Buffer::PtrType packet = Zantor::BufferPool::Instance()->Allocate(4);
  packet->AppendUInt32(value);
  return Reply(*packet, cipher);
}

void CommunicationLogginBase::Run() {
  try {
    if (transfer_ms_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first_message_deadline_ -
                                                                             std::chrono::steady_clock::now());
      socket_->GetSocket()->SetTransferTimeLimit(static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT32_MAX)));
    }
    Buffer::PtrType packet = Zantor::ReadBufferFromStream(socket_->GetSocket());
    if (packet && packet->DataSize() > 0) {
      // A packet that cannot be inflated is taken as it is; one that states too much is refused.
      if (!ReadsFirstMessage() || Inflate(packet) != Inflated::kTooLarge) ProcessFirstMessage(packet, nullptr);
    } else if (packet) {
      // An empty packet asks for an encrypted session.
      Buffer::PtrType exchange = Zantor::ReadBufferFromStream(socket_->GetSocket());
      ReferencePointer<CommunicationCryptHelper> cipher(new CommunicationCryptHelper);
      Buffer::PtrType answer;
      if (exchange && cipher->HandleKeyExchangePacket(answer, exchange, 0) && answer &&
          Zantor::WriteBufferToStream(socket_->GetSocket(), answer.Get())) {
        Buffer::PtrType first = Zantor::ReadEncryptedBufferFromStream(socket_->GetSocket(), cipher.Get());
        if (first && (!ReadsFirstMessage() || Inflate(first) == Inflated::kAsIs)) {
          ProcessFirstMessage(first, cipher.Get());
        }
      }
    }
  } catch (...) {
  }
  try {
    if (!kept_ && socket_) {
      if (Zantor::TCPAsyncSocket* socket = socket_->GetSocket()) socket->Close();
    }
  } catch (...) {
  }
}

std::u16string DecodeListenerPassword(const ListenerPassword& password) {
  std::u16string decoded;
  const void* key = password.bytes.empty() ? nullptr : password.bytes.data();
  if (!DecodeStringToDigest(password.text.data(), password.text.size(), key, password.bytes.size(), decoded)) {
    decoded.clear();
  }
  return decoded;
}

ServerNotificationLoggin::ServerNotificationLoggin(ReferencePointer<Zantor::TCPReceivedConnectionRequest> socket,
                                                   ListenerPassword password, DBIHandleList* servers,
                                                   DBIHandleList* setups, TServerNotificationCallback callback,
                                                   uintptr_t user)
    : CommunicationLogginBase(std::move(socket), std::move(password), servers, setups),
      callback_(callback),
      user_(user) {
  InitServerNotification(record_);
}

void ServerNotificationLoggin::Notify(int32_t& code) {
  Zantor::ScopedLock guard(notification_lock_);
  if (callback_ == nullptr) return;
  try {
    callback_(user_, &record_, &code);
  } catch (...) {
  }
}

void ServerNotificationLoggin::SetState(int32_t code) {
  record_.State = code;
  int32_t copy = code;
  Notify(copy);
}

void ServerNotificationLoggin::ProcessFirstMessage(Buffer::PtrType& packet, CommunicationCryptHelper* cipher) {
  try {
    CallingServerMessage message = ReadCallingServerMessage(*packet);
    const std::u16string own = DecodeListenerPassword(password_);
    std::u16string received = DecipherCallingPassword(message);
    const bool match = received == own;
    OverwriteText(received);
    if (!match) {
      ReplyValue(kReplyWrongPassword, cipher);
      return;
    }
    server_name_ = std::move(message.server_name);
    xml_ = std::move(message.xml);
    const std::u16string& remote = socket_->PeerAddress().GetText();
    host_ = remote.substr(0, remote.find(u':'));
    record_.Value = message.value;
    record_.ServerName = server_name_.c_str();
    record_.PeerHost = host_.c_str();
    record_.Xml = xml_.c_str();
    std::memcpy(record_.Id, message.id, sizeof record_.Id);
    record_.State = kStateChecked;
    int32_t code = kCodeUndecided;
    Notify(code);
    RenewTimeLimit();
    switch (code) {
      case 0:
        Accept(cipher);
        break;
      case 1:
        ReplyValue(kReplyClosing, cipher);
        break;
      case 2:
      case 3:
        ReplyValue(kReplyRefused, cipher);
        ReplyValue(kReplyClosing, cipher);
        break;
      default:
        break;
    }
  } catch (...) {
    try {
      Buffer::PtrType reply = Zantor::BufferPool::Instance()->Allocate(64);
      reply->WriteString(kFailedReason);
      Reply(*reply, cipher);
    } catch (...) {
    }
  }
}

void ServerNotificationLoggin::Accept(CommunicationCryptHelper* cipher) {
  if (!ReplyValue(kReplyAccepted, cipher)) return;
  Buffer::PtrType answer = ReadPacket(cipher);
  if (!answer) Zantor::ThrowBufferUnderrun();
  const uint32_t r = answer->ReadRawUInt32();
  if (r == kAnswerDeclined) {
    SetState(kStateDeclined);
    return;
  }
  if (r != kAnswerAttach) {
    SetState(kStateFailed);
    return;
  }
  ReferencePointer<TPlxRemoteServer> server(new TPlxRemoteServer(u""));
  ReferencePointer<CPlxClientSetup> setup;
  Zantor::Guid id{};
  uint32_t value = 0;
  uint8_t byte = 0;
  if (answer->Remaining() > 0) {
    setup = new CPlxClientSetup(server.Get());
    CSetupTCPInStream in(answer);
    setup->LoadFromStream(in, 0);
    if (answer->Remaining() >= sizeof id) answer->Read(&id, sizeof id);
    if (answer->Remaining() >= sizeof value) value = answer->ReadRawUInt32();
    if (answer->Remaining() >= sizeof byte) byte = answer->ReadRawUInt8();
  }
  ReferencePointer<CommunicationCryptHelper> agreed(cipher);
  ReferencePointer<Zantor::Client::ClientConnection> connection =
      Zantor::Client::ClientConnection::CreateOnAcceptedConnection(socket_.Get(), agreed);
  KeepSocket();
  if (!connection || !connection->IsConnected() ||
      server->AttachConnection(connection, id, value, byte, true, true) != 0) {
    // The server object is dropped unregistered; its connection goes with it.
    if (connection) connection->Disconnect();
    SetState(kStateFailed);
    return;
  }
  if (servers_ != nullptr) record_.Server = servers_->Add(server);
  if (setup && setups_ != nullptr) record_.ClientSetup = setups_->Add(setup);
  SetState(kStateAttached);
}
