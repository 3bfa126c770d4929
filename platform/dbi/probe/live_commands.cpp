// Commands of the live stream: data packets read into the caller's record,
// H.264 access units described as media blocks, and the multicast receive
// job over a queue of its own.
#include <chrono>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "compat/event.h"
#include "compat/wait.h"
#include "framework/base/buffer_pool.h"
#include "framework/comm/buffer_queue.h"
#include "framework/probe/probe.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/live/h264_frame_parser.h"
#include "platform/dbi/live/live_packets.h"
#include "platform/dbi/live/rtp_thread.h"

namespace zantor_probe {

namespace {

namespace live = MRVLiveStream;

std::string OffsetText(const void* pointer, const uint8_t* start) {
  if (pointer == nullptr) return "-";
  return std::to_string(static_cast<const uint8_t*>(pointer) - start);
}

// live-packet <hex>: the packet read into a record whose bytes were 0xFF
// before: "value4", "mediaChannelId", "value16", "value20", "value40",
// "value44", "dataSize", the offsets of "block", "ownHeader" and "data" in the
// packet ("-" for null), "dataHex", the record's bytes 0-3 ("size") and 32-63
// ("tail", hex, only without a block) and whether the block header was
// "registered" in the buffer list. "nocommand" for a packet without command id.
void LivePacket(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> bytes_in = FromHex(args[0]);
  const Zantor::Buffer::PtrType packet = Zantor::BufferPool::Instance()->Allocate(uint32_t(bytes_in.size()));
  packet->Append(bytes_in.data(), bytes_in.size());
  live::TLiveStreamData record;
  std::memset(&record, 0xFF, sizeof record);
  if (!live::ReadDataPacket(packet, record)) {
    std::cout << "nocommand\n";
    return;
  }
  const uint8_t* start = packet->Data();
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  std::cout << "size\t" << ToHex(bytes, 4) << "\n"
            << "value4\t" << record.value4 << "\n"
            << "mediaChannelId\t" << record.mediaChannelId << "\n"
            << "value16\t" << record.value16 << "\n"
            << "value20\t" << record.value20 << "\n"
            << "value40\t" << record.value40 << "\n"
            << "value44\t" << record.value44 << "\n"
            << "dataSize\t" << record.dataSize << "\n"
            << "block\t" << OffsetText(record.blockHeader, start) << "\n"
            << "ownHeader\t" << OffsetText(record.ownHeader, start) << "\n"
            << "data\t" << OffsetText(record.data, start) << "\n"
            << "dataHex\t" << (record.data ? ToHex(record.data, record.dataSize) : "-") << "\n";
  if (record.blockHeader == nullptr) std::cout << "tail\t" << ToHex(bytes + 32, 32) << "\n";
  const bool registered = TDBIBufferList::Contains(record.blockHeader);
  std::cout << "registered\t" << (registered ? 1 : 0) << "\n";
  if (registered) TDBIBufferList::Release(record.blockHeader);
}

// The access units of an Annex-B stream: each starts at an access unit
// delimiter (NAL unit type 9); bytes before the first delimiter are a unit too.
std::vector<std::pair<size_t, size_t>> SplitAtDelimiters(const std::vector<uint8_t>& bytes) {
  std::vector<size_t> starts;
  for (size_t at = 0; at + 3 < bytes.size(); ++at) {
    if (bytes[at] != 0 || bytes[at + 1] != 0 || bytes[at + 2] != 1 || (bytes[at + 3] & 0x1F) != 9) continue;
    // A four-byte start code belongs to the unit it starts.
    starts.push_back(at > 0 && bytes[at - 1] == 0 ? at - 1 : at);
  }
  if (starts.empty() || starts.front() != 0) starts.insert(starts.begin(), 0);
  std::vector<std::pair<size_t, size_t>> units;
  for (size_t i = 0; i < starts.size(); ++i) {
    const size_t end = i + 1 < starts.size() ? starts[i + 1] : bytes.size();
    if (end > starts[i]) units.emplace_back(starts[i], end - starts[i]);
  }
  return units;
}

// h264-describe <file> [--time-start ms] [--time-step ms]: per access unit
// "unit<TAB>index<TAB>file offset<TAB>ok<TAB>frame type<TAB>width<TAB>height<TAB>offset 48
// <TAB>block header hex<TAB>frame header hex", or "unit<TAB>index<TAB>file offset
// <TAB>fail".
// With a step the units get the times start, start + step, ...; without one
// no time is given.
void H264Describe(const Args& args) {
  NeedArgs(args, 1);
  int64_t time_start = 0;
  int64_t time_step = 0;
  bool timed = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (i + 1 >= args.size()) throw UsageError("value missing after " + args[i]);
    if (args[i] == "--time-start") {
      time_start = ToInt(args[++i]);
    } else if (args[i] == "--time-step") {
      time_step = ToInt(args[++i]);
      timed = true;
    } else {
      throw UsageError("unknown option: " + args[i]);
    }
  }
  const std::vector<uint8_t> bytes = ReadFileBytes(args[0]);
  live::TH264FrameParser parser;
  int64_t index = 0;
  for (const auto& [offset, length] : SplitAtDelimiters(bytes)) {
    live::TMediaBlockHeader block;
    live::TVideoFrameHeader frame;
    const int64_t time = time_start + index * time_step;
    live::H264FrameRequest request;
    request.frameTime = timed ? &time : nullptr;
    request.accessUnit = bytes.data() + offset;
    request.length = uint32_t(length);
    request.blockHeader = &block;
    request.frameHeader = &frame;
    std::cout << "unit\t" << index << '\t' << offset;
    if (parser.DescribeFrame(request)) {
      std::cout << "\tok\t" << int(frame.frameType) << '\t' << frame.width << '\t' << frame.height << '\t'
                << frame.intraDistance << '\t' << ToHex(reinterpret_cast<const uint8_t*>(&block), sizeof block)
                << '\t' << ToHex(reinterpret_cast<const uint8_t*>(&frame), sizeof frame) << "\n";
    } else {
      std::cout << "\tfail\n";
    }
    ++index;
  }
}

// The "video" text for a multicast session of the SDP: its connection
// address and its first video port as a multicast SETUP answer would give them.
std::string VideoTextOfSdp(const std::string& sdp) {
  std::string address;
  std::string port;
  const size_t connection = sdp.find("c=IN IP4 ");
  if (connection != std::string::npos) {
    const size_t from = connection + 9;
    address = sdp.substr(from, sdp.find_first_of("/\r\n", from) - from);
  }
  const size_t video = sdp.find("m=video ");
  if (video != std::string::npos) {
    const size_t from = video + 8;
    port = sdp.substr(from, sdp.find(' ', from) - from);
  }
  if (address.empty() || port.empty()) throw UsageError("the SDP names no connection address or video port");
  return "RTSP/1.0 200 OK\r\nTransport: RTP/AVP;multicast;destination=" + address + ";port=" + port + "-" +
         std::to_string(ToInt(port) + 1) + "\r\nSession: 1\r\n\r\n";
}

std::mutex g_output;

// Prints every frame the job takes and changes the flags and the
// information at the counts the options give.
class ProbeRtpThread : public live::TRTPThread {
 public:
  using TRTPThread::TRTPThread;

  int64_t startAfter = -1;
  int64_t peekAfter = -1;
  int64_t updateAfter = -1;
  int64_t changeAfter = -1;
  // Set once this many frames were taken.
  int64_t takenLimit = -1;
  compat::Event enough{compat::EventReset::kManual};
  live::TMulticastInfo info;

 protected:
  void OnFrameTaken(const RTPMulticastClient::Frame& frame) override {
    const int64_t before = taken_++;
    if (before == startAfter) Started().exchange(1);
    if (before == peekAfter) Peek().exchange(1);
    if (before == updateAfter) Update(info);
    if (before == changeAfter) {
      live::TMulticastInfo changed = info;
      changed.sessionDescription += "a=x-changed:1\r\n";
      Update(changed);
    }
    std::lock_guard<std::mutex> guard(g_output);
    std::cout << "taken\t" << before;
    if (frame.headerOffset >= 0 && uint64_t(frame.headerOffset) + 80 <= frame.buffer->DataSize()) {
      const uint8_t* block = frame.buffer->Data() + frame.headerOffset;
      uint64_t time;
      std::memcpy(&time, block + 24, sizeof time);
      std::cout << '\t' << int(block[8]) << '\t' << int(block[9]) << '\t' << int(block[24 + 33]) << '\t' << time;
    }
    std::cout << std::endl;
    if (taken_ == takenLimit) enough.Set();
  }

 private:
  int64_t taken_ = 0;
};

// One inserted buffer: "frame<TAB>tag hex<TAB>kind<TAB>media type<TAB>frame
// type<TAB>peek marker<TAB>size<TAB>time<TAB>media channel id<TAB>width<TAB>height".
void PrintInserted(const Zantor::Buffer::PtrType& buffer) {
  const uint32_t tag = uint32_t(buffer->Communication().payload_type);
  live::TLiveStreamData record{};
  std::lock_guard<std::mutex> guard(g_output);
  const char hex[] = "0123456789abcdef";
  std::string tag_text;
  for (int shift = 28; shift >= 0; shift -= 4) tag_text += hex[(tag >> shift) & 15];
  std::cout << "frame\t" << tag_text;
  if (live::ReadDataPacket(buffer, record) && record.blockHeader != nullptr) {
    const auto* frame = reinterpret_cast<const live::TVideoFrameHeader*>(record.ownHeader);
    std::cout << '\t' << int(record.blockHeader->kind) << '\t' << int(record.blockHeader->mediaType) << '\t'
              << int(frame->frameType) << '\t' << int(frame->peekMarker) << '\t' << buffer->DataSize() << '\t'
              << frame->time << '\t' << record.mediaChannelId << '\t' << frame->width << '\t' << frame->height;
    TDBIBufferList::Release(record.blockHeader);
  }
  std::cout << std::endl;
}

// live-multicast <sdp file> <media channel id> [--start-after n] [--peek-after n]
// [--update-after n] [--change-after n] [--frames n] [--taken n] [--seconds s]
// [--cctv] [--video file] [--hold]: a receive job over a queue of its own, given
// "enabled" 1, the SDP (as a description answer when it is not one) and a
// video text from the SDP's connection address and video port (or the file's).
// Frames taken by the job are printed as "taken" lines, inserted ones as
// "frame" lines; after n frames taken the stream is started, a peek asked,
// the same information given again or the description changed. After
// --frames inserted or --taken taken frames, or --seconds (default 60), the
// job is stopped, what it inserted until then printed and
// "ended<TAB>opens<TAB>n<TAB>inserted<TAB>n"; with --hold the probe then
// waits for the end of its standard input.
void LiveMulticast(const Args& args) {
  NeedArgs(args, 2);
  int64_t frames = -1;
  int64_t taken = -1;
  int64_t seconds = 60;
  bool hold = false;
  std::string video_file;
  live::TMulticastInfo info;
  info.enabled = 1;
  int64_t start_after = -1, peek_after = -1, update_after = -1, change_after = -1;
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& option = args[i];
    if (option == "--cctv") {
      info.isCctv = true;
      continue;
    }
    if (option == "--hold") {
      hold = true;
      continue;
    }
    if (i + 1 >= args.size()) throw UsageError("value missing after " + option);
    const std::string& value = args[++i];
    if (option == "--start-after") {
      start_after = ToInt(value);
    } else if (option == "--peek-after") {
      peek_after = ToInt(value);
    } else if (option == "--update-after") {
      update_after = ToInt(value);
    } else if (option == "--change-after") {
      change_after = ToInt(value);
    } else if (option == "--frames") {
      frames = ToInt(value);
    } else if (option == "--taken") {
      taken = ToInt(value);
    } else if (option == "--seconds") {
      seconds = ToInt(value);
    } else if (option == "--video") {
      video_file = value;
    } else {
      throw UsageError("unknown option: " + option);
    }
  }
  const std::vector<uint8_t> sdp_bytes = ReadFileBytes(args[0]);
  const std::string sdp(sdp_bytes.begin(), sdp_bytes.end());
  info.sessionDescription = sdp.find("application/sdp") != std::string::npos
                                ? sdp
                                : "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\n" + sdp;
  if (video_file.empty()) {
    info.video = VideoTextOfSdp(sdp);
  } else {
    const std::vector<uint8_t> video = ReadFileBytes(video_file);
    info.video.assign(video.begin(), video.end());
  }

  Zantor::ReferencePointer<Zantor::ConnectionState> state(new Zantor::ConnectionState(nullptr, nullptr));
  state->SetState(Zantor::ConnectionState::kConnected);
  Zantor::ReferencePointer<Zantor::BufferQueue> queue(new Zantor::BufferQueue(
      state, 1, 0, 1, u"LiveStreamChannel", new Zantor::SharedInt32(-1), new Zantor::SharedInt32(-1),
      new Zantor::SharedAutoResetEvent, nullptr));
  Zantor::ReferencePointer<ProbeRtpThread> thread(
      new ProbeRtpThread(Zantor::ReferencePointer<Zantor::IPacketHandling>(queue.Get()), ToUInt(args[1]), info));
  thread->startAfter = start_after;
  thread->peekAfter = peek_after;
  thread->updateAfter = update_after;
  thread->changeAfter = change_after;
  thread->takenLimit = taken;
  thread->info = info;
  if (!thread->TryStart()) throw UsageError("the receive job did not start");

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  compat::Event& data = queue->ReceiveQueue().DataEvent();
  int64_t inserted = 0;
  while (frames < 0 || inserted < frames) {
    Zantor::Buffer::PtrType buffer;
    if (queue->TakeNextReceived(buffer)) {
      PrintInserted(buffer);
      ++inserted;
      continue;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || thread->DoneEvent().IsSet() || thread->enough.IsSet()) break;
    compat::WaitAny({data, thread->DoneEvent(), thread->enough}, int(left.count()));
  }
  thread->StopEvent().Set();
  if (!thread->DoneEvent().Wait(10000)) throw UsageError("the receive job did not end");
  // What the job inserted before it ended.
  for (Zantor::Buffer::PtrType buffer; queue->TakeNextReceived(buffer); ++inserted) PrintInserted(buffer);
  {
    std::lock_guard<std::mutex> guard(g_output);
    std::cout << "ended\topens\t" << thread->OpenCount() << "\tinserted\t" << inserted << std::endl;
  }
  if (hold) {
    std::string line;
    while (std::getline(std::cin, line)) {
    }
  }
}

const Command kCommands[] = {
    {"live-packet", "<data packet hex>", LivePacket},
    {"h264-describe", "<Annex-B file> [--time-start ms] [--time-step ms]", H264Describe},
    {"live-multicast",
     "<sdp file> <media channel id> [--start-after n] [--peek-after n] [--update-after n] [--change-after n] "
     "[--frames n] [--taken n] [--seconds s] [--cctv] [--video file] [--hold]",
     LiveMulticast},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
