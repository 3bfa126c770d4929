#include "platform/dbi/server/internal_switch.h"

#include "compat/event.h"
#include "compat/wait.h"
#include "framework/base/element_text.h"
#include "framework/base/debug_out.h"
#include "framework/base/exception.h"
#include "framework/comm/buffer_queue.h"
#include "framework/comm/connection_state.h"
#include "platform/dbi/server/command_request.h"

using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;

namespace {

constexpr char kThreadName[] = "InternalSwitchDBI callback";
constexpr char kReaderName[] = "InternalSwitchDBI reader";
// The drops that are reported: the first and then every thousandth.
constexpr uint64_t kReportEvery = 1000;
constexpr uint32_t kChannelQueueLimit = 4096;
constexpr char kInfoElement[] = "DBIInternalSwitchinfo";

}  // namespace

InternalSwitchDBIReaderThread::InternalSwitchDBIReaderThread(TInternalSwitchClient& client,
                                                             const ReferencePointer<ClientConnection>& channel,
                                                             SwitchNotificationQueue& queue)
    : Thread(kReaderName), client_(client), channel_(channel), queue_(queue) {}

void InternalSwitchDBIReaderThread::ThreadMain() {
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
        TakeReceived();
        SwitchNotification end;
        end.kind = PLXDBI_SWITCH_LOST;
        queue_.Push(end);
        return;
      }
      TakeReceived();
    } catch (...) {
      // a pass's failure ends only that pass
    }
  }
}

void InternalSwitchDBIReaderThread::TakeReceived() {
  Zantor::Buffer::PtrType buffer;
  Zantor::IPacketHandling* connection = channel_->Connection();
  while (connection->TakeNextReceived(buffer)) {
    SwitchNotification notification;
    bool readable = false;
    try {
      readable = ReadSwitchNotification(*buffer, notification);
    } catch (...) {
      // a short payload: dropped like any unreadable one
    }
    buffer.Release();
    if (!readable) {
      client_.CountDropped();
    } else if (!queue_.Push(notification)) {
      client_.ReportOverflow();
    }
  }
  // What the channel's own queue dropped while this thread was not scheduled.
  if (auto* queues = dynamic_cast<Zantor::BufferQueue*>(connection)) {
    const uint32_t dropped = queues->ReceiveQueue().Dropped();
    for (; channel_drops_ < dropped; ++channel_drops_) client_.ReportOverflow();
  }
}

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
  if (!channel_ || channel_->Connection() == nullptr) return;
  const ReferencePointer<InternalSwitchDBIReaderThread> reader(
      new InternalSwitchDBIReaderThread(client_, channel_, queue_));
  reader->Start();
  compat::Event& terminate = StopEvent();
  for (;;) {
    try {
      if (compat::WaitAny({terminate, queue_.Ready()}, kWaitMs) == 0) break;
      if (DeliverQueued()) break;
    } catch (...) {
      // a pass's failure ends only that pass
    }
  }
  reader->WaitFor(static_cast<uint32_t>(compat::kInfinite));
}

bool InternalSwitchDBICallbackThread::DeliverQueued() {
  SwitchNotification notification;
  while (!StopEvent().Wait(0) && queue_.Pop(notification)) {
    if (notification.kind == PLXDBI_SWITCH_LOST) {
      Call(PLXDBI_SWITCH_LOST, nullptr, 0);
      return true;
    }
    if (notification.kind == PLXDBI_SWITCH_DATA) {
      Call(notification.kind, notification.record, notification.length);
    } else {
      Call(notification.kind, nullptr, 0);
    }
  }
  return false;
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
  // Room for a burst while the reader is not scheduled; the connection is
  // never made to wait, so it reads on whatever the callback does.
  channel_->Connection()->SetQueueLimit(Zantor::kReceiveQueue, kChannelQueueLimit);
  return true;
}

void TInternalSwitchClient::ReportOverflow() {
  const uint64_t dropped = ++dropped_;
  if (dropped % kReportEvery != 1) return;
  Zantor::DebugOut("PlxDBI", Zantor::kDebugOutWarning)
      << "TInternalSwitchClient: notification queue full, " << static_cast<uint32_t>(dropped)
      << " notifications dropped";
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
