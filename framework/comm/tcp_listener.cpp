/*
 * Accepts IPv4 TCP connections on a set of ports and hands each out as a request that owns the
 * accepted socket until it is taken. AddPort marks the listening sockets as outdated; the next
 * WaitForConnection rebuilds them, waits on those that listen together with a stop event, and
 * accepts from the one that signalled. Port 0 is bound at once instead, so that its real number is
 * known. The raw listener runs this loop on its own thread, and its destructor asks the thread to
 * stop and waits for its end.
 */
#include "framework/comm/tcp_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "compat/socket_errors.h"
#include "compat/wait.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/text_format.h"
#include "framework/comm/socket_settings.h"
#include "framework/comm/tcp_socket.h"

namespace Zantor {

TCPReceivedConnectionRequest::TCPReceivedConnectionRequest(int socket, int32_t port, const sockaddr* peer,
                                                           socklen_t length)
    : socket_(socket), status_(0), port_(port), peer_(peer, length) {}

// Making the socket object moves the descriptor out of the request, so the descriptor is closed
// either by the object or here, not twice.
TCPReceivedConnectionRequest::~TCPReceivedConnectionRequest() {
  delete object_;
  if (socket_ >= 0) {
    shutdown(socket_, SHUT_RDWR);
    close(socket_);
  }
}

int TCPReceivedConnectionRequest::TakeSocket() {
  const int socket = socket_;
  socket_ = -1;
  return socket;
}

// The TCPAsyncSocket constructor calls TakeSocket, so Socket() gives -1 from then on. The request
// still owns the returned object.
TCPAsyncSocket* TCPReceivedConnectionRequest::GetSocket() {
  if (object_ == nullptr) {
    object_ = new TCPAsyncSocket(*this);
    object_->SetConnected();
  }
  return object_;
}

TCPAsyncSocket* TCPReceivedConnectionRequest::TakeSocketObject() {
  TCPAsyncSocket* object = GetSocket();
  // Cleared so that the destructor does not delete an object the caller now owns.
  object_ = nullptr;
  return object;
}

TCPListenSocketRefcounted::TCPListenSocketRefcounted(int32_t port) : port_(port) {
  socket_ = CreateSocket();
  if (socket_ >= 0) {
    const int size = kSocketBufferSize;
    // The sizes are set before listen because accepted sockets inherit them and TCP settles window
    // scaling during the handshake, before accept returns.
    setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    // A listener restarted on new settings binds again while old connections sit in TIME_WAIT.
    const int on = 1;
    setsockopt(socket_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const int flags = fcntl(socket_, F_GETFL);
    // A connection can vanish between the wait and the accept. A blocking accept would then hang
    // and leave the stop event unnoticed.
    if (flags >= 0) fcntl(socket_, F_SETFL, flags | O_NONBLOCK);
  }
  // A refused bind is tried three times in all, twice here and once in Listen, which writes the
  // message. The constructor does not raise; Listening() tells the outcome.
  if (!Bind()) Bind();
  Listen();
}

TCPListenSocketRefcounted::~TCPListenSocketRefcounted() {
  if (socket_ >= 0) close(socket_);
}

bool TCPListenSocketRefcounted::Bind() {
  listening_ = false;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port_));
  bound_ = socket_ >= 0 && bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  return bound_;
}

bool TCPListenSocketRefcounted::Listen() {
  if (!bound_ && !Bind()) {
    OutputDebugText(Text::Format("TCPListener: port {0} cannot be bound: {1}\r\n", port_,
                                 compat::WinsockErrorName(compat::LastSocketError())));
    return false;
  }
  if (listen(socket_, SOMAXCONN) != 0) {
    OutputDebugText(Text::Format("TCPListener: port {0} cannot listen: {1}\r\n", port_,
                                 compat::WinsockErrorName(compat::LastSocketError())));
    return false;
  }
  sockaddr_in address{};
  socklen_t length = sizeof address;
  // For port 0 this replaces the 0 with the port the system chose, which Rebuild relies on.
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) port_ = ntohs(address.sin_port);
  listening_ = true;
  return true;
}

ReferencePointer<TCPReceivedConnectionRequest> TCPListenSocketRefcounted::Accept() {
  if (!listening_) Listen();
  sockaddr_storage peer{};
  socklen_t length = sizeof(sockaddr_in);
  int accepted;
  do {
    accepted = accept4(socket_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
  } while (accepted < 0 && errno == EINTR);
  // A failed accept gives an empty request with Status() -1, not a null pointer. WaitForConnection
  // still reports kConnection for it, so callers have to look at the status.
  if (accepted < 0) return ReferencePointer<TCPReceivedConnectionRequest>(new TCPReceivedConnectionRequest);
  return ReferencePointer<TCPReceivedConnectionRequest>(
      new TCPReceivedConnectionRequest(accepted, port_, reinterpret_cast<sockaddr*>(&peer), length));
}

TCPListener::TCPListener() = default;

TCPListener::~TCPListener() = default;

void TCPListener::AddPort(int32_t port) {
  ports_.insert(port);
  // Port 0 is bound at once, so its port is known; the sockets then match the set.
  up_to_date_ = port == 0 && Rebuild();
}

bool TCPListener::Rebuild() {
  if (ports_.empty()) return false;
  // The old sockets are released first, since they would otherwise still hold the ports about to
  // be bound.
  sockets_.clear();
  bool changed = false;
  for (const int32_t port : ports_) {
    ReferencePointer<TCPListenSocketRefcounted> socket(new TCPListenSocketRefcounted(port));
    // With ports {0, 8080} and 40001 chosen for the 0, the set becomes {8080, 40001}, so a later
    // rebuild asks for the same port again. The set is rewritten after the loop because the loop
    // iterates over it.
    if (ports_.count(socket->Port()) == 0) changed = true;
    sockets_.push_back(socket);
  }
  if (changed) {
    ports_.clear();
    for (const auto& socket : sockets_) ports_.insert(socket->Port());
  }
  up_to_date_ = true;
  return true;
}

TCPListenerResult TCPListener::WaitForConnection(int timeout_ms) {
  if (!up_to_date_) Rebuild();
  if (sockets_.empty()) throw TCPListenerAbandonedException();
  // Sockets that do not listen never signal; the stop event comes last.
  std::vector<compat::Waitable> items;
  // Maps a wait index back to a socket. If sockets 0 and 2 listen, owners is {0, 2}: index 1 means
  // socket 2, and index 2, equal to owners.size(), is the stop event.
  std::vector<size_t> owners;
  for (size_t i = 0; i < sockets_.size(); ++i) {
    if (!sockets_[i]->Listening()) continue;
    items.push_back(compat::Waitable::Readable(sockets_[i]->Handle()));
    owners.push_back(i);
  }
  items.emplace_back(stop_event_);
  const int ready = compat::WaitAny(items, timeout_ms);
  TCPListenerResult result;
  if (ready == compat::kWaitTimeout) {
    result.kind = TCPListenerResult::kTimeout;
    return result;
  }
  // The result still has its default kind, kStop. Checked before the index, so a wait that fails
  // during process exit ends as a stop and not as an exception.
  if (ProcessEnding()) return result;
  if (ready < 0 || static_cast<size_t>(ready) >= items.size()) throw TCPListenerAbandonedException();
  if (static_cast<size_t>(ready) == owners.size()) return result;  // the stop event
  TCPListenSocketRefcounted& socket = *sockets_[owners[ready]];
  result.request = socket.Accept();
  result.kind = TCPListenerResult::kConnection;
  result.port = socket.Port();
  return result;
}

void TCPListener::Stop() {
  stop_event_.Set();
}

RawTCPListener::RawTCPListener(int32_t port, void* context, RawTCPListenerCallback callback)
    : port_(port), context_(context), callback_(callback) {
  if (!thread_) {
    thread_ = new RawTCPListenThread(port_, context_, callback_);
    thread_->Start();
  }
}

// The wait has no limit, so no callback uses the context after this returns. Dropping the last
// reference inside the callback would make the thread wait for itself.
RawTCPListener::~RawTCPListener() {
  if (thread_) {
    thread_->Stop();
    thread_->WaitFor(static_cast<uint32_t>(compat::kInfinite));
    thread_.Release();
  }
}

RawTCPListenThread::RawTCPListenThread(int32_t port, void* context, RawTCPListenerCallback callback)
    : Thread("RawTCPListenThread"), context_(context), callback_(callback), port_(port) {
  // Port 0 is bound here on the creating thread, other ports at the first wait on the new thread.
  listener_.AddPort(port);
}

void RawTCPListenThread::ThreadMain() {
  for (;;) {
    TCPListenerResult result = listener_.WaitForConnection();
    // Checked before the result is used: a connection accepted just as the stop came is closed
    // with its request and not passed on.
    if (StopRequested()) return;
    if (result.kind == TCPListenerResult::kStop) return;
    if (result.kind == TCPListenerResult::kConnection && callback_ != nullptr) {
      callback_(context_, result.request, port_);
    }
  }
}

void RawTCPListenThread::OnControlEvent(int32_t code) {
  if (code == 1) listener_.Stop();
}

}  // namespace Zantor
