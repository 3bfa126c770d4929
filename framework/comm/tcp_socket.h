#pragma once

#include <sys/uio.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "compat/event.h"
#include "compat/wait.h"
#include "framework/base/critical_section.h"
#include "framework/base/ip_address.h"
#include "framework/base/reference.h"
#include "framework/comm/socket_utils.h"

// The framework's TCP endpoint over a non-blocking IPv4 socket. Data moves in
// operations taken from a process-wide pool: BeginSend/BeginReceive issue the
// first call, the caller waits on the operation's readiness and calls Continue
// until it reports completion.

namespace Zantor {

inline constexpr int kSocketBufferSize = 131072;
inline constexpr uint32_t kMaxChunkSize = 11000;
// A call limit that leaves the whole untransferred rest to one call.
inline constexpr uint32_t kWholeCall = 0x7FFFFFFF;

// One caller buffer (length, then data, as the buffer lists of the platform).
struct SocketBuffer {
  uint32_t length;
  void* data;
};

class TCPAsyncOperationPool;
class TCPReceivedConnectionRequest;

// An open descriptor, closed when its last holder lets it go: a call that holds
// it keeps the number from being reused by a socket opened after a Close.
class SocketDescriptor {
 public:
  explicit SocketDescriptor(int fd) : fd_(fd) {}
  ~SocketDescriptor();
  SocketDescriptor(const SocketDescriptor&) = delete;
  SocketDescriptor& operator=(const SocketDescriptor&) = delete;
  int Fd() const { return fd_; }

 private:
  const int fd_;
};

using SocketLease = std::shared_ptr<const SocketDescriptor>;

class TCPAsyncOperation : public ReferenceBaseClass<> {
 public:
  static constexpr int32_t kSend = 0;
  static constexpr int32_t kReceive = 1;

  TCPAsyncOperation() = default;

  // Calls carry at most call_limit bytes each.
  // Holds the descriptor until the operation goes back to the pool.
  void Prepare(const SocketBuffer* buffers, size_t count, SocketLease socket, int32_t direction,
               uint32_t call_limit = kMaxChunkSize);
  // True when every byte is transferred. Raises SocketException on a failed call.
  bool Continue();
  // Ready when Continue can make progress (the socket's readiness while a call waits).
  compat::Waitable GetEvent() const;

  bool Active() const { return active_ != 0; }
  bool Pending() const { return pending_; }
  uint32_t Total() const { return total_; }
  uint32_t Done() const { return done_; }
  // The sizes of the calls issued so far (for tests and traces).
  const std::vector<uint32_t>& CallSizes() const { return call_sizes_; }
  bool Reusable() const { return reusable_; }
  void SetReusable(bool reusable) { reusable_ = reusable; }

  // Back to the pool when the last reference goes (deleted when refused or ending).
  void FinalRelease() override;

 private:
  void IssueNextChunk();

  int32_t active_ = 0;
  bool pending_ = false;
  int32_t direction_ = kSend;
  uint32_t total_ = 0;
  uint32_t done_ = 0;
  int socket_ = -1;
  SocketLease descriptor_;
  std::vector<SocketBuffer> request_;
  std::vector<iovec> chunk_;
  uint32_t transferred_ = 0;
  uint32_t call_limit_ = kMaxChunkSize;
  std::vector<uint32_t> call_sizes_;
  compat::Event idle_{compat::EventReset::kManual, true};  // the event of an operation with nothing to wait for
  bool reusable_ = true;
};

class TCPAsyncOperationPool : public ReferenceBaseClass<> {
 public:
  static constexpr size_t kLimit = 64;

  ~TCPAsyncOperationPool() override;
  static ReferencePointer<TCPAsyncOperationPool> Acquire();
  ReferencePointer<TCPAsyncOperation> Get();
  bool Put(TCPAsyncOperation* operation);
  size_t IdleCount();

 private:
  CriticalSection lock_{1000};
  std::deque<ReferencePointer<TCPAsyncOperation>> idle_;
};

// Set at process exit: operations are deleted instead of pooled, listeners stop.
bool ProcessEnding();

class IConnectionState {
 public:
  virtual ~IConnectionState() = default;
  virtual void SetConnected() = 0;
  virtual void SetDisconnected() = 0;
  virtual bool Close() = 0;
  virtual bool IsConnected() = 0;
};

class TCPAsyncSocket : public IConnectionState {
 public:
  static constexpr int32_t kConnected = 1;
  static constexpr int32_t kConnectFailed = -1;
  static constexpr int32_t kConnectAborted = -3;

  TCPAsyncSocket();
  // Takes over the request's accepted socket and its peer address.
  explicit TCPAsyncSocket(TCPReceivedConnectionRequest& request);
  ~TCPAsyncSocket() override;
  TCPAsyncSocket(const TCPAsyncSocket&) = delete;
  TCPAsyncSocket& operator=(const TCPAsyncSocket&) = delete;

  bool Connect(const IPAddress& address);
  // 1 connected, -1 failed, -3 the abort event was set; a null event gives the untimed connect.
  int32_t Connect(const IPAddress& address, compat::Event* abort_event);

  ReferencePointer<TCPAsyncOperation> BeginSend(const SocketBuffer* buffers, size_t count,
                                                uint32_t call_limit = kMaxChunkSize);
  ReferencePointer<TCPAsyncOperation> BeginReceive(const SocketBuffer* buffers, size_t count);
  void SendAll(const void* data, uint32_t length);
  void ReceiveAll(void* data, uint32_t length);
  // One receive; raises "tcp receive error" when the peer closed or it failed.
  int32_t ReceiveSome(void* data, uint32_t length);
  // From now on SendAll, ReceiveAll and ReceiveSome raise "tcp transfer
  // time-out" (WSAETIMEDOUT) once `milliseconds` have passed; compat::kInfinite
  // (the default) waits without limit again.
  void SetTransferTimeLimit(int milliseconds);
  // One scatter read of what is there, without waiting: the byte count, 0 when
  // the peer closed, -1 when nothing is there yet. Raises "asynchronous tcp
  // receive error" when it fails.
  int64_t ReadWaiting(const iovec* parts, size_t count);
  // One gather write of what the socket takes now, without waiting: the byte
  // count, -1 when it takes nothing yet. Raises "asynchronous tcp send error"
  // when it fails.
  int64_t WriteWaiting(const iovec* parts, size_t count);

  // The listener side's calls: select events, wait for them, exact receive, one send.
  void SelectEvents(int32_t mask);  // 1 read, 2 write, 4 close
  // 0 time-out, 8 stop, 16 no network event, else 1 read, 2 write, 4 closed.
  int32_t WaitForEvents(int timeout_ms, compat::Event* stop_event);
  // The same with the stop event as a pollable descriptor (-1: none).
  int32_t WaitForEvents(int timeout_ms, int stop_fd);
  void Receive(void* memory, uint32_t n);
  // Sent bytes (> 0); raises "tcp send error" when nothing went.
  int32_t Send(const void* bytes, uint32_t n);
  int32_t BytesAvailable();

  IPAddress GetRemoteAddress() const { return remote_; }
  int Handle() const { return socket_; }
  NetworkEventRecord& NetworkEvents() { return events_; }

  void SetConnected() override { connected_ = true; }
  void SetDisconnected() override { connected_ = false; }
  bool Close() override;
  bool IsConnected() override;

 private:
  ReferencePointer<TCPAsyncOperation> Begin(const SocketBuffer* buffers, size_t count, int32_t direction,
                                            uint32_t call_limit);
  void OpenSocket();
  // Makes `fd` (-1: none) the socket's descriptor.
  void Adopt(int fd);
  // The descriptor for the calls of one method; a Close meanwhile shuts it down
  // but leaves it open until the last lease goes.
  SocketLease Lease() const;
  // One call of either direction without waiting (ReadWaiting, WriteWaiting).
  int64_t TransferWaiting(const iovec* parts, size_t count, int32_t direction);
  int32_t WaitForEventsOr(int timeout_ms, const compat::Waitable* stop);
  void DisconnectAndClose();
  // Waits for the operation's readiness up to the transfer deadline.
  void AwaitTransfer(const TCPAsyncOperation& operation, int32_t direction);

  IPAddress remote_;
  // Another thread closes the socket to wake a waiting transfer: it shuts the
  // descriptor down and lets it go; the calls still in it hold leases.
  std::atomic<int> socket_{-1};
  mutable CriticalSection descriptor_lock_{1000};
  SocketLease descriptor_;
  CriticalSection operation_lock_{1000};
  NetworkEventRecord events_;
  ReferencePointer<TCPAsyncOperationPool> pool_;
  std::atomic<bool> connected_{false};
  int64_t deadline_ms_ = -1;  // CLOCK_MONOTONIC milliseconds; -1: none
};

// Holds the socket it last connected.
class TCPConnector {
 public:
  bool ConnectTo(const IPAddress& address, compat::Event* abort_event);
  TCPAsyncSocket* Socket() const { return socket_.get(); }
  const IPAddress& Address() const { return address_; }

 private:
  std::unique_ptr<TCPAsyncSocket> socket_;
  IPAddress address_;
};

// Waits until the descriptor is ready for `events` (poll bits); false on time-out.
bool WaitForSocket(int socket, short events, int timeout_ms);

}  // namespace Zantor
