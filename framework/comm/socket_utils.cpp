/*
 * Translates poll results, descriptor flags and socket queries into the event numbers and
 * SocketException errors the socket code works with. The events a socket was selected for live in
 * one process-wide map keyed by descriptor and guarded by a mutex: EventSelect writes it, and
 * EnumNetworkEvents reads it back to decide whether writability is reported. The event calls raise
 * on a bad socket, while the address, byte count and host name queries answer with a substitute
 * value.
 */
#include "framework/comm/socket_utils.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "compat/socket_errors.h"
#include "framework/base/text_convert.h"
#include "framework/comm/socket_settings.h"

namespace Zantor {

namespace {

constexpr int32_t kWsaENotSock = 10038;

// The events each socket was selected for.
std::mutex g_selected_lock;
// The map is allocated once and not freed, so it can still be used while static objects are
// destroyed. Callers hold g_selected_lock.
std::map<int, int32_t>& Selected() {
  static auto* selected = new std::map<int, int32_t>;
  return *selected;
}

}  // namespace

// Throw directly after the failed call: another call in between can replace the error read here.
SocketException::SocketException(int32_t operation, const std::string& message)
    : SocketException(operation, message, compat::LastSocketError()) {}

SocketException::SocketException(int32_t operation, const std::string& message, int32_t socket_error)
    : ZantorException(message, socket_error, 2), operation_(operation), socket_error_(socket_error) {}

SocketException::~SocketException() = default;

std::u16string SocketException::ToXmlText() const {
  std::u16string text = u"<socketexception>\n<operation>";
  text += OperationText(operation_);
  text += u"</operation>\n<socketerror>";
  text += AnsiToWide(compat::WinsockErrorName(socket_error_));
  text += u"</socketerror>\n<description>";
  text += AnsiToWide(Message());
  text += u"</description>\n</socketexception>\n";
  return text;
}

std::u16string OperationText(int32_t operation) {
  switch (operation) {
    case kSocketSend:
      return u"Send";
    case kSocketReceive:
      return u"Receive";
    case kSocketCreation:
      return u"Creation";
    case kSocketClosing:
      return u"Closing";
    default:
      return u"Unknown operation";
  }
}

bool SetNoDelay(int socket, bool on) {
  const int value = on ? 1 : 0;
  return setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &value, sizeof value) == 0;
}

// No entry and a mask of 0 mean the same, because EventSelect erases the entry when the mask is 0.
int32_t SelectedEvents(int socket) {
  std::lock_guard<std::mutex> guard(g_selected_lock);
  const auto at = Selected().find(socket);
  return at == Selected().end() ? 0 : at->second;
}

int32_t EnumNetworkEvents(int socket) {
  // The poll has a time-out of 0, so this looks at the present state and returns without waiting.
  pollfd item{socket, static_cast<short>(POLLIN | POLLRDHUP | POLLOUT), 0};
  if (socket < 0 || poll(&item, 1, 0) < 0 || (item.revents & POLLNVAL)) {
    throw SocketException(kSocketEvents, "Enum network events failed", socket < 0 ? kWsaENotSock
                                                                                   : compat::LastSocketError());
  }
  // POLLRDHUP makes a peer that has only ended its sending side count as closed.
  const bool closed = (item.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
  // After a close, only bytes still waiting make the socket readable.
  const bool readable = (item.revents & POLLIN) && (!closed || BytesAvailable(socket) > 0);
  // A socket with free send buffer space is writable, so unselected writability would keep turning
  // up in the result. Readability and closing are reported whatever was selected.
  const bool writable = (item.revents & POLLOUT) && (SelectedEvents(socket) & kFdWrite) && !closed;
  // Bytes still waiting after a close give 1 + 4 = 5; with nothing to report the result is 16.
  const int32_t value = (readable ? 1 : 0) | (writable ? 2 : 0) | (closed ? 4 : 0);
  return value == 0 ? 16 : value;
}

void EventSelect(NetworkEventRecord& record, int socket) {
  // The flags are changed before the map, so a failure leaves the earlier selection as it was. A
  // mask of 0 removes the selection but does not make the socket blocking again.
  const int flags = socket < 0 ? -1 : fcntl(socket, F_GETFL);
  if (flags < 0 || fcntl(socket, F_SETFL, flags | O_NONBLOCK) != 0) {
    throw SocketException(kSocketEvents, "Event handle assignment failed",
                          socket < 0 ? kWsaENotSock : compat::LastSocketError());
  }
  std::lock_guard<std::mutex> guard(g_selected_lock);
  if (record.mask == 0) {
    Selected().erase(socket);
  } else {
    Selected()[socket] = record.mask;
  }
}

// Positions 1, 2, 4 and 16 test a bit, the others compare the whole value. For 5, positions 1 and
// 4 are true and 8 is false.
bool TestNetworkEvent(int32_t value, int32_t position) {
  switch (position) {
    case 0:
      return value == 0;
    case 1:
      return (value & 1) != 0;
    case 2:
      return (value & 2) != 0;
    case 4:
      return (value & 4) != 0;
    case 8:
      return value == 8;
    case 16:
      return (value & 16) != 0;
    case 32:
      return value == 32;
    case 64:
      return value == 64;
    default:
      return false;
  }
}

int32_t BytesAvailable(int socket) {
  int count = 0;
  if (socket < 0 || ioctl(socket, FIONREAD, &count) != 0) return -1;
  return count;
}

std::u16string LocalAddressText(int socket) {
  if (socket == kInvalidSocket) return {};
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return u"<error retrieving local address>";
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return AnsiToWide(text);
}

IPAddress LocalAddress(int socket) {
  if (socket == kInvalidSocket) return IPAddress();
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // A port of -1 marks a failed query. The host part comes from a second getsockname in
  // LocalAddressText.
  const int32_t port = getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0
                           ? ntohs(address.sin_port)
                           : -1;
  return IPAddress(IPAddress::MakeEndpointText(LocalAddressText(socket), port));
}

namespace SocketUtils {

std::string GetHostname() {
  char name[1024] = {};
  // The zeroed last byte keeps the name terminated even if it is cut. A failure comes back as text
  // in place of the name and is not raised.
  if (gethostname(name, 1023) != 0) return "SocketUtils::GetHostname failed";
  return name;
}

std::u16string GetHostnameW() {
  return AnsiToWide(GetHostname());
}

}  // namespace SocketUtils

std::string ToUpperCopy(const std::string& text) {
  std::string out(text);
  for (char& c : out) {
    // The plain range test does not depend on the locale and works for negative char values, which
    // toupper does not accept.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace Zantor
