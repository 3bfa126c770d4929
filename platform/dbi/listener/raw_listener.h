#pragma once

#include "platform/dbi/listener/base_listener.h"

// Reads the first packet of each connection and closes it.
class MrvRawListener : public MrvBaseListener {
 public:
  MrvRawListener() : MrvBaseListener(nullptr, 0) {}

  void OnAccept(Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> socket) override;
};
