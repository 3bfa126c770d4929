#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/base/value_list.h"
#include "framework/comm/buffer_queue.h"
#include "framework/comm/connection_state.h"
#include "framework/comm/packet_interfaces.h"

// The logical channels of one connection: channel 0 from the start, the
// channels either end opens, the rotation over them for sending and for
// handling received packets, the dispatch of received packets, and the
// exchange that opens and closes channels (packet types 7, 8 and 9).

namespace Zantor {

struct SendStatisticsRecord {
  int64_t time_inserted = 0;  // ms since load
  int64_t time_sent = 0;      // 0 until set
  int32_t packet_type = 0;
  int32_t payload_type = 0;
  int64_t channel = 0;
  int32_t size = 0;
};

class BufferQueueList : public ReferenceBaseClass<>, public IPacketHandlerList, public IReceiver {
 public:
  static constexpr size_t kMaxChannels = 1000;
  static constexpr size_t kSendStatisticsSize = 512;
  static constexpr int kOperationTimeoutMs = 60000;
  static constexpr int kInfoRequestTimeoutMs = 120000;

  // Request types of the channel info request.
  static constexpr int32_t kChannelOpened = 1;
  static constexpr int32_t kChannelClosing = 2;

  BufferQueueList(const std::u16string& name, const ReferencePointer<ConnectionState>& state);

  // The next packet to send, channels in rotation.
  bool TakeNextToSend(QueueEntryInfo& info, Buffer::PtrType& buffer, int32_t& channel);
  // The next received packet to handle, channels in rotation.
  bool TakeNextReceived(Buffer::PtrType& buffer) override;

  ReferencePointer<BufferQueue> GetChannelQueue(int32_t channel) override;
  bool SendAnswerOnChannel(const Buffer::PtrType& buffer, int32_t channel, uint32_t id_low,
                           uint32_t id_high) override;
  bool SendAsyncAnswerOnChannel(const Buffer::PtrType& buffer, int32_t channel, uint32_t id_low,
                                uint32_t id_high) override;

  // A received packet (not a key exchange): type 7 is served here (false),
  // the rest goes to its channel's queue (its result; false without the channel).
  // With `full` (the communication thread) nothing waits for room: a packet
  // that its channel's receive queue cannot take now is not queued, and `full`
  // names that channel (see BufferQueue::Queue::Insert, kNoWait).
  bool HandleReceivedPacket(const Buffer::PtrType& buffer, int32_t payload_type,
                            ReferencePointer<BufferQueue>* full = nullptr);

  // Opens a channel at the peer for the handler; null when the peer does not
  // answer. An exception of the info request closes the channel again and passes on.
  ReferencePointer<BufferQueue> OpenChannel(int32_t handler, const std::string& description, ValueList& request,
                                            ValueList& answer);
  // False when not connected or the peer did not answer; communication exceptions give false.
  bool CloseChannel(int32_t channel, int32_t handler, ValueList& request, ValueList& answer,
                    const std::string& description);
  // The request type of a received info request (0 when it cannot be read).
  static int32_t ReadChannelInfo(Buffer& buffer, int32_t& handler, std::string& description);
  // Stamps the newest send statistics record with the send time.
  void MarkNewestSent();
  // True when no channel's send queue holds a packet.
  bool SendQueuesEmpty();
  // The packets that the send queues of all channels hold.
  size_t QueuedToSend();
  // Closes every channel: state 3, waiting requests terminated, queues closed.
  void CloseAll();
  // <bufferqueuelist count="…">…<sendstatistics count="…"><bufferinfo …/>…</sendstatistics></bufferqueuelist>
  std::string GetStatistics();

  compat::Event& SendEvent() { return send_event_->Get(); }
  // The writer that queuing threads use in place of the send event (none: the event).
  void SetPacketWriter(IQueuedPacketWriter* writer) { send_event_->SetWriter(writer); }
  void SetWaitingReader(IWaitingReader* reader) { send_event_->Readers()->Set(reader); }
  const ReferencePointer<WaitingReaderSlot>& Readers() const { return send_event_->Readers(); }
  compat::Event& ReceivedEvent() { return received_event_->Get(); }
  ReferencePointer<BufferQueue> MainChannel() const { return channel0_; }
  size_t ChannelCount();
  uint64_t ConnectionSerial() const { return serial_; }

 private:
  using Channels = std::map<int32_t, ReferencePointer<BufferQueue>>;

  struct Cursor {
    Channels::iterator position;
    ReferencePointer<SharedInt32> marker;
  };

  // One selection over the channels; `retry_start` asks the starting channel once more.
  bool Select(Cursor& cursor, const std::function<bool(BufferQueue&)>& attempt, bool retry_start);
  Channels::iterator After(Channels::iterator at);
  ReferencePointer<BufferQueue> CreateChannel(bool with_received_event, int32_t channel, int32_t receiver);
  // The accepting side's new channel; raises "Max logical channels reached" at 1000.
  ReferencePointer<BufferQueue> AllocateChannel(int32_t receiver);
  bool RemoveChannel(int32_t channel);
  void AnswerChannelRequest(const Buffer::PtrType& request);
  // Sends a type 7 request on channel 0 and reads the answer's list into `list`.
  bool SendOperation(Buffer::PtrType& buffer, ValueList& list, int32_t operation);
  void SendChannelInfoRequest(BufferQueue& queue, int32_t request_type, Buffer::PtrType& buffer, ValueList& info,
                              ValueList& request, ValueList& answer, int32_t handler, const std::string& description);
  bool SendAnswerWith(const Buffer::PtrType& buffer, int32_t channel, uint32_t id_low, uint32_t id_high,
                      bool async);
  void RecordSent(int32_t packet_type, int32_t payload_type, int32_t channel, uint32_t size);

  CriticalSection statistics_lock_{1000};
  std::deque<SendStatisticsRecord> send_statistics_;
  ReferencePointer<SharedAutoResetEvent> received_event_;
  ReferencePointer<SharedAutoResetEvent> send_event_;
  ReferencePointer<BufferQueue> channel0_;
  CriticalSection receive_lock_{1000};
  CriticalSection send_lock_{1000};
  Channels channels_;
  std::u16string name_;
  uint64_t serial_;
  ReferencePointer<ConnectionState> state_;
  Cursor receive_cursor_;
  Cursor send_cursor_;
  std::atomic<bool> alternate_{false};
};

}  // namespace Zantor
