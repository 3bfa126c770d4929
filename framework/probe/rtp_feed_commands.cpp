// rtp-feed: RTP packets from a file through the RTSP client's receive side,
// without sockets.
#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/probe/probe.h"
#include "framework/rtsp/rtsp_client.h"

namespace zantor_probe {

namespace {

// Appends pictures to the video file and audio frames to the audio file;
// one line per step.
class FeedClient : public Zantor::RtspClient {
 public:
  FeedClient() : RtspClient("rtp-feed") {}
  void OnStep(const Zantor::Buffer::PtrType& buffer, Zantor::RtspStep step, int32_t timestamp) override {
    const auto code = static_cast<int32_t>(step);
    const uint32_t size = buffer ? buffer->DataSize() : 0;
    std::cout << code << ' ' << timestamp << ' ' << size << "\n";
    std::ofstream* file = IsPictureStep(code) ? &video : IsAudioFrameStep(code) ? &audio : nullptr;
    if (file && size > 0) file->write(reinterpret_cast<const char*>(buffer->Data()), size);
  }
  void Teardown() override {}
  std::ofstream video;
  std::ofstream audio;
};

std::vector<char> ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw UsageError("cannot read " + path);
  return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The file name ending of the video stream.
std::string VideoExtension(const Zantor::RtspClient::MediaDescription& media) {
  if (media.videoPayloadType == 26) return "jpeg";
  if (media.videoPayloadType == 32) return "mpv";
  std::string codec = media.videoCodec.empty() ? "bin" : media.videoCodec;
  std::transform(codec.begin(), codec.end(), codec.begin(), [](unsigned char c) { return std::tolower(c); });
  return codec;
}

// rtp-feed <sdp file> <packet file> <out folder> [--transport n] [--discard-damaged]:
// the packet file holds packets, each after its 16-bit big-endian length.
// Prints "step timestamp size" per step, then "packets N lost L".
void Feed(const Args& args) {
  NeedArgs(args, 3);
  Zantor::ReferencePointer<FeedClient> client(new FeedClient());
  for (size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "--transport") {
      NeedArgs(args, i + 2);
      client->settings.transport = static_cast<Zantor::RtspTransport>(ToInt(args[++i]));
    } else if (args[i] == "--discard-damaged") {
      client->settings.discardDamagedVideo = true;
    } else {
      throw UsageError("unknown option " + args[i]);
    }
  }
  client->enableAac = true;
  client->settings.noAudio = false;
  const std::vector<char> sdp = ReadWhole(args[0]);
  Zantor::Buffer::PtrType answer = Zantor::BufferPool::Instance()->Allocate(0);
  const std::string head = "RTSP/1.0 200 OK\r\nContent-Type: application/sdp\r\n\r\n";
  answer->Append(head.data(), head.size());
  answer->Append(sdp.data(), sdp.size());
  if (client->ParseSdp(answer) != Zantor::RtspStep::DescribeOK) throw UsageError("SDP not accepted: " + args[0]);

  const std::string out = args[2];
  const std::string video = out + "/video." + VideoExtension(client->media);
  CreatePrivateFile(video);
  CreatePrivateFile(out + "/audio.bin");
  client->video.open(video, std::ios::binary | std::ios::trunc);
  client->audio.open(out + "/audio.bin", std::ios::binary | std::ios::trunc);
  const std::vector<char> packets = ReadWhole(args[1]);
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  size_t at = 0;
  uint32_t count = 0;
  while (at + 2 <= packets.size()) {
    const size_t length = static_cast<size_t>(static_cast<uint8_t>(packets[at])) << 8 | static_cast<uint8_t>(packets[at + 1]);
    at += 2;
    if (length > packets.size() - at) throw UsageError("packet file cut off");
    buffer->Clear();
    buffer->Append(packets.data() + at, length);
    if (length > 0) client->ProcessRtpPacket(*buffer, 0, static_cast<uint32_t>(length));
    at += length;
    ++count;
  }
  std::cout << "packets " << count << " lost " << client->lostPacketsTotal << "\n";
}

const Command kCommands[] = {
    {"rtp-feed", "<sdp file> <packet file> <out folder> [--transport n] [--discard-damaged]", Feed},
};

ProbeCommands registered(kCommands);

}  // namespace

}  // namespace zantor_probe
