#pragma once

#include <cstdint>

#include "framework/base/exception.h"

// The exceptions of the communication layer: class value 7, empty description.

namespace Zantor {

inline constexpr int32_t kClassCommunication = 7;

class CommunicationException : public ZantorException {
 protected:
  CommunicationException(const char* message, int32_t error_code)
      : ZantorException(message, error_code, kClassCommunication) {}
};

// A send while the connection is not connected.
class CommunicationConnectionLost : public CommunicationException {
 public:
  CommunicationConnectionLost() : CommunicationException("Connection lost", 0) {}
};

// An insert into a full queue whose overflow mode refuses.
class CommunicationQueueFull : public CommunicationException {
 public:
  CommunicationQueueFull() : CommunicationException("Queue full", 1) {}
};

// A refused key exchange.
class CommunicationUnauthorizedConnection : public CommunicationException {
 public:
  CommunicationUnauthorizedConnection() : CommunicationException("Unauthorized connection", 2) {}
};

}  // namespace Zantor
