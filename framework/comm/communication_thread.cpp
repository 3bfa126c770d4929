#include "framework/comm/communication_thread.h"

#include <poll.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <span>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "compat/wait.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/library_state.h"
#include "framework/base/text_convert.h"
#include "framework/base/element_text.h"
#include "framework/comm/comm_exceptions.h"
#include "framework/comm/communication_thread_list.h"
#include "framework/comm/payload_compression.h"
#include "framework/comm/socket_settings.h"
#include "framework/comm/socket_utils.h"
#include "framework/comm/statistics_text.h"
#include "framework/comm/tcp_listener.h"

namespace Zantor {

namespace {

constexpr int32_t kTransportAcknowledgement = 3;
// An encrypted payload larger than this is encrypted and written a part of
// this size at a time: each part travels, and the peer decrypts it, while the
// next one is encrypted.
constexpr uint32_t kEncryptedPartSize = 16384;
// A received payload is decrypted once this many more of its bytes arrived.
constexpr uint32_t kDecryptStep = 4096;
// A payload's first part in memory; it doubles as the bytes fill it.
constexpr uint32_t kFirstPayloadPart = 65536;
// How long a reading thread looks for the next part of an encrypted payload
// before it sleeps.
constexpr std::chrono::microseconds kPartWait{50};
// For this long after a packet written in encrypted parts, a reading thread
// looks for the peer's next packet (the answer to it, or the next request)
// before it sleeps: the peer's first part follows within about the time one
// part takes to encrypt, and a sleeping reader is woken far later than that.
constexpr std::chrono::microseconds kAfterPartsWait{100};
// A tail shorter than this after a part goes with that part.
constexpr uint32_t kShortTail = 4096;

// Writes a packet's header and its payload's parts as they are encrypted.
// The socket takes each part at once, else the rest follows as the
// packet's send operation.
class PartWriter final : public CommunicationCryptHelper::PartSink {
 public:
  PartWriter(CommunicationThreadPrivateData& d, PacketHeader& header, Buffer& payload)
      : d_(d), header_(header), payload_(payload) {}

  bool PartEncrypted(uint32_t end) override {
    if (!started_) {
      // The pad and the encryption byte are set before the first part.
      started_ = true;
      header_.payload_length = payload_.DataSize();
      header_.encryption = static_cast<uint8_t>(payload_.Communication().encryption);
      header_.Encode(d_.send_header);
      if (!d_.no_delay_packet) d_.no_delay_packet = SetNoDelay(d_.socket->Handle(), true);
    }
    // Its write would cost more than the short wait for the tail.
    if (end < payload_.DataSize() && payload_.DataSize() - end < kShortTail) return true;
    iovec parts[2];
    size_t count = 0;
    if (written_ < kPacketHeaderSize) {
      parts[count++] = {d_.send_header + written_, kPacketHeaderSize - written_};
    }
    const uint32_t from = written_ > kPacketHeaderSize ? written_ - uint32_t(kPacketHeaderSize) : 0;
    parts[count++] = {payload_.Data() + from, end - from};
    const int64_t n = d_.socket->WriteWaiting(parts, count);
    if (n > 0) written_ += static_cast<uint32_t>(n);
    return written_ == kPacketHeaderSize + end;
  }
  // Bytes of header and payload written.
  uint32_t Written() const { return written_; }

 private:
  CommunicationThreadPrivateData& d_;
  PacketHeader& header_;
  Buffer& payload_;
  bool started_ = false;
  uint32_t written_ = 0;
};

}  // namespace

CommunicationThread::CommunicationThread(TCPReceivedConnectionRequest& request, IPacketHandlerEntry* entry,
                                         const ReferencePointer<CommunicationCryptHelper>& cipher)
    : Thread("CommunicationThread"), data_(new CommunicationThreadPrivateData) {
  CommunicationThreadPrivateData& d = *data_;
  const int32_t status = request.Status();
  d.accepting_port = request.Port();
  d.peer = request.PeerAddress();
  d.socket_reference = new SocketReference(request);
  d.socket = d.socket_reference->GetSocket();
  d.state = new ConnectionState(d.socket_reference, cipher);
  if (IsLibraryUnloading()) {
    d.state->SetState(ConnectionState::kConnectionFailed);
    return;
  }
  if (status != 0 || !d.socket || d.socket->Handle() < 0) {
    d.state->SetState(ConnectionState::kConnectionFailed);
  } else {
    d.socket->SetConnected();
    d.state->SetState(ConnectionState::kConnected);
  }
  Setup(entry);
}

CommunicationThread::CommunicationThread(const IPAddress& address, IPacketHandlerEntry* entry)
    : Thread("CommunicationThread"), data_(new CommunicationThreadPrivateData) {
  CommunicationThreadPrivateData& d = *data_;
  d.peer = address;
  d.socket_reference = new SocketReference;
  d.socket = d.socket_reference->GetSocket();
  d.state = new ConnectionState(d.socket_reference, nullptr);
  if (IsLibraryUnloading()) {
    d.state->SetState(ConnectionState::kConnectionFailed);
    return;
  }
  d.state->SetState(d.socket->Connect(address) ? ConnectionState::kConnected : ConnectionState::kConnectionFailed);
  Setup(entry);
}

CommunicationThread::~CommunicationThread() = default;

void CommunicationThread::Setup(IPacketHandlerEntry* entry) {
  CommunicationThreadPrivateData& d = *data_;
  d.pool = BufferPool::Instance();
  d.channels = new BufferQueueList(d.peer.GetText(), d.state);
  d.entry = entry;
  d.entry_pointer = entry;
  if (entry != nullptr) entry->SetHandlerState(0);
}

void CommunicationThread::ThreadMain() {
  if (IsLibraryUnloading()) return;
  CommunicationThreadPrivateData& d = *data_;
  if (!d.channels) return;  // refused at construction
  try {
    RunConnection();
  } catch (const std::exception&) {
    d.state->SetState(ConnectionState::kDisconnected);
  }
  CleanUp();
}

void CommunicationThread::RunConnection() {
  CommunicationThreadPrivateData& d = *data_;
  if (d.socket->Handle() >= 0) SetNoDelay(d.socket->Handle(), false);
  {
    ScopedLock guard(d.state_lock);
    if (d.entry_pointer != nullptr && !d.handler_thread && !d.stop && !IsLibraryUnloading()) {
      ReferencePointer<BufferQueue> main = d.channels->MainChannel();
      d.handler_thread = new PacketHandlerThread({d.channels, main}, &d.entry_pointer, d.state);
      d.handler_thread->Start();
    }
  }
  CommunicationThreadRegistration registration(d.accepting_port, this, data_.Get());
  try {
    d.socket->SelectEvents(1 | 2 | 4);
    try {
      PacketLoop();
    } catch (const BufferTransfer::BufferTransferException& error) {
      if (!QualifiesAsHttp(error.Header())) throw;
      d.http_request = d.pool->Allocate(kHttpReadLimit);
      d.http_request->Append(error.Header(), d.header_length);
      // Bytes read beyond the head belong to the requests.
      if (d.ahead_end > d.ahead_begin) {
        d.http_request->Append(d.read_ahead.get() + d.ahead_begin, d.ahead_end - d.ahead_begin);
        d.ahead_begin = d.ahead_end = 0;
      }
      HttpLoop();
    }
  } catch (const std::exception&) {
    d.state->SetState(ConnectionState::kDisconnected);
  }
  ReferencePointer<PacketHandlerThread> handler;
  {
    ScopedLock guard(d.state_lock);
    handler = d.handler_thread;
  }
  if (handler) {
    // Nothing empties the send queues any more: a handler that waits for room
    // in one (answering requests that arrived before the end) is released by
    // closing the channels before it is waited for.
    d.channels->CloseAll();
    handler->Stop();
    handler->WaitFor(static_cast<uint32_t>(compat::kInfinite));
    ScopedLock guard(d.state_lock);
    d.handler_thread.Release();
  }
  d.socket->Close();
}

void CommunicationThread::PacketLoop() {
  CommunicationThreadPrivateData& d = *data_;
  std::shared_ptr<compat::Event> handler_end;
  {
    ScopedLock guard(d.state_lock);
    if (d.handler_thread) handler_end = d.handler_thread->EndEvent();
  }
  // Threads that queue packets write them while the loop waits, and threads
  // that wait for answers read them; the loop takes over again when it ends,
  // also by an exception.
  struct QueuingThreadsWrite {
    CommunicationThreadPrivateData& d;
    QueuingThreadsWrite(CommunicationThreadPrivateData& data, IQueuedPacketWriter* writer, IWaitingReader* reader)
        : d(data) {
      {
        ScopedLock guard(d.loop_lock);
        d.loop_thread = std::this_thread::get_id();
        // A setting that makes a send wait for the socket keeps the waits on this thread.
        d.queuing_threads_write = CurrentSocketSettings().wait_for_async_operations == 0;
        d.reading_end.Reset();
      }
      d.channels->SetPacketWriter(writer);
      if (!d.queuing_threads_write) return;
      const int watch = epoll_create1(EPOLL_CLOEXEC);
      epoll_event event{};
      event.events = EPOLLIN | EPOLLRDHUP;
      event.data.fd = d.socket->Handle();
      if (watch < 0) return;
      if (epoll_ctl(watch, EPOLL_CTL_ADD, event.data.fd, &event) != 0) {
        close(watch);
        return;
      }
      {
        ScopedLock guard(d.loop_lock);
        d.socket_watch = watch;
      }
      d.channels->SetWaitingReader(reader);
    }
    ~QueuingThreadsWrite() {
      {
        ScopedLock guard(d.loop_lock);
        d.queuing_threads_write = false;
        d.reading_end.Set();
      }
      d.channels->SetPacketWriter(nullptr);
      d.channels->SetWaitingReader(nullptr);  // returns once no thread reads
      ScopedLock guard(d.loop_lock);
      if (d.socket_watch >= 0) close(std::exchange(d.socket_watch, -1));
    }
  } queuing_threads_write(d, this, this);
  std::vector<compat::Waitable> waits;
  std::vector<int> indices;
  auto add = [&](compat::Waitable waitable, int index) {
    waits.push_back(waitable);
    indices.push_back(index);
  };
  // The send operation the loop waits on, held while it waits.
  ReferencePointer<TCPAsyncOperation> sending;
  for (;;) {
    if (d.socket->Handle() < 0) {  // closed after a send
      d.state->SetState(ConnectionState::kDisconnected);
      return;
    }
    {
      // Queuing threads send under the loop lock: what the wait is made of is read under it.
      ScopedLock guard(d.loop_lock);
      // Bytes left in the read-ahead by a held packet or a backlog: no socket event brings them.
      if (ReadAheadWaiting() && !ServeIndex(kSocketIndex)) return;
      // The send index waits on the pending send operation in place of the send event.
      waits.clear();
      indices.clear();
      sending = d.send_operation;
      add(sending ? sending->GetEvent() : compat::Waitable(d.channels->SendEvent()), kSendIndex);
      if (d.held) {
        BufferQueue::Queue& queue = d.held_channel->ReceiveQueue();
        add(compat::Waitable(queue.SpaceEvent()), kRoomIndex);
        add(compat::Waitable(queue.ClosedEvent()), kRoomIndex);
      } else if (!(sending && SendBacklog())) {
        add(d.socket_watch >= 0 ? compat::Waitable::Readable(d.socket_watch)
                                : compat::Waitable::Fd(d.socket->Handle(), POLLIN | POLLRDHUP),
            kSocketIndex);
      }
      if (handler_end) add(*handler_end, kStopIndex);
      add(d.loop_wake, kWakeIndex);
      if (d.socket_watch >= 0) add(d.park_timer, kParkIndex);
    }
    // An auto-reset send event is consumed by the wait that reports it.
    const int ready = compat::WaitAny(waits, compat::kInfinite);
    if (ready < 0) throw SocketException(kSocketEvents, "Enum network events failed");
    for (int index = 0; index < static_cast<int>(waits.size()); ++index) {
      if (index != ready && compat::WaitAny({waits[index]}, 0) != 0) continue;
      ScopedLock guard(d.loop_lock);
      if (!ServeIndex(indices[index])) return;
    }
  }
}

bool CommunicationThread::ServeIndex(int index) {
  CommunicationThreadPrivateData& d = *data_;
  if (d.stop || index == kStopIndex) return false;
  // A failure on a reading or writing thread ends the loop before anything
  // else reads on (the bytes after a recognised HTTP head are the HTTP loop's).
  if (d.write_failure) Send();
  if (index == kSendIndex) {
    Send();
    return true;
  }
  if (index == kRoomIndex) {
    if (d.held) OfferHeld();
    return true;  // the read-ahead's next packets are taken before the next wait
  }
  if (index == kWakeIndex) return true;
  if (index == kParkIndex) {
    d.park_timer_armed = false;
    if (!d.parked) return true;
    const auto since = std::chrono::steady_clock::now() - d.parked_at;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(std::chrono::milliseconds(kParkMs) - since);
    if (left.count() > 0 && ArmParkTimer(static_cast<uint32_t>(left.count()))) {
      // parked again meanwhile
    } else {
      d.parked = false;  // nobody came back for the socket
      WatchSocket(true);
    }
    return true;
  }
  // A waiting thread reads now, or read what the loop's waits no longer allow.
  if (d.reading || d.held || (d.send_operation && SendBacklog())) return true;
  if (d.http) {
    const int32_t events = EnumNetworkEvents(d.socket->Handle());
    if (events & 1) ReadHttp();
    if ((events & 4) && d.socket->BytesAvailable() == 0) {
      d.state->SetState(ConnectionState::kDisconnected);
      return false;
    }
    return !d.stop;
  }
  // The read tells a close itself.
  Receive();
  if (d.peer_closed) {
    d.state->SetState(ConnectionState::kDisconnected);
    return false;
  }
  return !d.stop;
}

bool CommunicationThread::OnLoopThread() const {
  const CommunicationThreadPrivateData& d = *data_;
  return !d.queuing_threads_write || std::this_thread::get_id() == d.loop_thread;
}

bool CommunicationThread::WriteQueued() {
  CommunicationThreadPrivateData& d = *data_;
  if (std::this_thread::get_id() == d.loop_thread) return false;  // the loop's own packets
  // Packets queued while a waiting thread reads (acknowledgements, channel
  // answers) are the loop's, as when the loop reads.
  if (std::this_thread::get_id() == d.reading_thread.load(std::memory_order_relaxed)) return false;
  if (!d.loop_lock.TryEnter()) return false;  // the loop is busy: it sends after
  bool done = false;
  try {
    if (d.queuing_threads_write && !d.stop && !d.send_operation && !d.control_packet && !d.close_deferred &&
        !d.write_failure && d.socket->Handle() >= 0) {
      Send();
      done = !d.send_operation && !d.close_deferred;
    }
  } catch (...) {
    d.write_failure = std::current_exception();
  }
  d.loop_lock.Leave();
  return done;
}

void CommunicationThread::ReadWhileWaiting(std::span<compat::Event* const> events, int timeout_ms, bool idle) {
  CommunicationThreadPrivateData& d = *data_;
  auto any_set = [&] { return std::any_of(events.begin(), events.end(), [](compat::Event* e) { return e->IsSet(); }); };
  // Made before the reading starts, so nothing in between can fail.
  std::vector<compat::Waitable> waits;
  waits.reserve(events.size() + 3);
  for (compat::Event* event : events) waits.push_back(compat::Waitable::Watch(*event));
  waits.push_back(d.reading_end);
  if (idle) waits.push_back(compat::Waitable::Watch(d.reading_yield));
  const int socket_index = static_cast<int>(waits.size());
  // Neither the loop nor a thread inside Receive (a callback waiting for an answer) reads again.
  const std::thread::id self = std::this_thread::get_id();
  if (self == d.loop_thread || self == d.reading_thread.load(std::memory_order_relaxed)) return;
  if (!d.loop_lock.TryEnter()) return;
  int socket = -1;
  if (d.queuing_threads_write && d.socket_watch >= 0 && !d.stop && !d.held && !d.http && !d.write_failure &&
      !d.close_deferred && !(d.send_operation && SendBacklog()) && !any_set()) {
    if (!d.reading) {
      socket = d.socket->Handle();
      if (socket >= 0) {
        d.reading = true;
        d.reading_idle = idle;
        if (!std::exchange(d.parked, false)) {
          WatchSocket(false);
        } else if (d.read_wait < kParkWait / 4 && ParkTimerDueSoon(2 * d.read_wait)) {
          // Back for a parked socket: the timer is pushed out now, while the
          // peer works on what this thread wrote, when the park after the
          // coming read (expected within twice the latest read's wait) would
          // push it, so that park goes on without a system call between that
          // read and the write that follows it.
          ArmParkTimer(kParkMs);
        }
      }
    } else if (d.reading_idle && !idle && !d.reading_taken) {
      // The socket stays unwatched by the loop; the idle reader leaves it to this thread.
      socket = d.socket->Handle();
      d.reading_idle = false;
      d.reading_taken = true;
      d.reading_yield.Set();
    }
  }
  // Bytes in the read-ahead (left by a packet held before) are read at once.
  // Taken under loop_lock: a waiter that takes over from an idle reader
  // changes them while the idle one has yet to see it is done.
  bool buffered = d.ahead_end > d.ahead_begin;
  d.loop_lock.Leave();
  if (socket < 0) return;
  waits.push_back(compat::Waitable::Fd(socket, POLLIN | POLLRDHUP));
  const auto start = std::chrono::steady_clock::now();
  const auto deadline = start + std::chrono::milliseconds(std::max(timeout_ms, 0));
  bool more = true;
  bool in_parts = false;  // an encrypted payload is half read: its next part is on its way
  for (;;) {
    int wait_ms = compat::kInfinite;
    if (timeout_ms != compat::kInfinite) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait_ms = static_cast<int>(std::max<int64_t>(left.count(), 0));
    }
    const bool stop = !more || any_set() || wait_ms == 0;
    int ready = stop ? -1 : buffered ? socket_index : compat::kWaitTimeout;
    if (!stop && !buffered) {
      // The next part follows within the time its sender takes to encrypt
      // it: looking for it a short while costs less than sleeping and being
      // woken for each part. The same holds for a while after this end wrote
      // a packet in parts.
      const auto now = std::chrono::steady_clock::now();
      auto until = std::chrono::steady_clock::time_point(
          std::chrono::steady_clock::duration(d.parts_written_at.load(std::memory_order_relaxed)));
      until = std::max(until + kAfterPartsWait, in_parts ? now + kPartWait : now);
      if (timeout_ms != compat::kInfinite) until = std::min(until, deadline);
      while (ready == compat::kWaitTimeout && std::chrono::steady_clock::now() < until) {
        ready = compat::WaitAny(waits, 0);
      }
      if (ready == compat::kWaitTimeout) ready = compat::WaitAny(waits, wait_ms);
    }
    d.loop_lock.Enter();
    if (idle && d.reading_taken) {  // an answer's waiter reads now
      d.reading_taken = false;
      d.reading_yield.Reset();
      d.loop_lock.Leave();
      return;
    }
    if (ready != socket_index) break;  // still holding loop_lock
    more = ReadAsWaiter(socket);
    in_parts = d.decrypt_cipher && d.header_read && d.payload_fill < d.received_header.payload_length;
    buffered = d.ahead_end > d.ahead_begin;
    d.loop_lock.Leave();
  }
  // The socket goes back to the loop: at once when the loop has to act on
  // something, else after a parked while.
  d.reading = false;
  d.reading_idle = false;
  if (d.queuing_threads_write && d.socket->Handle() == socket) {
    if (more && any_set() && (!ParkTimerDueSoon() || ArmParkTimer(kParkMs))) {
      d.parked = true;
      d.parked_at = std::chrono::steady_clock::now();
      d.read_wait = d.parked_at - start;
    } else {
      WatchSocket(true);
    }
  }
  // Bytes this thread left in the read-ahead bring no socket event: the loop
  // may have taken a packet this thread held meanwhile, and waits on the socket.
  if (d.held || d.write_failure || ReadAheadWaiting()) d.loop_wake.Set();
  d.loop_lock.Leave();
}

bool CommunicationThread::ParkTimerDueSoon(std::chrono::steady_clock::duration ahead) const {
  const CommunicationThreadPrivateData& d = *data_;
  return !d.park_timer_armed || d.park_due - (std::chrono::steady_clock::now() + ahead) < kParkWait / 2;
}

bool CommunicationThread::ArmParkTimer(uint32_t due_ms) {
  CommunicationThreadPrivateData& d = *data_;
  const auto now = std::chrono::steady_clock::now();
  d.park_timer_armed = d.park_timer.Start(due_ms);
  d.park_due = now + std::chrono::milliseconds(due_ms);
  return d.park_timer_armed;
}

bool CommunicationThread::ReadAsWaiter(int socket) {
  CommunicationThreadPrivateData& d = *data_;
  if (!d.queuing_threads_write || d.stop || d.socket->Handle() != socket) return false;
  d.reading_thread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  bool more = false;
  try {
    Receive();
    // A close, a held packet or a backlog is for the loop to handle.
    more = !d.peer_closed && !d.held && !(d.send_operation && SendBacklog()) && !d.stop;
  } catch (...) {
    d.write_failure = std::current_exception();
  }
  d.reading_thread.store(std::thread::id(), std::memory_order_relaxed);
  return more;
}

void CommunicationThread::WatchSocket(bool on) {
  CommunicationThreadPrivateData& d = *data_;
  epoll_event event{};
  event.events = on ? EPOLLIN | EPOLLRDHUP : 0;  // no events: not watched at all
  event.data.fd = d.socket->Handle();
  epoll_ctl(d.socket_watch, EPOLL_CTL_MOD, event.data.fd, &event);
}

void CommunicationThread::Send() {
  CommunicationThreadPrivateData& d = *data_;
  // What a queuing thread's write left for the loop.
  if (d.write_failure || d.close_deferred) {
    if (!OnLoopThread()) return;
    if (d.write_failure) std::rethrow_exception(std::exchange(d.write_failure, nullptr));
    d.close_deferred = false;
    d.socket->Close();
    return;
  }
  for (;;) {
    if (d.send_operation) {
      if (!d.send_operation->Continue()) return;
      d.send_operation.Release();
      ++d.sent_packets;
      FinishSend();
      if (d.close_deferred) return;
    }
    Buffer::PtrType buffer;
    QueueEntryInfo info;
    int32_t channel = 0;
    bool control = false;
    if (d.control_packet) {
      buffer.MoveAssign(d.control_packet);
      info = {0, PacketType::ChannelRequest, -1};
      control = true;
    } else if (!d.channels->TakeNextToSend(info, buffer, channel)) {
      d.all_written.Set();
      return;
    }
    const bool http_answer =
        d.http || info.packet_type == PacketType::HttpRequest || buffer->Communication().packet_type == PacketType::HttpRequest;
    const bool key_exchange = (buffer->Communication().flags & BufferCommunication::kKeyExchange) != 0;
    PacketHeader header;
    header.packet_type = static_cast<uint8_t>(info.packet_type);
    header.flags = HeaderFlag::kAlways;
    if (buffer->Communication().flags & BufferCommunication::kCompressed) header.flags |= HeaderFlag::kCompressed;
    if (key_exchange) header.flags |= HeaderFlag::kKeyExchange;
    header.channel = static_cast<uint16_t>(channel);
    header.request_id = info.request_id;
    header.payload_type = info.payload_type;
    uint32_t written = 0;  // bytes of header and payload written with the encrypted parts
    if (!control && !http_answer && !key_exchange) {
      ReferencePointer<CommunicationCryptHelper> cipher = d.state->GetCipherState();
      if (cipher && cipher->Algorithm() != kCryptNone) {
        PartWriter writer(d, header, *buffer);
        const bool in_parts = !d.http && buffer->DataSize() > kEncryptedPartSize;
        if (!cipher->EncryptPacket(*buffer, kEncryptedPartSize, in_parts ? &writer : nullptr)) {
          OutputDebugText("Unable to encrypt packet. Buffer discarded.\r\n");
          continue;  // the channels' later packets still go
        }
        written = writer.Written();
        if (in_parts) {
          d.parts_written_at.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                                   std::memory_order_relaxed);
        }
      }
    }
    d.sending = buffer;
    d.close_after_send = (buffer->Communication().flags & BufferCommunication::kCloseAfterSending) != 0;
    SocketBuffer parts[2];
    size_t count = 0;
    const uint32_t payload_from = written > kPacketHeaderSize ? written - uint32_t(kPacketHeaderSize) : 0;
    if (!d.http) {
      header.encryption = control ? 0 : static_cast<uint8_t>(buffer->Communication().encryption);
      header.payload_length = buffer->DataSize();
      header.Encode(d.send_header);
      if (written < kPacketHeaderSize) {
        parts[count++] = {static_cast<uint32_t>(kPacketHeaderSize) - written, d.send_header + written};
      }
    }
    if (buffer->DataSize() > payload_from) {
      parts[count++] = {buffer->DataSize() - payload_from, buffer->Data() + payload_from};
    }
    if (count == 0) {
      if (written > 0) ++d.sent_packets;  // written whole with its encrypted parts
      FinishSend();
      if (d.close_deferred) return;
      continue;
    }
    // A packet (or what its encrypted parts left) goes in one call, so its
    // tail leaves with it instead of after the peer's delayed acknowledgement;
    // what the socket cannot take yet follows as one call too, and only the
    // call that ends the packet pushes.
    ReferencePointer<TCPAsyncOperation> operation =
        d.socket->BeginSend(parts, count, d.http ? kMaxChunkSize : kWholeCall);
    if (!operation->Continue()) {
      d.send_operation = operation;
      return;
    }
    ++d.sent_packets;
    FinishSend();
    if (d.close_deferred) return;
  }
}

bool CommunicationThread::WaitSent(int timeout_ms) {
  CommunicationThreadPrivateData& d = *data_;
  if (!d.channels) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeout_ms, 0));
  for (;;) {
    bool written;
    {
      // The loop takes a packet and writes it under this lock, so a packet is
      // either still queued or in the send operation here.
      ScopedLock guard(d.loop_lock);
      written = !d.send_operation && !d.control_packet && d.channels->SendQueuesEmpty();
    }
    // An ending connection turns its state before it empties the queues, so
    // queues found empty while it still holds were written, not dropped.
    if (d.state->State() != ConnectionState::kConnected) return false;
    if (written) return true;
    int wait_ms = compat::kInfinite;
    if (timeout_ms != compat::kInfinite) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      wait_ms = static_cast<int>(left.count());
    }
    compat::WaitAny({d.all_written, d.state->ConnectionEvent()}, wait_ms);
  }
}

void CommunicationThread::FinishSend() {
  CommunicationThreadPrivateData& d = *data_;
  if (d.no_delay_packet) {
    d.no_delay_packet = false;
    SetNoDelay(d.socket->Handle(), false);
  }
  d.channels->MarkNewestSent();
  d.sending.Release();
  if (d.close_after_send) {
    d.close_after_send = false;
    if (OnLoopThread()) {
      d.socket->Close();
    } else {
      d.close_deferred = true;  // the loop, woken, closes: it waits on the socket
    }
  }
}

void CommunicationThread::Receive() {
  CommunicationThreadPrivateData& d = *data_;
  if (!d.read_ahead) d.read_ahead = std::make_unique<uint8_t[]>(kReadAheadSize);
  for (bool drained = false;;) {
    if (!TakeReadAhead()) return;
    if (drained) {
      CheckShortHttpRequest();
      return;
    }
    iovec parts[2];
    size_t count = 0;
    uint32_t direct = 0;  // bytes asked for the header or payload in hand
    if (!d.first_header_checked) {
      direct = static_cast<uint32_t>(kPacketHeaderSize) - d.header_fill;
      parts[count++] = {d.receive_header + d.header_fill, direct};
    } else {
      if (d.header_read) {
        direct = PayloadRoom();
        parts[count++] = {d.received->Data() + d.payload_fill, direct};
      }
      parts[count++] = {d.read_ahead.get(), kReadAheadSize};
    }
    const int64_t n = d.socket->ReadWaiting(parts, count);
    if (n <= 0) {
      d.peer_closed = n == 0;
      CheckShortHttpRequest();
      return;
    }
    const uint32_t got = static_cast<uint32_t>(n);
    const uint32_t in_hand = std::min(got, direct);
    (d.first_header_checked ? d.payload_fill : d.header_fill) += in_hand;
    d.ahead_begin = 0;
    d.ahead_end = got - in_hand;
    // A read that took less than it asked for emptied the socket.
    drained = got < direct + (d.first_header_checked ? kReadAheadSize : 0);
  }
}

bool CommunicationThread::TakeReadAhead() {
  CommunicationThreadPrivateData& d = *data_;
  for (;;) {
    if (!d.header_read) {
      const uint32_t take =
          std::min(static_cast<uint32_t>(kPacketHeaderSize) - d.header_fill, d.ahead_end - d.ahead_begin);
      std::memcpy(d.receive_header + d.header_fill, d.read_ahead.get() + d.ahead_begin, take);
      d.ahead_begin += take;
      d.header_fill += take;
      if (d.header_fill < kPacketHeaderSize) return true;
      StartPayload();
    }
    const uint32_t length = d.received_header.payload_length;
    for (uint32_t take = 1; take > 0 && d.payload_fill < length;) {
      take = std::min(PayloadRoom(), d.ahead_end - d.ahead_begin);
      if (take > 0) std::memcpy(d.received->Data() + d.payload_fill, d.read_ahead.get() + d.ahead_begin, take);
      d.ahead_begin += take;
      d.payload_fill += take;
    }
    if (d.payload_fill < length) {
      DecryptArrived();
      return true;
    }
    ProcessPacket();
    if (d.held || SendBacklog()) return false;
  }
}

bool CommunicationThread::ReadAheadWaiting() {
  CommunicationThreadPrivateData& d = *data_;
  return d.ahead_end > d.ahead_begin && !d.http && !d.reading && !d.held && !(d.send_operation && SendBacklog());
}

bool CommunicationThread::SendBacklog() {
  BufferQueue::Queue& queue = data_->channels->MainChannel()->SendQueue();
  return queue.Size() > queue.Limit();
}

void CommunicationThread::Dispatch(const Buffer::PtrType& buffer, int32_t payload_type) {
  CommunicationThreadPrivateData& d = *data_;
  ReferencePointer<BufferQueue> full;
  d.channels->HandleReceivedPacket(buffer, payload_type, &full);
  if (!full) return;
  d.held = buffer;
  d.held_payload_type = payload_type;
  d.held_channel = full;
}

void CommunicationThread::OfferHeld() {
  CommunicationThreadPrivateData& d = *data_;
  Buffer::PtrType buffer;
  buffer.MoveAssign(d.held);
  ReferencePointer<BufferQueue> channel = d.held_channel;
  d.held_channel.Release();
  channel->ReceiveQueue().EndWait();
  // A channel closed meanwhile takes nothing more.
  if (channel->ReceiveQueue().Closed()) return;
  Dispatch(buffer, d.held_payload_type);
  if (!d.held && d.http) ServeHttpRequests();
}

// A request shorter than a header ("GET / HTTP/1.1\r\n\r\n") would wait for
// bytes that never come: once the bytes so far qualify as HTTP, serve them.
void CommunicationThread::CheckShortHttpRequest() {
  CommunicationThreadPrivateData& d = *data_;
  const uint32_t done = d.header_fill;
  if (d.header_read || done < 12 || d.receive_header[0] == kPacketProtocol) return;
  uint8_t partial[kPacketHeaderSize] = {};
  std::memcpy(partial, d.receive_header, done);
  if (!QualifiesAsHttp(partial)) return;
  d.header_fill = 0;
  d.header_length = done;
  throw BufferTransfer::BufferTransferException("unknown protocol", partial);
}

void CommunicationThread::StartPayload() {
  CommunicationThreadPrivateData& d = *data_;
  // The length is checked before anything is allocated.
  d.received_header = CheckHeader(d.receive_header);
  d.first_header_checked = true;
  d.header_read = true;
  d.header_fill = 0;
  d.payload_fill = 0;
  const uint32_t length = d.received_header.payload_length;
  const uint32_t first = std::min(length, kFirstPayloadPart);
  d.received = d.pool->Allocate(first);
  d.received->SetSize(first);
  StoreHeaderFields(d.received_header, *d.received);
  d.decrypt_cipher.Release();
  d.decrypting = CommunicationCryptHelper::IncomingPacket();
  if ((d.received_header.encryption & kEncryptedBit) != 0 &&
      (d.received_header.flags & HeaderFlag::kKeyExchange) == 0) {
    ReferencePointer<CommunicationCryptHelper> cipher = d.state->GetCipherState();
    if (cipher && cipher->BeginPacketDecryption(d.decrypting, d.received_header.encryption, length)) {
      d.decrypt_cipher = cipher;
    }
  }
}

uint32_t CommunicationThread::PayloadRoom() {
  CommunicationThreadPrivateData& d = *data_;
  Buffer& payload = *d.received;
  const uint32_t length = d.received_header.payload_length;
  if (d.payload_fill == payload.DataSize() && payload.DataSize() < length) {
    const uint64_t doubled = std::max<uint64_t>(uint64_t(payload.DataSize()) * 2, kFirstPayloadPart);
    payload.SetSize(static_cast<uint32_t>(std::min<uint64_t>(doubled, length)));
  }
  return payload.DataSize() - d.payload_fill;
}

void CommunicationThread::DecryptArrived() {
  CommunicationThreadPrivateData& d = *data_;
  if (d.decrypt_cipher && d.payload_fill - d.decrypting.done >= kDecryptStep) {
    d.decrypt_cipher->DecryptArrived(d.decrypting, d.received->Data(), d.payload_fill);
  }
}

void CommunicationThread::ProcessPacket() {
  CommunicationThreadPrivateData& d = *data_;
  d.header_read = false;
  Buffer::PtrType buffer;
  buffer.MoveAssign(d.received);
  const PacketHeader& header = d.received_header;
  const bool key_exchange = (header.flags & HeaderFlag::kKeyExchange) != 0;
  ReferencePointer<CommunicationCryptHelper> cipher = d.state->GetCipherState();
  if (d.decrypt_cipher) {
    ReferencePointer<CommunicationCryptHelper> decrypting;
    decrypting.MoveAssign(d.decrypt_cipher);
    if (!decrypting->FinishPacketDecryption(d.decrypting, *buffer)) return;
  } else if (cipher && !key_exchange && cipher->CompletionEvent().IsSet() && !cipher->DecryptPacket(*buffer)) {
    return;
  }
  if ((header.flags & HeaderFlag::kCompressed) && !DecompressPayload(buffer)) return;
  buffer->Communication().logical_channel = header.channel;
  if (key_exchange) {
    Buffer::PtrType reply;
    if (!cipher || !cipher->HandleKeyExchangePacket(reply, buffer, kAcceptingKeySet)) {
      throw CommunicationUnauthorizedConnection();
    }
    ++d.received_packets;
    if (reply) d.channels->MainChannel()->SendOwn(reply);
    return;
  }
  if (!TcpAcknowledgeDisabled() && header.packet_type == PacketType::OneWay && !d.send_operation) {
    PrepareAcknowledgement();
  }
  Dispatch(buffer, header.payload_type);
  ++d.received_packets;
}

void CommunicationThread::PrepareAcknowledgement() {
  CommunicationThreadPrivateData& d = *data_;
  if (d.control_packet) return;
  ValueList list("logicalChannelrequest");
  list.Add("operation", static_cast<uint32_t>(kTransportAcknowledgement));  // type byte 6
  Buffer::PtrType buffer = d.pool->Allocate(64);
  list.WriteToBuffer(*buffer);
  d.control_packet = buffer;
  d.channels->SendEvent().Set();
}

void CommunicationThread::SendKeyExchange(const Buffer::PtrType& buffer) {
  data_->channels->MainChannel()->Send(buffer, -1, false);
}

bool CommunicationThread::CloseLogicalChannel(int32_t channel, int32_t handler, ValueList& request,
                                              ValueList& answer) {
  return data_->channels->CloseChannel(channel, handler, request, answer, std::string());
}

compat::Event& CommunicationThread::ThreadEndEvent() {
  // The thread keeps the event of its latest start until it is started again.
  return *EndEvent();
}

void CommunicationThread::OnControlEvent(int32_t code) {
  if (code == 1) StopConnection();
}

void CommunicationThread::StopConnection() {
  CommunicationThreadPrivateData& d = *data_;
  ScopedLock guard(d.state_lock);
  d.stop = true;
  if (d.handler_thread) d.handler_thread->WaitFor(static_cast<uint32_t>(compat::kInfinite));
  d.state->SetState(ConnectionState::kDisconnected);
  if (d.channels) d.channels->SendEvent().Set();
  d.handler_thread.Release();
}

void CommunicationThread::CleanUp() {
  CommunicationThreadPrivateData& d = *data_;
  d.channels->CloseAll();
  d.socket->Close();
  ScopedLock guard(d.loop_lock);
  d.received.Release();
  d.decrypt_cipher.Release();
  if (d.held_channel) d.held_channel->ReceiveQueue().EndWait();
  d.held.Release();
  d.held_channel.Release();
  d.sending.Release();
  d.control_packet.Release();
  d.http_request.Release();
  d.send_operation.Release();
  d.ahead_begin = d.ahead_end = 0;
  d.channels->SendEvent().Set();
}

std::string CommunicationThread::GetInfoText() {
  CommunicationThreadPrivateData& d = *data_;
  ScopedLock guard(d.loop_lock);
  std::string out;
  AppendStatisticsElement(out, "communicationthreadinfo",
                          {{"ipaddress", WideToAnsi(d.peer.GetText())},
                           {"ipaddressresolved", WideToAnsi(d.peer.GetResolvedName())}},
                          false);
  AppendStatisticsElement(out, "statistics",
                          {{"sentbuffers", std::to_string(d.sent_packets.load())},
                           {"receivedbuffers", std::to_string(d.received_packets.load())}},
                          true);
  if (d.channels) out += d.channels->GetStatistics();
  Text::AppendEndTag(out, "communicationthreadinfo");
  return out;
}

}  // namespace Zantor
