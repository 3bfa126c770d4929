// RTP packets into the receive side. The first byte chooses the stream
// description (codec, payload types, DON fields, transport); the rest is a
// packet list, each a 16-bit big-endian length and the packet. Every handler
// must stay inside the packet; frames handed out are checked for their size.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "framework/base/buffer_pool.h"
#include "framework/rtsp/rtsp_client.h"

namespace {

class FuzzClient : public Zantor::RtspClient {
 public:
  void OnStep(const Zantor::Buffer::PtrType& buffer, Zantor::RtspStep /*step*/, int32_t /*timestamp*/) override {
    if (buffer && buffer->DataSize() > kMaxFrameSize + (1u << 20)) abort();
  }
  void Teardown() override {}
};

const char* const kVideoCodecs[] = {"H264", "H265", "JPEG", "MP2T", "vnd.onvif.metadata", "other", "H264", "H265"};
const char* const kAudioCodecs[] = {"PCMU", "mpeg4-generic", "L16", "G726-32"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  Zantor::ReferencePointer<FuzzClient> client(new FuzzClient());
  const uint8_t choice = data[0];
  client->media.videoCodec = kVideoCodecs[choice & 7];
  client->media.videoPayloadType = (choice & 7) == 2 ? 26 : (choice & 7) == 3 ? 32 : 96;
  client->media.videoClockRate = 90000;
  client->media.audioPayloadType = 97;
  client->media.audioCodec = kAudioCodecs[(choice >> 3) & 3];
  client->media.audioClockRate = (choice & 0x20) != 0 ? 16000 : 44100;
  client->media.hasDonFields = (choice & 0x40) != 0;
  if ((choice & 0x80) != 0) client->settings.transport = Zantor::RtspTransport::ParametersUnicast;
  client->disconnectAtBigSequenceDifference = true;

  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  size_t at = 1;
  while (at + 2 <= size) {
    const size_t length = static_cast<size_t>(data[at]) << 8 | data[at + 1];
    at += 2;
    if (length > size - at) break;
    buffer->Clear();
    buffer->Append(data + at, length);
    client->ProcessRtpPacket(*buffer, 0, static_cast<uint32_t>(length));
    at += length;
  }
  return 0;
}
