#pragma once

#include "platform/dbi/listener/base_listener.h"

// Reads the first packet of each connection and closes it.
class MrvRawListener : public MrvBaseListener {
 public:
  // The two values are kept with the listener.
  explicit MrvRawListener(uint32_t first = 0, uint32_t second = 0)
      : MrvBaseListener(nullptr, 0), first_(first), second_(second) {}
  // Stops first, so that no hand-over reaches a half-destroyed listener.
  ~MrvRawListener() override;

  void OnAccept(Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> socket) override;

  uint32_t First() const { return first_; }
  uint32_t Second() const { return second_; }

 protected:
  // Hands the connection's work item to the gate.
  virtual void Hand(Zantor::ReferencePointer<RawListenerLoggin> loggin);

 private:
  uint32_t first_;
  uint32_t second_;
};
