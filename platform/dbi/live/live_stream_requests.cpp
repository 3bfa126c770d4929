/*
 * Sends a live stream's commands over one logical channel and switches its reception between
 * unicast and multicast. Commands go out through Post, which does not wait for an answer, or
 * through Await, which returns it; both throw when the channel is gone. multicast_lock_ covers
 * channel_, receive_thread_ and closed_, while descriptor and task sit in lockable objects of
 * their own. LiveChannel creates, updates or drops the receive thread and, on a started stream,
 * calls Start again so that the new mode is requested. Close empties both pointers, after which
 * LiveChannel does nothing.
 */
#include <cstring>

#include "compat/wait.h"
#include "framework/base/debug_out_settings.h"
#include "platform/dbi/live/live_channel_client.h"
#include "platform/dbi/live/live_packets.h"
#include "platform/dbi/server/command_request.h"

namespace MRVLiveStream {

using Zantor::ReferencePointer;
using Zantor::ScopedLock;
using Zantor::Client::ClientConnection;

MRVLiveStreamRequests::MRVLiveStreamRequests(TPlxLiveStream* owner, const ReferencePointer<ClientConnection>& channel)
    : owner_(owner),
      descriptor_(new Zantor::LockableObject<Plx::TLiveStreamDescriptor>),
      task_(new Zantor::LockableObject<TLiveStreamTask>),
      statistics_(ReadDiscardTraceSwitch()),
      channel_(channel) {}

// Copies the counted reference under the lock, so a caller's channel object outlives a Close on
// another thread that empties channel_ meanwhile.
ReferencePointer<ClientConnection> MRVLiveStreamRequests::Channel() {
  ScopedLock lock(multicast_lock_);
  return channel_;
}

ReferencePointer<ClientConnection> MRVLiveStreamRequests::RequireChannel() {
  ReferencePointer<ClientConnection> channel = Channel();
  if (!channel) throw MrvLiveStreamException::InvalidSubChannel();
  return channel;
}

void MRVLiveStreamRequests::Post(uint32_t command, const void* payload, uint32_t size) {
  Zantor::Client::CommandRequest request(RequireChannel(), kLiveStreamGroup, command, kLiveStreamTimeoutMs);
  if (size > 0) request.Request().Append(payload, size);
  request.SendOneWay(false);
}

Zantor::Buffer::PtrType MRVLiveStreamRequests::Await(uint32_t command, const void* payload, uint32_t size) {
  Zantor::Client::CommandRequest request(RequireChannel(), kLiveStreamGroup, command, kLiveStreamTimeoutMs);
  if (size > 0) request.Request().Append(payload, size);
  return request.Send(false);
}

// Throws before anything changes when there is no channel. The statistics take the media channel
// id from the descriptor, so SetDescriptor has to come first. LiveChannel calls this with
// multicast_lock_ already held, so that lock must stay re-entrant.
void MRVLiveStreamRequests::Start() {
  RequireChannel();
  statistics_.Restart();
  statistics_.SetMediaChannelId(descriptor_->Get().mediaChannelId);
  ScopedLock lock(multicast_lock_);
  if (receive_thread_) {
    // Raised before the command is posted, so that the thread already forwards the first frames
    // the command brings. The payload goes only with the multicast form; the unicast form posts an
    // empty request.
    receive_thread_->Started().exchange(1);
    lock.Unlock();
    const uint32_t payload = kStartMulticastPayload;
    Post(kCommandStartStreaming, &payload, sizeof payload);
  } else {
    lock.Unlock();
    Post(kCommandStartStreaming);
  }
  // Reached only when Post did not throw, so a failed first start does not count as started.
  started_ = true;
}

// Lowers the thread's flag before asking the server, so a throwing Await still leaves the stream
// marked as stopped. The receive thread keeps running and a later Start can use it again.
void MRVLiveStreamRequests::Stop() {
  {
    ScopedLock lock(multicast_lock_);
    if (receive_thread_) receive_thread_->Started().exchange(0);
  }
  started_ = false;
  Await(kCommandStopStreaming);
}

// Moves both pointers out of the members under the lock, so a second call finds them empty and
// does not disconnect again. A LiveChannel that arrives later sees closed_ and creates no new
// thread.
void MRVLiveStreamRequests::Close(bool wait) {
  try {
    ReferencePointer<TRTPThread> thread;
    ReferencePointer<ClientConnection> channel;
    {
      ScopedLock lock(multicast_lock_);
      closed_ = true;
      thread.MoveAssign(receive_thread_);
      if (thread) thread->StopEvent().Set();
      channel.MoveAssign(channel_);
    }
    // Waited for outside the lock: the job may be handing a frame to the
    // queue whose admission of a control packet waits for the lock.
    if (thread && wait) thread->DoneEvent().Wait(compat::kInfinite);
    thread.Release();
    started_ = false;
    if (!channel) return;
    if (Zantor::IPacketSendOnly* connection = channel->Connection()) {
      // Removed before the disconnect, so that packets still coming in no longer reach the
      // callback.
      connection->GetPayloadQueue(Zantor::kReceiveQueue)->ResetInsertCallback();
    }
    channel->Disconnect();
  } catch (...) {
    // closing never fails
  }
}

void MRVLiveStreamRequests::SetDescriptor(const Plx::TLiveStreamDescriptor& descriptor) {
  descriptor_->Set(descriptor);
}

void MRVLiveStreamRequests::SetTask(const TLiveStreamTask& task) { task_->Set(task); }

void MRVLiveStreamRequests::SetMulticastContinuousMode(bool on) {
  ScopedLock lock(task_->Lock());
  const ReferencePointer<ClientConnection> channel = RequireChannel();
  auto* queue = dynamic_cast<Zantor::IDirectQueueInterface*>(channel->Connection());
  // Also the outcome for a channel without a connection, since dynamic_cast of a null pointer
  // gives null.
  if (queue == nullptr) {
    Zantor::OutputDebugText("Plx.MRVLiveStreamRequests - Failed to SetMulticastContinuousMode - queueInterface = null\r\n");
    return;
  }
  queue->SetAlwaysAccept(on, Zantor::kBothQueues);
  Zantor::OutputDebugText(on ? "Plx.MRVLiveStreamRequests - Enabled MulticastContinuousMode\r\n"
                             : "Plx.MRVLiveStreamRequests - Disabled MulticastContinuousMode\r\n");
}

// The sense is inverted: option 0 sets the off flag, option 1 clears it, and other values leave it
// alone.
void MRVLiveStreamRequests::SetAcknowledgeFlagOption(int32_t option) {
  if (option == 0) acknowledge_flag_off_ = true;
  if (option == 1) acknowledge_flag_off_ = false;
}

// The caller's memory must hold as many bytes as payload.task, because no length comes with the
// pointer. The local task is replaced only after Await has returned; if it throws, the old task
// and the statistics stay.
void MRVLiveStreamRequests::SendTask(const uint8_t* task_bytes) {
  if (task_bytes == nullptr) return;
  TLiveStreamSetTask payload{};
  payload.size = sizeof payload;
  payload.taskSize = sizeof(TLiveStreamTask);
  std::memcpy(payload.task, task_bytes, sizeof payload.task);
  Await(kCommandSetTask, &payload, sizeof payload);
  TLiveStreamTask task{};
  task.size = sizeof task;
  std::memcpy(task.server, task_bytes, sizeof task.server);
  SetTask(task);
  statistics_.Restart();
}

void MRVLiveStreamRequests::RefreshTask() {
  const Zantor::Buffer::PtrType answer = Await(kCommandGetTask);
  TLiveStreamTask task;
  answer->Read(&task, sizeof task);
  SetTask(task);
  statistics_.Restart();
}

void MRVLiveStreamRequests::SetPriority(int32_t option) {
  uint32_t command;
  if (option == kOptionSetPriority) {
    Zantor::OutputDebugText(u"Setting Priority");
    command = kCommandSetPriority;
  } else if (option == kOptionResetPriority) {
    Zantor::OutputDebugText(u"ReSetting Priority");
    command = kCommandResetPriority;
  } else {
    return;
  }
  // Checked before the restart, so that a missing channel throws with the statistics still intact.
  RequireChannel();
  statistics_.Restart();
  Post(command);
}

ReferencePointer<TRTPThread> MRVLiveStreamRequests::ReceiveThread() {
  ScopedLock lock(multicast_lock_);
  return receive_thread_;
}

// Multicast information updates a running thread or creates the first one; other information drops
// the thread, or does nothing when there is none. A stream not yet started only gets its thread
// prepared, and the later Start picks the mode by looking at receive_thread_.
void MRVLiveStreamRequests::LiveChannel(Zantor::Buffer& information) {
  try {
    const TMulticastInfo info = TMulticastInfo::FromBuffer(information);
    ScopedLock lock(multicast_lock_);
    if (closed_) return;
    if (info.Multicast()) {
      if (receive_thread_) {
        receive_thread_->Update(info);
        Zantor::OutputDebugText(u"LiveChannel: Multicast parameters changed.\n");
        return;
      }
      const ReferencePointer<ClientConnection> channel = RequireChannel();
      receive_thread_ = new TRTPThread(channel, descriptor_->Get().mediaChannelId, info);
      receive_thread_->TryStart();
      if (started_) Start();
      Zantor::OutputDebugText(u"LiveChannel: Multicast receive mode started.\n");
      return;
    }
    if (!receive_thread_) return;
    // Only signalled, not waited for, because the lock is held here and the job may need it to
    // finish. The pointer must be empty before Start runs, or Start would ask for multicast again.
    receive_thread_->StopEvent().Set();
    receive_thread_.Release();
    if (started_) Start();
    Zantor::OutputDebugText(u"LiveChannel: Unicast receive mode started.\n");
  } catch (...) {
    // every failure of a switch is swallowed
  }
}

}  // namespace MRVLiveStream
