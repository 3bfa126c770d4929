#include "platform/dbi/server/internal_switch.h"

#include "compat/event.h"
#include "compat/wait.h"
#include "framework/base/element_text.h"
#include "framework/base/exception.h"
#include "framework/comm/connection_state.h"
#include "platform/dbi/server/command_request.h"

using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;

namespace {

constexpr char kThreadName[] = "InternalSwitchDBI callback";
constexpr char kInfoElement[] = "DBIInternalSwitchinfo";

}  // namespace

InternalSwitchDBICallbackThread::InternalSwitchDBICallbackThread(TPlxInternalSwitchCallback callback, void* user,
                                                                 TInternalSwitchClient& client,
                                                                 const ReferencePointer<ClientConnection>& channel)
    : Thread(kThreadName), callback_(callback), user_(user), client_(client), channel_(channel) {}

std::string InternalSwitchDBICallbackThread::GetInfoText() {
  std::string text;
  Zantor::Text::AppendStartTag(text, kInfoElement);
  Zantor::Text::AppendEndTag(text, kInfoElement);
  return text;
}

void InternalSwitchDBICallbackThread::ThreadMain() {
  Zantor::IPacketHandling* connection = channel_->Connection();
  if (connection == nullptr) return;
  const ReferencePointer<Zantor::ConnectionState> state = connection->GetConnectionState();
  compat::Event& terminate = StopEvent();
  compat::Event& lost = state->ConnectionEvent();
  compat::Event& received = *channel_->NewBuffersReceivedEvent();
  for (;;) {
    try {
      compat::WaitAny({terminate, lost, received}, kWaitMs);
      if (terminate.Wait(0)) return;
      if (lost.Wait(0)) {
        // What arrived before the loss is handed out before it.
        DeliverReceived();
        Call(PLXDBI_SWITCH_LOST, nullptr, 0);
        return;
      }
      // A notification that fails is counted as dropped; the ones queued
      // behind it follow without waiting for another packet.
      bool more = true;
      try {
        more = DeliverOne();
      } catch (...) {
      }
      if (more) received.Set();
    } catch (...) {
      // a pass's failure ends only that pass
    }
  }
}

void InternalSwitchDBICallbackThread::DeliverReceived() {
  for (;;) {
    try {
      if (!DeliverOne()) return;
    } catch (...) {
      // that notification is counted as dropped; the next one follows
    }
  }
}

bool InternalSwitchDBICallbackThread::DeliverOne() {
  Zantor::Buffer::PtrType buffer;
  if (!channel_->Connection()->TakeNextReceived(buffer)) return false;
  SwitchNotification notification;
  try {
    if (!ReadSwitchNotification(*buffer, notification)) {
      client_.CountDropped();
      return true;
    }
  } catch (...) {
    client_.CountDropped();
    throw;
  }
  if (notification.kind == PLXDBI_SWITCH_DATA) {
    Call(notification.kind, notification.record, notification.length);
  } else {
    Call(notification.kind, nullptr, 0);
  }
  return true;
}

void InternalSwitchDBICallbackThread::Call(int32_t kind, const void* data, int32_t length) {
  if (callback_ != nullptr) callback_(user_, kind, data, length);
}

TInternalSwitchClient::TInternalSwitchClient(TPlxServer* server)
    : TPlxClientBaseObject(server), supported_(server != nullptr && server->SupportsInternalSwitch()) {}

TInternalSwitchClient::~TInternalSwitchClient() { CloseCallback(); }

void TInternalSwitchClient::OpenPushCallback(TPlxInternalSwitchCallback callback, void* user) {
  if (!supported_) return;
  CloseCallback();
  OpenChannel();
  thread_ = new InternalSwitchDBICallbackThread(callback, user, *this, channel_);
  thread_->Start();
}

bool TInternalSwitchClient::OpenChannel() {
  if (!supported_) return false;
  Zantor::ValueList request;
  Zantor::ValueList answer;
  channel_ = OpenLogicalChannel(kInternalSwitchChannelType, kInternalSwitchChannelName, request, &answer);
  return true;
}

void TInternalSwitchClient::CloseCallback() {
  if (!channel_) return;
  StopCallbackThread(thread_);
  CloseChannel();
}

void TInternalSwitchClient::CloseChannel() {
  ReferencePointer<ClientConnection> channel;
  channel.MoveAssign(channel_);
  if (channel && channel->IsConnected()) {
    Zantor::ValueList request;
    Zantor::ValueList answer;
    channel->CloseLogicalChannel(request, answer);
  }
}

void TInternalSwitchClient::Send(const void* data, int32_t length, uint8_t trailing) {
  if (length < 0 || (length > 0 && data == nullptr)) {
    Zantor::ThrowInvalidParameter("Length", "TInternalSwitchClient::Send");
  }
  if (!supported_ || !channel_) return;
  const ReferencePointer<ClientConnection> connection = GetConnection();
  if (!connection->IsConnected()) return;
  Zantor::Client::CommandRequest request(connection, kInternalSwitchGroup, kInternalSwitchSendCommand,
                                         kSendCapacity);
  request.Request().AppendInt32(length);
  if (length != 0) {
    request.Request().Append(data, static_cast<size_t>(length));
    request.Request().AppendUInt8(trailing);
  }
  request.SendOneWay(false);
}
