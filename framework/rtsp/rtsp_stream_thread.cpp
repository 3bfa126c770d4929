// The stream thread: one session after the other until the owner stops the
// thread, with the pause before each next session decided by how the last
// one ended; the RTSP session over TCP and the streams without RTSP.
#include <exception>
#include <string>
#include <string_view>

#include "framework/base/text_convert.h"
#include "framework/comm/socket_settings.h"
#include "framework/rtsp/pooled_buffer.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

constexpr int32_t kSocketClosed = 4;
constexpr int32_t kSocketTimeout = 0;

bool IsUdpStreamType(int32_t type) {
  return type == 2 || type == 5 || type == 6 || type == 7;
}

Buffer::PtrType BufferOfText(const std::string& text) {
  Buffer::PtrType buffer = NewPooledBuffer(static_cast<uint32_t>(text.size()));
  buffer->Append(text.data(), text.size());
  return buffer;
}

}  // namespace

void RtspClient::Teardown() {
  try {
    SendRtspText(BuildTeardownRequest());
  } catch (const std::exception&) {
  }
  ReportStep(emptyBuffer, RtspStep::TeardownSend, 0);
}

void RtspClient::RunSessionOfTransport(int32_t& errors) {
  const auto transport = static_cast<int32_t>(settings.transport);
  if ((transport >= 1 && transport <= 3) || (transport >= 5 && transport <= 7)) {
    ConnectAndStream(errors);
  } else if (transport == 4 || transport == 11) {
    StreamOverHttp(errors);
  } else if (transport >= 8 && transport <= 10) {
    StreamWithoutRtsp();
  }
}

int32_t RtspClient::NextAttemptDelay(int32_t errors) {
  if (StopRequested()) {
    rtspLog.WriteLine("ThreadshouldStop.Signaled", false);
    return -1;
  }
  if (reconnectDirectly) {
    rtspLog.WriteLine("ReconnectDirectly is Set", false);
    return -1;
  }
  const auto step = static_cast<int32_t>(lastStep);
  if (step == 20 || step == 21) return reconnectDelayMs;
  if ((step >= 0 && step <= 3) || errors >= 3) {
    ReportStep(emptyBuffer, RtspStep::ConnectionIssue, 0);
    rtspLog.WriteLine("Reconnect within " + std::to_string(reconnectDelayMs) + "ms.", false);
    return reconnectDelayMs;
  }
  rtspLog.WriteLine("Reconnect within " + std::to_string(quickReconnectDelayMs) + "ms.", false);
  return quickReconnectDelayMs;
}

void RtspClient::Execute() {
  TZantorWaitableTimer reconnect(true);
  reconnect.InternalSetTimer(1, false);
  const compat::Waitable waits[] = {StopEvent(), reconnect.WaitItem()};
  bool exit = false;
  int32_t errors = 0;
  rtspConnection = nullptr;
  lostPacketsTotal = 0;
  OpenRtspLog(false);
  stepStatistics.Reset();

  while (!exit) {
    const int index = compat::WaitAny(waits, compat::kInfinite);
    if (index != 1) {
      // The stop event, or a wait that cannot work at all.
      if (rtspConnector && rtspConnector->Socket() != nullptr) rtspConnector->Socket()->Close();
      rtspConnection = nullptr;
      break;
    }
    {
      ScopedLock guard(lock);
      replayPosition = 0;
    }
    int32_t delay = -1;
    try {
      RunSessionOfTransport(errors);
      if (lastStep == RtspStep::ConnectionIssue && !hostText.empty() && !IsDottedIPv4(hostText)) {
        const int32_t port = PortPart(WideToAnsi(hostAddress.GetText()));
        hostAddress.Assign(AnsiToWide(hostText + ":" + std::to_string(port)));
      }
      delay = NextAttemptDelay(errors);
    } catch (const std::exception& error) {
      // An owner's failure or a failed timer: logged, and the next session follows the long pause.
      rtspLog.WriteLine(std::string("Exception in stream thread: ") + error.what(), false);
      delay = StopRequested() ? -1 : reconnectDelayMs;
    }
    if (delay >= 0) reconnect.InternalSetTimer(static_cast<uint32_t>(delay), false);

    if (settings.onvifReplay && settings.replaySinglePass) exit = true;
    reconnectDirectly = false;
    lastSequenceByPayloadType.clear();
    SetFrameStart(false);
    heldIntraDamaged = false;
    heldIntraFrame->Clear();
    rtspLog.WriteLine("Communication stopped", false);
  }
  rtspLog.WriteLine("Stream request ended.", false);
  rtspLog.Close();
  // The GET channel holds a reference to this client: released here, the two can go.
  tunnelGetChannel.Release();
}

void RtspClient::ConnectAndStream(int32_t& errors) {
  rtspConnection = nullptr;
  rtspConnector = std::make_unique<TCPConnector>();
  if (!rtspConnector->ConnectTo(hostAddress, &StopEvent())) {
    ReportStep(emptyBuffer, RtspStep::ConnectionIssue, 0);
    rtspLog.WriteLine("No communication possible at all!", false);
    return;
  }
  rtspConnection = rtspConnector->Socket();
  if (rtspConnection == nullptr) {
    ReportStep(emptyBuffer, RtspStep::ConnectionIssue, 0);
    rtspLog.WriteLine("GetSocket at RTSP-Communication failed!", false);
    return;
  }
  const int socket = rtspConnection->Handle();
  SetConnectionKeepAlive(socket, true, static_cast<uint32_t>(tcpKeepAliveTimeMs),
                         static_cast<uint32_t>(tcpKeepAliveIntervalMs));
  rtspConnection->SelectEvents(1 | 4);
  lastSocketState = kSocketClosed;
  const auto step = static_cast<int32_t>(RunRtspSession(lastSocketState));
  if (step == 5 || step == 7 || step == 9 || step == 11 || step == 21) {
    ++errors;
  } else if (step == 13 || step == 14 || step == 15) {
    errors = 0;
    if (lastSocketState == kSocketClosed) {
      rtspLog.WriteLine("LastSocketStates was Close", false);
      lastStep = RtspStep::ConnectionIssue;
    } else if (lastSocketState == kSocketTimeout) {
      rtspLog.WriteLine("LastSocketStates was Timeout", false);
      lastStep = RtspStep::ConnectionIssue;
    }
  }
  if (rtspConnection != nullptr) {
    SetConnectionKeepAlive(socket, false, static_cast<uint32_t>(tcpKeepAliveTimeMs),
                           static_cast<uint32_t>(tcpKeepAliveIntervalMs));
  }
}

RtspStep RtspClient::RunRtspSession(int32_t& socket_state) {
  if (rtspConnection == nullptr || !rtspConnection->IsConnected()) return RtspStep::ConnectionIssue;
  if (settings.preemptiveBasicAuth) {
    basicCredentials = BuildBasicCredentials();
  } else {
    basicCredentials.clear();
    basicRealm.clear();
    digestRealm.clear();
  }
  RtspStep step;
  if (!settings.skipOptions) {
    step = SendOptions();
    if (step == RtspStep::OptionsOK || !StopRequested()) ReportStep(optionsAnswer, step, 0);
  }
  step = SendDescribe();
  if (step != RtspStep::DescribeOK) {
    if (!StopRequested()) ReportStep(describeAnswer, step, 0);
    return step;
  }
  ReportStep(describeAnswer, step, 0);
  RtspStep audio_step = RtspStep::SetupAudioError;
  step = SendSetup(audio_step);
  if (step != RtspStep::SetupOK) {
    if (!StopRequested()) ReportStep(videoSetupAnswer, step, 0);
    return step;
  }
  ReportStep(videoSetupAnswer, step, 0);
  if (audio_step == RtspStep::SetupAudioOK) ReportStep(audioSetupAnswer, audio_step, 0);
  return StartStreaming(socket_state);
}

RtspStep RtspClient::StartStreaming(int32_t& socket_state) {
  waitHandles.clear();
  waitIndexes.fill(-1);
  RtspStep step = RtspStep::IsUnicastStream;
  switch (streamType) {
    case 2:
      if (!videoRtpSocket || !videoRtcpSocket) return RtspStep::PlayError;
      RegisterMediaSocket(kWaitVideoRtp);
      RegisterMediaSocket(kWaitVideoRtcp);
      if (AudioInUse() && audioRtpSocket && audioRtcpSocket) {
        RegisterMediaSocket(kWaitAudioRtp);
        RegisterMediaSocket(kWaitAudioRtcp);
      }
      break;
    case 5:
      OpenMediaSockets();
      step = RtspStep::IsMulticastStream;
      break;
    case 6:
      OpenMediaSockets();
      break;
    case 7:
      step = RtspStep::IsMulticastStream;
      break;
    default:
      break;
  }
  ReportStep(emptyBuffer, step, 0);

  if (!SendRtspText(BuildPlayRequest())) return RtspStep::PlayError;
  int32_t event = 0;
  Buffer::PtrType answer;
  const int32_t length = ReceiveRTSPCommandAnswer(answer, event);
  // The bytes that came after the answer in the same reads (interleaved
  // frames) stay for the receive loop; the owner gets the answer alone.
  tcpReceiveBuffer = NewPooledBuffer(kFrameCapacity);
  if (length > 0 && answer->DataSize() > static_cast<uint32_t>(length)) {
    tcpReceiveBuffer->Append(answer->Data() + length, answer->DataSize() - static_cast<uint32_t>(length));
    answer->SetSize(static_cast<uint32_t>(length));
  }
  const std::string_view text(reinterpret_cast<const char*>(answer->Data()), answer->DataSize());
  if (text.find("200 OK") == std::string_view::npos) {
    ReportStep(answer, RtspStep::PlayError, 0);
    return RtspStep::PlayError;
  }
  ReportStep(answer, RtspStep::PlayOK, 0);
  videoFrame = NewPooledBuffer(kFrameCapacity);
  streaming = true;
  socket_state = kSocketClosed;
  StartKeepAliveTimer();
  if (length > 0) socket_state = IsUdpStreamType(streamType) ? ReceiveUDPStream() : ReceiveTCPStream();
  return lastStep;
}

void RtspClient::StreamWithoutRtsp() {
  waitHandles.clear();
  waitIndexes.fill(-1);
  media.videoAddress = settings.videoMulticastAddress;
  media.videoRtpPort = settings.videoClientPort;
  media.videoRtcpPort = settings.videoClientPort + 1;
  media.audioAddress = settings.audioMulticastAddress;
  media.audioRtpPort = settings.audioClientPort;
  media.audioRtcpPort = settings.audioClientPort + 1;
  switch (settings.transport) {
    case RtspTransport::ParametersMulticast:
      OpenMediaSockets();
      ReportStep(emptyBuffer, RtspStep::IsMulticastStream, 0);
      break;
    case RtspTransport::ParametersUnicast:
      OpenMediaSockets();
      ReportStep(emptyBuffer, RtspStep::IsUnicastStream, 0);
      break;
    default:
      ReportStep(emptyBuffer, RtspStep::IsMulticastStream, 0);
      break;
  }
  videoFrame = NewPooledBuffer(kFrameCapacity);
  streaming = true;
  lastSocketState = kSocketClosed;
  keepAliveTimer.CancelTimer();
  ReceiveUDPStream();
}

void RtspClient::SetStreamParameter(const std::string& video_setup_answer, const std::string& audio_setup_answer,
                                    const std::string& session_description) {
  hostText.clear();
  Buffer::PtrType buffer = BufferOfText(session_description);
  ParseSdp(buffer);
  buffer = BufferOfText(video_setup_answer);
  EvaluateVideoSetupAnswer(buffer);
  buffer = BufferOfText(audio_setup_answer);
  EvaluateAudioSetupAnswer(buffer);
  OpenRtspLog(true);
  rtspLog.WriteLine("SetStreamParameter", false);
}

}  // namespace Zantor
