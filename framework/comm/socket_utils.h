#pragma once

#include <cstdint>
#include <string>

#include "compat/event.h"
#include "framework/base/exception.h"
#include "framework/base/ip_address.h"

// Pieces the framework's socket code shares: the socket exception, network
// event selection and enumeration over poll, and small socket queries.

namespace Zantor {

inline constexpr int32_t kSocketSend = 0;
inline constexpr int32_t kSocketReceive = 1;
inline constexpr int32_t kSocketCreation = 2;
inline constexpr int32_t kSocketClosing = 3;
inline constexpr int32_t kSocketEvents = 4;

class SocketException : public ZantorException {
 public:
  // The socket error is the calling thread's last socket error (Winsock numbering).
  SocketException(int32_t operation, const std::string& message);
  SocketException(int32_t operation, const std::string& message, int32_t socket_error);
  ~SocketException() override;

  int32_t Operation() const { return operation_; }
  int32_t SocketError() const { return socket_error_; }
  std::u16string ToXmlText() const;

 private:
  int32_t operation_;
  int32_t socket_error_;
};

// "Send", "Receive", "Creation", "Closing", else "Unknown operation".
std::u16string OperationText(int32_t operation);

// Network event bits of a selection mask.
inline constexpr int32_t kFdRead = 0x01;
inline constexpr int32_t kFdWrite = 0x02;
inline constexpr int32_t kFdAccept = 0x08;
inline constexpr int32_t kFdClose = 0x20;

struct NetworkEventRecord {
  int32_t mask = 0;
  compat::Event event{compat::EventReset::kAuto};
};

// The events since the last look: 1 read, 2 write (only while selected), 4
// closed by the peer, added; 16 for none. Raises SocketException "Enum network
// events failed" (operation 4) for a bad socket.
int32_t EnumNetworkEvents(int socket);
// Selects the record's events for the socket (non-blocking from then on); a
// mask of 0 cancels. Raises "Event handle assignment failed" (operation 4).
void EventSelect(NetworkEventRecord& record, int socket);
// The events the socket was selected for (0: none).
int32_t SelectedEvents(int socket);
bool TestNetworkEvent(int32_t value, int32_t position);

// Nagle's algorithm off (true) or on (false); false when the option was refused.
bool SetNoDelay(int socket, bool on);

// Bytes readable without blocking, or -1.
int32_t BytesAvailable(int socket);
std::u16string LocalAddressText(int socket);
IPAddress LocalAddress(int socket);

namespace SocketUtils {
std::string GetHostname();
std::u16string GetHostnameW();
}  // namespace SocketUtils

// 'a'..'z' upper-cased, every other byte kept.
std::string ToUpperCopy(const std::string& text);

}  // namespace Zantor
