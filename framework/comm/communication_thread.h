#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include "compat/event.h"
#include "compat/timer.h"
#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/ip_address.h"
#include "framework/base/reference.h"
#include "framework/base/value_list.h"
#include "framework/comm/buffer_queue_list.h"
#include "framework/comm/connection_state.h"
#include "framework/comm/packet_handler_thread.h"
#include "framework/comm/packet_interfaces.h"
#include "framework/comm/tcp_socket.h"
#include "framework/comm/thread.h"
#include "framework/comm/wire_format.h"

// The thread that drives one framework connection: it writes the packets the
// connection's channels queue, reads, decrypts, decompresses and dispatches
// the peer's packets, runs the connection's packet handler thread, and serves
// HTTP requests that arrive on the packet port.

namespace Zantor {

class TCPReceivedConnectionRequest;

// What a running connection keeps; the thread list holds it while it runs.
class CommunicationThreadPrivateData : public ReferenceBaseClass<> {
 public:
  Buffer::PtrType control_packet;  // the transport acknowledgement, sent first
  bool close_after_send = false;
  IPAddress peer;
  int32_t accepting_port = 0;
  ReferencePointer<SocketReference> socket_reference;
  std::shared_ptr<TCPAsyncSocket> socket;
  Buffer::PtrType received;
  // A received packet that its channel's receive queue could not take yet:
  // nothing more is read until it is queued.
  Buffer::PtrType held;
  int32_t held_payload_type = -1;
  ReferencePointer<BufferQueue> held_channel;
  Buffer::PtrType sending;
  // Nagle's algorithm is off while a packet written in encrypted parts is
  // being written: each part leaves at once instead of waiting for the
  // acknowledgement of the one before.
  bool no_delay_packet = false;
  // When the latest packet written in encrypted parts was encrypted to its end
  // (steady clock ticks): reading threads look for the peer's next packet a
  // short while after it.
  std::atomic<std::chrono::steady_clock::rep> parts_written_at{0};
  ReferencePointer<BufferPool> pool;
  ReferencePointer<TCPAsyncOperation> send_operation;
  std::atomic<bool> stop{false};
  bool header_read = false;
  uint8_t receive_header[kPacketHeaderSize] = {kPacketProtocol, 0, HeaderFlag::kAlways};
  PacketHeader received_header;
  uint32_t header_length = kPacketHeaderSize;  // header bytes read when HTTP was recognised
  // Reads take what is there: the rest of the packet in hand goes straight
  // into its payload, what follows into the read-ahead, [ahead_begin, ahead_end).
  std::unique_ptr<uint8_t[]> read_ahead;
  uint32_t ahead_begin = 0;
  uint32_t ahead_end = 0;
  uint32_t header_fill = 0;   // bytes of receive_header read
  uint32_t payload_fill = 0;  // bytes of the received payload read
  // The received payload is decrypted as its bytes arrive (set when its
  // header allowed it).
  ReferencePointer<CommunicationCryptHelper> decrypt_cipher;
  CommunicationCryptHelper::IncomingPacket decrypting;
  // Until a first header passed its check, reads end with the header: the
  // bytes of a connection that turns out to be HTTP stay in the socket.
  bool first_header_checked = false;
  bool peer_closed = false;  // a read found the end of the stream
  ReferencePointer<BufferQueueList> channels;
  ReferencePointer<PacketHandlerThread> handler_thread;
  ReferencePointer<IPacketHandlerEntry> entry;
  IPacketHandlerEntry* entry_pointer = nullptr;  // read by the packet handler thread
  // Set each time the thread has written every packet its channels held.
  compat::Event all_written{compat::EventReset::kAuto};
  std::atomic<uint32_t> sent_packets{0};
  std::atomic<uint32_t> received_packets{0};
  CriticalSection state_lock{1000};
  CriticalSection loop_lock{1000};
  ReferencePointer<ConnectionState> state;
  uint8_t send_header[kPacketHeaderSize] = {kPacketProtocol, 0, HeaderFlag::kAlways};
  // HTTP mode: the bytes of requests not yet complete.
  bool http = false;
  Buffer::PtrType http_request;
  // Under loop_lock: while the packet loop runs, threads that queue packets
  // write them themselves when the loop is idle (no wake-up of the loop).
  bool queuing_threads_write = false;
  std::thread::id loop_thread;
  // A close after a packet written by a queuing thread, left to the loop.
  bool close_deferred = false;
  // A send or read failure on another thread, raised again by the loop.
  std::exception_ptr write_failure;
  // Under loop_lock: a thread that waits for an answer reads the socket in
  // place of the loop, which meanwhile does not watch it (socket_watch, an
  // epoll set that holds only the socket, is disarmed).
  bool reading = false;
  // The reader is an idle packet handler thread; a thread that waits for an
  // answer takes its place (taken) and wakes it (reading_yield).
  bool reading_idle = false;
  bool reading_taken = false;
  compat::Event reading_yield{compat::EventReset::kManual};
  // A reader that got what it waited for leaves the socket unwatched for a
  // short while (parked): one that comes back soon, as a caller with its next
  // request or a handler thread with its next wait, goes on without a system
  // call, and no packet that arrives meanwhile wakes the loop. The timer
  // gives the socket back to the loop when nobody came back.
  bool parked = false;
  std::chrono::steady_clock::time_point parked_at;
  // Pushed out only when less than half the parked while is left, so steady
  // traffic never lets it fire and re-arms it rarely; a thread that comes
  // back for the parked socket pushes it (after its write), else the park.
  compat::Timer park_timer;
  bool park_timer_armed = false;
  std::chrono::steady_clock::time_point park_due;
  // How long the latest read that parked the socket waited for its packet.
  std::chrono::steady_clock::duration read_wait{};
  std::atomic<std::thread::id> reading_thread;  // while that thread is inside Receive
  int socket_watch = -1;
  // Set when the loop ends: a reading thread stops.
  compat::Event reading_end{compat::EventReset::kManual};
  // Makes the loop look at its state again after a reading thread left.
  compat::Event loop_wake{compat::EventReset::kAuto};
};

class CommunicationThread : public Thread,
                            public KeyExchangeSender,
                            private IQueuedPacketWriter,
                            private IWaitingReader {
 public:
  // Wait set indices.
  static constexpr int kSendIndex = 0;
  static constexpr int kSocketIndex = 1;
  static constexpr int kStopIndex = 2;
  // In place of the socket while a received packet waits for room.
  static constexpr int kRoomIndex = 3;
  static constexpr int kWakeIndex = 4;
  static constexpr int kParkIndex = 5;
  static constexpr uint32_t kParkMs = 1;
  static constexpr std::chrono::microseconds kParkWait{kParkMs * 1000};
  // Authentication key set of the accepting side.
  static constexpr int32_t kAcceptingKeySet = 0;

  // An accepted connection; a null cipher gives a new one with default settings.
  CommunicationThread(TCPReceivedConnectionRequest& request, IPacketHandlerEntry* entry,
                      const ReferencePointer<CommunicationCryptHelper>& cipher = nullptr);
  // An outgoing connection, made at once (state 2 on success, else 1).
  CommunicationThread(const IPAddress& address, IPacketHandlerEntry* entry);
  ~CommunicationThread() override;

  void ThreadMain() override;
  // 1 (stop asked) stops the connection.
  void OnControlEvent(int32_t code) override;
  // <communicationthreadinfo ipaddress="…" ipaddressresolved="…"><statistics …/>…</communicationthreadinfo>
  std::string GetInfoText() override;

  ReferencePointer<ConnectionState> GetConnectionState() const { return data_->state; }
  ReferencePointer<BufferQueueList> GetChannelList() const { return data_->channels; }
  // Closes a logical channel at both ends (no description).
  bool CloseLogicalChannel(int32_t channel, int32_t handler, ValueList& request, ValueList& answer);
  // Queues a key exchange message on channel 0.
  void SendKeyExchange(const Buffer::PtrType& buffer);
  // The initiator's exchange: its message leaves on channel 0, its wait ends with the thread.
  void SendKeyExchangeMessage(const Buffer::PtrType& message) override { SendKeyExchange(message); }
  compat::Event& ThreadEndEvent() override;
  int32_t AcceptingPort() const { return data_->accepting_port; }
  uint32_t SentPackets() const { return data_->sent_packets; }
  // True once every packet queued on the channels has been written to the
  // socket, none of it still waiting or half written; false when the
  // connection ends first or the time-out (kInfinite: none) passes.
  bool WaitSent(int timeout_ms);
  uint32_t ReceivedPackets() const { return data_->received_packets; }

 private:
  void Setup(IPacketHandlerEntry* entry);
  void RunConnection();
  // Returns when the loop is to end.
  void PacketLoop();
  void HttpLoop();
  // False: leave the loop.
  bool ServeIndex(int index);
  void Send();
  void FinishSend();
  bool WriteQueued() override;
  bool OnLoopThread() const;
  void ReadWhileWaiting(std::span<compat::Event* const> events, int timeout_ms, bool idle) override;
  // Arms the park timer for due_ms; false when it could not be armed.
  bool ArmParkTimer(uint32_t due_ms);
  // Under loop_lock: the park timer is not armed, or falls due within half
  // the parked while after ahead from now.
  bool ParkTimerDueSoon(std::chrono::steady_clock::duration ahead = {}) const;
  // One read on a waiting thread, under loop_lock; false: leave the socket to the loop.
  bool ReadAsWaiter(int socket);
  // Arms or disarms the loop's watch of the socket.
  void WatchSocket(bool on);
  static constexpr uint32_t kReadAheadSize = 4096;
  void Receive();
  // Takes the packets the read-ahead holds; false: reading stops (a held packet or a backlog).
  bool TakeReadAhead();
  // Under loop_lock: read bytes wait with no socket event to bring them.
  bool ReadAheadWaiting();
  void CheckShortHttpRequest();
  void StartPayload();
  // The room the payload in hand has for what arrives next, grown (up to its
  // stated length) when it is full: the payload takes memory as its bytes
  // come, not as its header states.
  uint32_t PayloadRoom();
  // Decrypts what arrived of the payload in hand.
  void DecryptArrived();
  void ProcessPacket();
  // Hands a received packet to its channel; one that finds no room is held.
  void Dispatch(const Buffer::PtrType& buffer, int32_t payload_type);
  void OfferHeld();
  // Reading pauses while channel 0's send queue is over its limit and the
  // peer does not take what is sent: the answers the thread writes itself
  // stay bounded by what the peer reads.
  bool SendBacklog();
  void PrepareAcknowledgement();
  void ReadHttp();
  void ServeHttpRequests();
  void ServeHttpRequest(Buffer::PtrType request);
  void QueueHttpAnswer(Buffer::PtrType& buffer, const char* body);
  void StopConnection();
  void CleanUp();

  ReferencePointer<CommunicationThreadPrivateData> data_;
};

}  // namespace Zantor
