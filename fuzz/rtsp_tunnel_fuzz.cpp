// The GET body of an RTSP tunnel as it arrives: the first byte chooses the
// answer the tunnel waits for, the second the session's switches, then
// chunks of at most 255 bytes (each after its length byte) go to the GET
// channel's events. No POST channel exists, so nothing is sent. Before the
// media phase getStream never holds more than its limit and a chunk; the
// answers taken are whole. The rest of the input after a zero length byte
// is a tunnel URL for SplitUrl.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/base/buffer_pool.h"
#include "framework/http/win_http_streaming_client.h"
#include "framework/rtsp/rtsp_http_get.h"
#include "fuzz/rtsp_fuzz_client.h"

namespace {

// Answers the tunnel can wait for, the media phase and the ending states.
const uint32_t kSteps[] = {2, 49, 4, 50, 6, 8, 22, 10, 20, 3, 21};

void CheckUrl(const std::string& url) {
  std::string host;
  uint32_t port = 7;
  int32_t scheme = -1;
  std::string path;
  Zantor::RtspClient::SplitUrl(url, host, port, scheme, Zantor::RtspTransport::HttpsTunnel, path);
  if (port != 7 && port != 443 && (port < 1 || port > 65535)) abort();
  if (scheme < 0 || scheme > 3 || host.size() >= 100) abort();
  const bool tail = url.size() >= path.size() && url.compare(url.size() - path.size(), path.size(), path) == 0;
  if (!path.empty() && (path[0] != '/' || !tail)) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  static Zantor::ReferencePointer<QuietRtspClient> client(new QuietRtspClient());
  client->settings.transport = Zantor::RtspTransport::HttpTunnel;
  client->settings.noAudio = (data[1] & 1) != 0;
  client->audioAnnounced = (data[1] & 2) != 0;
  client->settings.skipOptions = (data[1] & 4) != 0;
  client->tcpReceiveBuffer.Release();
  Zantor::RtspClient::OverHTTPGET::PtrType channel(new Zantor::RtspClient::OverHTTPGET("fuzz", client.Get()));
  channel->tunnelStep = kSteps[data[0] % (sizeof kSteps / sizeof kSteps[0])];
  if (data[1] & 8) channel->stopEvent.Set();
  std::atomic<bool> stop_reading{false};

  size_t at = 2;
  while (at < size) {
    const size_t length = data[at++];
    if (length == 0) {
      CheckUrl(std::string(reinterpret_cast<const char*>(data + at), size - at));
      break;
    }
    const size_t count = length < size - at ? length : size - at;
    Zantor::Buffer::PtrType chunk = Zantor::BufferPool::Instance()->Allocate(0);
    chunk->Append(data + at, count);
    at += count;
    // Length bytes from 0xF0 give the event of their low half (not 5, which would open a POST channel).
    int32_t event = Zantor::WinHttpStreamingClient::kEventData;
    if ((length & 0xF0) == 0xF0 && (length & 0x0F) != Zantor::WinHttpStreamingClient::kEventOk)
      event = static_cast<int32_t>(length & 0x0F);
    channel->OnGetChannelEvent(chunk, event, stop_reading);
    if (channel->tunnelStep != 10 && channel->getStream &&
        channel->getStream->DataSize() > Zantor::RtspClient::OverHTTPGET::kMaxAnswerBacklog + 255)
      abort();
  }
  if (channel->tunnelStep == 10) {
    channel->getStream.Release();
    return 0;
  }
  while (Zantor::Buffer::PtrType answer = channel->TakeAnswer()) {
    if (answer->FindText("\r\n\r\n", 0) < 0) abort();
  }
  return 0;
}
