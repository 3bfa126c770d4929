#pragma once

#include <cstdint>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/media_dumper.h"
#include "framework/base/reference.h"
#include "platform/dbi/live/live_channel_client.h"
#include "platform/dbi/live/live_records.h"
#include "platform/dbi/live/media_header_check.h"
#include "platform/dbi/server/client_base_object.h"

// The live stream of one media channel on a server: Open opens the logical
// channel "LiveStreamChannel" (kind 4) with the request list below and makes
// the channel client, which does the work. Every operation runs under the
// stream's lock; all but Open and Close raise "Invalid client instance"
// (code 10) while the stream is not open.
//
// Open's request, an unnamed value list: "LiveStreamDescriptor" (binary, the
// 24-byte descriptor), "TStreamParameter" (binary, 24 bytes: the caller's or
// size 24 and zeros) and, unless descriptor flag bit 0 is set,
// "GetMulticastRtspInfo" (uint32 1). The answer: the task as the binary
// "LiveStreamTask" or "TLiveStreamTask", and optionally the binary
// "MulticastRtspInfo", a value list with the multicast information.
class TPlxLiveStream : public TPlxClientBaseObject {
 public:
  // SetOptions' options.
  static constexpr int32_t kOptionAcknowledgeOff = 0;
  static constexpr int32_t kOptionAcknowledgeOn = 1;
  static constexpr int32_t kOptionSendTask = 3;
  static constexpr int32_t kOptionRefreshTask = 4;

  explicit TPlxLiveStream(TPlxServer* server);
  ~TPlxLiveStream() override;

  // Connection type 0 only (else code 4); code 6 when open. Gives the
  // new-buffers event and the task's uint32 at 48. A failure before the
  // channel client exists leaves the stream closed; one after it leaves it open.
  void Open(const Plx::TLiveStreamDescriptor& descriptor, int32_t connection_type, compat::Event*& event,
            uint32_t& task_value, const MRVLiveStream::TStreamParameter* parameter);
  void Start();
  void Stop();
  void RestartStream();
  void PeekPicture();
  void ModifyStreamParameter(const MRVLiveStream::TStreamParameter& parameter);
  void SetDSPConfigMode(int32_t mode);
  bool SendSynchDSPCommand(const void* data, uint32_t size, Zantor::Buffer::PtrType& answer);
  void SetGenericDataCallback(int32_t operation,
                              const Zantor::ReferencePointer<MRVLiveStream::ILiveStreamGenericDataCallback>& callback);
  // 0 and 1 the acknowledgement flag, 3 send task from the 48 bytes at the
  // address `value` (0: nothing), 4 refresh task, 5 and 6 priority; others nothing.
  void SetOptions(int32_t option, uintptr_t value);
  // The next frame; the dumper gets media frames, then the media header
  // check: a refused frame's packet is released, its block header pointer
  // cleared and false answered.
  bool GetData(MRVLiveStream::TLiveStreamData& record);
  void DoneData(uint8_t kind, int32_t mode, uint64_t value);
  // The client's Close, then the stream may be opened again; nothing when not open.
  void Close(bool wait);

  bool IsOpen();
  // The channel client; null while not open.
  Zantor::ReferencePointer<MRVLiveStream::MRVLiveStreamClientTCP> Client();
  MRVLiveStream::TMediaHeaderCheck& MediaHeaderCheck() { return check_; }

 protected:
  // The last reference of an open stream closes it, waiting for a multicast job.
  void OnFinalRelease() override;

 private:
  MRVLiveStream::MRVLiveStreamClientTCP& RequireClient();

  Zantor::CriticalSection lock_{1000};
  Zantor::ReferencePointer<MRVLiveStream::MRVLiveStreamClientTCP> client_;
  MediaDumperPair dumper_;
  MRVLiveStream::TMediaHeaderCheck check_;
};
