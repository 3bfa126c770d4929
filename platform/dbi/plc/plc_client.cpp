#include "platform/dbi/plc/plc_client.h"

#include <exception>

#include "compat/event.h"
#include "framework/base/registry.h"
#include "framework/base/value_list.h"
#include "framework/comm/connection_state.h"
#include "platform/dbi/plc/plc_exception.h"
#include "platform/dbi/server/command_request.h"
#include "platform/dbi/server/remote_server.h"

using PlxPLC::PlxPLCException;
using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;

namespace {

bool ReadNoResponseOnSendAction() {
  const Zantor::RegistryKey key(kPlxDbiRegistryPath, Zantor::kKeyRead | Zantor::kKeyWow64_64Key);
  bool flag = true;
  key.ReadBool(nullptr, "NoResponseOnSendAction", flag, true);
  return flag;
}

// The channel shares its connection's state, whose event is set once the connection ended.
bool ChannelClosed(const ClientConnection& channel) {
  Zantor::IPacketHandling* queue = channel.Connection();
  if (queue == nullptr) return true;
  const ReferencePointer<Zantor::ConnectionState> state = queue->GetConnectionState();
  return !state || state->ConnectionEvent().IsSet();
}

}  // namespace

TPlxPLCClient::TPlxPLCClient(TPlxServer* server, PLCNotificationList& notifications)
    : TPlxClientBaseObject(server),
      no_response_on_send_action_(ReadNoResponseOnSendAction()),
      notifications_(notifications) {}

TPlxPLCClient::~TPlxPLCClient() {
  try {
    StopAndCloseCallback();
  } catch (...) {
    // the channel is gone whatever the server answered
  }
}

void TPlxPLCClient::OpenChannel() {
  if (channel_) throw PlxPLCException(PlxPLC::kCallbackAlreadyInstalled);
  Zantor::ValueList request;
  channel_ = OpenLogicalChannel(kPLCChannelKind, kPLCChannelName, request, nullptr);
}

void TPlxPLCClient::OpenPushCallback(TPlxPLCCallback callback, void* user) {
  if (callback == nullptr) throw PlxPLCException(PlxPLC::kTextCallbackNotSpecified, PlxPLC::kWrongParameter);
  OpenChannel();
  thread_ = new PLCDBICallbackThread(callback, user, this);
  thread_->SetWakeHook(wake_hook_, wake_user_);
  thread_->Start();
}

int TPlxPLCClient::OpenPullCallback() {
  OpenChannel();
  return channel_->NewBuffersReceivedEvent()->fd();
}

bool TPlxPLCClient::PLCReceiveDispatch(int32_t& type, uint32_t& handle) {
  if (!channel_ || channel_->Connection() == nullptr) return false;
  Zantor::Buffer::PtrType buffer;
  if (!channel_->Connection()->TakeNextReceived(buffer)) return false;
  channel_->NewBuffersReceivedEvent()->Set();
  const ReferencePointer<TPlxPlcClientNotification> notification = ReadPushedMessage(buffer);
  if (!notification) return false;
  handle = RegisterNotification(notifications_, notification);
  type = notification->Type();
  return true;
}

void TPlxPLCClient::GetNotification(int32_t& type, uint32_t& handle) {
  if (!channel_) throw PlxPLCException(PlxPLC::kTextCallbackNotInstalled, PlxPLC::kCallbackNotInstalled);
  if (thread_) throw PlxPLCException(PlxPLC::kTextPullCallbackRequired, PlxPLC::kCallbackNotInstalled);
  // The caller polls the event's descriptor; this takes the wake-up it saw,
  // so the descriptor is quiet again once nothing is left.
  channel_->NewBuffersReceivedEvent()->Wait(0);
  if (PLCReceiveDispatch(type, handle)) return;
  if (ChannelClosed(*channel_)) {
    const ReferencePointer<TPlxPlcClientNotification> lost(new TPlxPlcClientNotification);
    handle = RegisterNotification(notifications_, lost);
    type = kPLCNotifyConnectionLost;
    return;
  }
  type = kPLCNotifyNone;
  handle = 0;
}

void TPlxPLCClient::StopAndCloseCallback() {
  if (!channel_) return;
  StopCallbackThread(thread_);
  CloseCallback();
}

void TPlxPLCClient::CloseCallback() {
  ReferencePointer<ClientConnection> channel;
  channel.MoveAssign(channel_);
  if (!channel || !channel->IsConnected()) return;
  std::exception_ptr failure;
  try {
    SendUnsubscribeAll(1, 1);
  } catch (...) {
    failure = std::current_exception();
  }
  Zantor::ValueList request;
  Zantor::ValueList answer;
  channel->CloseLogicalChannel(request, answer);
  if (failure) std::rethrow_exception(failure);
}

void TPlxPLCClient::UnsubscribeAll(uint8_t flag1, uint8_t flag2) {
  PLCArguments args;
  args.flag1 = flag1;
  args.flag2 = flag2;
  Run(PLCOperation::kUnsubscribeAll, args);
}

void TPlxPLCClient::SendUnsubscribeAll(uint8_t flag1, uint8_t flag2) {
  PLCArguments args;
  args.flag1 = flag1;
  args.flag2 = flag2;
  RunRow(PLCCommandOf(PLCOperation::kUnsubscribeAll), args);
}

std::u16string TPlxPLCClient::GetInfoW(uint8_t selector) {
  std::u16string text;
  PLCArguments args;
  args.flag1 = selector;
  args.text = &text;
  Run(PLCOperation::kGetInfoW, args);
  return text;
}

Zantor::Buffer::PtrType TPlxPLCClient::RunCommand(Zantor::Client::CommandRequest& request) {
  Zantor::Buffer::PtrType answer = request.Send();
  const int32_t result = answer->ReadRawInt32();
  if (result != 0) throw PlxPLCException(result);
  return answer;
}
