#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/lockable_object.h"
#include "framework/base/reference.h"
#include "framework/comm/client_connection.h"
#include "framework/comm/packet_interfaces.h"
#include "platform/dbi/live/live_admission.h"
#include "platform/dbi/live/live_records.h"
#include "platform/dbi/live/live_statistics.h"
#include "platform/dbi/live/rtp_thread.h"

// The object behind an open live stream: it owns the stream's logical
// channel, sends the stream commands (group 4; awaited ones wait for the
// answer, posted ones go as one-way packets), admits received packets into
// the channel's receive queue, hands queued frames to the caller and
// acknowledges consumed ones, switches between reception on the channel and
// by multicast (control packet 60) and delivers generic data (control packet
// 64) to registered callbacks.
//
// Threads: GetData, DoneData and the commands run on the caller's thread
// (serialised by the owner); the admission runs on the connection's receive
// thread or the multicast receive job. The multicast lock guards the receive
// job and the channel reference; it is left before a command is sent, except
// when a switch to multicast starts the stream again.

class TPlxLiveStream;

namespace MRVLiveStream {

// A registered receiver of generic data; made by the export layer.
class ILiveStreamGenericDataCallback : public virtual Zantor::VirtualReferenceCountBaseClass {
 public:
  // (value A, value B, data, length, 0); the data live for the call only.
  virtual void OnGenericData(uint32_t value_a, uint32_t value_b, const uint8_t* data, uint32_t length,
                             uint32_t reserved) = 0;
};

// SetGenericDataCallback's operations.
inline constexpr int32_t kGenericRegister = 0;
inline constexpr int32_t kGenericUnregister = 1;

// SetPriority's options.
inline constexpr int32_t kOptionSetPriority = 5;
inline constexpr int32_t kOptionResetPriority = 6;

class MRVLiveStreamClientBase : public Zantor::ReferenceBaseClass<Zantor::IPayloadInsertCallback> {
 public:
  virtual void Start() = 0;
  virtual void Restart() = 0;
  virtual void Stop() = 0;
  virtual void Close(bool wait) = 0;
  virtual void ModifyStreamParameter(const TStreamParameter& parameter) = 0;
  virtual void PeekPicture() = 0;
  virtual void SetDescriptor(const Plx::TLiveStreamDescriptor& descriptor) = 0;
  virtual void SetTask(const TLiveStreamTask& task) = 0;
  virtual void SetMulticastContinuousMode(bool on) = 0;
  virtual compat::Event* NewBuffersReceivedEvent() = 0;
  virtual bool GetData(TLiveStreamData& record) = 0;
  virtual void DoneData(uint8_t kind, int32_t mode, uint64_t value) = 0;
  virtual bool SendSynchDSPCommand(const void* data, uint32_t size, Zantor::Buffer::PtrType& answer) = 0;
  virtual void SetGenericDataCallback(int32_t operation,
                                      const Zantor::ReferencePointer<ILiveStreamGenericDataCallback>& callback) = 0;
  virtual void SetDSPConfigMode(int32_t mode) = 0;
  virtual void SetAcknowledgeFlagOption(int32_t option) = 0;
  virtual void SendTask(const uint8_t* task_bytes) = 0;
  virtual void RefreshTask() = 0;
  virtual void SetPriority(int32_t option) = 0;
};

// The commands. Every operation that needs the channel raises "Invalid sub
// channel" (code 10) without one.
class MRVLiveStreamRequests : public MRVLiveStreamClientBase {
 public:
  // Statistics restarted with the descriptor's media channel id; 1003 posted,
  // with 4D E7 FA 38 while a multicast receive job runs (marked started).
  void Start() override;
  void Restart() override { Start(); }
  // The job unmarked, then 1004 awaited.
  void Stop() override;
  // Ends the multicast job (waiting for it with `wait`) and closes the
  // channel; swallows every exception. Later switches do nothing.
  void Close(bool wait) override;
  void SetDescriptor(const Plx::TLiveStreamDescriptor& descriptor) override;
  void SetTask(const TLiveStreamTask& task) override;
  // The always-accept flag of both queues of the channel.
  void SetMulticastContinuousMode(bool on) override;
  // 0 turns the acknowledgement flag off, 1 on.
  void SetAcknowledgeFlagOption(int32_t option) override;
  // Null does nothing; else 1011 awaited with 56, 52 and the 48 bytes, the
  // task set and the statistics restarted.
  void SendTask(const uint8_t* task_bytes) override;
  // 1012 awaited; its 52 bytes become the task (fewer raise the buffer
  // underrun error); the statistics restart.
  void RefreshTask() override;
  // 5: "Setting Priority" and 1014, 6: "ReSetting Priority" and 1015, posted
  // after a restart of the statistics; other options nothing.
  void SetPriority(int32_t option) override;

  // The multicast information of a value list from the buffer's read
  // position: starts, updates or stops the multicast receive job.
  void LiveChannel(Zantor::Buffer& information);

  Plx::TLiveStreamDescriptor Descriptor() { return descriptor_->Get(); }
  TLiveStreamTask Task() { return task_->Get(); }
  LiveStreamStatisticsEx& Statistics() { return statistics_; }
  bool Started() const { return started_.load(); }
  bool AcknowledgeFlag() const { return !acknowledge_flag_off_.load(); }
  // The multicast receive job, null while receiving on the channel.
  Zantor::ReferencePointer<TRTPThread> ReceiveThread();

 protected:
  MRVLiveStreamRequests(TPlxLiveStream* owner, const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& channel);

  Zantor::ReferencePointer<Zantor::Client::ClientConnection> RequireChannel();
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> Channel();
  // Without a time limit of their own; the 4000 is the request's capacity.
  void Post(uint32_t command, const void* payload = nullptr, uint32_t size = 0);
  Zantor::Buffer::PtrType Await(uint32_t command, const void* payload = nullptr, uint32_t size = 0);

  TPlxLiveStream* owner_;
  Zantor::ReferencePointer<Zantor::LockableObject<Plx::TLiveStreamDescriptor>> descriptor_;
  Zantor::ReferencePointer<Zantor::LockableObject<TLiveStreamTask>> task_;
  LiveStreamStatisticsEx statistics_;
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> channel_;
  Zantor::CriticalSection multicast_lock_{1000};
  Zantor::ReferencePointer<TRTPThread> receive_thread_;
  std::atomic<bool> acknowledge_flag_off_{false};
  std::atomic<bool> started_{false};
  // Set by Close under the multicast lock.
  bool closed_ = false;
};

// The receive side.
class MRVLiveStreamClientTCP : public MRVLiveStreamRequests {
 public:
  // Registers itself as the admission callback of the channel's receive
  // queue ("ConnectionInterface invalid" when the channel has no connection);
  // reads "LiveStreamReceiveQueueSize" (HKLM "SOFTWARE\Quandrel\Plx\DBI\Live",
  // default 10).
  MRVLiveStreamClientTCP(TPlxLiveStream* owner, const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& channel);

  // 1016 posted with the parameter.
  void ModifyStreamParameter(const TStreamParameter& parameter) override;
  // The multicast job's peek flag, or 1017 posted.
  void PeekPicture() override;
  compat::Event* NewBuffersReceivedEvent() override;
  // The next queued data packet into the record without waiting; false when
  // none is queued, without a channel and on every failure. The channel's
  // new-buffers event is set again.
  bool GetData(TLiveStreamData& record) override;
  // An acknowledgement for a consumed media frame while receiving on the
  // channel, when the statistics ask for one and the interval is at least
  // the pacing value.
  void DoneData(uint8_t kind, int32_t mode, uint64_t value) override;
  // Null data or size 0: false. 1008 awaited; the answer from the bytes after
  // its header, false when none are left.
  bool SendSynchDSPCommand(const void* data, uint32_t size, Zantor::Buffer::PtrType& answer) override;
  // Kept as pending and applied at the next generic data dispatch.
  void SetGenericDataCallback(int32_t operation,
                              const Zantor::ReferencePointer<ILiveStreamGenericDataCallback>& callback) override;
  // 0: 1010, 1: 1009, both awaited; other modes raise "Invalid config mode".
  void SetDSPConfigMode(int32_t mode) override;

  // The admission of a received packet with its tag: control packets 60 and
  // 64 are consumed (2); other packets as DecideAdmission says.
  int32_t OnPayloadInsert(Zantor::IPayloadQueue& queue, const Zantor::Buffer::PtrType& buffer,
                          int32_t payload_type) override;

  uint32_t ReceiveQueueLimit() const { return queue_limit_; }
  uint32_t PacingValue() const { return pacing_; }
  // Packets the admission has seen.
  uint64_t AdmittedPackets() const { return admitted_.load(); }

 private:
  // Control packet 64 from after its command id.
  void DispatchGenericData(Zantor::Buffer& packet);

  uint32_t pacing_ = 0;
  AdmissionState admission_;
  const uint32_t queue_limit_;
  Zantor::CriticalSection callbacks_lock_{1000};
  std::set<Zantor::ReferencePointer<ILiveStreamGenericDataCallback>> callbacks_;
  std::vector<std::pair<int32_t, Zantor::ReferencePointer<ILiveStreamGenericDataCallback>>> pending_callbacks_;
  std::atomic<uint64_t> admitted_{0};
};

}  // namespace MRVLiveStream
