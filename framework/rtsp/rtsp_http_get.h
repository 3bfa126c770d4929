#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "compat/event.h"
#include "framework/base/buffer.h"
#include "framework/base/reference.h"
#include "framework/http/win_http_client.h"
#include "framework/http/win_http_streaming_client.h"
#include "framework/rtsp/rtsp_client.h"

// The GET side of RTSP tunnelled in HTTP: one long GET whose body carries the
// camera's RTSP answers and then the interleaved media, and the POST channel
// that carries the client's requests, each Base64-encoded as one more piece of
// the POST body. The GET channel's events drive the whole RTSP sequence on its
// own thread; every step reaches the owner from there.

namespace Zantor {

class RtspClient::OverHTTPGET : public WinHttpStreamingClient {
 public:
  using PtrType = ReferencePointer<OverHTTPGET>;

  // getStream holds at most this many bytes while it waits for an answer.
  static constexpr uint32_t kMaxAnswerBacklog = 1u << 20;

  OverHTTPGET(const std::string& thread_name, RtspClient* owner);
  ~OverHTTPGET() override;

  // Stores the request values and starts the GET (verb 0, no body).
  bool Open(const std::string& host_text, const std::string& path_text, const std::string& user_name,
            const std::vector<uint8_t>& password_bytes, bool use_https, uint32_t port_number);

  // The tunnel's state machine for one event of the GET channel (data: null
  // or the event's bytes).
  void OnGetChannelEvent(const Buffer::PtrType& data, int32_t event, std::atomic<bool>& stop_reading);
  // One complete answer cut from the front of getStream; null while there is none.
  Buffer::PtrType TakeAnswer();

  // Base64 of the text written into the POST body; the POST's error, 0 when it went.
  int32_t PostRequest(const std::string& text);
  // A new POST channel with the GET channel's cookie and options, connected to the host.
  void OpenPostChannel();

  Buffer::PtrType getStream;
  std::string host;
  std::string path;
  std::string userName;
  std::vector<uint8_t> password;
  uint8_t https = 0;
  uint32_t port = 0;
  // Set by the stream thread when the tunnel must stop; taken in the media phase.
  compat::Event stopEvent{compat::EventReset::kAuto};
  bool stopping = false;
  // RtspStep values: the answer the tunnel waits for.
  uint32_t tunnelStep = 0;
  WinHttpClient::PtrType postChannel;
  ReferencePointer<RtspClient> owner;
  // The tunnel reached the media phase once.
  bool reachedMediaFlow = false;

 protected:
  void OnEvent(const Buffer::PtrType& data, int32_t event, std::atomic<bool>* stop_reading) override;

 private:
  void SetStep(RtspStep step) { tunnelStep = static_cast<uint32_t>(step); }
  RtspStep Step() const { return static_cast<RtspStep>(tunnelStep); }
  // The events that change the state before their data are looked at.
  void OnStateEvent(int32_t event, std::atomic<bool>& stop_reading);
  // Appends the event's bytes to getStream.
  void KeepData(const Buffer& data);
  // The media phase: stop, frames, keep-alive.
  void OnMediaData();
  void SendKeepAlive();
  // The answer to what the tunnel waits for.
  void OnAnswer(Buffer::PtrType& answer, std::atomic<bool>& stop_reading);
  // A first 401 to OPTIONS or DESCRIBE: the request again after a challenge
  // that named a realm, else step 20. False for any other answer.
  bool OnChallenge(Buffer::PtrType& answer, RtspStep repeated, std::string (RtspClient::*build)());
  void OnVideoSetupAnswer(Buffer::PtrType& answer);
  void OnPlayAnswer(const Buffer& answer);
  // Ends the GET channel from its own thread.
  void EndChannel(std::atomic<bool>& stop_reading);
};

}  // namespace Zantor
