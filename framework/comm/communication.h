#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/critical_section.h"
#include "framework/base/multiple_event.h"
#include "framework/base/reference.h"
#include "framework/base/value_list.h"
#include "framework/comm/communication_thread_list.h"
#include "framework/comm/packet_interfaces.h"

// The application's end of a framework connection: takes the received packets
// off the connection's channels, hands them to the overridable handlers and
// queues their answers on the channel each request came on.

namespace Zantor {

// Compresses the answer in place when it permits it and the channel compresses.
void CompressIfActive(Buffer::PtrType& answer, IQueueSettings& channel);

class ICommunication : public virtual VirtualReferenceCountBaseClass {
 public:
  // Execution states.
  static constexpr int32_t kHandlerStarting = 0;
  static constexpr int32_t kHandlerReturned = 1;
  static constexpr int32_t kLoopStarted = 2;
  static constexpr int32_t kNotConnected = 3;
  static constexpr int32_t kLoopEnded = 4;

  // Request kinds of ServerRequest.
  static constexpr int32_t kRequest = 0;
  static constexpr int32_t kAsyncRequest = 1;

  virtual void ExecutionStateChanged(int32_t state) = 0;
  // An event added with AddEvent was signalled; null when the wait failed.
  virtual void OnAdditionalEvent(IPacketHandling& connection, compat::Event* event) = 0;
  // A null answer sends nothing.
  virtual void ServerRequest(Buffer::PtrType& answer, int32_t request_kind, const Buffer::PtrType& request) = 0;
  // One-way packets and packets of unnamed types.
  virtual void OnMessage(const Buffer::PtrType& buffer) = 0;
  // The raw bytes of an HTTP request.
  virtual void HandleHttpRequest(const Buffer::PtrType& buffer) = 0;
  // `channel` is null when the request's channel no longer exists.
  virtual void LogicalChannelInfoRequest(IPacketSendOnly* channel, int32_t handler, int32_t request_type,
                                         const std::string& description, ValueList& request,
                                         ValueList& answer) = 0;
};

class Communication : public ICommunication, public IPacketHandlerEntry, public ReferenceBaseClass<> {
 public:
  static constexpr int kAttachWaitMs = 10000;

  Communication();
  ~Communication() override;

  void ExecutionStateChanged(int32_t) override {}
  void OnAdditionalEvent(IPacketHandling&, compat::Event*) override {}
  void ServerRequest(Buffer::PtrType&, int32_t, const Buffer::PtrType&) override {}
  void OnMessage(const Buffer::PtrType&) override {}
  // Sends the default page on the connection.
  void HandleHttpRequest(const Buffer::PtrType& buffer) override;
  void LogicalChannelInfoRequest(IPacketSendOnly*, int32_t, int32_t, const std::string&, ValueList&,
                                 ValueList&) override {}

  // The loop over the connection's packets in the caller's thread, without a channel list.
  virtual void Run(IPacketHandling& connection);

  // Run by the packet handler thread.
  void Main(IPacketHandlerList& list, IPacketHandling& connection) override;
  // 0 empties the event list and clears the stop flag.
  void SetHandlerState(int32_t code) override;
  // 0 stops the loop at its next wake-up; 1 to 5 raise the execution state code - 1.
  void Notify(int32_t code) override;
  bool HandlerQuery(int32_t, int32_t, int32_t) override { return false; }

  // The attached connection; waits up to 10 s for one, null when there is still none.
  ReferencePointer<IPacketSendOnly> GetConnection();

 protected:
  // Adds an event that the loop waits on besides its own; returns its index (-2 present, -3 full).
  int32_t AddEvent(compat::Event* event);
  // A logical channel of the attached connection (only channel 0 in direct mode); null when there is none.
  ReferencePointer<IPacketSendOnly> GetChannel(int32_t channel);
  // Replaces the request's bytes by a 200 text/html answer with the page and sends it.
  void SendHttpPage(const Buffer::PtrType& buffer, const char* page, size_t length);

 private:

  void SetConnection(IPacketHandlerList* list, IPacketHandling* connection);
  // True when the loop may run (state 2 raised); false after state 3.
  bool Enter(IPacketHandling& connection);
  void Loop(IPacketHandling& connection, IPacketHandlerList* list);
  // Works off every received packet; `list` null in direct mode.
  void ProcessPackets(IPacketHandling& connection, IPacketHandlerList* list);
  void Dispatch(const Buffer::PtrType& packet, IPacketHandling& connection, IPacketHandlerList* list);
  void AnswerRequest(const Buffer::PtrType& packet, int32_t kind, IPacketHandling& connection,
                     IPacketHandlerList* list);
  void AnswerChannelInfo(const Buffer::PtrType& packet, IPacketHandlerList& list);
  Buffer::PtrType ChannelInfoAnswer(const Buffer::PtrType& packet, IPacketHandlerList& list);
  // ExecutionStateChanged with 4; the process ends when it throws.
  void LoopEnded() noexcept;

  CriticalSection lock_{1000};
  compat::Event attached_{compat::EventReset::kManual, false};
  MultipleEvent events_;
  std::atomic<int32_t> stop_{0};
  ReferencePointer<BufferPool> pool_;
  // Held for the object's life, so the list outlives every connection's handler.
  ReferencePointer<CommunicationThreadList> threads_;
  ReferencePointer<IPacketHandling> connection_;
  ReferencePointer<IPacketHandlerList> list_;
};

}  // namespace Zantor
