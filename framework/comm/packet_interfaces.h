#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/reference.h"
#include "framework/comm/answer_list.h"
#include "framework/comm/connection_state.h"

// The interfaces through which a connection's logical channels are used, from
// the queue settings up to direct queue access, and the payload interfaces of
// a channel's queues. One object implements them all with one reference count.

namespace Zantor {

// Packet types of the wire header.
namespace PacketType {
inline constexpr int32_t OneWay = 0;
inline constexpr int32_t Request = 1;
inline constexpr int32_t Answer = 2;
inline constexpr int32_t AsyncRequest = 3;
inline constexpr int32_t AsyncAnswer = 4;
inline constexpr int32_t HttpRequest = 6;
inline constexpr int32_t ChannelRequest = 7;
inline constexpr int32_t ChannelAnswer = 8;
inline constexpr int32_t ChannelInfoRequest = 9;
}  // namespace PacketType

// "which" of the queue settings.
inline constexpr int32_t kSendQueue = 0;
inline constexpr int32_t kReceiveQueue = 1;
inline constexpr int32_t kBothQueues = 2;

// Request identifier of a one-way packet sent with the flag set.
inline constexpr uint64_t kFlaggedOneWayId = 5;

class IPayloadQueue;

class IPayloadVisitor {
 public:
  virtual ~IPayloadVisitor() = default;
  // 1 erases the registration and its queued entry; anything else keeps it.
  virtual int32_t Visit(const Buffer::PtrType& buffer, int32_t payload_type) = 0;
};

// Answers 1 for every registration.
class DeleteAllVisitor : public IPayloadVisitor {
 public:
  int32_t Visit(const Buffer::PtrType&, int32_t) override { return 1; }
  static DeleteAllVisitor& Instance();
};

// Asked before a buffer with a payload type is queued:
// 1 drop the oldest queued entry and queue the new one, 2 drop the new one,
// 3 drop the oldest queued entry and the new one, 4 erase the oldest
// registered entry of the same payload type and queue the new one, else queue it.
class IPayloadInsertCallback : public virtual VirtualReferenceCountBaseClass {
 public:
  virtual int32_t OnPayloadInsert(IPayloadQueue& queue, const Buffer::PtrType& buffer, int32_t payload_type) = 0;
};

class IPayloadQueue : public virtual VirtualReferenceCountBaseClass {
 public:
  virtual uint32_t CountPayload(int32_t payload_type) = 0;
  // Removes every registered entry of the type from the queue; returns their number.
  virtual uint32_t RemovePayload(int32_t payload_type) = 0;
  // Removes the oldest registered entry of the type.
  virtual bool EraseFirstPayload(int32_t payload_type) = 0;
  virtual void EraseAllPayloads() = 0;
  // Forgets every registration; the queued entries stay.
  virtual void ClearPayloadList() = 0;
  // The visits return the number of erased entries; an empty range when to < from.
  virtual uint32_t VisitPayloadRange(IPayloadVisitor& visitor, int32_t from, int32_t to) = 0;
  virtual uint32_t VisitPayload(IPayloadVisitor& visitor, int32_t payload_type) = 0;
  virtual uint32_t VisitAll(IPayloadVisitor& visitor) = 0;
  virtual void SetInsertCallback(const ReferencePointer<IPayloadInsertCallback>& callback) = 0;
  virtual void ResetInsertCallback() = 0;
};

class QueueEraserCallback {
 public:
  virtual ~QueueEraserCallback() = default;
  // True when the entry with that sequence number was erased.
  virtual bool EraseEntry(uint32_t sequence) = 0;
};

// A channel's compression switch: off at creation, never switched off again.
class ZipCompressionActive {
 public:
  void Activate() { active_.store(true, std::memory_order_release); }
  bool IsActive() const { return active_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> active_{false};
};

// Writes the packets a connection's send queues hold on the thread that
// queued them, when the connection's own thread is not busy with its socket.
class IQueuedPacketWriter {
 public:
  // True when nothing is left for the connection's thread to do.
  virtual bool WriteQueued() = 0;

 protected:
  ~IQueuedPacketWriter() = default;
};

// One auto-reset event shared by the queues of a connection.
class SharedAutoResetEvent : public ReferenceBaseClass<> {
 public:
  compat::Event& Get() { return event_; }

  // Something was queued: the writer, when there is one and it is free,
  // writes it at once; otherwise the event wakes the connection's thread.
  void Signal();
  // The writer while the connection's thread runs its packet loop; none
  // waits for a write in progress to end.
  void SetWriter(IQueuedPacketWriter* writer);
  // The connection's reader for threads that wait for answers.
  const ReferencePointer<WaitingReaderSlot>& Readers() const { return readers_; }

 private:
  compat::Event event_{compat::EventReset::kAuto, false};
  ReferencePointer<WaitingReaderSlot> readers_{new WaitingReaderSlot};
  std::atomic<IQueuedPacketWriter*> writer_{nullptr};
  std::mutex writer_lock_;  // held while the writer writes
};

// "which": 0 the send queue, 1 (for getters any other value) the receive queue.
class IQueueSettings : public virtual VirtualReferenceCountBaseClass {
 public:
  // The buffer queue's XML text.
  virtual std::string GetStatistics() = 0;
  // Which 0 or 1; other values change nothing.
  virtual void SetQueueLimit(int32_t which, uint32_t limit) = 0;
  virtual uint32_t GetQueueLimit(int32_t which) = 0;
  // Modes 0 to 5; the receive queue ignores 5.
  virtual void SetOverflowMode(int32_t which, int32_t mode) = 0;
  virtual int32_t GetOverflowMode(int32_t which) = 0;
  // Filters 0 to 2.
  virtual void SetDropFilter(int32_t which, int32_t filter) = 0;
  virtual int32_t GetDropFilter(int32_t which) = 0;
  // Removes entries by the queue's drop filter; the queue stays open.
  virtual uint32_t ClearQueue(int32_t which) = 0;
  // Creates the queue's payload list.
  virtual ReferencePointer<IPayloadQueue> GetPayloadQueue(int32_t which) = 0;
  virtual void ActivateCompression() = 0;
  virtual bool IsCompressionActive() = 0;
};

class IPacketSendOnly : public virtual IQueueSettings {
 public:
  virtual int32_t GetLogicalChannel() = 0;
  virtual ReferencePointer<ConnectionState> GetConnectionState() = 0;
  virtual std::u16string GetName() = 0;
  // Code 0: the receive queue's data event; any other: the channel's stop
  // event (channel 0's is the connection's should-terminate event).
  virtual compat::Event* GetEventHandle(int32_t code) = 0;
  virtual uint64_t GetOwnerKey() = 0;
  // A request that waits for its answer; the holder is returned through `answer` too.
  virtual ReferencePointer<BufferAnswer>& SendRequest(ReferencePointer<BufferAnswer>& answer,
                                                      const Buffer::PtrType& buffer) = 0;
  // As SendRequest, compressing a copy first while the channel's compression is on.
  virtual ReferencePointer<BufferAnswer>& SendRequestCompressed(ReferencePointer<BufferAnswer>& answer,
                                                                const Buffer::PtrType& buffer) = 0;
  // A one-way packet; request identifier 5 when the flag is set, else 0.
  virtual void Send(const Buffer::PtrType& buffer, int32_t payload_type, bool flag) = 0;
  virtual void SendCompressed(const Buffer::PtrType& buffer, int32_t payload_type, bool flag) = 0;
  // A request answered later, under the identifier of the given holder's record.
  virtual ReferencePointer<BufferAnswer>& SendAsyncRequest(ReferencePointer<BufferAnswer>& answer,
                                                           const ReferencePointer<BufferAnswer>& given,
                                                           const Buffer::PtrType& buffer) = 0;
};

class IPacketSendBackAnswer : public virtual IPacketSendOnly {
 public:
  // Nothing is sent for identifier 0.
  virtual void SendAnswer(const Buffer::PtrType& buffer, uint64_t request_id) = 0;
  virtual void SendAsyncAnswer(const Buffer::PtrType& buffer, uint64_t request_id) = 0;
};

class IReceiver {
 public:
  virtual ~IReceiver() = default;
  // True when a received packet was moved into `buffer`.
  virtual bool TakeNextReceived(Buffer::PtrType& buffer) = 0;
};

class IPacketHandling : public virtual IReceiver, public virtual IPacketSendBackAnswer {
 public:
  // The receiver number the channel was opened for; -1 for channel 0.
  virtual int32_t GetReceiver() = 0;
};

class IDirectQueueInterface : public IPacketHandling {
 public:
  // Queues the buffer into the receive queue as a one-way packet.
  virtual bool DeliverDirect(const Buffer::PtrType& buffer, int32_t payload_type) = 0;
  // Which 0 send, 1 receive, 2 both.
  virtual void SetAlwaysAccept(bool value, int32_t which) = 0;
  // For 2, true only when both queues have the flag.
  virtual bool GetAlwaysAccept(int32_t which) = 0;
};

class BufferQueue;

// The channels of a connection as the packet handler sees them.
class IPacketHandlerList : public virtual VirtualReferenceCountBaseClass {
 public:
  // That channel's queue, or null.
  virtual ReferencePointer<BufferQueue> GetChannelQueue(int32_t channel) = 0;
  // Answers (packet type 2, resp. 4) on a channel; false when it does not exist.
  virtual bool SendAnswerOnChannel(const Buffer::PtrType& buffer, int32_t channel, uint32_t id_low,
                                   uint32_t id_high) = 0;
  virtual bool SendAsyncAnswerOnChannel(const Buffer::PtrType& buffer, int32_t channel, uint32_t id_low,
                                        uint32_t id_high) = 0;
};

// What the packet handler thread runs (the connection's communication object).
class IPacketHandlerEntry : public virtual VirtualReferenceCountBaseClass {
 public:
  virtual void Main(IPacketHandlerList& list, IPacketHandling& connection) = 0;
  virtual void SetHandlerState(int32_t code) = 0;
  virtual void Notify(int32_t code) = 0;
  virtual bool HandlerQuery(int32_t, int32_t, int32_t) { return false; }
};

}  // namespace Zantor
