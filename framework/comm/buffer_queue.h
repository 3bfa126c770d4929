#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/comm/answer_list.h"
#include "framework/comm/connection_state.h"
#include "framework/comm/packet_interfaces.h"

// One logical channel of a connection: bounded send and receive queues with
// their overflow policies and payload lists, the answer lists of its requests,
// its compression switch and the send operations that test the connection.

namespace Zantor {

// The header values a queued packet carries.
struct QueueEntryInfo {
  uint64_t request_id = 0;
  int32_t packet_type = PacketType::OneWay;
  int32_t payload_type = -1;
};

// The queued buffers of each payload type, oldest registration first.
class PayloadList : public ReferenceBaseClass<> {
 public:
  struct Registration {
    uint32_t sequence;
    Buffer::PtrType buffer;
  };
  using Map = std::multimap<int32_t, Registration>;

  Map& Registrations() { return registrations_; }
  void Unregister(int32_t payload_type, uint32_t sequence);
  // <payloadqueue size="…"><entry payload="…" buffersize="…" bufferptr="…" index="…"><bufferinfo>…</bufferinfo></entry>…</payloadqueue>
  void AppendStatistics(std::string& out) const;

 private:
  Map registrations_;
};

// Read once at load from HKLM "SOFTWARE\Quandrel\Mirrane\Multicast"
// "ActivateContinuousMulticast"; true when it exists and is not 0.
bool ContinuousMulticastActive();

class BufferQueue : public ReferenceBaseClass<>, public IDirectQueueInterface {
 public:
  static constexpr uint32_t kDefaultLimit = 256;

  // Overflow modes: what an insert into a queue that holds more than its limit does.
  enum OverflowMode : int32_t {
    kWaitForSpace = 0,
    kDropOldest = 1,
    kDropNewest = 2,
    kDropAll = 3,
    kReject = 4,
    kRefuse = 5,
  };
  // Drop filters: which entries the overflow modes and a clear remove.
  enum DropFilter : int32_t {
    kFlaggedOneWay = 0,  // request identifier 5
    kPlainOneWay = 1,    // request identifier 0
    kAnyEntry = 2,
  };

  class Queue : public ReferenceBaseClass<>, public IPayloadQueue, public QueueEraserCallback {
   public:
    // A null data event gives the queue one of its own.
    Queue(const char* name, int32_t channel, const ReferencePointer<SharedInt32>& marker,
          const ReferencePointer<SharedAutoResetEvent>& data_event);

    // How an insert meets a queue that holds more than its limit.
    enum class Admission {
      kOverflowMode,  // the overflow mode acts, and may wait for space
      kNoWait,        // as kOverflowMode, but where it would wait nothing is queued (below)
      kPastLimit,     // queued whatever the queue holds
    };
    // Applies the overflow mode when the queue holds more than its limit;
    // mode 5 raises CommunicationQueueFull and changes nothing. The
    // communication thread drains the send queues and fills the receive
    // queues, so it never waits here: its own answers go past the limit, and
    // with kNoWait an entry that would wait is not queued (false); the caller
    // then counts as a waiting writer until EndWait, and offers the entry again
    // once SpaceEvent or ClosedEvent is signalled.
    bool Insert(const QueueEntryInfo& info, Buffer::PtrType buffer,
                Admission admission = Admission::kOverflowMode);
    void EndWait() { waiting_writers_.fetch_sub(1); }
    // Moves the oldest entry into `buffer`; false when there is none.
    bool Remove(QueueEntryInfo* info, Buffer::PtrType& buffer);
    // Removes entries by the drop filter (2: all, and the payload list); with
    // `close` the queue is closed for good and waiting writers are released.
    uint32_t Clear(bool close);
    // Closes the queue for good and releases waiting writers; the entries
    // stay for the reader.
    void Close();

    void SetLimit(uint32_t limit) { Write(limit_, limit); }
    uint32_t Limit() { return Read(limit_); }
    void SetOverflowMode(int32_t mode) { Write(overflow_mode_, mode); }
    int32_t OverflowMode() { return Read(overflow_mode_); }
    void SetDropFilter(int32_t filter) { Write(drop_filter_, filter); }
    int32_t DropFilter() { return Read(drop_filter_); }
    void SetAlwaysAccept(bool value) { always_accept_.store(value); }
    bool AlwaysAccept() const { return always_accept_.load(); }
    bool Closed() const { return closed_.load() != 0; }

    size_t Size() {
      ScopedLock lock(lock_);
      return entries_.size();
    }
    uint32_t Inserted() { return Read(inserted_); }
    uint32_t Removed() { return Read(removed_); }
    uint32_t PayloadDrops() { return Read(payload_drops_); }
    uint32_t Dropped() { return Read(dropped_); }
    int32_t WaitingWriters() const { return waiting_writers_.load(); }
    compat::Event& DataEvent() { return data_event_->Get(); }
    compat::Event& SpaceEvent() { return space_event_; }
    compat::Event& ClosedEvent() { return closed_event_; }
    // Creates the payload list on first use.
    ReferencePointer<PayloadList> GetPayloadList();

    // <queue size=… eventsignaled=… inserted=… removed=… payloaddrops=… dropped=…><queueentries size=…>…</queueentries></queue>
    std::string GetStatistics();

    uint32_t CountPayload(int32_t payload_type) override;
    uint32_t RemovePayload(int32_t payload_type) override;
    bool EraseFirstPayload(int32_t payload_type) override;
    void EraseAllPayloads() override;
    void ClearPayloadList() override;
    uint32_t VisitPayloadRange(IPayloadVisitor& visitor, int32_t from, int32_t to) override;
    uint32_t VisitPayload(IPayloadVisitor& visitor, int32_t payload_type) override;
    uint32_t VisitAll(IPayloadVisitor& visitor) override;
    void SetInsertCallback(const ReferencePointer<IPayloadInsertCallback>& callback) override;
    void ResetInsertCallback() override;
    bool EraseEntry(uint32_t sequence) override;

   private:
    struct Entry {
      QueueEntryInfo info;
      uint32_t sequence;
      Buffer::PtrType buffer;
    };
    using Entries = std::deque<Entry>;

    // A field read or written under the queue lock.
    template <class T>
    T Read(const T& field) {
      ScopedLock lock(lock_);
      return field;
    }
    template <class T>
    void Write(T& field, T value) {
      ScopedLock lock(lock_);
      field = value;
    }
    bool Matches(const Entry& entry) const;
    // Modes 1 and 2: drops the oldest (newest) entry the filter selects.
    bool DropOne(bool oldest);
    // Mode 3: drops what the filter selects; returns their number.
    uint32_t DropAll();
    // Removes entries the filter selects (everything for filter 2).
    uint32_t RemoveSelected();
    void WaitForSpace(ScopedLock& lock);
    // Applies the insert callback's answer; false when the new entry is dropped.
    bool ApplyPayloadCallback(const Buffer::PtrType& buffer, int32_t payload_type);
    Entries::iterator Erase(Entries::iterator at);
    void Unregister(const Entry& entry);
    void SignalSpace();
    uint32_t Visit(IPayloadVisitor& visitor, PayloadList::Map::iterator first, PayloadList::Map::iterator last);

    std::atomic<bool> always_accept_{true};
    Entries entries_;
    CriticalSection lock_{1000};
    ReferencePointer<SharedInt32> marker_;
    int32_t channel_;
    ReferencePointer<SharedAutoResetEvent> data_event_;
    compat::Event space_event_{compat::EventReset::kAuto, false};
    compat::Event closed_event_{compat::EventReset::kManual, false};
    std::atomic<int32_t> enabled_{1};
    std::atomic<int32_t> closed_{0};
    uint32_t payload_drops_ = 0;
    uint32_t inserted_ = 0;
    uint32_t removed_ = 0;
    uint32_t dropped_ = 0;
    uint32_t limit_ = kDefaultLimit;
    std::atomic<int32_t> waiting_writers_{0};
    int32_t overflow_mode_ = kDropOldest;
    int32_t drop_filter_ = kPlainOneWay;
    const char* name_;
    ReferencePointer<IPayloadInsertCallback> insert_callback_;
    ReferencePointer<PayloadList> payload_list_;
  };

  // A null receive event gives the receive queue one of its own.
  BufferQueue(const ReferencePointer<ConnectionState>& state, int32_t channel, int32_t receiver, uint64_t owner_key,
              const std::u16string& name, const ReferencePointer<SharedInt32>& send_marker,
              const ReferencePointer<SharedInt32>& receive_marker,
              const ReferencePointer<SharedAutoResetEvent>& send_event,
              const ReferencePointer<SharedAutoResetEvent>& receive_event);

  // Queue settings.
  std::string GetStatistics() override;
  void SetQueueLimit(int32_t which, uint32_t limit) override;
  uint32_t GetQueueLimit(int32_t which) override;
  void SetOverflowMode(int32_t which, int32_t mode) override;
  int32_t GetOverflowMode(int32_t which) override;
  void SetDropFilter(int32_t which, int32_t filter) override;
  int32_t GetDropFilter(int32_t which) override;
  uint32_t ClearQueue(int32_t which) override;
  ReferencePointer<IPayloadQueue> GetPayloadQueue(int32_t which) override;
  void ActivateCompression() override { compression_.Activate(); }
  bool IsCompressionActive() override { return compression_.IsActive(); }

  // Sending; every operation raises CommunicationConnectionLost unless connected.
  int32_t GetLogicalChannel() override { return channel_; }
  ReferencePointer<ConnectionState> GetConnectionState() override { return state_; }
  std::u16string GetName() override { return name_; }
  compat::Event* GetEventHandle(int32_t code) override;
  uint64_t GetOwnerKey() override { return owner_key_; }
  ReferencePointer<BufferAnswer>& SendRequest(ReferencePointer<BufferAnswer>& answer,
                                              const Buffer::PtrType& buffer) override;
  ReferencePointer<BufferAnswer>& SendRequestCompressed(ReferencePointer<BufferAnswer>& answer,
                                                        const Buffer::PtrType& buffer) override;
  void Send(const Buffer::PtrType& buffer, int32_t payload_type, bool flag) override;
  void SendCompressed(const Buffer::PtrType& buffer, int32_t payload_type, bool flag) override;
  ReferencePointer<BufferAnswer>& SendAsyncRequest(ReferencePointer<BufferAnswer>& answer,
                                                   const ReferencePointer<BufferAnswer>& given,
                                                   const Buffer::PtrType& buffer) override;
  void SendAnswer(const Buffer::PtrType& buffer, uint64_t request_id) override;
  void SendAsyncAnswer(const Buffer::PtrType& buffer, uint64_t request_id) override;
  // The channel layer's own packets: answers of type 8 (queued past the limit:
  // the communication thread writes them), requests of types 7 and 9.
  void SendChannelAnswer(const Buffer::PtrType& buffer, uint64_t request_id);
  // A one-way packet of the communication thread itself (key exchange replies,
  // refused HTTP requests): past the limit, like the channel answers.
  void SendOwn(const Buffer::PtrType& buffer);
  ReferencePointer<BufferAnswer>& SendChannelRequest(ReferencePointer<BufferAnswer>& answer,
                                                     const Buffer::PtrType& buffer, int32_t packet_type);

  // Receiving.
  bool TakeNextReceived(Buffer::PtrType& buffer) override;
  int32_t GetReceiver() override { return receiver_; }
  bool DeliverDirect(const Buffer::PtrType& buffer, int32_t payload_type) override;
  void SetAlwaysAccept(bool value, int32_t which) override;
  bool GetAlwaysAccept(int32_t which) override;
  // A received packet: answers go to their answer list (false when nobody
  // waits for them), everything else into the receive queue (true).
  bool DeliverReceived(const Buffer::PtrType& buffer, int32_t packet_type, int32_t payload_type);
  // The same without waiting: false when the receive queue has no room now
  // (nothing queued; see Queue::Insert with kNoWait).
  bool OfferReceived(const Buffer::PtrType& buffer, int32_t packet_type, int32_t payload_type);
  // The oldest entry of the send queue.
  bool TakeNextToSend(QueueEntryInfo& info, Buffer::PtrType& buffer);

  // The connection ended: state 3, waiters woken as terminated, both queues
  // closed. What the receive queue holds arrived before the end: it stays
  // for the channel's reader; the send queue is cleared.
  void Close();

  Queue& SendQueue() { return *send_; }
  Queue& ReceiveQueue() { return *receive_; }
  AnswerList& Answers() { return *answers_; }
  AnswerList& AsyncAnswers() { return *async_answers_; }

 private:
  void CheckConnected() const;
  // Which 0 or 1, else null.
  Queue* Select(int32_t which);
  // Getters: 0 the send queue, anything else the receive queue.
  Queue& SelectForRead(int32_t which) { return which == kSendQueue ? *send_ : *receive_; }
  void QueueAnswer(const Buffer::PtrType& buffer, uint64_t request_id, int32_t packet_type,
                   Queue::Admission admission = Queue::Admission::kOverflowMode);
  ReferencePointer<BufferAnswer>& QueueRequest(ReferencePointer<BufferAnswer>& answer, const Buffer::PtrType& buffer,
                                               int32_t packet_type, uint8_t command_group, uint32_t command);
  // The buffer, or a compressed copy while the channel's compression is on.
  Buffer::PtrType MaybeCompressed(const Buffer::PtrType& buffer);

  compat::Event stop_event_{compat::EventReset::kManual, false};
  ReferencePointer<Queue> send_;
  ReferencePointer<Queue> receive_;
  ReferencePointer<AnswerList> answers_;
  ReferencePointer<AnswerList> async_answers_;
  uint64_t owner_key_;
  ReferencePointer<ConnectionState> state_;
  std::u16string name_;
  int32_t channel_;
  int32_t receiver_;
  ZipCompressionActive compression_;
};

}  // namespace Zantor
