#include "framework/comm/buffer_queue_list.h"

#include "framework/base/buffer_pool.h"
#include "framework/base/element_text.h"
#include "framework/base/text_convert.h"
#include "framework/base/text_format.h"
#include "framework/base/timer.h"
#include "framework/comm/command_result.h"
#include "framework/comm/comm_exceptions.h"
#include "framework/comm/payload_compression.h"
#include "framework/comm/statistics_text.h"

namespace Zantor {

namespace {

using Text::ArgumentToString;

std::atomic<uint64_t> g_connection_serial{0};

Buffer::PtrType NewBuffer() {
  return BufferPool::Instance()->Allocate(0);
}

// The control lists carry their integers as type byte 6 (32-bit integer);
// a peer's type 7 is still read, every numeric type converts.
void AddInteger(ValueList& list, const char* name, int32_t value) {
  list.Add(name, static_cast<uint32_t>(value));
}

}  // namespace

BufferQueueList::BufferQueueList(const std::u16string& name, const ReferencePointer<ConnectionState>& state)
    : received_event_(new SharedAutoResetEvent),
      send_event_(new SharedAutoResetEvent),
      name_(name),
      serial_(g_connection_serial.fetch_add(1) + 1),
      state_(state),
      receive_cursor_{channels_.end(), ReferencePointer<SharedInt32>(new SharedInt32(-1))},
      send_cursor_{channels_.end(), ReferencePointer<SharedInt32>(new SharedInt32(-1))} {
  channel0_ = CreateChannel(true, 0, -1);
}

BufferQueueList::Channels::iterator BufferQueueList::After(Channels::iterator at) {
  ++at;
  return at == channels_.end() ? channels_.begin() : at;
}

bool BufferQueueList::Select(Cursor& cursor, const std::function<bool(BufferQueue&)>& attempt, bool retry_start) {
  const bool channel0_first = !alternate_.load(std::memory_order_relaxed);
  alternate_.store(channel0_first, std::memory_order_relaxed);
  if (channel0_first && attempt(*channel0_)) return true;
  if (cursor.position == channels_.end()) {
    const Channels::iterator first_other = After(channels_.find(0));
    const int32_t recorded = cursor.marker->Value().exchange(-1);
    if (recorded == -1) {
      cursor.position = first_other;
    } else {
      const auto at = channels_.find(recorded);
      const bool usable = at != channels_.end() && (recorded != 0 || channels_.size() == 1);
      cursor.position = usable ? at : first_other;
      cursor.marker->Value().store(cursor.position->first);
    }
  }
  const Channels::iterator start = cursor.position;
  Channels::iterator at = start;
  do {
    if (attempt(*at->second)) {
      cursor.position = After(at);
      return true;
    }
    at = After(at);
  } while (at != start);
  if (retry_start && attempt(*start->second)) {
    cursor.position = After(start);
    return true;
  }
  cursor.position = channels_.end();
  return false;
}

bool BufferQueueList::TakeNextToSend(QueueEntryInfo& info, Buffer::PtrType& buffer, int32_t& channel) {
  ScopedLock lock(send_lock_);
  auto attempt = [&](BufferQueue& queue) {
    if (!queue.TakeNextToSend(info, buffer)) return false;
    channel = queue.GetLogicalChannel();
    return true;
  };
  bool taken = Select(send_cursor_, attempt, false);
  if (!taken) {
    send_event_->Get().Reset();
    taken = Select(send_cursor_, attempt, false);
    if (taken) send_event_->Get().Set();
  }
  if (taken) RecordSent(info.packet_type, info.payload_type, channel, buffer ? buffer->DataSize() : 0);
  return taken;
}

void BufferQueueList::RecordSent(int32_t packet_type, int32_t payload_type, int32_t channel, uint32_t size) {
  ScopedLock lock(statistics_lock_);
  while (send_statistics_.size() >= kSendStatisticsSize) send_statistics_.pop_front();
  send_statistics_.push_back({RoundTicksToMilliseconds(TZantorTimer::GetCurrentTimer()), 0, packet_type,
                              payload_type, channel, static_cast<int32_t>(size)});
}

void BufferQueueList::MarkNewestSent() {
  ScopedLock lock(statistics_lock_);
  if (!send_statistics_.empty()) {
    send_statistics_.back().time_sent = RoundTicksToMilliseconds(TZantorTimer::GetCurrentTimer());
  }
}

bool BufferQueueList::SendQueuesEmpty() { return QueuedToSend() == 0; }

size_t BufferQueueList::QueuedToSend() {
  ScopedLock lock(send_lock_);
  size_t queued = 0;
  for (auto& [number, queue] : channels_) queued += queue->SendQueue().Size();
  return queued;
}

bool BufferQueueList::TakeNextReceived(Buffer::PtrType& buffer) {
  ScopedLock lock(receive_lock_);
  auto attempt = [&](BufferQueue& queue) { return queue.TakeNextReceived(buffer); };
  bool taken = Select(receive_cursor_, attempt, true);
  if (!taken) {
    received_event_->Get().Reset();
    taken = Select(receive_cursor_, attempt, true);
    if (taken) received_event_->Get().Set();
  }
  return taken;
}

ReferencePointer<BufferQueue> BufferQueueList::GetChannelQueue(int32_t channel) {
  ScopedLock lock(send_lock_);
  const auto at = channels_.find(channel);
  return at == channels_.end() ? ReferencePointer<BufferQueue>() : at->second;
}

size_t BufferQueueList::ChannelCount() {
  ScopedLock lock(send_lock_);
  return channels_.size();
}

bool BufferQueueList::SendAnswerWith(const Buffer::PtrType& buffer, int32_t channel, uint32_t id_low,
                                     uint32_t id_high, bool async) {
  ReferencePointer<BufferQueue> queue = GetChannelQueue(channel);
  if (!queue) return false;
  const uint64_t request_id = uint64_t(id_high) << 32 | id_low;
  if (async) {
    queue->SendAsyncAnswer(buffer, request_id);
  } else {
    queue->SendAnswer(buffer, request_id);
  }
  return true;
}

bool BufferQueueList::SendAnswerOnChannel(const Buffer::PtrType& buffer, int32_t channel, uint32_t id_low,
                                          uint32_t id_high) {
  return SendAnswerWith(buffer, channel, id_low, id_high, false);
}

bool BufferQueueList::SendAsyncAnswerOnChannel(const Buffer::PtrType& buffer, int32_t channel, uint32_t id_low,
                                               uint32_t id_high) {
  return SendAnswerWith(buffer, channel, id_low, id_high, true);
}

ReferencePointer<BufferQueue> BufferQueueList::CreateChannel(bool with_received_event, int32_t channel,
                                                             int32_t receiver) {
  ScopedLock receive_lock(receive_lock_);
  ScopedLock send_lock(send_lock_);
  ReferencePointer<BufferQueue> queue(new BufferQueue(
      state_, channel, receiver, serial_, name_, send_cursor_.marker, receive_cursor_.marker, send_event_,
      with_received_event ? received_event_ : ReferencePointer<SharedAutoResetEvent>()));
  if (!channels_.emplace(channel, queue).second) return {};
  return queue;
}

ReferencePointer<BufferQueue> BufferQueueList::AllocateChannel(int32_t receiver) {
  ScopedLock receive_lock(receive_lock_);
  ScopedLock send_lock(send_lock_);
  if (channels_.size() >= kMaxChannels) throw ZantorException("Max logical channels reached", 0, 0);
  const int32_t largest = channels_.rbegin()->first;
  int32_t number = largest + 1;
  if (largest > 65534) {
    for (auto lower = channels_.begin(), upper = std::next(lower); upper != channels_.end(); ++lower, ++upper) {
      if (upper->first - lower->first > 1) {
        number = lower->first + 1;
        break;
      }
    }
  }
  return CreateChannel(true, number, receiver);
}

bool BufferQueueList::RemoveChannel(int32_t channel) {
  if (channel == 0) return false;  // the main channel stays for the connection's life
  ReferencePointer<BufferQueue> queue;
  {
    ScopedLock receive_lock(receive_lock_);
    ScopedLock send_lock(send_lock_);
    const auto at = channels_.find(channel);
    if (at == channels_.end()) return false;
    queue = at->second;
    queue->SetAlwaysAccept(false, kBothQueues);
    const Channels::iterator next = After(at);
    for (Cursor* cursor : {&receive_cursor_, &send_cursor_}) {
      if (cursor->position == at) cursor->position = next;
    }
    channels_.erase(at);
    for (Cursor* cursor : {&receive_cursor_, &send_cursor_}) {
      cursor->marker->Value().store(cursor->position == channels_.end() ? -1 : cursor->position->first);
    }
  }
  // Nothing reaches the channel any more: its waiters and writers are released.
  queue->Answers().Terminate();
  queue->AsyncAnswers().Terminate();
  queue->ReceiveQueue().Clear(true);
  queue->SendQueue().Clear(true);
  return true;
}

bool BufferQueueList::HandleReceivedPacket(const Buffer::PtrType& buffer, int32_t payload_type,
                                           ReferencePointer<BufferQueue>* full) {
  const int32_t packet_type = buffer->Communication().packet_type;
  if (packet_type == PacketType::ChannelRequest) {
    AnswerChannelRequest(buffer);
    return false;
  }
  ReferencePointer<BufferQueue> queue = GetChannelQueue(buffer->Communication().logical_channel);
  if (!queue) return false;
  if (!full) return queue->DeliverReceived(buffer, packet_type, payload_type);
  if (queue->OfferReceived(buffer, packet_type, payload_type)) return true;
  *full = queue;
  return false;
}

void BufferQueueList::AnswerChannelRequest(const Buffer::PtrType& request) {
  ValueList list;
  list.ReadFromBuffer(*request);
  int32_t operation = 0;
  list.TryGetInt32("operation", operation);
  ValueList answer("logicalChannelrequestanswer");
  if (operation == 1) {
    int32_t receiver = 0;
    list.TryGetInt32("receiver", receiver);
    ReferencePointer<BufferQueue> queue = AllocateChannel(receiver);
    AddInteger(answer, "logicalChannel", queue->GetLogicalChannel());
    if (channel0_->IsCompressionActive()) queue->ActivateCompression();
  } else if (operation == 2) {
    int32_t channel = 0;
    if (list.TryGetInt32("logicalChannel", channel)) RemoveChannel(channel);
  } else {
    return;
  }
  Buffer::PtrType buffer = NewBuffer();
  answer.WriteToBuffer(*buffer);
  channel0_->SendChannelAnswer(buffer, request->ContentId());
}

bool BufferQueueList::SendOperation(Buffer::PtrType& buffer, ValueList& list, int32_t operation) {
  AddInteger(list, "operation", operation);
  buffer->Clear();
  list.WriteToBuffer(*buffer);
  ReferencePointer<BufferAnswer> answer;
  channel0_->SendChannelRequest(answer, buffer, PacketType::ChannelRequest);
  answer->Wait(kOperationTimeoutMs);
  if (answer->State() != BufferHolder::kAnswered) return false;
  buffer = answer->GetAnswerBuffer();
  list.Clear();
  list.ReadFromBuffer(*buffer);
  return true;
}

void BufferQueueList::SendChannelInfoRequest(BufferQueue& queue, int32_t request_type, Buffer::PtrType& buffer,
                                             ValueList& info, ValueList& request, ValueList& answer,
                                             int32_t handler, const std::string& description) {
  buffer->Clear();
  info.Clear();
  AddInteger(info, "requesttype", request_type);
  AddInteger(info, "handler", handler);
  info.Add("description", AnsiToWide(description));
  info.WriteToBuffer(*buffer);
  request.WriteToBuffer(*buffer);
  if (request.CompressionWanted(buffer->DataSize()) && channel0_->IsCompressionActive()) {
    buffer->Communication().flags &= ~uint32_t(BufferCommunication::kCompressionPermitted);
    CompressPayload(buffer);
  }
  ReferencePointer<BufferAnswer> holder;
  queue.SendChannelRequest(holder, buffer, PacketType::ChannelInfoRequest);
  holder->Wait(kInfoRequestTimeoutMs);
  if (holder->State() != BufferHolder::kAnswered) {
    throw ZantorException(Text::Format("Send logical channel info request timed out: Timeout [{0}]",
                                       kInfoRequestTimeoutMs),
                          0, 0);
  }
  info.Clear();
  answer.Clear();
  buffer = holder->GetAnswerBuffer();
  CheckCommandResult(*buffer);
  info.ReadFromBuffer(*buffer);
  answer.ReadFromBuffer(*buffer);
}

ReferencePointer<BufferQueue> BufferQueueList::OpenChannel(int32_t handler, const std::string& description,
                                                           ValueList& request, ValueList& answer) {
  Buffer::PtrType buffer = NewBuffer();
  ValueList list("logicalChannelrequest");
  AddInteger(list, "receiver", handler);
  if (!SendOperation(buffer, list, 1)) return {};
  int32_t channel = 0;
  if (!list.TryGetInt32("logicalChannel", channel)) return {};
  ReferencePointer<BufferQueue> queue = CreateChannel(false, channel, handler);
  if (!queue) return {};
  try {
    ValueList info("logicalChannelrequest");
    SendChannelInfoRequest(*queue, kChannelOpened, buffer, info, request, answer, handler, description);
  } catch (...) {
    try {
      ValueList no_request, no_answer;
      CloseChannel(channel, handler, no_request, no_answer, std::string());
    } catch (...) {
      // the first failure is the one reported
    }
    throw;
  }
  return queue;
}

bool BufferQueueList::CloseChannel(int32_t channel, int32_t handler, ValueList& request, ValueList& answer,
                                   const std::string& description) {
  if (state_->State() != ConnectionState::kConnected) return false;
  try {
    Buffer::PtrType buffer = NewBuffer();
    if (ReferencePointer<BufferQueue> queue = GetChannelQueue(channel)) {
      ValueList info("logicalChannelrequest");
      SendChannelInfoRequest(*queue, kChannelClosing, buffer, info, request, answer, handler, description);
    }
    ValueList list("logicalChannelrequest");
    AddInteger(list, "logicalChannel", channel);
    RemoveChannel(channel);
    return SendOperation(buffer, list, 2);
  } catch (const CommunicationException&) {
    return false;
  }
}

int32_t BufferQueueList::ReadChannelInfo(Buffer& buffer, int32_t& handler, std::string& description) {
  try {
    ValueList list;
    list.ReadFromBuffer(buffer);
    const int32_t request_type = list.Get("requesttype").ToInt32();
    handler = list.Get("handler").ToInt32();
    description = list.Get("description").ConvertToString();
    return request_type;
  } catch (...) {
    return 0;
  }
}

void BufferQueueList::CloseAll() {
  ScopedLock lock(receive_lock_);
  for (auto& [number, queue] : channels_) queue->Close();
}

std::string BufferQueueList::GetStatistics() {
  ScopedLock lock(receive_lock_);
  std::string out;
  AppendStatisticsElement(out, "bufferqueuelist", {{"count", ArgumentToString(channels_.size())}}, false);
  for (auto& [number, queue] : channels_) out += queue->GetStatistics();
  {
    ScopedLock statistics(statistics_lock_);
    AppendStatisticsElement(out, "sendstatistics", {{"count", ArgumentToString(send_statistics_.size())}}, false);
    for (const SendStatisticsRecord& record : send_statistics_) {
      AppendStatisticsElement(out, "bufferinfo",
                              {{"channel", ArgumentToString(record.channel)},
                               {"payloadType", ArgumentToString(record.payload_type)},
                               {"packetType", ArgumentToString(record.packet_type)},
                               {"timeInserted", ArgumentToString(record.time_inserted)},
                               {"timeSent", ArgumentToString(record.time_sent)},
                               {"dataSizeBytes", ArgumentToString(record.size)}},
                              true);
    }
    Text::AppendEndTag(out, "sendstatistics");
  }
  Text::AppendEndTag(out, "bufferqueuelist");
  return out;
}

}  // namespace Zantor
