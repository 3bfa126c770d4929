#pragma once

#include <atomic>
#include <cstdint>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/multiple_event.h"
#include "framework/base/reference.h"
#include "framework/comm/client_connection.h"
#include "framework/comm/packet_interfaces.h"
#include "framework/rtsp/rtp_multicast_client.h"
#include "platform/dbi/live/h264_frame_parser.h"
#include "platform/dbi/live/live_packets.h"
#include "platform/dbi/live/live_records.h"
#include "platform/dbi/support/work_item_thread.h"

// Multicast reception of a live stream: a receive job joins the multicast
// session through the RTSP client, turns every received frame into a data
// packet of the live stream (command id of command 1006, the data header,
// the media block) and puts it straight into the receive queue of the
// stream's channel, as if the server had sent it there. It holds frames back
// until the stream is started, keeping the latest key frame, and serves
// single-picture peeks.

namespace MRVLiveStream {

// The RTSP client of one multicast stream; its frames start with the command
// id and a copy of the header template.
class PlxDBI_RTPMulticastClient : public RTPMulticastClient {
 public:
  explicit PlxDBI_RTPMulticastClient(uint64_t media_channel_id);

  // Size 48, the media channel id at 8, 3 at 36, 8 at 40, zeros elsewhere.
  const TLiveStreamDataHeader& HeaderTemplate() const { return header_template_; }
  uint64_t FrameCount() const { return uint64_t(frame_count_[1]) << 32 | frame_count_[0]; }

 protected:
  // Empties the buffer, writes the command id of command 1006 with the
  // buffer's group and command fields, appends the template and counts the frame.
  void PrepareDerivedSampleBuffer(Zantor::Buffer& buffer, uint32_t media_type) override;
  // The H.264 frame description, with the frame's time stamp as its time.
  bool ParseVideoPicture(const uint8_t* payload, uint32_t size, uint32_t stream_value, uint8_t* sample_header,
                         uint8_t* video_sub_header) override;

 private:
  TLiveStreamDataHeader header_template_{};
  // Low word first.
  uint32_t frame_count_[2] = {0, 0};
  TH264FrameParser parser_;
};

class TRTPThread : public Zantor::TWorkItemThread {
 public:
  // The frames go into the receive queue of the channel.
  TRTPThread(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& channel, uint64_t media_channel_id,
             const TMulticastInfo& info);
  // The same for a channel's packet handling given on its own.
  TRTPThread(const Zantor::ReferencePointer<Zantor::IPacketHandling>& packet_handling, uint64_t media_channel_id,
             const TMulticastInfo& info);
  ~TRTPThread() override;

  // Stores the information and signals the thread, which opens the session
  // anew; information equal to the stored one changes nothing.
  void Update(const TMulticastInfo& info);
  TMulticastInfo Information();
  // Auto reset; set by an update that stored new information.
  compat::Event& ParametersChanged() { return parameters_changed_; }

  // 1 while the stream is started; set and cleared by the owner with exchanges.
  std::atomic<uint32_t>& Started() { return started_; }
  // 1 while a single picture is asked for; cleared by the thread once one is inserted.
  std::atomic<uint32_t>& Peek() { return peek_; }
  uint64_t MediaChannelId() const { return media_channel_id_; }
  // Times the thread opened the multicast session (counted once it is open).
  uint32_t OpenCount() const { return open_count_.load(); }

  // One frame of the client: dropped, kept as the key frame or inserted into
  // the queue with its tag (the thread main's treatment).
  void TreatFrame(Zantor::IDirectQueueInterface& queue, const RTPMulticastClient::Frame& frame);
  // The key frame kept; null when none is.
  Zantor::Buffer::PtrType CachedKeyFrame() const { return cached_.buffer; }

 protected:
  void ThreadMain() override;
  // Each frame taken from the client, before it is treated.
  virtual void OnFrameTaken(const RTPMulticastClient::Frame& frame);

 private:
  Zantor::IDirectQueueInterface* DirectQueue() const;
  // Hands the information to the client and builds the event list: the
  // client's socket events (none when that fails), the stop event and the
  // parameters-changed event.
  void Open(PlxDBI_RTPMulticastClient& client);
  bool Insert(Zantor::IDirectQueueInterface& queue, const Zantor::Buffer::PtrType& buffer, uint32_t tag);
  // The pause after a failed pass; ends early when the stop event is set.
  void Pause();

  Zantor::ReferencePointer<Zantor::Client::ClientConnection> channel_;
  Zantor::ReferencePointer<Zantor::IPacketHandling> packet_handling_;
  RTPMulticastClient::Frame cached_;
  uint8_t cached_media_type_ = 0;
  Zantor::CriticalSection lock_{1000};
  compat::Event parameters_changed_{compat::EventReset::kAuto, false};
  TMulticastInfo info_;
  Zantor::MultipleWaitable events_;
  int32_t stop_index_ = -1;
  int32_t parameters_index_ = -1;
  std::atomic<uint32_t> started_{0};
  std::atomic<uint32_t> peek_{0};
  uint64_t media_channel_id_;
  std::atomic<uint32_t> open_count_{0};
};

}  // namespace MRVLiveStream
