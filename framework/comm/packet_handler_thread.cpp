#include "framework/comm/packet_handler_thread.h"

#include "framework/base/element_text.h"
#include "framework/base/library_state.h"

namespace Zantor {

PacketHandlerThread::PacketHandlerThread(const Connection& connection, IPacketHandlerEntry* const* entry,
                                         const ReferencePointer<ConnectionState>& state)
    : Thread("PacketHandlerThread"), state_(state), list_(connection.list), main_(connection.main), entry_(entry) {}

void PacketHandlerThread::SignalShouldTerminate() {
  if (compat::Event* event = main_->GetEventHandle(1)) event->Set();
}

void PacketHandlerThread::ThreadMain() {
  if (IsLibraryUnloading()) return;
  IPacketHandlerEntry* entry = *entry_;
  entry->SetHandlerState(1);
  entry->Main(*list_, *main_);
  entry->SetHandlerState(2);
  entry->Notify(2);
  SignalShouldTerminate();
}

void PacketHandlerThread::OnControlEvent(int32_t code) {
  if (code == 0) {
    (*entry_)->Notify(1);
  } else if (code == 1) {
    SignalShouldTerminate();
    (*entry_)->Notify(0);
  }
}

std::string PacketHandlerThread::GetInfoText() {
  std::string out;
  Text::AppendStartTag(out, "packethandlerthreadinfo");
  out += state_->GetStateText();
  Text::AppendEndTag(out, "packethandlerthreadinfo");
  return out;
}

}  // namespace Zantor
