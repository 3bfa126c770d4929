// The command exchanges of a plain RTSP connection: send, receive the whole
// answer, evaluate it; and the interleaved frames of the connection.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "framework/base/exception.h"
#include "framework/comm/socket_utils.h"
#include "framework/rtsp/header_value.h"
#include "framework/rtsp/pooled_buffer.h"
#include "framework/rtsp/rtsp_client.h"
#include "framework/rtsp/rtsp_texts.h"

namespace Zantor {

namespace {

// An answer that takes longer to trickle in is cut off.
constexpr auto kAnswerTimeLimit = std::chrono::seconds(5);
// An answer that grows beyond this ends the receive as an empty answer.
constexpr uint32_t kMaxAnswerSize = 1u << 20;
constexpr const char* kContentLength = "Content-Length: ";

const char* const kUnauthorizedParts[] = {
    "Authorization failed!",
    "Check username and password for this IP-Camera.",
    "",
    "",
    "Der Zugriff wurde verweigert.",
    "Bitte \xFC"
    "berpr\xFC"
    "fen Sie Benuztername und Passwort f\xFCr diese IP-Camera.",
};

std::string_view View(const Buffer& buffer) {
  return std::string_view(reinterpret_cast<const char*>(buffer.Data()), buffer.DataSize());
}

bool Contains(const Buffer& buffer, const char* text) {
  return buffer.FindText(text, 0) >= 0;
}

bool Empty(const Buffer::PtrType& answer) {
  return !answer || answer->DataSize() == 0;
}

// The header value after `key` up to CR LF (to the end without one).
std::string HeaderValue(const Buffer& answer, const char* key) {
  const std::string_view text = View(answer);
  const size_t found = text.find(key);
  if (found == std::string_view::npos) return {};
  const size_t from = found + std::strlen(key);
  const size_t to = text.find("\r\n", from);
  return std::string(text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from));
}

bool IsMulticastTransport(RtspTransport transport) {
  return transport == RtspTransport::Multicast || transport == RtspTransport::MulticastNoDbi ||
         transport == RtspTransport::MulticastUntimed;
}

// A pair item "<key>%u-%u" at the start of the item.
bool ScanPair(const std::string& item, const char* format, uint32_t& first, uint32_t& second) {
  unsigned a = 0;
  unsigned b = 0;
  if (std::sscanf(item.c_str(), format, &a, &b) != 2) return false;
  first = a;
  second = b;
  return true;
}

// "interleaved=a-b" as the other pairs are read, the numbers kept whole so
// that one beyond a channel byte is seen.
bool ScanChannels(const std::string& item, unsigned long long& first, unsigned long long& second) {
  return std::sscanf(item.c_str(), "interleaved=%llu-%llu", &first, &second) == 2;
}

bool ScanDestination(const std::string& item, std::string& address) {
  unsigned part[4] = {};
  if (std::sscanf(item.c_str(), "destination=%u.%u.%u.%u", &part[0], &part[1], &part[2], &part[3]) != 4) return false;
  address = std::to_string(part[0]) + "." + std::to_string(part[1]) + "." + std::to_string(part[2]) + "." +
            std::to_string(part[3]);
  return true;
}

}  // namespace

int32_t DecimalCount(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  if (at < text.size() && text[at] == '+') ++at;
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = std::min<int64_t>(value * 10 + (text[at] - '0'), INT32_MAX);
  }
  return static_cast<int32_t>(value);
}

int32_t CompleteAnswerLength(std::string_view answer, uint32_t received) {
  const size_t end = answer.find("\r\n\r\n");
  if (end == std::string_view::npos) return -1;
  const int64_t header = static_cast<int64_t>(end) + 4;
  // Only the head's own Content-Length counts: the bytes after the answer
  // (interleaved frames) may hold anything.
  const size_t content = answer.substr(0, static_cast<size_t>(header)).find(kContentLength);
  if (content == std::string_view::npos) return static_cast<int32_t>(header);
  const int64_t body = DecimalCount(answer.substr(content + std::strlen(kContentLength)));
  return received >= header + body ? static_cast<int32_t>(header + body) : -1;
}

bool IsUnauthorizedAnswer(const Buffer& answer) {
  return answer.FindText("401 Unauthorized", 0) >= 0 || answer.FindText("RTSP/1.0 401", 0) >= 0;
}

void AppendAudioLsbMarker(Buffer& answer, bool lsb_first) {
  const std::string marker = std::string(kAudioLsbMarker) + (lsb_first ? "1" : "0");
  answer.Append(marker.data(), marker.size());
}

std::string UnauthorizedText() {
  return JoinRefusalParts(kUnauthorizedParts, std::size(kUnauthorizedParts));
}

bool RtspClient::SendRtspText(const std::string& text) {
  if (rtspConnection == nullptr || text.empty()) return false;
  try {
    rtspConnection->SendAll(text.data(), static_cast<uint32_t>(text.size()));
    return true;
  } catch (const ZantorException&) {
    return false;
  }
}

int32_t RtspClient::ReceiveRTSPCommandAnswer(Buffer::PtrType& slot, int32_t& event) {
  slot = NewPooledBuffer(kAnswerCapacity);
  int32_t length = 0;
  lastAnswerLength = 0;
  const auto start = std::chrono::steady_clock::now();
  uint32_t received = 0;
  bool complete = false;
  event = 4;
  while (!complete && rtspConnection != nullptr) {
    event = rtspConnection->WaitForEvents(receiveTimeoutMs, &StopEvent());
    const bool network = event > 0 && event < 8;
    while (network && (event & 1) && !complete) {
      const int32_t pending = Zantor::BytesAvailable(rtspConnection->Handle());
      if (pending <= 0) break;
      if (std::chrono::steady_clock::now() - start > kAnswerTimeLimit) {
        length = 0;
        complete = true;
        break;
      }
      if (slot->DataSize() + static_cast<uint64_t>(pending) > kMaxAnswerSize) {
        slot->Clear();
        length = 0;
        complete = true;
        break;
      }
      const uint32_t offset = slot->Reserve(static_cast<uint32_t>(pending));
      rtspConnection->Receive(slot->Data() + offset, static_cast<uint32_t>(pending));
      received += static_cast<uint32_t>(pending);
      length = CompleteAnswerLength(View(*slot), received);
      complete = length >= 0;
      if (!complete) length = 0;
    }
    if (complete) break;
    if (event == 0 || event == 8) {
      length = static_cast<int32_t>(slot->DataSize());
      rtspLog.WriteLine("Timeout/Extern at ReceiveRTSPCommandAnswer", false);
      break;
    }
    if (network && (event & 4) && Zantor::BytesAvailable(rtspConnection->Handle()) <= 0) break;
  }
  lastAnswerLength = length;
  return length;
}

RtspStep RtspClient::RunCommand(std::string (RtspClient::*build)(), Buffer::PtrType& slot, RtspStep error,
                                RtspStep (RtspClient::*evaluate)(Buffer::PtrType&)) {
  int32_t event = 0;
  if (!SendRtspText((this->*build)())) return error;
  ReceiveRTSPCommandAnswer(slot, event);
  if (Empty(slot)) return error;
  if (IsUnauthorizedAnswer(*slot)) {
    ParseAuthenticateChallenge(*slot);
    if (!basicRealm.empty() || !digestRealm.empty()) {
      if (!SendRtspText((this->*build)())) return error;
      ReceiveRTSPCommandAnswer(slot, event);
    }
  }
  return (this->*evaluate)(slot);
}

RtspStep RtspClient::SendOptions() {
  return RunCommand(&RtspClient::BuildOptionsRequest, optionsAnswer, RtspStep::OptionsError,
                    &RtspClient::EvaluateOptionsAnswer);
}

RtspStep RtspClient::SendDescribe() {
  return RunCommand(&RtspClient::BuildDescribeRequest, describeAnswer, RtspStep::DescribeError,
                    &RtspClient::EvaluateDescribeAnswer);
}

RtspStep RtspClient::SetupVideoOnce() {
  if (!SendRtspText(BuildVideoSetupRequest())) return RtspStep::SetupError;
  int32_t event = 0;
  ReceiveRTSPCommandAnswer(videoSetupAnswer, event);
  return EvaluateVideoSetupAnswer(videoSetupAnswer);
}

bool RtspClient::AudioWanted() const {
  if (settings.noAudio || !audioAnnounced) return false;
  const RtspTransport transport = settings.transport;
  const bool configured_ports = transport == RtspTransport::Multicast || transport == RtspTransport::MulticastNoDbi ||
                                transport == RtspTransport::ParametersMulticast ||
                                transport == RtspTransport::ParametersUnicast;
  if (!configured_ports) return true;
  if (settings.autoPorts) return media.audioSdpPort != 0;
  return settings.audioClientPort >= 1 &&
         (settings.audioUsesVideoAddress || !UrlHostOf(settings.audioMulticastAddress).empty());
}

RtspStep RtspClient::SendSetup(RtspStep& audio_step) {
  const RtspTransport requested = settings.transport;
  RtspStep step = SetupVideoOnce();
  if (step == RtspStep::StepUnsuportedTransport) {
    const RtspTransport current = settings.transport;
    settings.transport = current == RtspTransport::UdpUnicast || IsMulticastTransport(current)
                             ? RtspTransport::TcpInterleaved
                             : RtspTransport::UdpUnicast;
    step = SetupVideoOnce();
  }
  if (step == RtspStep::StepUnsuportedTransport) {
    if (settings.transport == RtspTransport::UdpUnicast) {
      settings.transport = RtspTransport::Multicast;
    } else {
      settings.transport =
          requested == RtspTransport::UdpUnicast ? RtspTransport::Multicast : RtspTransport::UdpUnicast;
    }
    step = SetupVideoOnce();
  }
  if (step != RtspStep::SetupOK) return step;

  audioRtpChannel = 2;
  audioRtcpChannel = 3;
  waitIndexes[2] = -1;
  waitIndexes[3] = -1;
  if (!AudioWanted()) return step;
  if (!SendRtspText(BuildAudioSetupRequest())) return RtspStep::SetupError;
  int32_t event = 0;
  ReceiveRTSPCommandAnswer(audioSetupAnswer, event);
  audio_step = EvaluateAudioSetupAnswer(audioSetupAnswer);
  AppendAudioLsbMarker(*audioSetupAnswer, settings.g726LsbFirst);
  return step;
}

RtspStep RtspClient::EvaluateOptionsAnswer(Buffer::PtrType& answer) {
  if (Empty(answer)) return RtspStep::OptionsError;
  if (IsUnauthorizedAnswer(*answer)) {
    ReplaceAnswer(answer, UnauthorizedText());
    return RtspStep::Unauthorized;
  }
  rtspLog.WriteLine("Found Options:" + HeaderValue(*answer, "Public:"), false);
  getParameterAnnounced = Contains(*answer, "GET_PARAMETER");
  setParameterAnnounced = Contains(*answer, "SET_PARAMETER");
  return Contains(*answer, "DESCRIBE") ? RtspStep::OptionsOK : RtspStep::OptionsError;
}

RtspStep RtspClient::EvaluateDescribeAnswer(Buffer::PtrType& answer) {
  if (Empty(answer)) return RtspStep::DescribeError;
  if (IsUnauthorizedAnswer(*answer)) {
    ReplaceAnswer(answer, UnauthorizedText());
    return RtspStep::Unauthorized;
  }
  if (Contains(*answer, "RTSP/1.0 404") || Contains(*answer, "RTSP/1.0 461 Unsupported Transport") ||
      Contains(*answer, "RTSP/1.0 500 Internal Server Error") || Contains(*answer, "RTSP/1.0 503 Service Unavailable")) {
    return RtspStep::MediaNotSupported;
  }
  const RtspStep step = ParseSdp(answer);
  if (step == RtspStep::DescribeOK) {
    const std::string marker = "<QR-RTSP-Info>IpOnlyStart=" + hostText + "<QR-RTSP-Info>IpOnlyEnd";
    answer->Append(marker.data(), marker.size());
  }
  return step;
}

RtspClient::TransportItems RtspClient::ReadTransportItems(const Buffer& answer, Medium medium) {
  const std::string value = HeaderValue(answer, "Transport: ");
  if (value.empty()) return TransportItems::kNone;
  const bool video = medium == Medium::Video;
  const RtspTransport transport = settings.transport;
  const int32_t multicast_type = IsMulticastTransport(transport) ? static_cast<int32_t>(transport) : 5;
  size_t from = 0;
  while (from < value.size()) {
    if (value[from] == ';') {
      ++from;
      continue;
    }
    size_t to = value.find(';', from);
    if (to == std::string::npos) to = value.size();
    const std::string item = value.substr(from, to - from);
    from = to;
    uint32_t first = 0;
    uint32_t second = 0;
    unsigned long long rtp_channel = 0;
    unsigned long long rtcp_channel = 0;
    if (ScanChannels(item, rtp_channel, rtcp_channel)) {
      if (rtp_channel > 255 || rtcp_channel > 255) {
        rtspLog.WriteLine("Transport with interleaved channels beyond 255 refused: " + item, false);
        return TransportItems::kBadChannel;
      }
      (video ? videoRtpChannel : audioRtpChannel) = static_cast<uint8_t>(rtp_channel);
      (video ? videoRtcpChannel : audioRtcpChannel) = static_cast<uint8_t>(rtcp_channel);
      if (video) streamType = 3;
    }
    if (ScanPair(item, "client_port=%u-%u", first, second)) {
      if (video) streamType = 2;
      const int32_t rtp = static_cast<int32_t>(first);
      const int32_t rtcp = static_cast<int32_t>(second);
      int32_t& rtp_port = video ? media.videoRtpPort : media.audioRtpPort;
      int32_t& rtcp_port = video ? media.videoRtcpPort : media.audioRtcpPort;
      if (rtp != rtp_port || rtcp != rtcp_port) {
        CreateUdpSocketPair(medium, rtp, rtcp);
        if (video && (rtp != rtp_port || rtcp != rtcp_port)) sessionId.clear();
      }
    }
    if (ScanPair(item, "port=%u-%u", first, second)) {
      if (video) streamType = multicast_type;
      (video ? media.videoRtpPort : media.audioRtpPort) = static_cast<int32_t>(first);
      (video ? media.videoRtcpPort : media.audioRtcpPort) = static_cast<int32_t>(second);
    }
    ScanDestination(item, video ? media.videoAddress : media.audioAddress);
    if (video && item == "multicast") streamType = multicast_type;
  }
  return TransportItems::kRead;
}

RtspStep RtspClient::EvaluateVideoSetupAnswer(Buffer::PtrType& answer) {
  if (Empty(answer)) return sessionId.empty() ? RtspStep::SetupError : RtspStep::SetupOK;
  if (IsUnauthorizedAnswer(*answer)) {
    ReplaceAnswer(answer, UnauthorizedText());
    return RtspStep::Unauthorized;
  }
  if (Contains(*answer, "RTSP/1.0 461 Unsupported Transport")) return RtspStep::StepUnsuportedTransport;
  if (Contains(*answer, "RTSP/1.0 404") || Contains(*answer, "RTSP/1.0 500 Internal Server Error") ||
      Contains(*answer, "RTSP/1.0 503 Service Unavailable")) {
    return RtspStep::MediaNotSupported;
  }
  sessionId.clear();
  sessionTimeout = 0;
  const std::string session = HeaderValue(*answer, "Session: ");
  const size_t semicolon = session.find(';');
  if (semicolon == std::string::npos) {
    sessionId = session;
  } else {
    sessionId = session.substr(0, semicolon);
    const size_t timeout = session.find("timeout=", semicolon);
    if (timeout != std::string::npos) {
      sessionTimeout = DecimalCount(std::string_view(session).substr(timeout + 8));
    }
  }
  const float seconds = static_cast<float>(sessionTimeout == 0 ? 60 : sessionTimeout);
  const float interval = seconds * 1000.0f * 2.0f / 5.0f;
  keepAliveIntervalMs = interval >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(interval);
  streamType = 1;
  videoRtpChannel = 0;
  videoRtcpChannel = 1;
  if (ReadTransportItems(*answer, Medium::Video) == TransportItems::kBadChannel) return RtspStep::SetupError;
  return sessionId.empty() ? RtspStep::SetupError : RtspStep::SetupOK;
}

RtspStep RtspClient::EvaluateAudioSetupAnswer(Buffer::PtrType& answer) {
  if (Empty(answer)) {
    settings.noAudio = true;
    audioAnnounced = false;
    return RtspStep::SetupAudioError;
  }
  settings.noAudio = false;
  audioAnnounced = true;
  const RtspStep step = ReadTransportItems(*answer, Medium::Audio) == TransportItems::kRead ? RtspStep::SetupAudioOK
                                                                                          : RtspStep::SetupAudioError;
  const std::string_view text = View(*answer);
  const size_t marker = text.find(kAudioLsbMarker);
  if (marker != std::string_view::npos) {
    const size_t at = marker + std::strlen(kAudioLsbMarker);
    settings.g726LsbFirst = at < text.size() && text[at] == '1';
  }
  return step;
}

Buffer::PtrType& RtspClient::DemuxInterleavedFrames(Buffer::PtrType& reply) {
  if (!reply) reply = NewPooledBuffer(0);
  reply->Clear();
  if (!tcpReceiveBuffer) return reply;
  Buffer& data = *tcpReceiveBuffer;
  const uint32_t size = data.DataSize();
  uint32_t position = 0;
  while (position < size) {
    const uint8_t* bytes = data.Data();
    const void* dollar = std::memchr(bytes + position, '$', size - position);
    if (dollar == nullptr) break;
    const uint32_t frame = static_cast<uint32_t>(static_cast<const uint8_t*>(dollar) - bytes);
    if (size - frame < 4) break;
    const uint32_t length = static_cast<uint32_t>(bytes[frame + 2]) << 8 | bytes[frame + 3];
    if (size - frame - 4 < length) break;
    const uint8_t channel = bytes[frame + 1];
    const uint32_t payload = frame + 4;
    position = payload + length;
    // An empty frame holds nothing to hand on (length 0 would mean the rest of the buffer).
    if (length == 0) continue;
    if (channel == videoRtpChannel || channel == audioRtpChannel) {
      streaming = ProcessRtpPacket(data, payload, length);
    } else if (channel == videoRtcpChannel || channel == audioRtcpChannel) {
      if (ProcessRtcpPacket(data, payload, length) && settings.sendRtcp) {
        const Buffer::PtrType report = BuildReceiverReport();
        if (report && report->DataSize() > 0) {
          reply->Clear();
          const uint8_t head[4] = {'$', channel, static_cast<uint8_t>(report->DataSize() >> 8),
                                   static_cast<uint8_t>(report->DataSize())};
          reply->Append(head, sizeof head);
          reply->Append(report->Data(), report->DataSize());
        }
      }
    }
  }
  data.DiscardFront(position);
  return reply;
}

}  // namespace Zantor
