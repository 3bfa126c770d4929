#include "framework/comm/buffer_queue.h"

#include <cstdio>

#include "compat/wait.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/element_text.h"
#include "framework/base/registry.h"
#include "framework/base/text_format.h"
#include "framework/comm/comm_exceptions.h"
#include "framework/comm/payload_compression.h"
#include "framework/comm/statistics_text.h"

namespace Zantor {

void SharedAutoResetEvent::Signal() {
  if (writer_.load(std::memory_order_acquire) != nullptr) {
    std::unique_lock<std::mutex> lock(writer_lock_, std::try_to_lock);
    IQueuedPacketWriter* writer = lock.owns_lock() ? writer_.load(std::memory_order_relaxed) : nullptr;
    if (writer != nullptr && writer->WriteQueued()) return;
  }
  event_.Set();
}

void SharedAutoResetEvent::SetWriter(IQueuedPacketWriter* writer) {
  std::lock_guard<std::mutex> lock(writer_lock_);
  writer_.store(writer, std::memory_order_release);
}

namespace {

using Text::ArgumentToString;

const bool g_continuous_multicast = [] {
  const TWindowsRegistry registry(kLocalMachine, std::string_view("SOFTWARE\\Quandrel\\Mirrane\\Multicast"),
                                  kKeyRead | kKeyWow64_64Key);
  if (!registry.IsOpen()) return false;
  int32_t value = 0;
  if (registry.ReadInteger(std::string_view(), std::string_view("ActivateContinuousMulticast"), value, 0) !=
      kRegDword) {
    return false;
  }
  OutputDebugText(value != 0 ? "ReadRegistry - continuous multicast mode activated (default)\r\n"
                             : "ReadRegistry - continuous multicast mode deactivated\r\n");
  return value != 0;
}();

std::string HexPointer(const void* pointer) {
  char text[32];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(pointer)));
  return text;
}

}  // namespace

bool ContinuousMulticastActive() {
  return g_continuous_multicast;
}

DeleteAllVisitor& DeleteAllVisitor::Instance() {
  static DeleteAllVisitor visitor;
  return visitor;
}

void PayloadList::Unregister(int32_t payload_type, uint32_t sequence) {
  auto [first, last] = registrations_.equal_range(payload_type);
  for (auto at = first; at != last; ++at) {
    if (at->second.sequence == sequence) {
      registrations_.erase(at);
      return;
    }
  }
}

void PayloadList::AppendStatistics(std::string& out) const {
  AppendStatisticsElement(out, "payloadqueue", {{"size", ArgumentToString(registrations_.size())}}, false);
  for (const auto& [type, registration] : registrations_) {
    const Buffer* buffer = registration.buffer.Get();
    AppendStatisticsElement(out, "entry",
                            {{"payload", ArgumentToString(type)},
                             {"buffersize", ArgumentToString(buffer ? buffer->DataSize() : 0u)},
                             {"bufferptr", HexPointer(buffer)},
                             {"index", ArgumentToString(registration.sequence)}},
                            false);
    Text::AppendStartTag(out, "bufferinfo");
    if (buffer) out += buffer->ToString();
    Text::AppendEndTag(out, "bufferinfo");
    Text::AppendEndTag(out, "entry");
  }
  Text::AppendEndTag(out, "payloadqueue");
}

// ---- Queue ----

BufferQueue::Queue::Queue(const char* name, int32_t channel, const ReferencePointer<SharedInt32>& marker,
                          const ReferencePointer<SharedAutoResetEvent>& data_event)
    : marker_(marker),
      channel_(channel),
      data_event_(data_event ? data_event : ReferencePointer<SharedAutoResetEvent>(new SharedAutoResetEvent)),
      name_(name) {}

bool BufferQueue::Queue::Matches(const Entry& entry) const {
  switch (drop_filter_) {
    case kFlaggedOneWay:
      return entry.info.request_id == kFlaggedOneWayId;
    case kPlainOneWay:
      return entry.info.request_id == 0;
    default:
      return true;
  }
}

void BufferQueue::Queue::Unregister(const Entry& entry) {
  if (entry.info.payload_type != -1 && payload_list_) payload_list_->Unregister(entry.info.payload_type, entry.sequence);
}

void BufferQueue::Queue::SignalSpace() {
  if (waiting_writers_.load() > 0) space_event_.Set();
}

BufferQueue::Queue::Entries::iterator BufferQueue::Queue::Erase(Entries::iterator at) {
  Unregister(*at);
  return entries_.erase(at);
}

bool BufferQueue::Queue::DropOne(bool oldest) {
  if (oldest) {
    for (auto at = entries_.begin(); at != entries_.end(); ++at) {
      if (Matches(*at)) {
        Erase(at);
        ++removed_;
        ++dropped_;
        return true;
      }
    }
  } else {
    for (auto at = entries_.rbegin(); at != entries_.rend(); ++at) {
      if (Matches(*at)) {
        Erase(std::next(at).base());
        ++removed_;
        ++dropped_;
        return true;
      }
    }
  }
  return false;
}

uint32_t BufferQueue::Queue::RemoveSelected() {
  uint32_t count = 0;
  if (drop_filter_ == kAnyEntry) {
    count = static_cast<uint32_t>(entries_.size());
    entries_.clear();
    if (payload_list_) payload_list_->Registrations().clear();
    return count;
  }
  for (auto at = entries_.begin(); at != entries_.end();) {
    if (Matches(*at)) {
      at = Erase(at);
      ++count;
    } else {
      ++at;
    }
  }
  return count;
}

uint32_t BufferQueue::Queue::DropAll() {
  const uint32_t count = RemoveSelected();
  dropped_ += count;
  if (count > 0) SignalSpace();
  return count;
}

void BufferQueue::Queue::WaitForSpace(ScopedLock& lock) {
  if (closed_.load() != 0 && !always_accept_.load()) return;
  waiting_writers_.fetch_add(1);
  lock.Unlock();
  compat::WaitAny({compat::Waitable(space_event_), compat::Waitable(closed_event_)}, compat::kInfinite);
  lock.Lock();
  waiting_writers_.fetch_sub(1);
}

bool BufferQueue::Queue::ApplyPayloadCallback(const Buffer::PtrType& buffer, int32_t payload_type) {
  const int32_t answer = insert_callback_->OnPayloadInsert(*this, buffer, payload_type);
  switch (answer) {
    case 1:
    case 3:
      if (!entries_.empty()) {
        Erase(entries_.begin());
        ++payload_drops_;
        SignalSpace();
      }
      return answer == 1;
    case 2:
      ++payload_drops_;
      return false;
    case 4:
      if (EraseFirstPayload(payload_type)) ++payload_drops_;
      return true;
    default:
      return true;
  }
}

bool BufferQueue::Queue::Insert(const QueueEntryInfo& info, Buffer::PtrType buffer, Admission admission) {
  {
    ScopedLock lock(lock_);
    auto refused = [this] { return !always_accept_.load() && (closed_.load() != 0 || enabled_.load() == 0); };
    if (refused()) return true;
    if (entries_.size() > limit_ && admission != Admission::kPastLimit) {
      bool wait = false;
      switch (overflow_mode_) {
        case kWaitForSpace:
          wait = true;
          break;
        case kDropOldest:
        case kDropNewest:
          wait = !DropOne(overflow_mode_ == kDropOldest);
          break;
        case kDropAll:
          wait = DropAll() == 0 && drop_filter_ != kAnyEntry;
          break;
        case kReject:
          if (info.packet_type == 5 || info.packet_type == PacketType::OneWay) {
            ++dropped_;
            return true;
          }
          break;
        case kRefuse:
          throw CommunicationQueueFull();
        default:
          break;
      }
      if (wait && admission == Admission::kNoWait) {
        waiting_writers_.fetch_add(1);
        return false;
      }
      if (wait) WaitForSpace(lock);
      // A writer released by a close does not queue into a queue that refuses.
      if (refused()) return true;
    }
    if (info.payload_type != -1 && insert_callback_ && !ApplyPayloadCallback(buffer, info.payload_type)) return true;
    const uint32_t sequence = ++inserted_;
    if (info.payload_type != -1) {
      GetPayloadList()->Registrations().emplace(info.payload_type, PayloadList::Registration{sequence, buffer});
    }
    entries_.push_back(Entry{info, sequence, std::move(buffer)});
    int32_t none = -1;
    marker_->Value().compare_exchange_strong(none, channel_);
  }
  data_event_->Signal();
  return true;
}

bool BufferQueue::Queue::Remove(QueueEntryInfo* info, Buffer::PtrType& buffer) {
  if (!always_accept_.load() && closed_.load() != 0) return false;
  ScopedLock lock(lock_);
  if (entries_.empty()) return false;
  Entry& oldest = entries_.front();
  if (info) *info = oldest.info;
  buffer.MoveAssign(oldest.buffer);
  ++removed_;
  Unregister(oldest);
  entries_.pop_front();
  SignalSpace();
  return true;
}

void BufferQueue::Queue::Close() {
  ScopedLock lock(lock_);
  closed_.store(1);
  closed_event_.Set();
  space_event_.Set();
}

uint32_t BufferQueue::Queue::Clear(bool close) {
  ScopedLock lock(lock_);
  if (close) {
    closed_.store(1);
    closed_event_.Set();
  }
  const uint32_t count = RemoveSelected();
  if (drop_filter_ == kAnyEntry) {
    space_event_.Set();
  } else if (count > 0) {
    SignalSpace();
  }
  return count;
}

ReferencePointer<PayloadList> BufferQueue::Queue::GetPayloadList() {
  ScopedLock lock(lock_);
  if (!payload_list_) payload_list_ = new PayloadList;
  return payload_list_;
}

std::string BufferQueue::Queue::GetStatistics() {
  ScopedLock lock(lock_);
  std::string out;
  AppendStatisticsElement(out, "queue",
                          {{"size", ArgumentToString(entries_.size())},
                           {"eventsignaled", ArgumentToString(data_event_->Get().IsSet())},
                           {"inserted", ArgumentToString(inserted_)},
                           {"removed", ArgumentToString(removed_)},
                           {"payloaddrops", ArgumentToString(payload_drops_)},
                           {"dropped", ArgumentToString(dropped_)}},
                          false);
  AppendStatisticsElement(out, "queueentries", {{"size", ArgumentToString(entries_.size())}}, false);
  for (const Entry& entry : entries_) {
    AppendStatisticsElement(out, "entry",
                            {{"id", ArgumentToString(entry.info.request_id)},
                             {"type", ArgumentToString(entry.info.packet_type)},
                             {"payload", ArgumentToString(entry.info.payload_type)}},
                            true);
  }
  if (payload_list_) payload_list_->AppendStatistics(out);
  Text::AppendEndTag(out, "queueentries");
  Text::AppendEndTag(out, "queue");
  return out;
}

bool BufferQueue::Queue::EraseEntry(uint32_t sequence) {
  ScopedLock lock(lock_);
  for (auto at = entries_.begin(); at != entries_.end(); ++at) {
    if (at->sequence == sequence) {
      entries_.erase(at);
      SignalSpace();
      return true;
    }
  }
  return false;
}

uint32_t BufferQueue::Queue::Visit(IPayloadVisitor& visitor, PayloadList::Map::iterator first,
                                   PayloadList::Map::iterator last) {
  uint32_t erased = 0;
  while (first != last) {
    if (visitor.Visit(first->second.buffer, first->first) == 1) {
      const uint32_t sequence = first->second.sequence;
      first = payload_list_->Registrations().erase(first);
      EraseEntry(sequence);
      ++erased;
    } else {
      ++first;
    }
  }
  return erased;
}

uint32_t BufferQueue::Queue::CountPayload(int32_t payload_type) {
  ScopedLock lock(lock_);
  return payload_list_ ? static_cast<uint32_t>(payload_list_->Registrations().count(payload_type)) : 0;
}

uint32_t BufferQueue::Queue::RemovePayload(int32_t payload_type) {
  return VisitPayload(DeleteAllVisitor::Instance(), payload_type);
}

bool BufferQueue::Queue::EraseFirstPayload(int32_t payload_type) {
  ScopedLock lock(lock_);
  if (!payload_list_) return false;
  auto& registrations = payload_list_->Registrations();
  auto first = registrations.find(payload_type);
  if (first == registrations.end()) return false;
  return Visit(DeleteAllVisitor::Instance(), first, std::next(first)) == 1;
}

void BufferQueue::Queue::EraseAllPayloads() {
  VisitAll(DeleteAllVisitor::Instance());
}

void BufferQueue::Queue::ClearPayloadList() {
  ScopedLock lock(lock_);
  if (payload_list_) payload_list_->Registrations().clear();
}

uint32_t BufferQueue::Queue::VisitPayloadRange(IPayloadVisitor& visitor, int32_t from, int32_t to) {
  ScopedLock lock(lock_);
  if (!payload_list_ || to < from) return 0;
  auto& registrations = payload_list_->Registrations();
  return Visit(visitor, registrations.lower_bound(from), registrations.upper_bound(to));
}

uint32_t BufferQueue::Queue::VisitPayload(IPayloadVisitor& visitor, int32_t payload_type) {
  return VisitPayloadRange(visitor, payload_type, payload_type);
}

uint32_t BufferQueue::Queue::VisitAll(IPayloadVisitor& visitor) {
  ScopedLock lock(lock_);
  if (!payload_list_) return 0;
  auto& registrations = payload_list_->Registrations();
  return Visit(visitor, registrations.begin(), registrations.end());
}

void BufferQueue::Queue::SetInsertCallback(const ReferencePointer<IPayloadInsertCallback>& callback) {
  ScopedLock lock(lock_);
  insert_callback_ = callback;
}

void BufferQueue::Queue::ResetInsertCallback() {
  ScopedLock lock(lock_);
  insert_callback_.Release();
}

// ---- BufferQueue ----

BufferQueue::BufferQueue(const ReferencePointer<ConnectionState>& state, int32_t channel, int32_t receiver,
                         uint64_t owner_key, const std::u16string& name,
                         const ReferencePointer<SharedInt32>& send_marker,
                         const ReferencePointer<SharedInt32>& receive_marker,
                         const ReferencePointer<SharedAutoResetEvent>& send_event,
                         const ReferencePointer<SharedAutoResetEvent>& receive_event)
    : send_(new Queue("send", channel, send_marker, send_event)),
      receive_(new Queue("receive", channel, receive_marker, receive_event)),
      answers_(new AnswerList(send_event ? send_event->Readers() : nullptr)),
      async_answers_(new AnswerList(send_event ? send_event->Readers() : nullptr)),
      owner_key_(owner_key),
      state_(state),
      name_(name),
      channel_(channel),
      receiver_(receiver) {}

BufferQueue::Queue* BufferQueue::Select(int32_t which) {
  if (which == kSendQueue) return send_.Get();
  if (which == kReceiveQueue) return receive_.Get();
  return nullptr;
}

std::string BufferQueue::GetStatistics() {
  std::string out;
  AppendStatisticsElement(out, "bufferqueue",
                          {{"stopeventsignaled", ArgumentToString(stop_event_.IsSet())},
                           {"logicalchannel", ArgumentToString(channel_)}},
                          false);
  const std::pair<const char*, std::string> parts[] = {{"send", send_->GetStatistics()},
                                                       {"receive", receive_->GetStatistics()},
                                                       {"answer", answers_->GetStatistics()},
                                                       {"cancel", async_answers_->GetStatistics()}};
  for (const auto& [name, text] : parts) {
    Text::AppendStartTag(out, name);
    out += text;
    Text::AppendEndTag(out, name);
  }
  Text::AppendEndTag(out, "bufferqueue");
  return out;
}

void BufferQueue::SetQueueLimit(int32_t which, uint32_t limit) {
  if (Queue* queue = Select(which)) queue->SetLimit(limit);
}

uint32_t BufferQueue::GetQueueLimit(int32_t which) {
  return SelectForRead(which).Limit();
}

void BufferQueue::SetOverflowMode(int32_t which, int32_t mode) {
  if (which == kReceiveQueue && mode == kRefuse) return;
  if (Queue* queue = Select(which)) queue->SetOverflowMode(mode);
}

int32_t BufferQueue::GetOverflowMode(int32_t which) {
  return SelectForRead(which).OverflowMode();
}

void BufferQueue::SetDropFilter(int32_t which, int32_t filter) {
  if (Queue* queue = Select(which)) queue->SetDropFilter(filter);
}

int32_t BufferQueue::GetDropFilter(int32_t which) {
  return SelectForRead(which).DropFilter();
}

uint32_t BufferQueue::ClearQueue(int32_t which) {
  return SelectForRead(which).Clear(false);
}

ReferencePointer<IPayloadQueue> BufferQueue::GetPayloadQueue(int32_t which) {
  Queue& queue = SelectForRead(which);
  queue.GetPayloadList();
  return ReferencePointer<IPayloadQueue>(&queue);
}

compat::Event* BufferQueue::GetEventHandle(int32_t code) {
  return code == 0 ? &receive_->DataEvent() : &stop_event_;
}

void BufferQueue::CheckConnected() const {
  if (state_->State() != ConnectionState::kConnected) throw CommunicationConnectionLost();
}

Buffer::PtrType BufferQueue::MaybeCompressed(const Buffer::PtrType& buffer) {
  Buffer::PtrType copy = buffer;
  if (compression_.IsActive() && copy) CompressPayload(copy);
  return copy;
}

void BufferQueue::Send(const Buffer::PtrType& buffer, int32_t payload_type, bool flag) {
  CheckConnected();
  send_->Insert({flag ? kFlaggedOneWayId : 0, PacketType::OneWay, payload_type}, buffer);
}

void BufferQueue::SendCompressed(const Buffer::PtrType& buffer, int32_t payload_type, bool flag) {
  CheckConnected();
  Send(MaybeCompressed(buffer), payload_type, flag);
}

void BufferQueue::QueueAnswer(const Buffer::PtrType& buffer, uint64_t request_id, int32_t packet_type,
                              Queue::Admission admission) {
  CheckConnected();
  if (request_id == 0) return;
  send_->Insert({request_id, packet_type, -1}, buffer, admission);
}

void BufferQueue::SendAnswer(const Buffer::PtrType& buffer, uint64_t request_id) {
  QueueAnswer(buffer, request_id, PacketType::Answer);
}

void BufferQueue::SendAsyncAnswer(const Buffer::PtrType& buffer, uint64_t request_id) {
  QueueAnswer(buffer, request_id, PacketType::AsyncAnswer);
}

void BufferQueue::SendChannelAnswer(const Buffer::PtrType& buffer, uint64_t request_id) {
  QueueAnswer(buffer, request_id, PacketType::ChannelAnswer, Queue::Admission::kPastLimit);
}

void BufferQueue::SendOwn(const Buffer::PtrType& buffer) {
  CheckConnected();
  send_->Insert({0, PacketType::OneWay, -1}, buffer, Queue::Admission::kPastLimit);
}

ReferencePointer<BufferAnswer>& BufferQueue::QueueRequest(ReferencePointer<BufferAnswer>& answer,
                                                          const Buffer::PtrType& buffer, int32_t packet_type,
                                                          uint8_t command_group, uint32_t command) {
  CheckConnected();
  uint64_t request_id = 0;
  answers_->Insert(answer, request_id, command_group, command, compression_.IsActive());
  send_->Insert({request_id, packet_type, -1}, buffer);
  return answer;
}

ReferencePointer<BufferAnswer>& BufferQueue::SendRequest(ReferencePointer<BufferAnswer>& answer,
                                                         const Buffer::PtrType& buffer) {
  const BufferCommunication& fields = buffer->Communication();
  return QueueRequest(answer, buffer, PacketType::Request, fields.command_group, fields.command);
}

ReferencePointer<BufferAnswer>& BufferQueue::SendRequestCompressed(ReferencePointer<BufferAnswer>& answer,
                                                                   const Buffer::PtrType& buffer) {
  CheckConnected();
  return SendRequest(answer, MaybeCompressed(buffer));
}

ReferencePointer<BufferAnswer>& BufferQueue::SendChannelRequest(ReferencePointer<BufferAnswer>& answer,
                                                                const Buffer::PtrType& buffer, int32_t packet_type) {
  return QueueRequest(answer, buffer, packet_type, 0, 0);
}

ReferencePointer<BufferAnswer>& BufferQueue::SendAsyncRequest(ReferencePointer<BufferAnswer>& answer,
                                                              const ReferencePointer<BufferAnswer>& given,
                                                              const Buffer::PtrType& buffer) {
  const uint64_t request_id = given && given->Record() ? given->Record()->ContentId() : 0;
  async_answers_->Register(answer, request_id, given ? given->CommandGroup() : 0, given ? given->Command() : 0);
  CheckConnected();
  send_->Insert({request_id, PacketType::AsyncRequest, -1}, buffer);
  return answer;
}

bool BufferQueue::TakeNextReceived(Buffer::PtrType& buffer) {
  QueueEntryInfo info;
  if (!receive_->Remove(&info, buffer)) return false;
  buffer->Communication().payload_type = info.payload_type;
  return true;
}

bool BufferQueue::DeliverDirect(const Buffer::PtrType& buffer, int32_t payload_type) {
  receive_->Insert({buffer->ContentId(), PacketType::OneWay, payload_type}, buffer);
  return true;
}

void BufferQueue::SetAlwaysAccept(bool value, int32_t which) {
  if (which == kSendQueue || which == kBothQueues) send_->SetAlwaysAccept(value);
  if (which == kReceiveQueue || which == kBothQueues) receive_->SetAlwaysAccept(value);
}

bool BufferQueue::GetAlwaysAccept(int32_t which) {
  if (which == kBothQueues) return send_->AlwaysAccept() && receive_->AlwaysAccept();
  return SelectForRead(which).AlwaysAccept();
}

bool BufferQueue::DeliverReceived(const Buffer::PtrType& buffer, int32_t packet_type, int32_t payload_type) {
  switch (packet_type) {
    case PacketType::Answer:
    case PacketType::ChannelAnswer:
      return answers_->Deliver(buffer, buffer->ContentId());
    case PacketType::AsyncAnswer:
      return async_answers_->Deliver(buffer, buffer->ContentId());
    default:
      receive_->Insert({buffer->ContentId(), packet_type, payload_type}, buffer);
      return true;
  }
}

bool BufferQueue::OfferReceived(const Buffer::PtrType& buffer, int32_t packet_type, int32_t payload_type) {
  switch (packet_type) {
    case PacketType::Answer:
    case PacketType::ChannelAnswer:
    case PacketType::AsyncAnswer:
      DeliverReceived(buffer, packet_type, payload_type);
      return true;
    default:
      return receive_->Insert({buffer->ContentId(), packet_type, payload_type}, buffer,
                              Queue::Admission::kNoWait);
  }
}

bool BufferQueue::TakeNextToSend(QueueEntryInfo& info, Buffer::PtrType& buffer) {
  return send_->Remove(&info, buffer);
}

void BufferQueue::Close() {
  state_->SetState(ConnectionState::kDisconnected);
  answers_->Terminate();
  async_answers_->Terminate();
  receive_->Close();
  send_->Clear(true);
}

}  // namespace Zantor
