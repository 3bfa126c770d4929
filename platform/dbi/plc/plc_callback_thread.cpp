#include "platform/dbi/plc/plc_callback_thread.h"

#include "compat/event.h"
#include "compat/wait.h"
#include "framework/base/debug_out.h"
#include "framework/base/element_text.h"
#include "framework/comm/connection_state.h"
#include "framework/comm/packet_interfaces.h"
#include "platform/dbi/plc/plc_client.h"

using Zantor::ReferencePointer;

namespace {

constexpr char kThreadName[] = "DBIPLC callback";
constexpr char kInfoElement[] = "DBIPLCinfo";
constexpr char kFinished[] = "void PLCDBICallbackThread::ThreadMain() finished";

void DebugLine(const char* text) { Zantor::DebugOut(kPLCDebugSource, Zantor::kDebugOutDebug) << text; }

}  // namespace

PLCDBICallbackThread::PLCDBICallbackThread(TPlxPLCCallback callback, void* user, TPlxPLCClient* client)
    : Thread(kThreadName), callback_(callback), user_(user), client_(client), notifications_(client->Notifications()) {}

PLCDBICallbackThread::~PLCDBICallbackThread() { DebugLine("PLCDBICallbackThread::~PLCDBICallbackThread()"); }

std::string PLCDBICallbackThread::GetInfoText() {
  std::string text;
  Zantor::Text::AppendStartTag(text, kInfoElement);
  Zantor::Text::AppendEndTag(text, kInfoElement);
  return text;
}

void PLCDBICallbackThread::ThreadMain() {
  // The channel's queue and state are held here: a callback that closes the
  // client lets the channel go while this loop still waits on their events.
  const ReferencePointer<Zantor::Client::ClientConnection> channel = client_->Channel();
  if (!channel || channel->Connection() == nullptr) return;
  const ReferencePointer<Zantor::IPacketHandling> queue(channel->Connection());
  const ReferencePointer<Zantor::ConnectionState> state = queue->GetConnectionState();
  compat::Event& stop = StopEvent();
  compat::Event& closed = state->ConnectionEvent();
  compat::Event& received = *queue->GetEventHandle(0);
  for (;;) {
    try {
      compat::WaitAny({stop, closed, received}, kWaitMs);
      if (stop.IsSet()) {
        DebugLine("thread terminated");
        DebugLine(kFinished);
        return;
      }
      if (closed.IsSet()) {
        // Delivered once: the thread ends even when the delivery fails.
        try {
          NotifyConnectionLost();
        } catch (...) {
          DebugLine("exception in main loop of PLCDBICallbackThread");
        }
        DebugLine("logical channel closed");
        DebugLine(kFinished);
        return;
      }
      DeliverReceived();
    } catch (...) {
      DebugLine("exception in main loop of PLCDBICallbackThread");
    }
  }
}

void PLCDBICallbackThread::DeliverReceived() {
  int32_t delivered = 0;
  while (delivered < kDeliveriesPerWake) {
    int32_t type = kPLCNotifyNone;
    uint32_t handle = 0;
    if (!client_->PLCReceiveDispatch(type, handle)) break;
    ++delivered;
    if (callback_ != nullptr) {
      callback_(user_, type, handle);
    } else {
      notifications_.Remove(handle);
    }
    if (StopRequested()) break;
  }
  if (wake_hook_ != nullptr) wake_hook_(wake_user_, delivered);
}

void PLCDBICallbackThread::NotifyConnectionLost() {
  if (callback_ == nullptr) return;
  const ReferencePointer<TPlxPlcClientNotification> lost(new TPlxPlcClientNotification);
  const uint32_t handle = RegisterNotification(notifications_, lost);
  callback_(user_, kPLCNotifyConnectionLost, handle);
}
