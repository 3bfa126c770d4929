#pragma once

#include <cstdint>
#include <string>

#include "framework/base/reference.h"
#include "framework/comm/connection_state.h"
#include "framework/comm/packet_interfaces.h"
#include "framework/comm/thread.h"

// The thread that runs a connection's packet handler entry.

namespace Zantor {

class PacketHandlerThread : public Thread {
 public:
  // The connection's channel list and its main channel's queue.
  struct Connection {
    ReferencePointer<IPacketHandlerList> list;
    ReferencePointer<IPacketHandling> main;
  };

  // The entry is owned by the connection; the thread reads it through `entry`.
  PacketHandlerThread(const Connection& connection, IPacketHandlerEntry* const* entry,
                      const ReferencePointer<ConnectionState>& state);

  void ThreadMain() override;
  // 0 (about to run) notifies 1; 1 (stop asked) signals the should-terminate event and notifies 0.
  void OnControlEvent(int32_t code) override;
  // <packethandlerthreadinfo><connectionstate …/></packethandlerthreadinfo>
  std::string GetInfoText() override;

 private:
  void SignalShouldTerminate();

  ReferencePointer<ConnectionState> state_;
  ReferencePointer<IPacketHandlerList> list_;
  ReferencePointer<IPacketHandling> main_;
  IPacketHandlerEntry* const* entry_;
};

}  // namespace Zantor
