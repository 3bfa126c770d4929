#pragma once

#include "platform/dbi/listener/base_listener.h"

// Reads the first packet of each connection and closes it.
class MrvRawListener : public MrvBaseListener {
 public:
  MrvRawListener() : MrvBaseListener(nullptr, 0) {}
  // Stops first, so that no hand-over reaches a half-destroyed listener.
  ~MrvRawListener() override;

  void OnAccept(Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> socket) override;
};
