#include "framework/comm/communication.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/base/debug_out_settings.h"
#include "framework/comm/buffer_queue.h"
#include "framework/comm/buffer_queue_list.h"
#include "framework/comm/command_result.h"
#include "framework/comm/http_response.h"
#include "framework/comm/payload_compression.h"

namespace Zantor {

void CompressIfActive(Buffer::PtrType& answer, IQueueSettings& channel) {
  auto& flags = answer->Communication().flags;
  if ((flags & BufferCommunication::kCompressionPermitted) == 0 || !channel.IsCompressionActive()) return;
  flags &= ~uint32_t(BufferCommunication::kCompressionPermitted);
  CompressPayload(answer);
}

Communication::Communication() : pool_(BufferPool::Instance()), threads_(CommunicationThreadList::Instance()) {}

Communication::~Communication() = default;

void Communication::SetConnection(IPacketHandlerList* list, IPacketHandling* connection) {
  {
    ScopedLock lock(lock_);
    if (list_.Get() != list) list_ = list;
    if (connection_.Get() != connection) connection_ = connection;
  }
  attached_.Set();
}

ReferencePointer<IPacketSendOnly> Communication::GetConnection() {
  {
    ScopedLock lock(lock_);
    if (connection_) return ReferencePointer<IPacketSendOnly>(connection_.Get());
  }
  attached_.Wait(kAttachWaitMs);
  ScopedLock lock(lock_);
  return ReferencePointer<IPacketSendOnly>(connection_.Get());
}

ReferencePointer<IPacketSendOnly> Communication::GetChannel(int32_t channel) {
  ScopedLock lock(lock_);
  if (list_) return ReferencePointer<IPacketSendOnly>(list_->GetChannelQueue(channel).Get());
  return ReferencePointer<IPacketSendOnly>(channel == 0 ? connection_.Get() : nullptr);
}

int32_t Communication::AddEvent(compat::Event* event) {
  return events_.Add(event);
}

bool Communication::Enter(IPacketHandling& connection) {
  ReferencePointer<ConnectionState> state = connection.GetConnectionState();
  if (!state || state->State() != ConnectionState::kConnected) {
    ExecutionStateChanged(kNotConnected);
    return false;
  }
  ExecutionStateChanged(kLoopStarted);
  return true;
}

void Communication::LoopEnded() noexcept {
  try {
    ExecutionStateChanged(kLoopEnded);
  } catch (const std::exception& e) {
    OutputDebugText(std::string("ExecutionStateChanged(4) failed: ") + e.what() + "\r\n");
    std::abort();
  } catch (...) {
    std::abort();
  }
}

void Communication::Main(IPacketHandlerList& list, IPacketHandling& connection) {
  SetConnection(&list, &connection);
  if (!Enter(connection)) return;
  try {
    Loop(connection, &list);
  } catch (...) {
    LoopEnded();
    throw;
  }
  LoopEnded();
}

void Communication::Run(IPacketHandling& connection) {
  SetConnection(nullptr, &connection);
  if (!Enter(connection)) return;
  Loop(connection, nullptr);
  LoopEnded();
}

void Communication::Loop(IPacketHandling& connection, IPacketHandlerList* list) {
  compat::Event* terminate = connection.GetEventHandle(1);
  compat::Event* new_buffers = connection.GetEventHandle(0);
  // A second run on the same object finds its events in the list already.
  events_.Remove(terminate);
  events_.Remove(new_buffers);
  const int32_t terminate_index = events_.Add(terminate);
  const int32_t buffers_index = events_.Add(new_buffers);
  // On the packet handler thread, an idle wait reads the connection itself.
  auto* channels = dynamic_cast<BufferQueueList*>(list);
  ReferencePointer<WaitingReaderSlot> readers = channels ? channels->Readers() : nullptr;
  std::vector<compat::Event*> waited;
  while (stop_.load(std::memory_order_relaxed) != 1) {
    if (readers) {
      waited.clear();
      for (size_t i = 0; i < events_.Count(); ++i) waited.push_back(events_.At(static_cast<int32_t>(i)));
      readers->Read(waited, compat::kInfinite, true);
    }
    const int32_t index = events_.Wait(compat::kInfinite);
    if (index == terminate_index) break;
    if (index == buffers_index) {
      ProcessPackets(connection, list);
    } else {
      OnAdditionalEvent(connection, events_.At(index));
    }
  }
}

void Communication::ProcessPackets(IPacketHandling& connection, IPacketHandlerList* list) {
  IReceiver* receiver = list ? dynamic_cast<IReceiver*>(list) : static_cast<IReceiver*>(&connection);
  if (!receiver) return;
  Buffer::PtrType packet;
  while (receiver->TakeNextReceived(packet)) {
    Dispatch(packet, connection, list);
    packet.Release();
  }
}

void Communication::Dispatch(const Buffer::PtrType& packet, IPacketHandling& connection, IPacketHandlerList* list) {
  switch (packet->Communication().packet_type) {
    case PacketType::Request:
      AnswerRequest(packet, kRequest, connection, list);
      break;
    case PacketType::AsyncRequest:
      AnswerRequest(packet, kAsyncRequest, connection, list);
      break;
    case PacketType::HttpRequest:
      HandleHttpRequest(packet);
      break;
    case PacketType::ChannelInfoRequest:
      if (list) {
        AnswerChannelInfo(packet, *list);
      } else {
        connection.SendAnswer(CreateFailureResult(ServerExceptionInfo::Unknown()), packet->ContentId());
      }
      break;
    default:
      OnMessage(packet);
      break;
  }
}

void Communication::AnswerRequest(const Buffer::PtrType& packet, int32_t kind, IPacketHandling& connection,
                                  IPacketHandlerList* list) {
  Buffer::PtrType answer;
  ServerRequest(answer, kind, packet);
  if (!answer) return;
  ReferencePointer<IPacketSendBackAnswer> channel;
  if (list) {
    ReferencePointer<BufferQueue> queue = list->GetChannelQueue(packet->Communication().logical_channel);
    if (!queue) return;  // the channel was closed meanwhile
    channel = queue.Get();
  } else {
    channel = &connection;
  }
  CompressIfActive(answer, *channel);
  if (kind == kAsyncRequest) {
    channel->SendAsyncAnswer(answer, packet->ContentId());
  } else {
    channel->SendAnswer(answer, packet->ContentId());
  }
}

Buffer::PtrType Communication::ChannelInfoAnswer(const Buffer::PtrType& packet, IPacketHandlerList& list) {
  int32_t handler = 0;
  std::string description;
  const int32_t request_type = BufferQueueList::ReadChannelInfo(*packet, handler, description);
  ValueList request;
  request.ReadFromBuffer(*packet);
  ReferencePointer<BufferQueue> queue = list.GetChannelQueue(packet->Communication().logical_channel);
  ValueList answer;
  LogicalChannelInfoRequest(queue.Get(), handler, request_type, description, request, answer);
  Buffer::PtrType result = CreateSuccessResult();
  ValueList().WriteToBuffer(*result);
  answer.WriteToBuffer(*result);
  const bool wanted = answer.CompressionWanted(result->DataSize());
  ReferencePointer<BufferQueue> main = list.GetChannelQueue(0);
  if (wanted && main && main->IsCompressionActive()) {
    result->Communication().flags &= ~uint32_t(BufferCommunication::kCompressionPermitted);
    CompressPayload(result);
  }
  return result;
}

void Communication::AnswerChannelInfo(const Buffer::PtrType& packet, IPacketHandlerList& list) {
  Buffer::PtrType result;
  try {
    result = ChannelInfoAnswer(packet, list);
  } catch (const ZantorException& e) {
    result = CreateFailureResult(ServerExceptionInfo::FromException(e));
  } catch (...) {
    result = CreateFailureResult(ServerExceptionInfo::Unknown());
  }
  const uint64_t id = packet->ContentId();
  list.SendAnswerOnChannel(result, packet->Communication().logical_channel, static_cast<uint32_t>(id),
                           static_cast<uint32_t>(id >> 32));
}

void Communication::HandleHttpRequest(const Buffer::PtrType& buffer) {
  SendHttpPage(buffer, kDefaultHandlerPage, std::strlen(kDefaultHandlerPage));
}

void Communication::SendHttpPage(const Buffer::PtrType& buffer, const char* page, size_t length) {
  buffer->Clear();  // the packet fields too
  WriteHttpResponse(*buffer, page, length, nullptr, 0, "text/html", 200, nullptr, nullptr);
  if (ReferencePointer<IPacketSendOnly> connection = GetConnection()) connection->Send(buffer, -1, false);
}

void Communication::SetHandlerState(int32_t code) {
  if (code != 0) return;
  events_.Clear();
  stop_.exchange(0);
}

void Communication::Notify(int32_t code) {
  if (code == 0) {
    stop_.exchange(1);
  } else if (code >= 1 && code <= 5) {
    ExecutionStateChanged(code - 1);
  }
}

}  // namespace Zantor
