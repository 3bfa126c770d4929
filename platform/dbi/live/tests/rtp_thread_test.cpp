#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/tests/temp_dir.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/debug_out_streamer.h"
#include "framework/comm/buffer_queue.h"
#include "framework/rtsp/tests/rtsp_udp_peer.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/live/rtp_thread.h"
#include "platform/dbi/live/tests/h264_units.h"

namespace {

using live_test::Bytes;
using MRVLiveStream::PlxDBI_RTPMulticastClient;
using MRVLiveStream::TMulticastInfo;
using MRVLiveStream::TRTPThread;
using Zantor::ReferencePointer;

ReferencePointer<Zantor::BufferQueue> StandAloneQueue() {
  ReferencePointer<Zantor::ConnectionState> state(new Zantor::ConnectionState(nullptr, nullptr));
  state->SetState(Zantor::ConnectionState::kConnected);
  return ReferencePointer<Zantor::BufferQueue>(new Zantor::BufferQueue(
      state, 1, 0, 1, u"LiveStreamChannel", new Zantor::SharedInt32(-1), new Zantor::SharedInt32(-1),
      new Zantor::SharedAutoResetEvent, nullptr));
}

ReferencePointer<Zantor::IPacketHandling> Handling(const ReferencePointer<Zantor::BufferQueue>& queue) {
  return ReferencePointer<Zantor::IPacketHandling>(queue.Get());
}

// Polls until the condition holds; false after five seconds.
bool Eventually(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    compat::Event pause;
    pause.Wait(1);
  }
  return true;
}

// A step of a treatment case: a frame, or a change of the flags.
struct Step {
  enum Kind { kFrame, kStart, kStop, kPeek } kind = kFrame;
  uint8_t block = 0;
  uint8_t mediaType = 9;
  uint8_t peekMarker = 0;
  uint8_t frameType = 0;
  // Time stamp of the frame, to tell the inserted frames apart.
  uint64_t id = 0;
  // Where the client recorded the block header, and the own header's size.
  int32_t headerOffset = 7 + 48;
  uint32_t subHeaderSize = 56;
};
Step I(uint64_t id, uint8_t mt = 9) { return Step{Step::kFrame, 0, mt, 0, 0, id}; }
Step P(uint64_t id, uint8_t mt = 9, uint8_t peek_marker = 0) { return Step{Step::kFrame, 0, mt, peek_marker, 1, id}; }
Step Block(uint8_t kind, uint64_t id, uint8_t mt) { return Step{Step::kFrame, kind, mt, 0, 0, id, 7 + 48, 32}; }
const Step kStart{Step::kStart};
const Step kStop{Step::kStop};
const Step kPeek{Step::kPeek};

// A frame laid out as the multicast client builds it.
RTPMulticastClient::Frame MakeFrame(const Step& step) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  Zantor::Client::WriteCommandId(*buffer, 4, 1006);
  buffer->Reserve(48);
  MRVLiveStream::TMediaBlockHeader block{};
  block.kind = step.block;
  block.mediaType = step.mediaType;
  block.headerLength = uint16_t(24 + step.subHeaderSize);
  block.totalLength = block.headerLength + 4;
  buffer->Append(&block, sizeof block);
  Bytes header(step.subHeaderSize, 0);
  std::memcpy(header.data(), &step.id, 8);
  if (step.subHeaderSize >= 34) {
    header[32] = step.peekMarker;
    header[33] = step.frameType;
  }
  buffer->Append(header.data(), header.size());
  buffer->AppendUInt32(0xDA7A);
  return RTPMulticastClient::Frame{buffer, step.headerOffset, step.subHeaderSize, 13};
}

struct Inserted {
  uint32_t tag;
  uint64_t id;
  bool operator==(const Inserted&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Inserted& i) {
  return out << std::hex << i.tag << std::dec << "/" << i.id;
}

std::vector<Inserted> Drain(Zantor::BufferQueue& queue) {
  std::vector<Inserted> out;
  Zantor::Buffer::PtrType buffer;
  while (queue.TakeNextReceived(buffer)) {
    uint64_t id;
    std::memcpy(&id, buffer->Data() + 7 + 48 + 24, 8);
    out.push_back({uint32_t(buffer->Communication().payload_type), id});
  }
  return out;
}

TEST(RtpThreadFrames, TreatmentByStartAndPeek) {
  const struct {
    const char* name;
    std::vector<Step> steps;
    std::vector<Inserted> inserted;
    uint32_t peek_after;
  } cases[] = {
      {"before the start only the latest key frame is kept; it goes first under its own tag",
       {I(1), P(2), P(3), I(4), kStart, P(5, 9, 3), P(6)},
       {{0x00090000, 4}, {0x00090301, 5}, {0x00090001, 6}},
       0},
      {"a frame of another media type releases the key frame unsent",
       {I(1), kStart, P(2, 4), P(3)},
       {{0x00040001, 2}, {0x00090001, 3}},
       0},
      {"a key frame after the start releases the kept one",
       {I(1), kStart, I(2), P(3)},
       {{0x00090000, 2}, {0x00090001, 3}},
       0},
      {"key frames of media types 4 and 11 are kept, of 8 and 1 not",
       {I(1, 8), I(2, 1), kStart, P(3, 8), kStop, I(4, 4), kStart, P(5, 4), kStop, I(6, 11), kStart, P(7, 11)},
       {{0x00080001, 3}, {0x00040000, 4}, {0x00040001, 5}, {0x000B0000, 6}, {0x000B0001, 7}},
       0},
      {"a peek drops frames with a peek marker and takes the next one",
       {kPeek, P(1, 9, 1), P(2), P(3)},
       {{0x00090001, 2}},
       0},
      {"a peek with a kept key frame brings it and the frame that came",
       {I(1), kPeek, P(2), P(3)},
       {{0x00090000, 1}, {0x00090001, 2}},
       0},
      {"a peek at a key frame takes it alone",
       {I(1), kPeek, I(2), P(3)},
       {{0x00090000, 2}},
       0},
      {"other data only while started",
       {Block(1, 1, 17), kStart, Block(1, 2, 17), Block(1, 3, 30)},
       {{0x01110000, 2}, {0x011E0000, 3}},
       0},
      {"control blocks and unknown kinds are dropped",
       {kStart, Block(2, 1, 60), Block(3, 2, 9), P(3)},
       {{0x00090001, 3}},
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReferencePointer<Zantor::BufferQueue> queue = StandAloneQueue();
    ReferencePointer<TRTPThread> thread(new TRTPThread(Handling(queue), 5, TMulticastInfo{}));
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case Step::kStart: thread->Started().exchange(1); break;
        case Step::kStop: thread->Started().exchange(0); break;
        case Step::kPeek: thread->Peek().exchange(1); break;
        case Step::kFrame: thread->TreatFrame(*queue, MakeFrame(step)); break;
      }
    }
    EXPECT_EQ(Drain(*queue), c.inserted);
    EXPECT_EQ(thread->Peek().load(), c.peek_after);
  }
}

TEST(RtpThreadFrames, FramesWhoseHeadersAreNotInsideTheirBufferAreDropped) {
  Step beyond = P(1);
  beyond.headerOffset = 7 + 48 + 10;  // the own header would end past the data
  Step none = P(2);
  none.headerOffset = -1;
  Step short_header = P(3);
  short_header.subHeaderSize = 32;  // a media frame's header must reach byte 33
  Step kept_beyond = I(4);
  kept_beyond.headerOffset = 7 + 48 + 10;
  for (const Step& step : {beyond, none, short_header, kept_beyond}) {
    SCOPED_TRACE(step.id);
    ReferencePointer<Zantor::BufferQueue> queue = StandAloneQueue();
    ReferencePointer<TRTPThread> thread(new TRTPThread(Handling(queue), 5, TMulticastInfo{}));
    if (step.id != 4) thread->Started().exchange(1);
    thread->TreatFrame(*queue, MakeFrame(step));
    EXPECT_TRUE(Drain(*queue).empty());
    EXPECT_FALSE(thread->CachedKeyFrame());
  }
}

TEST(RtpThreadUpdate, OnlyDifferentInformationIsStoredAndSignalled) {
  TMulticastInfo info;
  info.enabled = 1;
  info.sessionDescription = "v=0";
  ReferencePointer<TRTPThread> thread(new TRTPThread(Handling(StandAloneQueue()), 5, info));
  TMulticastInfo same = info;
  thread->Update(same);
  EXPECT_FALSE(thread->ParametersChanged().IsSet());
  TMulticastInfo changed = info;
  changed.sessionDescription = "v=0\r\na=x";
  thread->Update(changed);
  EXPECT_TRUE(thread->ParametersChanged().IsSet());
  EXPECT_EQ(thread->Information(), changed);
}

// Collects the debug lines of the test.
class DebugLines {
 public:
  DebugLines() {
    Zantor::DebugOutStreamer::SetInstance(new Zantor::DebugOutStreamer);
    Zantor::DebugOutStreamer::Instance()->SetOutputTypes(Zantor::kOutputDebugWindow,
                                                         Zantor::DebugOutStreamer::kSetTypes);
    testing::internal::CaptureStderr();
  }
  ~DebugLines() {
    testing::internal::GetCapturedStderr();
    Zantor::DebugOutStreamer::SetInstance(nullptr);
  }
  // The lines of the source whose text contains `text`.
  size_t Count(const std::u16string& text) {
    size_t count = 0;
    for (const auto& entry : Zantor::DebugOutStreamer::Instance()->History().Entries()) {
      if (entry.source == u"TRTPThread" && entry.level == Zantor::kDebugOutError &&
          entry.text.find(text) != std::u16string::npos) {
        ++count;
      }
    }
    return count;
  }
};

TEST(RtpThreadRun, AChannelWithoutDirectQueueEndsTheJob) {
  DebugLines lines;
  ReferencePointer<TRTPThread> thread(
      new TRTPThread(ReferencePointer<Zantor::Client::ClientConnection>(), 5, TMulticastInfo{}));
  ASSERT_TRUE(thread->TryStart());
  ASSERT_TRUE(thread->DoneEvent().Wait(5000));
  EXPECT_EQ(lines.Count(u"ThreadMain(): channel without direct queue interface"), 1u);
  EXPECT_EQ(thread->OpenCount(), 0u);
}

// The job over a queue of its own, receiving H.264 on a loopback port.
class ProbeThread : public TRTPThread {
 public:
  using TRTPThread::TRTPThread;
  // Frames whose taking raises: the first with an int, the second with a standard exception.
  int throwing = 0;

 protected:
  void OnFrameTaken(const RTPMulticastClient::Frame&) override {
    if (throwing == 2) {
      --throwing;
      throw 42;
    }
    if (throwing == 1) {
      --throwing;
      throw std::runtime_error("taken frame refused");
    }
  }
};

class RtpThreadLoopback : public ::testing::Test {
 protected:
  void SetUp() override {
    port_ = Zantor::UdpPeer::FreePortPair();
    ASSERT_GT(port_, 0);
    info_.enabled = 1;
    info_.video = "RTSP/1.0 200 OK\r\nTransport: RTP/AVP;unicast;client_port=" + std::to_string(port_) + "-" +
                  std::to_string(port_ + 1) + "\r\nSession: 1\r\n\r\n";
    info_.sessionDescription =
        "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\nv=0\r\nm=video 0 RTP/AVP 96\r\n"
        "a=rtpmap:96 H264/90000\r\n";
    queue_ = StandAloneQueue();
    thread_ = new ProbeThread(Handling(queue_), 0x0102030405060708ull, info_);
  }
  void TearDown() override {
    thread_->StopEvent().Set();
    EXPECT_TRUE(thread_->DoneEvent().Wait(5000));
  }

  Bytes Rtp(const Bytes& unit, bool marker, uint32_t timestamp) {
    Bytes packet{0x80, uint8_t((marker ? 0x80 : 0) | 96), uint8_t(sequence_ >> 8), uint8_t(sequence_),
                 uint8_t(timestamp >> 24), uint8_t(timestamp >> 16), uint8_t(timestamp >> 8), uint8_t(timestamp),
                 1, 2, 3, 4};
    ++sequence_;
    packet.insert(packet.end(), unit.begin(), unit.end());
    return packet;
  }
  // An intra picture with its parameter sets, or a predicted one.
  void SendPicture(bool intra, uint32_t timestamp) {
    if (intra) {
      peer_.SendTo(port_, Rtp(live_test::Sps(live_test::SpsFields{}), false, timestamp));
      peer_.SendTo(port_, Rtp(live_test::Pps(), false, timestamp));
    }
    peer_.SendTo(port_, Rtp(live_test::Slice(intra ? 5 : 1, intra ? 7 : 5), true, timestamp));
  }
  // Waits for the next inserted packet.
  Zantor::Buffer::PtrType NextInserted() {
    Zantor::Buffer::PtrType buffer;
    Eventually([&] { return queue_->TakeNextReceived(buffer); });
    return buffer;
  }

  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  int port_ = 0;
  uint16_t sequence_ = 100;
  TMulticastInfo info_;
  Zantor::UdpPeer peer_;
  ReferencePointer<Zantor::BufferQueue> queue_;
  ReferencePointer<ProbeThread> thread_;
};

TEST_F(RtpThreadLoopback, FramesBecomeDataPacketsOfTheChannel) {
  DebugLines lines;
  thread_->throwing = 2;
  thread_->Started().exchange(1);
  ASSERT_TRUE(thread_->TryStart());
  ASSERT_TRUE(Eventually([&] { return thread_->OpenCount() == 1; }));
  // The first two pictures are refused while they are taken; the job goes on.
  SendPicture(true, 82800);
  ASSERT_TRUE(Eventually([&] { return lines.Count(u"ThreadMain(): Unknown exception occured.") == 1; }));
  SendPicture(true, 86400);
  ASSERT_TRUE(Eventually([&] { return lines.Count(u"ThreadMain(): taken frame refused") == 1; }));
  SendPicture(true, 93600);
  SendPicture(false, 97200);

  for (const uint8_t frame_type : {0, 1}) {
    SCOPED_TRACE(int(frame_type));
    const Zantor::Buffer::PtrType packet = NextInserted();
    ASSERT_TRUE(packet);
    EXPECT_EQ(uint32_t(packet->Communication().payload_type), 0x00080000u | frame_type);
    EXPECT_EQ(packet->Communication().command_group, 4);
    EXPECT_EQ(packet->Communication().command, 1006u);
    const uint8_t* bytes = packet->Data();
    const Bytes id{bytes, bytes + 5};
    EXPECT_EQ(id, (Bytes{0x66, 0xEE, 0x03, 0x00, 0x04}));
    MRVLiveStream::TLiveStreamDataHeader header;
    std::memcpy(&header, bytes + 7, sizeof header);
    // The packed headers' fields are read as values (+): a comparison takes its operands by reference.
    EXPECT_EQ(+header.size, 48u);
    EXPECT_EQ(+header.mediaChannelId, 0x0102030405060708ull);
    EXPECT_EQ(+header.flags, 3);
    EXPECT_EQ(+header.value40, 8u);
    EXPECT_EQ(+header.value4 | header.value16 | header.value20 | header.pacing | header.value44, 0u);

    MRVLiveStream::TLiveStreamData record{};
    ASSERT_TRUE(MRVLiveStream::ReadDataPacket(packet, record));
    ASSERT_TRUE(record.blockHeader);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(record.blockHeader), bytes + 7 + 48);
    EXPECT_EQ(+record.blockHeader->kind, 0);
    EXPECT_EQ(+record.blockHeader->mediaType, 8);  // not a CCTV stream
    EXPECT_EQ(+record.blockHeader->headerLength, 80);
    EXPECT_EQ(+record.blockHeader->totalLength, packet->DataSize() - 7 - 48);
    const auto* frame = reinterpret_cast<const MRVLiveStream::TVideoFrameHeader*>(record.ownHeader);
    EXPECT_EQ(+frame->frameType, frame_type);
    EXPECT_EQ(+frame->time, frame_type == 0 ? 1040u : 1080u);  // the RTP time in ms
    EXPECT_EQ(+frame->intraDistance, frame_type == 0 ? 0u : 40u);
    EXPECT_EQ(+frame->width, frame_type == 0 ? 320 : 0);
    // The access unit follows the headers, the intra one behind the parameter sets.
    EXPECT_EQ(Bytes(record.data, record.data + 3), (Bytes{0, 0, 1}));
    EXPECT_EQ(record.data[3], frame_type == 0 ? 0x67 : 0x41);
    TDBIBufferList::Release(record.blockHeader);
  }
  EXPECT_EQ(thread_->OpenCount(), 1u);
}

TEST_F(RtpThreadLoopback, ChangedInformationReopensAndTheStopClosesTheSockets) {
  ASSERT_TRUE(thread_->TryStart());
  ASSERT_TRUE(Eventually([&] { return thread_->OpenCount() == 1; }));
  // The port is the job's while it runs.
  const auto bindable = [this] {
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port_));
    const bool bound = bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(socket);
    return bound;
  };
  EXPECT_FALSE(bindable());
  TMulticastInfo changed = info_;
  changed.sessionDescription += "a=x-changed:1\r\n";
  thread_->Update(changed);
  ASSERT_TRUE(Eventually([&] { return thread_->OpenCount() == 2; }));
  EXPECT_FALSE(bindable());

  thread_->StopEvent().Set();
  ASSERT_TRUE(thread_->DoneEvent().Wait(5000));
  EXPECT_TRUE(bindable());
  EXPECT_EQ(thread_->OpenCount(), 2u);
}

}  // namespace
