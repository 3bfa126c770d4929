#pragma once

#include <cstdint>

#include "framework/comm/communication.h"

// The client end's communication object: it serves no requests of the server
// and drops the messages the server sends.

namespace Zantor::Client {

class ClientCommunication : public Communication {
 public:
  static constexpr int32_t kNotImplementedCode = 8;

  // Every request is answered with the failure record of
  // "ServerRequest not implemented" (code 8, class 3).
  void ServerRequest(Buffer::PtrType& answer, int32_t request_kind, const Buffer::PtrType& request) override;
  // Reads the message's first byte and, after 0x66, its command id; then drops it.
  // A message too short for either raises BufferException.
  void OnMessage(const Buffer::PtrType& buffer) override;
};

}  // namespace Zantor::Client
