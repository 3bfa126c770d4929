/*
 * Handles the receiving half of a live stream. Each arriving packet passes through
 * OnPayloadInsert, which consumes multicast and generic data control packets and lets
 * DecideAdmission judge the media, data and other control packets. GetData later takes a queued
 * packet and stores its pacing value, which DoneData compares with the measured interval before it
 * posts an acknowledgement, so DoneData belongs after GetData. The statistics link both sides: the
 * admission counts discards and DoneData reports them.
 */
#include "platform/dbi/live/live_channel_client.h"

#include "framework/base/registry.h"
#include "platform/dbi/live/live_packets.h"
#include "platform/dbi/server/command_request.h"

namespace MRVLiveStream {

using Zantor::ReferencePointer;
using Zantor::ScopedLock;
using Zantor::Client::ClientConnection;

namespace {

constexpr uint32_t kDefaultQueueLimit = 10;
// Skipped after the command id of control packet 60.
constexpr uint32_t kMulticastInfoSkip = 48 + 40;

// Called once from the constructor, so a changed registry value takes effect with the next client
// object.
uint32_t ReadReceiveQueueLimit() {
  const Zantor::RegistryKey key("SOFTWARE\\Quandrel\\Plx\\DBI\\Live", Zantor::kKeyRead | Zantor::kKeyWow64_64Key);
  int32_t limit = int32_t(kDefaultQueueLimit);
  key.ReadInteger(nullptr, "LiveStreamReceiveQueueSize", limit, int32_t(kDefaultQueueLimit));
  return uint32_t(limit);
}

// A command id too short to read counts as none.
bool StartsWithCommandIdUnchecked(Zantor::Buffer& buffer) {
  // OnPayloadInsert calls this outside its own try block, so an exception must end here; false
  // sends the packet on to the ordinary admission.
  try {
    return StartsWithCommandId(buffer);
  } catch (...) {
    return false;
  }
}

// Counts a packet the admission has seen when the admission returns.
class CountOnReturn {
 public:
  explicit CountOnReturn(std::atomic<uint64_t>& count) : count_(count) {}
  // Counting in the destructor covers every way out of the admission, including null buffers and
  // exceptions.
  ~CountOnReturn() { count_.fetch_add(1); }

 private:
  std::atomic<uint64_t>& count_;
};

}  // namespace

MRVLiveStreamClientTCP::MRVLiveStreamClientTCP(TPlxLiveStream* owner, const ReferencePointer<ClientConnection>& channel)
    : MRVLiveStreamRequests(owner, channel), queue_limit_(ReadReceiveQueueLimit()) {
  if (!channel_) return;
  // Keep this last: once registered, the receiving thread may call OnPayloadInsert, which needs
  // the queue limit, the statistics and the admission state.
  Zantor::Client::GetConnectionInterface(*channel_)
      .GetPayloadQueue(Zantor::kReceiveQueue)
      ->SetInsertCallback(ReferencePointer<Zantor::IPayloadInsertCallback>(this));
}

void MRVLiveStreamClientTCP::ModifyStreamParameter(const TStreamParameter& parameter) {
  Post(kCommandModifyStreamParameter, &parameter, sizeof parameter);
}

void MRVLiveStreamClientTCP::PeekPicture() {
  ScopedLock lock(multicast_lock_);
  if (receive_thread_) {
    // Set under the lock so that the job cannot be exchanged meanwhile; repeated requests leave
    // the flag at 1.
    receive_thread_->Peek().exchange(1);
    return;
  }
  lock.Unlock();
  Post(kCommandPeekPicture);
}

compat::Event* MRVLiveStreamClientTCP::NewBuffersReceivedEvent() { return RequireChannel()->NewBuffersReceivedEvent(); }

bool MRVLiveStreamClientTCP::GetData(TLiveStreamData& record) {
  try {
    const ReferencePointer<ClientConnection> channel = Channel();
    Zantor::IPacketHandling* connection = channel ? channel->Connection() : nullptr;
    if (connection == nullptr) return false;
    Zantor::Buffer::PtrType packet;
    // Leaving before the event is set ends the caller's loop: a taken packet sets the event again,
    // an empty queue does not.
    if (!connection->TakeNextReceived(packet)) return false;
    // A caller that waits on the event comes back while packets may remain.
    channel->NewBuffersReceivedEvent()->Set();
    TLiveStreamDataHeader header;
    // The packet has already left the queue, so an unreadable one is lost, but the event set above
    // still brings the caller back for those behind it.
    if (!ReadDataPacket(packet, record, &header)) return false;
    if (record.blockHeader != nullptr &&
        (record.blockHeader->kind == kBlockMediaFrame || record.blockHeader->kind == kBlockOtherData)) {
      // Packets of other kinds leave the last pacing value in force.
      pacing_ = header.pacing;
    }
    if (record.value44 != 0) statistics_.Restart();
    return true;
  } catch (...) {
    return false;
  }
}

void MRVLiveStreamClientTCP::DoneData(uint8_t kind, int32_t mode, uint64_t value) {
  if (kind != kBlockMediaFrame) return;
  {
    // No acknowledgements in multicast mode.
    ScopedLock lock(multicast_lock_);
    if (receive_thread_) return;
  }
  const uint32_t pacing = pacing_;
  // Milliseconds to units of 100 ns: 40 becomes 400000. Widening first keeps large pacing values
  // from overflowing 32 bits.
  const uint64_t reference = uint64_t(pacing) * 10000;
  uint64_t interval = 0;
  uint32_t discards = 0;
  if (!statistics_.Evaluate(reference, interval, mode, value, discards)) return;
  const uint64_t ms = uint64_t(HundredNsToMilliseconds(int64_t(interval)));
  // With pacing 40, an interval of 39 ms sends nothing and one of 40 ms is acknowledged.
  if (ms < pacing) return;
  TLiveStreamAcknowledge acknowledge{};
  acknowledge.size = sizeof acknowledge;
  acknowledge.interval = ms;
  acknowledge.pacing = pacing;
  // Mode 1 reports at least one discard: 0 becomes 1 and 3 stays 3, while in other modes 0 stays
  // 0.
  acknowledge.discarded = mode == 1 && discards == 0 ? 1 : discards;
  acknowledge.flag = acknowledge_flag_off_ ? 0 : 1;
  Post(kCommandAcknowledge, &acknowledge, sizeof acknowledge);
}

bool MRVLiveStreamClientTCP::SendSynchDSPCommand(const void* data, uint32_t size, Zantor::Buffer::PtrType& answer) {
  if (data == nullptr || size == 0) return false;
  Zantor::Buffer::PtrType received = Await(kCommandSynchDSP, data, size);
  if (!received || received->Remaining() == 0) return false;
  // Assigned on success alone, so after a false return the caller's pointer is unchanged.
  answer = received;
  return true;
}

void MRVLiveStreamClientTCP::SetGenericDataCallback(int32_t operation,
                                                    const ReferencePointer<ILiveStreamGenericDataCallback>& callback) {
  if (!callback) return;
  ScopedLock lock(callbacks_lock_);
  // The callback set itself is changed in DispatchGenericData, so an unregistered receiver stays
  // referenced, and registered, until the next readable generic data packet.
  pending_callbacks_.emplace_back(operation, callback);
}

void MRVLiveStreamClientTCP::SetDSPConfigMode(int32_t mode) {
  if (mode == 0) {
    Await(kCommandDSPConfigMode0);
  } else if (mode == 1) {
    Await(kCommandDSPConfigMode1);
  } else {
    throw MrvLiveStreamException::Of(kErrorInvalidConfigMode);
  }
}

void MRVLiveStreamClientTCP::DispatchGenericData(Zantor::Buffer& packet) {
  TGenericData generic;
  // An unreadable packet returns before the pending list is applied, which then waits for the next
  // one.
  if (!ReadGenericDataPacket(packet, generic)) return;
  std::vector<ReferencePointer<ILiveStreamGenericDataCallback>> targets;
  {
    ScopedLock lock(callbacks_lock_);
    // Applied in the order of the requests, so registering and then unregistering cancels out. The
    // set holds a receiver once however often it was registered, and one removal is enough.
    for (const auto& [operation, callback] : pending_callbacks_) {
      if (operation == kGenericRegister) callbacks_.insert(callback);
      if (operation == kGenericUnregister) callbacks_.erase(callback);
    }
    pending_callbacks_.clear();
    // The copied references keep the receivers alive and let them be called without the lock, so a
    // receiver may change registrations from inside its callback. Such a change does not affect
    // the current packet.
    targets.assign(callbacks_.begin(), callbacks_.end());
  }
  for (const auto& callback : targets) {
    try {
      callback->OnGenericData(generic.valueA, generic.valueB, generic.data, generic.length, 0);
    } catch (...) {
      // one receiver's failure does not keep the data from the others
    }
  }
}

int32_t MRVLiveStreamClientTCP::OnPayloadInsert(Zantor::IPayloadQueue& queue, const Zantor::Buffer::PtrType& buffer,
                                                int32_t payload_type) {
  const CountOnReturn count(admitted_);
  if (!buffer) return kAdmitQueue;
  const uint32_t tag = uint32_t(payload_type);
  const uint8_t kind = TagKind(tag);
  if (kind > kBlockControl) return kAdmitQueue;
  const uint8_t media_type = TagMediaType(tag);
  if (kind == kBlockControl && (media_type == kControlMulticastInfo || media_type == kControlGenericData) &&
      StartsWithCommandIdUnchecked(*buffer)) {
    try {
      if (media_type == kControlMulticastInfo) {
        // Moves the read position to the value list that LiveChannel expects.
        buffer->ReadInPlace(kMulticastInfoSkip);
        LiveChannel(*buffer);
      } else {
        DispatchGenericData(*buffer);
      }
    } catch (...) {
      // a control packet that cannot be read is consumed all the same
    }
    // Keeps the packet out of the queue without counting a discard in the statistics.
    return kAdmitDiscard;
  }
  // Whatever the command id check has read, a queued packet is handed on from its first byte.
  buffer->SetReadOffset(0);
  const AdmissionResult result =
      DecideAdmission(tag, queue_limit_, queue.CountPayload(payload_type), CarriesKeepMark(*buffer), admission_);
  // Also set when the answer is to replace the oldest packet, since one packet is lost either way.
  if (result.discard) statistics_.CountDiscard(*result.discard);
  return result.answer;
}

}  // namespace MRVLiveStream
