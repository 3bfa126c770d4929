// The GET channel of an RTSP tunnel: its events drive OPTIONS, DESCRIBE,
// SETUP and PLAY over the POST channel, cut the answers out of the GET body
// and hand the media after PLAY to the interleaved demultiplexer.
#include "framework/rtsp/rtsp_http_get.h"

#include <algorithm>
#include <exception>

#include "compat/wait.h"
#include "framework/base/base64.h"
#include "framework/base/text_convert.h"
#include "framework/rtsp/header_value.h"
#include "framework/rtsp/pooled_buffer.h"
#include "framework/rtsp/rtsp_texts.h"

namespace Zantor {

namespace {

constexpr int32_t kVerbGet = 0;
// Post without a POST channel.
constexpr int32_t kErrorInvalidHandle = 6;
constexpr const char* kContentLength = "Content-Length: ";
constexpr char kNotSupported[] = "Camera does not support RTSP over HTTP(S).";

// The answer the tunnel waits for, by the request it posted last.
constexpr RtspStep kAwaitOptions = RtspStep::Init;
constexpr RtspStep kAwaitOptionsAgain = RtspStep::TunnelOptionsRepeated;
constexpr RtspStep kAwaitDescribe = RtspStep::OptionsOK;
constexpr RtspStep kAwaitDescribeAgain = RtspStep::TunnelDescribeRepeated;
constexpr RtspStep kAwaitVideoSetup = RtspStep::DescribeOK;
// Audio SETUP posted, or PLAY without audio.
constexpr RtspStep kAwaitSecondAnswer = RtspStep::SetupOK;
constexpr RtspStep kAwaitPlayAfterAudio = RtspStep::SetupAudioOK;
// PLAY answered: the GET body carries the media.
constexpr RtspStep kMediaFlow = RtspStep::PlayOK;

}  // namespace

RtspClient::OverHTTPGET::OverHTTPGET(const std::string& thread_name, RtspClient* owner_client)
    : WinHttpStreamingClient(thread_name), owner(owner_client) {}

RtspClient::OverHTTPGET::~OverHTTPGET() {
  owner.Release();
  postChannel.Release();
  getStream.Release();
  std::fill(password.begin(), password.end(), uint8_t{0});
}

bool RtspClient::OverHTTPGET::Open(const std::string& host_text, const std::string& path_text,
                                   const std::string& user_name, const std::vector<uint8_t>& password_bytes,
                                   bool use_https, uint32_t port_number) {
  host = host_text;
  path = path_text;
  userName = user_name;
  password = password_bytes;
  https = use_https ? 1 : 0;
  port = port_number;
  return Start(host, path, userName, password, https != 0, static_cast<int32_t>(port), kVerbGet, {});
}

void RtspClient::OverHTTPGET::OnEvent(const Buffer::PtrType& data, int32_t event, std::atomic<bool>* stop_reading) {
  try {
    OnGetChannelEvent(data, event, *stop_reading);
  } catch (const std::exception& error) {
    // A failure of the owner or of the receive side ends the channel, and so the session.
    owner->rtspLog.WriteLine(std::string("Exception in GET-Channel: ") + error.what(), false);
    EndChannel(*stop_reading);
  }
}

void RtspClient::OverHTTPGET::OnGetChannelEvent(const Buffer::PtrType& data, int32_t event,
                                                std::atomic<bool>& stop_reading) {
  OnStateEvent(event, stop_reading);
  if (data && data->DataSize() > 0) {
    KeepData(*data);
    if (Step() == kMediaFlow) {
      OnMediaData();
    } else if (Buffer::PtrType answer = TakeAnswer()) {
      OnAnswer(answer, stop_reading);
    } else if (getStream->DataSize() > kMaxAnswerBacklog) {
      // A body that never completes an answer must not grow without end.
      SetStep(RtspStep::ConnectionIssue);
      owner->ReportStep(owner->emptyBuffer, RtspStep::ConnectionIssue, 0);
      owner->rtspLog.WriteLine("ConnectionIssue at RTSP/HTTP. GET-Channel sent " +
                                   std::to_string(getStream->DataSize()) + " bytes without a complete answer.",
                               false);
      getStream->Clear();
      EndChannel(stop_reading);
    }
  }
  if (Step() == RtspStep::Unauthorized) EndChannel(stop_reading);
}

void RtspClient::OverHTTPGET::OnStateEvent(int32_t event, std::atomic<bool>& stop_reading) {
  RtspClient& client = *owner;
  switch (event) {
    case kEventUnauthorized:
      SetStep(RtspStep::Unauthorized);
      client.rtspLog.WriteLine("ConnectionIssue at RTSP/HTTP. GET-Channel could not been authorized via HTTP.", false);
      client.ReportStep(client.emptyBuffer, RtspStep::Unauthorized, 0);
      stop_reading = true;
      break;
    case kEventFailed:
      // A read that the stream thread's stop cut short is no connection issue.
      if (!stopping && !client.StopRequested()) {
        SetStep(RtspStep::ConnectionIssue);
        client.ReportStep(client.emptyBuffer, RtspStep::ConnectionIssue, 0);
        client.rtspLog.WriteLine("ConnectionIssue at RTSP/HTTP. GET-Channel could not be established", false);
      }
      stop_reading = true;
      break;
    case kEventOk:
      SetStep(kAwaitOptions);
      OpenPostChannel();
      if (client.settings.preemptiveBasicAuth) {
        client.basicCredentials = client.BuildBasicCredentials();
      } else {
        client.basicCredentials.clear();
      }
      if (client.settings.skipOptions) {
        PostRequest(client.BuildDescribeRequest());
        SetStep(kAwaitDescribe);
      } else {
        PostRequest(client.BuildOptionsRequest());
      }
      client.tcpReceiveBuffer.Release();
      break;
    case kEventNotFound: {
      SetStep(RtspStep::MediaNotSupported);
      client.rtspLog.WriteLine("ConnectionIssue at RTSP/HTTP. GET-Channel was rejected with 404.", false);
      Buffer::PtrType text = NewPooledBuffer(64);
      text->Append(kNotSupported, sizeof kNotSupported - 1);
      client.ReportStep(text, RtspStep::MediaNotSupported, 0);
      stop_reading = true;
      break;
    }
    default:
      break;
  }
}

void RtspClient::OverHTTPGET::KeepData(const Buffer& data) {
  if (!getStream) getStream = NewPooledBuffer(data.DataSize());
  getStream->Append(data.Data(), data.DataSize());
}

void RtspClient::OverHTTPGET::OnMediaData() {
  RtspClient& client = *owner;
  if (stopEvent.Wait(0)) {
    PostRequest(client.BuildTeardownRequest());
    stopping = true;
    client.ReportStep(client.emptyBuffer, RtspStep::TeardownSend, 0);
  }
  if (!client.tcpReceiveBuffer) client.tcpReceiveBuffer = NewPooledBuffer(getStream->DataSize());
  client.tcpReceiveBuffer->Append(getStream->Data(), getStream->DataSize());
  Buffer::PtrType reply;
  client.DemuxInterleavedFrames(reply);
  client.LimitInterleavedBacklog();
  if (compat::WaitAny({client.keepAliveTimer.WaitItem()}, 0) == 0) SendKeepAlive();
  getStream->Clear();
}

void RtspClient::OverHTTPGET::SendKeepAlive() {
  RtspClient& client = *owner;
  int32_t result = PostRequest(client.BuildKeepAliveRequest());
  if (result != 0 && client.settings.reconnectAtPostExhaustion) {
    client.rtspLog.WriteLine("Restart POST-Channel.", true);
    if (postChannel) postChannel->Close();
    OpenPostChannel();
    result = PostRequest(client.BuildKeepAliveRequest());
  }
  const std::string code = result == 0 ? std::string() : ". Return: " + std::to_string(result);
  client.rtspLog.WriteLine("Send " + client.keepAliveMethod + code + ". Next in " +
                               std::to_string(client.keepAliveIntervalMs) + " milliseconds",
                           true);
}

void RtspClient::OverHTTPGET::OnAnswer(Buffer::PtrType& answer, std::atomic<bool>& stop_reading) {
  RtspClient& client = *owner;
  switch (Step()) {
    case kAwaitOptions:
    case kAwaitOptionsAgain: {
      if (OnChallenge(answer, kAwaitOptionsAgain, &RtspClient::BuildOptionsRequest)) break;
      const RtspStep step = client.EvaluateOptionsAnswer(answer);
      SetStep(step);
      // Without the methods the exchange over TCP goes on with DESCRIBE too.
      if (step == RtspStep::OptionsOK || step == RtspStep::OptionsError) PostRequest(client.BuildDescribeRequest());
      client.ReportStep(answer, step, 0);
      if (step == RtspStep::OptionsError) SetStep(kAwaitDescribe);
      break;
    }
    case kAwaitDescribe:
    case kAwaitDescribeAgain: {
      if (OnChallenge(answer, kAwaitDescribeAgain, &RtspClient::BuildDescribeRequest)) break;
      const RtspStep step = client.EvaluateDescribeAnswer(answer);
      SetStep(step);
      if (step == RtspStep::DescribeOK) PostRequest(client.BuildVideoSetupRequest());
      client.ReportStep(answer, step, 0);
      break;
    }
    case kAwaitVideoSetup:
      OnVideoSetupAnswer(answer);
      break;
    case kAwaitSecondAnswer: {
      if (client.settings.noAudio || !client.audioAnnounced) {
        OnPlayAnswer(*answer);
        client.ReportStep(answer, Step(), 0);
        break;
      }
      const RtspStep step = client.EvaluateAudioSetupAnswer(answer);
      SetStep(step);
      AppendAudioLsbMarker(*answer, client.settings.g726LsbFirst);
      // Without audio the pictures still come, as over TCP.
      if (step == RtspStep::SetupAudioOK || step == RtspStep::SetupAudioError) PostRequest(client.BuildPlayRequest());
      client.ReportStep(answer, step, 0);
      if (step == RtspStep::SetupAudioError) SetStep(kAwaitPlayAfterAudio);
      break;
    }
    case kAwaitPlayAfterAudio:
      OnPlayAnswer(*answer);
      client.ReportStep(answer, Step(), 0);
      break;
    case RtspStep::Unauthorized:
      EndChannel(stop_reading);
      break;
    default:
      break;
  }
}

bool RtspClient::OverHTTPGET::OnChallenge(Buffer::PtrType& answer, RtspStep repeated, std::string (RtspClient::*build)()) {
  if (!IsUnauthorizedAnswer(*answer) || Step() == repeated) return false;
  RtspClient& client = *owner;
  SetStep(repeated);
  client.ParseAuthenticateChallenge(*answer);
  if (!client.basicRealm.empty() || !client.digestRealm.empty()) {
    PostRequest((client.*build)());
  } else {
    SetStep(RtspStep::Unauthorized);
    client.ReportStep(answer, RtspStep::Unauthorized, 0);
  }
  return true;
}

void RtspClient::OverHTTPGET::OnVideoSetupAnswer(Buffer::PtrType& answer) {
  RtspClient& client = *owner;
  SetStep(client.EvaluateVideoSetupAnswer(answer));
  if (Step() == RtspStep::SetupOK) {
    client.ReportStep(client.emptyBuffer, RtspStep::IsUnicastStream, 0);
    if (client.settings.noAudio || !client.audioAnnounced) {
      PostRequest(client.BuildPlayRequest());
    } else {
      client.audioRtpChannel = 2;
      client.audioRtcpChannel = 3;
      client.waitIndexes[kWaitAudioRtp] = -1;
      client.waitIndexes[kWaitAudioRtcp] = -1;
      const std::string text = client.BuildAudioSetupRequest();
      if (text.empty()) SetStep(RtspStep::SetupError);
      PostRequest(text);
    }
  }
  client.ReportStep(answer, Step(), 0);
}

void RtspClient::OverHTTPGET::OnPlayAnswer(const Buffer& answer) {
  if (answer.FindText("200 OK", 0) < 0) {
    SetStep(RtspStep::PlayError);
    return;
  }
  SetStep(kMediaFlow);
  reachedMediaFlow = true;
  owner->StartKeepAliveTimer();
}

void RtspClient::OverHTTPGET::EndChannel(std::atomic<bool>& stop_reading) {
  stop_reading = true;
  WaitFor(compat::kInfinite);
}

Buffer::PtrType RtspClient::OverHTTPGET::TakeAnswer() {
  if (!getStream) return {};
  const int64_t header = getStream->FindText("\r\n\r\n", 0);
  if (header < 0) return {};
  const int64_t header_end = header + 4;
  int64_t size = header_end;
  const int64_t length_at = getStream->FindText(kContentLength, 0);
  if (length_at >= 0 && length_at < header_end) {
    std::string value;
    FindHeaderValue(getStream.Get(), kContentLength, "\r\n", value, 0);
    size += DecimalCount(value);
  }
  if (size > getStream->DataSize()) return {};
  Buffer::PtrType answer = NewPooledBuffer(static_cast<uint32_t>(size));
  answer->Append(getStream->Data(), static_cast<size_t>(size));
  getStream->DiscardFront(static_cast<uint32_t>(size));
  return answer;
}

int32_t RtspClient::OverHTTPGET::PostRequest(const std::string& text) {
  if (!postChannel) return kErrorInvalidHandle;
  const std::string encoded = Base64Encode(text.data(), text.size(), 0);
  return postChannel->Post(path, std::vector<uint8_t>(encoded.begin(), encoded.end()));
}

void RtspClient::OverHTTPGET::OpenPostChannel() {
  WinHttpClient::PtrType channel(new WinHttpClient);
  channel->session_cookie = AnsiToWide(session_cookie);
  channel->keep_alive = keep_alive;
  channel->http11 = http11;
  channel->accept_any_certificate = accept_any_certificate;
  channel->refresh = refresh;
  channel->basic_first = basic_first;
  channel->content_type = AnsiToWide(TunnelContentType());
  channel->ConnectA(host, userName, password, https != 0, static_cast<int32_t>(port));
  postChannel = channel;
}

}  // namespace Zantor
