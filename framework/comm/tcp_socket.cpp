/*
 * Moves bytes over non-blocking TCP sockets, either through pooled operations that resume after
 * partial transfers or through direct calls that return what one system call gave. Calls reach the
 * descriptor through a shared lease, so DisconnectAndClose can run on another thread while the
 * descriptor number stays reserved until the last lease is dropped. Begin takes an operation from
 * the process-wide pool, prepares it and runs it until it would block; the caller then alternates
 * Continue with a wait until Continue returns true. Dropping an operation's last reference offers
 * it to the pool again.
 */
#include "framework/comm/tcp_socket.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#include "compat/socket_errors.h"
#include "framework/comm/socket_settings.h"
#include "framework/comm/tcp_listener.h"

namespace Zantor {

namespace {

// Set at exit before the shared pool is released; operations dropped afterwards are deleted, not
// pooled.
std::atomic<bool> g_ending{false};

struct PoolHolder {
  CriticalSection lock{1000};
  ReferencePointer<TCPAsyncOperationPool> pool;
};

PoolHolder& Pools() {
  static PoolHolder* holder = [] {
    auto* h = new PoolHolder;  // stays; the pool's reference is released at exit
    std::atexit([] {
      g_ending.store(true);
      // Declared outside the locked block, so the pool's destructor does not run while the
      // holder's lock is held.
      ReferencePointer<TCPAsyncOperationPool> old;
      {
        ScopedLock guard(Pools().lock);
        old.MoveAssign(Pools().pool);
      }
    });
    return h;
  }();
  return *holder;
}

// Runs Pools() during static initialization. Exit handlers run in reverse order of registration,
// so the pool's handler comes after those registered later.
const bool g_pool_registered = (Pools(), true);

void SetBuffers(int socket) {
  const int size = kSocketBufferSize;
  setsockopt(socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
}

void SetNonBlocking(int socket) {
  const int flags = fcntl(socket, F_GETFL);
  if (flags >= 0) fcntl(socket, F_SETFL, flags | O_NONBLOCK);
}

bool WouldBlock(int error) {
  return error == EAGAIN || error == EWOULDBLOCK;
}

// The monotonic clock in whole milliseconds, cut or, for the start of a
// deadline, rounded up: a deadline then never passes before its whole limit has.
int64_t MonotonicMilliseconds(bool round_up = false) {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  // At 5 s and 1 ns the cut value is 5000 and the rounded one 5001.
  return int64_t(now.tv_sec) * 1000 + (now.tv_nsec + (round_up ? 999999 : 0)) / 1000000;
}

// What is left of a deadline (-1: none) for one wait; raises the time-out when nothing is.
int RemainingMilliseconds(int64_t deadline_ms, int32_t direction) {
  if (deadline_ms < 0) return compat::kInfinite;
  const int64_t left = deadline_ms - MonotonicMilliseconds();
  if (left <= 0) {
    throw SocketException(direction == TCPAsyncOperation::kReceive ? kSocketReceive : kSocketSend,
                          "tcp transfer time-out", compat::kWsaETimedOut);
  }
  // Waits take an int, so a longer remainder is cut; callers wait again when such a wait ends
  // early.
  return static_cast<int>(std::min<int64_t>(left, INT32_MAX));
}

int FdOf(const SocketLease& lease) {
  return lease ? lease->Fd() : -1;
}

[[noreturn]] void RaiseTransfer(int32_t direction, int error) {
  const int32_t code = compat::WinsockErrorFromErrno(error);
  if (direction == TCPAsyncOperation::kReceive) {
    throw SocketException(kSocketReceive, "asynchronous tcp receive error", code);
  }
  throw SocketException(kSocketSend, "asynchronous tcp send error", code);
}

}  // namespace

bool ProcessEnding() {
  return g_ending.load();
}

// Runs when the last lease goes. Closing earlier would let the system give the same number to a
// new socket while a call still uses it.
SocketDescriptor::~SocketDescriptor() {
  if (fd_ >= 0) close(fd_);
}

// True also for an error or hang-up, which the caller's next system call then reports. False means
// a time-out or a failed poll.
bool WaitForSocket(int socket, short events, int timeout_ms) {
  pollfd item{socket, events, 0};
  for (;;) {
    const int n = poll(&item, 1, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    return n > 0;
  }
}

// Resets what an earlier use of a pooled operation left behind. Only the pointers and lengths are
// copied, so the memory they describe must stay valid until the transfer is complete.
void TCPAsyncOperation::Prepare(const SocketBuffer* buffers, size_t count, SocketLease socket,
                                int32_t direction, uint32_t call_limit) {
  active_ = 1;
  // A limit of 0 would make empty chunks and the transfer would never advance.
  call_limit_ = std::max<uint32_t>(call_limit, 1);
  pending_ = false;
  done_ = 0;
  transferred_ = 0;
  descriptor_ = std::move(socket);
  socket_ = FdOf(descriptor_);
  direction_ = direction;
  request_.assign(buffers, buffers + count);
  total_ = 0;
  for (const SocketBuffer& buffer : request_) total_ += buffer.length;
  call_sizes_.clear();
}

void TCPAsyncOperation::IssueNextChunk() {
  chunk_.clear();
  // Finds the buffer that holds byte done_ and gathers at most call_limit_ bytes from there. With
  // buffers of 100 and 50, a limit of 64 and full transfers, the calls carry 64 bytes, then 36 +
  // 28, then 22. At done_ = 128 the sum is 100, so the offset in the second buffer is 28. Empty
  // buffers are skipped.
  uint64_t sum = 0;
  size_t index = 0;
  while (index < request_.size() && sum + request_[index].length <= done_) sum += request_[index++].length;
  if (index < request_.size()) {
    const uint32_t offset = static_cast<uint32_t>(done_ - sum);
    const uint32_t left = request_[index].length - offset;
    char* tail = static_cast<char*>(request_[index].data) + offset;
    if (left >= call_limit_) {
      chunk_.push_back({tail, call_limit_});
    } else {
      uint32_t size = left;
      chunk_.push_back({tail, left});
      for (++index; index < request_.size() && size < call_limit_; ++index) {
        const uint32_t take = std::min(request_[index].length, call_limit_ - size);
        if (take > 0) chunk_.push_back({request_[index].data, take});
        size += take;
      }
    }
  }
  uint32_t size = 0;
  for (const iovec& entry : chunk_) size += static_cast<uint32_t>(entry.iov_len);
  pending_ = false;
  transferred_ = 0;
  // Records the size offered to the system, which can be more than the bytes it then takes.
  call_sizes_.push_back(size);
  // MSG_NOSIGNAL makes a send on a broken connection fail with EPIPE; a SIGPIPE would by default
  // end the process.
  msghdr message{};
  message.msg_iov = chunk_.data();
  message.msg_iovlen = chunk_.size();
  ssize_t n;
  do {
    // The chunks of one send leave as full segments: more follows until the last.
    n = direction_ == kReceive ? recvmsg(socket_, &message, 0)
                               : sendmsg(socket_, &message, MSG_NOSIGNAL | (done_ + size < total_ ? MSG_MORE : 0));
  } while (n < 0 && errno == EINTR);
  if (n > 0) {
    // A partial transfer counts as progress, and the next chunk starts at the new done_.
    transferred_ = static_cast<uint32_t>(n);
    done_ += transferred_;
    return;
  }
  // Continue asks for a chunk only while bytes are missing, so 0 means the peer closed before the
  // request was filled. It is raised as a connection reset.
  if (n == 0 && direction_ == kReceive) RaiseTransfer(direction_, ECONNRESET);
  if (n < 0 && !WouldBlock(errno)) RaiseTransfer(direction_, errno);
  pending_ = true;
  const SocketSettings& settings = CurrentSocketSettings();
  // An optional blocking wait before control returns to the caller. Its result is not needed,
  // because Continue polls the socket again.
  if (settings.wait_for_async_operations != 0) {
    WaitForSocket(socket_, direction_ == kReceive ? POLLIN : POLLOUT,
                  static_cast<int>(std::min<uint32_t>(settings.wait_for_async_operations_timeout_ms, INT32_MAX)));
  }
}

// Returns true once all bytes are through, at once for an empty request. False means the socket
// would block: wait on GetEvent and call again. Transfer errors are raised from here.
bool TCPAsyncOperation::Continue() {
  for (;;) {
    if (done_ >= total_) {
      active_ = 0;
      return true;
    }
    if (pending_) {
      if (!WaitForSocket(socket_, direction_ == kReceive ? POLLIN : POLLOUT, 0)) return false;
      pending_ = false;
    }
    IssueNextChunk();
  }
}

compat::Waitable TCPAsyncOperation::GetEvent() const {
  // Only a pending transfer has a socket state to wait for. The cast is needed because this method
  // is const and the waitable takes a non-const event.
  if (!pending_ || done_ >= total_) return const_cast<compat::Event&>(idle_);
  return direction_ == kReceive ? compat::Waitable::Readable(socket_) : compat::Waitable::Writable(socket_);
}

void TCPAsyncOperation::FinalRelease() {
  descriptor_.reset();  // the last holder of a closed socket's descriptor closes it here
  if (reusable_ && !ProcessEnding()) {
    ReferencePointer<TCPAsyncOperationPool> pool = TCPAsyncOperationPool::Acquire();
    // This reference keeps the operation alive during Put; once accepted, the pool's own entry
    // keeps it.
    AddReference();
    pool->Put(this);
    ReleaseReference();  // a refused operation comes back here, no longer reusable
    return;
  }
  delete this;
}

TCPAsyncOperationPool::~TCPAsyncOperationPool() {
  std::deque<ReferencePointer<TCPAsyncOperation>> idle;
  {
    ScopedLock guard(lock_);
    // Without this, each operation released below would go through FinalRelease into a pool again.
    // The swap lets them be released after the lock is dropped.
    for (auto& operation : idle_) operation->SetReusable(false);
    idle.swap(idle_);
  }
}

ReferencePointer<TCPAsyncOperationPool> TCPAsyncOperationPool::Acquire() {
  PoolHolder& holder = Pools();
  ScopedLock guard(holder.lock);
  if (holder.pool) return holder.pool;
  ReferencePointer<TCPAsyncOperationPool> pool(new TCPAsyncOperationPool);
  // Once the process is ending, a new pool is not stored. It belongs to the caller alone and goes
  // away with the caller's reference.
  if (!ProcessEnding()) holder.pool = pool;
  return pool;
}

ReferencePointer<TCPAsyncOperation> TCPAsyncOperationPool::Get() {
  ScopedLock guard(lock_);
  if (!idle_.empty()) {
    ReferencePointer<TCPAsyncOperation> operation = std::move(idle_.front());
    idle_.pop_front();
    return operation;
  }
  // An empty pool is no failure: kLimit bounds the idle operations kept, not the number in use.
  return ReferencePointer<TCPAsyncOperation>(new TCPAsyncOperation);
}

bool TCPAsyncOperationPool::Put(TCPAsyncOperation* operation) {
  ScopedLock guard(lock_);
  if (idle_.size() < kLimit) {
    idle_.emplace_back(operation);
    return true;
  }
  // Makes the caller's following release delete the operation and not offer it again.
  operation->SetReusable(false);
  return false;
}

size_t TCPAsyncOperationPool::IdleCount() {
  ScopedLock guard(lock_);
  return idle_.size();
}

TCPAsyncSocket::TCPAsyncSocket() : pool_(TCPAsyncOperationPool::Acquire()) {
  OpenSocket();
}

// The descriptor comes from accept, not from CreateSocket, so keep-alive and non-blocking mode
// have to be set here.
TCPAsyncSocket::TCPAsyncSocket(TCPReceivedConnectionRequest& request)
    : remote_(request.PeerAddress()), pool_(TCPAsyncOperationPool::Acquire()) {
  const int fd = request.TakeSocket();
  Adopt(fd);
  if (fd >= 0) {
    SetBuffers(fd);
    SetNonBlocking(fd);
    SetConnectionKeepAlive(fd, true, CurrentSocketSettings().keep_alive_timeout_ms,
                           CurrentSocketSettings().keep_alive_retry_timeout_ms);
  }
}

TCPAsyncSocket::~TCPAsyncSocket() {
  Close();
  // Close does nothing for a socket that was opened but never connected; this call releases that
  // descriptor.
  DisconnectAndClose();
}

void TCPAsyncSocket::OpenSocket() {
  const int fd = CreateSocket();
  Adopt(fd);
  if (fd >= 0) {
    SetBuffers(fd);
    SetNonBlocking(fd);
  }
}

void TCPAsyncSocket::Adopt(int fd) {
  // Declared before the guard and so destroyed after it: a replaced descriptor is released once
  // the lock is free.
  SocketLease descriptor = fd >= 0 ? std::make_shared<const SocketDescriptor>(fd) : nullptr;
  ScopedLock guard(descriptor_lock_);
  descriptor_.swap(descriptor);
  socket_ = fd;
}

SocketLease TCPAsyncSocket::Lease() const {
  ScopedLock guard(descriptor_lock_);
  return descriptor_;
}

void TCPAsyncSocket::DisconnectAndClose() {
  SocketLease descriptor;
  {
    ScopedLock guard(descriptor_lock_);
    descriptor.swap(descriptor_);
    // From here Lease gives null, so later sends and receives work on descriptor -1 and fail. A
    // second call finds nothing to shut down.
    socket_ = -1;
  }
  // Wakes the calls still in it; the last of them closes it when it lets go.
  if (descriptor) shutdown(descriptor->Fd(), SHUT_RDWR);
}

bool TCPAsyncSocket::Connect(const IPAddress& address) {
  return Connect(address, nullptr) == kConnected;
}

int32_t TCPAsyncSocket::Connect(const IPAddress& address, compat::Event* abort_event) {
  SetDisconnected();
  // Each attempt gets a new socket, because the state of a socket after a failed connect is
  // unspecified.
  DisconnectAndClose();
  OpenSocket();
  remote_ = address;
  const SocketLease lease = Lease();
  if (!lease) return kConnectFailed;
  const int fd = lease->Fd();
  int result;
  do {
    result = connect(fd, address.Address(), static_cast<socklen_t>(address.AddressLength()));
  } while (result < 0 && errno == EINTR);
  if (result != 0 && errno != EINPROGRESS) {
    return abort_event != nullptr && abort_event->IsSet() ? kConnectAborted : kConnectFailed;
  }
  if (result != 0) {
    if (abort_event != nullptr) {
      if (abort_event->IsSet()) return kConnectAborted;
      const int ready = compat::WaitAny({compat::Waitable::Writable(fd), *abort_event}, compat::kInfinite);
      // Index 0 is the socket. Any other outcome, a failed wait included, counts as aborted.
      if (ready != 0) return kConnectAborted;
    } else if (!WaitForSocket(fd, POLLOUT, compat::kInfinite)) {
      return kConnectFailed;
    }
    // Writability only says that the attempt has ended; SO_ERROR tells whether it succeeded.
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) return kConnectFailed;
  } else if (abort_event != nullptr && abort_event->IsSet()) {
    return kConnectAborted;
  }
  SetConnected();
  return kConnected;
}

ReferencePointer<TCPAsyncOperation> TCPAsyncSocket::Begin(const SocketBuffer* buffers, size_t count,
                                                          int32_t direction, uint32_t call_limit) {
  // The lock covers the start and the first run of chunks, not the caller's later Continue calls.
  // Finish one send before beginning the next, or their bytes can mix.
  ScopedLock guard(operation_lock_);
  ReferencePointer<TCPAsyncOperation> operation = pool_->Get();
  operation->Prepare(buffers, count, Lease(), direction, call_limit);
  operation->Continue();
  return operation;
}

ReferencePointer<TCPAsyncOperation> TCPAsyncSocket::BeginSend(const SocketBuffer* buffers, size_t count,
                                                              uint32_t call_limit) {
  return Begin(buffers, count, TCPAsyncOperation::kSend, call_limit);
}

ReferencePointer<TCPAsyncOperation> TCPAsyncSocket::BeginReceive(const SocketBuffer* buffers, size_t count) {
  return Begin(buffers, count, TCPAsyncOperation::kReceive, kMaxChunkSize);
}

void TCPAsyncSocket::SendAll(const void* data, uint32_t length) {
  // The cast only fits the buffer type shared with receives; a send does not write to the memory.
  const SocketBuffer buffer{length, const_cast<void*>(data)};
  ReferencePointer<TCPAsyncOperation> operation = BeginSend(&buffer, 1);
  while (!operation->Continue()) AwaitTransfer(*operation, TCPAsyncOperation::kSend);
}

void TCPAsyncSocket::ReceiveAll(void* data, uint32_t length) {
  const SocketBuffer buffer{length, data};
  ReferencePointer<TCPAsyncOperation> operation = BeginReceive(&buffer, 1);
  while (!operation->Continue()) AwaitTransfer(*operation, TCPAsyncOperation::kReceive);
}

void TCPAsyncSocket::AwaitTransfer(const TCPAsyncOperation& operation, int32_t direction) {
  const int timeout = RemainingMilliseconds(deadline_ms_, direction);
  // A wait can end before the deadline, for instance when its length was cut to an int; the
  // caller's loop then continues.
  if (compat::WaitAny({operation.GetEvent()}, timeout) == compat::kWaitTimeout) {
    RemainingMilliseconds(deadline_ms_, direction);  // raises once the deadline has passed
  }
}

void TCPAsyncSocket::SetTransferTimeLimit(int milliseconds) {
  // The deadline is one point in time, not a limit per call: after setting 500, two ReceiveAll
  // calls share the 500 ms. It holds until it is set again, and a negative value removes it.
  deadline_ms_ = milliseconds < 0 ? -1 : MonotonicMilliseconds(true) + milliseconds;
}

void TCPAsyncSocket::Receive(void* memory, uint32_t n) {
  ReceiveAll(memory, n);
}

int32_t TCPAsyncSocket::ReceiveSome(void* data, uint32_t length) {
  const SocketLease lease = Lease();
  const int fd = FdOf(lease);
  // Without a deadline a failed wait ends in the receive's error.
  while (!WaitForSocket(fd, POLLIN, RemainingMilliseconds(deadline_ms_, TCPAsyncOperation::kReceive)) &&
         deadline_ms_ >= 0) {
  }
  ssize_t n;
  do {
    n = recv(fd, data, length, 0);
  } while (n < 0 && errno == EINTR);
  // Returns between 1 and length bytes. A closed peer gives 0 and is raised as a reset, as a
  // length of 0 would be, so length must be above 0.
  if (n <= 0) {
    throw SocketException(kSocketReceive, "tcp receive error",
                          n == 0 ? compat::kWsaEConnReset : compat::WinsockErrorFromErrno(errno));
  }
  return static_cast<int32_t>(n);
}

int64_t TCPAsyncSocket::ReadWaiting(const iovec* parts, size_t count) {
  return TransferWaiting(parts, count, TCPAsyncOperation::kReceive);
}

int64_t TCPAsyncSocket::WriteWaiting(const iovec* parts, size_t count) {
  return TransferWaiting(parts, count, TCPAsyncOperation::kSend);
}

// One attempt without waiting, and the deadline does not apply. Returns the bytes moved, -1 when
// the socket would block, and 0 on a receive when the peer has closed, which is not raised here.
int64_t TCPAsyncSocket::TransferWaiting(const iovec* parts, size_t count, int32_t direction) {
  const SocketLease lease = Lease();
  const int fd = FdOf(lease);
  msghdr message{};
  message.msg_iov = const_cast<iovec*>(parts);
  message.msg_iovlen = count;
  ssize_t n;
  do {
    n = direction == TCPAsyncOperation::kReceive ? recvmsg(fd, &message, 0)
                                                 : sendmsg(fd, &message, MSG_NOSIGNAL);
  } while (n < 0 && errno == EINTR);
  if (n >= 0) return n;
  if (WouldBlock(errno)) return -1;
  RaiseTransfer(direction, errno);
}

int32_t TCPAsyncSocket::Send(const void* bytes, uint32_t n) {
  const SocketLease lease = Lease();
  const int fd = FdOf(lease);
  const ssize_t sent = send(fd, bytes, n, MSG_NOSIGNAL);
  // Fewer than n bytes may have been sent, and the caller sends the rest. A full send buffer
  // raises here, whereas WriteWaiting returns -1.
  if (sent <= 0) {
    throw SocketException(kSocketSend, "tcp send error",
                          sent == 0 ? compat::kWsaEWouldBlock : compat::WinsockErrorFromErrno(errno));
  }
  return static_cast<int32_t>(sent);
}

void TCPAsyncSocket::SelectEvents(int32_t mask) {
  const SocketLease lease = Lease();
  const int fd = FdOf(lease);
  // The caller's bits 1, 2 and 4 become 0x01, 0x02 and 0x20, so a mask of 5 selects 0x21.
  events_.mask = ((mask & 1) ? kFdRead : 0) | ((mask & 2) ? kFdWrite : 0) | ((mask & 4) ? kFdClose : 0);
  EventSelect(events_, fd);
}

int32_t TCPAsyncSocket::WaitForEvents(int timeout_ms, compat::Event* stop_event) {
  if (stop_event == nullptr) return WaitForEventsOr(timeout_ms, nullptr);
  const compat::Waitable stop(*stop_event);
  return WaitForEventsOr(timeout_ms, &stop);
}

int32_t TCPAsyncSocket::WaitForEvents(int timeout_ms, int stop_fd) {
  if (stop_fd < 0) return WaitForEventsOr(timeout_ms, nullptr);
  const compat::Waitable stop = compat::Waitable::Readable(stop_fd);
  return WaitForEventsOr(timeout_ms, &stop);
}

// Gives 0 for a time-out, 8 for a stop, else the value of EnumNetworkEvents. TestNetworkEvent
// compares 8 as a whole value because it is not combined with others.
int32_t TCPAsyncSocket::WaitForEventsOr(int timeout_ms, const compat::Waitable* stop) {
  const SocketLease lease = Lease();
  const int fd = FdOf(lease);
  const int32_t selected = SelectedEvents(fd);
  // Asked for whatever was selected, so that a closing peer ends the wait.
  short poll_events = POLLRDHUP;
  if (selected & kFdRead) poll_events |= POLLIN;
  if (selected & kFdWrite) poll_events |= POLLOUT;
  std::vector<compat::Waitable> items;
  if (stop != nullptr) items.push_back(*stop);
  items.push_back(compat::Waitable::Fd(fd, poll_events));
  const int ready = compat::WaitAny(items, timeout_ms);
  if (ready == compat::kWaitTimeout) return 0;
  // The stop entry, when given, comes first. Without one, index 0 is the socket itself, hence the
  // null check.
  if (stop != nullptr && ready == 0) return 8;
  if (ready < 0) throw SocketException(kSocketEvents, "Enum network events failed");
  return EnumNetworkEvents(fd);
}

int32_t TCPAsyncSocket::BytesAvailable() {
  const SocketLease lease = Lease();
  const int fd = FdOf(lease);
  const int32_t count = Zantor::BytesAvailable(fd);
  // A missing descriptor or failed query looks the same as no bytes waiting.
  return count < 0 ? 0 : count;
}

bool TCPAsyncSocket::Close() {
  if (!connected_) return true;
  DisconnectAndClose();
  connected_ = false;
  return true;
}

bool TCPAsyncSocket::IsConnected() {
  if (!connected_) return false;
  const SocketLease lease = Lease();
  const int fd = FdOf(lease);
  pollfd item{fd, 0, 0};
  // A send of 0 bytes transmits nothing but fails on a broken connection, and poll reports errors
  // and hang-ups even with no events asked for. A peer that only ended its sending side still
  // counts as connected.
  const bool broken = fd < 0 || send(fd, nullptr, 0, MSG_NOSIGNAL) < 0 ||
                      (poll(&item, 1, 0) > 0 && (item.revents & (POLLERR | POLLHUP | POLLNVAL)));
  if (broken) {
    // The question has a side effect: a broken connection is shut down and given up here.
    connected_ = false;
    DisconnectAndClose();
  }
  return connected_;
}

bool TCPConnector::ConnectTo(const IPAddress& address, compat::Event* abort_event) {
  // The old connection goes first, so a failed attempt leaves none. address_ keeps the last
  // address that was reached.
  socket_.reset();
  auto socket = std::make_unique<TCPAsyncSocket>();
  // Relies on kConnected being at least 1 and the failed and aborted results being below it.
  if (socket->Connect(address, abort_event) < 1) return false;
  socket_ = std::move(socket);
  address_ = address;
  return true;
}

}  // namespace Zantor
