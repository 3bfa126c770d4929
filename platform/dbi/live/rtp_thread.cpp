/*
 * Receives a multicast stream on its own thread and puts its frames into the channel's direct
 * queue, made up as data packets of the live stream command group. ThreadMain waits on one event
 * list holding the reception's events, the stop event and the parameter change event, and
 * TreatFrame decides what becomes of each finished frame. Other threads steer it through Update,
 * the started flag and the peek flag. lock_ guards the multicast information; the event list and
 * the cached key frame belong to the running thread.
 */
#include "platform/dbi/live/rtp_thread.h"

#include <exception>
#include <string>

#include "framework/base/command_id.h"
#include "framework/base/debug_out.h"

namespace MRVLiveStream {

namespace {

constexpr const char* kSource = "TRTPThread";
constexpr int kPauseMs = 10;
constexpr uint32_t kBlockHeaderSize = sizeof(TMediaBlockHeader);
// A media frame's own header must reach its peek marker and frame type.
constexpr uint32_t kFrameHeaderBytesRead = offsetof(TVideoFrameHeader, frameType) + 1;

void WriteError(const std::string& text) {
  Zantor::DebugOut(kSource, Zantor::kDebugOutError) << "ThreadMain(): " + text;
}

// Types whose I-frames are worth caching. This is not the set that the media header check
// compares, so a change to one does not carry over to the other.
bool IsKeyFrameMediaType(uint8_t media_type) {
  return media_type == 4 || media_type == 9 || media_type == 11;
}

// The block header and the own header of a frame, when both lie inside its buffer.
struct FrameView {
  const uint8_t* block = nullptr;
  const uint8_t* header = nullptr;
};
// The end is computed in 64 bits, so a large sub-header size cannot wrap and slip under the buffer
// size. An end equal to the buffer size still fits. The pointers lead into the frame's buffer and
// are valid only while that buffer is held.
bool ViewOf(const RTPMulticastClient::Frame& frame, FrameView& view) {
  if (!frame.buffer || frame.headerOffset < 0) return false;
  const uint64_t end = uint64_t(frame.headerOffset) + kBlockHeaderSize + frame.subHeaderSize;
  if (end > frame.buffer->DataSize()) return false;
  view.block = frame.buffer->Data() + frame.headerOffset;
  view.header = view.block + kBlockHeaderSize;
  const uint8_t kind = view.block[offsetof(TMediaBlockHeader, kind)];
  return kind != kBlockMediaFrame || frame.subHeaderSize >= kFrameHeaderBytesRead;
}

uint8_t KindOf(const FrameView& view) { return view.block[offsetof(TMediaBlockHeader, kind)]; }
uint8_t MediaTypeOf(const FrameView& view) { return view.block[offsetof(TMediaBlockHeader, mediaType)]; }
uint8_t PeekMarkerOf(const FrameView& view) { return view.header[offsetof(TVideoFrameHeader, peekMarker)]; }
uint8_t FrameTypeOf(const FrameView& view) { return view.header[offsetof(TVideoFrameHeader, frameType)]; }

uint32_t MediaFrameTag(const FrameView& view) {
  return MakeQueueTag(KindOf(view), MediaTypeOf(view), PeekMarkerOf(view), FrameTypeOf(view));
}

}  // namespace

PlxDBI_RTPMulticastClient::PlxDBI_RTPMulticastClient(uint64_t media_channel_id) {
  header_template_.size = sizeof(TLiveStreamDataHeader);
  header_template_.mediaChannelId = media_channel_id;
  header_template_.flags = kDataHeaderHasBlock | kDataHeaderMulticast;
  header_template_.value40 = 8;
  // A picture that cannot be described is not handed on.
  SetStrictParse(true);
}

// Writes the command id and then the data header, so the buffer starts like a data packet from the
// server before the sample is added. The clear matters because the buffer may hold earlier
// content.
void PlxDBI_RTPMulticastClient::PrepareDerivedSampleBuffer(Zantor::Buffer& buffer, uint32_t) {
  buffer.Clear();
  Zantor::Client::WriteCommandId(buffer, kLiveStreamGroup, kCommandDataPacket);
  buffer.Communication().command_group = kLiveStreamGroup;
  buffer.Communication().command = kCommandDataPacket;
  buffer.Append(&header_template_, sizeof header_template_);
  // Two-part counter: when the first part wraps to 0, the second takes the carry.
  if (++frame_count_[0] == 0) ++frame_count_[1];
}

bool PlxDBI_RTPMulticastClient::ParseVideoPicture(const uint8_t* payload, uint32_t size, uint32_t stream_value,
                                                  uint8_t* sample_header, uint8_t* video_sub_header) {
  const int64_t time = stream_value;
  // The request only borrows its pointers, among them the address of the local time, so it must
  // not be used beyond this call.
  H264FrameRequest request;
  request.frameTime = &time;
  request.accessUnit = payload;
  request.length = size;
  request.blockHeader = reinterpret_cast<TMediaBlockHeader*>(sample_header);
  request.frameHeader = reinterpret_cast<TVideoFrameHeader*>(video_sub_header);
  return parser_.DescribeFrame(request);
}

TRTPThread::TRTPThread(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& channel,
                       uint64_t media_channel_id, const TMulticastInfo& info)
    : channel_(channel), info_(info), media_channel_id_(media_channel_id) {}

TRTPThread::TRTPThread(const Zantor::ReferencePointer<Zantor::IPacketHandling>& packet_handling,
                       uint64_t media_channel_id, const TMulticastInfo& info)
    : packet_handling_(packet_handling), info_(info), media_channel_id_(media_channel_id) {}

TRTPThread::~TRTPThread() = default;

// Equal information returns without the event, so a repeated announcement does not reopen the
// reception. A real change is stored before the event is set, so the woken thread reads the new
// values.
void TRTPThread::Update(const TMulticastInfo& info) {
  Zantor::ScopedLock guard(lock_);
  if (info == info_) return;
  info_ = info;
  parameters_changed_.Set();
}

TMulticastInfo TRTPThread::Information() {
  Zantor::ScopedLock guard(lock_);
  return info_;
}

Zantor::IDirectQueueInterface* TRTPThread::DirectQueue() const {
  Zantor::IPacketHandling* handling = channel_ ? channel_->Connection() : packet_handling_.Get();
  return dynamic_cast<Zantor::IDirectQueueInterface*>(handling);
}

// Builds the event list anew for the current information, at thread start and after each change.
// Update waits on the same lock, so the information cannot change halfway through.
void TRTPThread::Open(PlxDBI_RTPMulticastClient& client) {
  Zantor::ScopedLock guard(lock_);
  RTPReceptionParameters parameters;
  parameters.alternative_codec = info_.isCctv;
  parameters.texts[0] = info_.video;
  parameters.texts[1] = info_.audio;
  parameters.texts[2] = info_.sessionDescription;
  try {
    events_ = client.OpenReception(parameters);
  } catch (...) {
    // A failed opening is not fatal: with only the two events added below, the thread sleeps until
    // it is stopped or given new parameters.
    events_.Clear();
  }
  // Both positions depend on how many events the reception brought, so they are taken again at
  // each opening. After two reception events these are the third and fourth entries, after a
  // failed opening the first and second.
  stop_index_ = events_.Add(StopEvent());
  parameters_index_ = events_.Add(parameters_changed_);
  open_count_.fetch_add(1);
}

bool TRTPThread::Insert(Zantor::IDirectQueueInterface& queue, const Zantor::Buffer::PtrType& buffer, uint32_t tag) {
  return queue.DeliverDirect(buffer, int32_t(tag));
}

// Waits on the stop event instead of sleeping, so a stop cuts the pause short.
void TRTPThread::Pause() { StopEvent().Wait(kPauseMs); }

void TRTPThread::OnFrameTaken(const RTPMulticastClient::Frame&) {}

// While neither started nor peeking, only the newest I-frame is kept and the rest is dropped.
// Example: an I-frame of type 4 arrives before the start and is cached; after the start a P-frame
// of type 4 arrives, so the I-frame is inserted first and the P-frame after it. Without the cached
// frame the receiver would have to wait for the next I-frame to decode anything.
void TRTPThread::TreatFrame(Zantor::IDirectQueueInterface& queue, const RTPMulticastClient::Frame& frame) {
  FrameView view;
  if (!ViewOf(frame, view)) return;
  const uint8_t kind = KindOf(view);
  const uint8_t media_type = MediaTypeOf(view);
  // Read once, so that a flag changed by another thread cannot split the treatment of one frame.
  const bool started = started_.load() != 0;
  if (kind == kBlockOtherData) {
    if (started) Insert(queue, frame.buffer, MakeQueueTag(kind, media_type, 0, 0));
    return;
  }
  if (kind != kBlockMediaFrame) return;
  // Allowed only after the kind test, because ViewOf guarantees these header bytes for media
  // frames alone.
  const uint8_t frame_type = FrameTypeOf(view);
  if (!started && peek_.load() == 0) {
    if (IsKeyFrameMediaType(media_type) && frame_type == kFrameIntra) {
      cached_ = frame;
      cached_media_type_ = media_type;
    }
    return;
  }
  // The cache is used up by the first media frame that gets here, whether inserted or not. If that
  // frame is itself an I-frame or has another media type, the cached one is dropped unsent.
  if (cached_.buffer) {
    FrameView key;
    // The key frame goes first, under its own tag.
    if (media_type == cached_media_type_ && frame_type != kFrameIntra && ViewOf(cached_, key) &&
        Insert(queue, cached_.buffer, MediaFrameTag(key)) && peek_.load() != 0) {
      // A peek is settled only by a frame the queue accepted; after a rejected insert the flag
      // stays up for the next frame.
      peek_.exchange(0);
    }
    cached_ = RTPMulticastClient::Frame();
  }
  if (!started && PeekMarkerOf(view) != 0) return;
  if (Insert(queue, frame.buffer, MediaFrameTag(view)) && peek_.load() != 0) peek_.exchange(0);
}

// Runs until the stop event is set. An exception inside the loop costs only the current round: it
// is written, followed by a short pause so that a lasting error does not spin.
void TRTPThread::ThreadMain() {
  Zantor::IDirectQueueInterface* queue = DirectQueue();
  if (queue == nullptr) {
    WriteError("channel without direct queue interface");
    return;
  }
  Zantor::ReferencePointer<PlxDBI_RTPMulticastClient> client(new PlxDBI_RTPMulticastClient(media_channel_id_));
  Open(*client);
  while (!StopEvent().IsSet()) {
    try {
      const int32_t index = events_.Wait(compat::kInfinite);
      if (index < 0) {
        // A list that cannot be waited on would fail again at once.
        Pause();
        continue;
      }
      if (index == parameters_index_) {
        // The same client object is reused, so its frame counter runs on over a parameter change.
        Open(*client);
        continue;
      }
      // Goes back to the loop condition, which sees the stop event and ends the loop. Only the
      // reception's own indexes may reach the client below.
      if (index == stop_index_) continue;
      client->OnWaitIndexSignalled(index);
      RTPMulticastClient::Frame frame;
      // One signal can complete several frames, so all pending ones are taken before the next
      // wait.
      while (client->TakePendingFrame(frame)) {
        OnFrameTaken(frame);
        TreatFrame(*queue, frame);
      }
    } catch (const std::exception& error) {
      WriteError(error.what());
      Pause();
    } catch (...) {
      WriteError("Unknown exception occured.");
      Pause();
    }
  }
  // The sockets close with the client, which ends the multicast membership.
  client.Release();
  cached_ = RTPMulticastClient::Frame();
}

}  // namespace MRVLiveStream
