// The request texts of the RTSP client and the Range value of PLAY.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

constexpr const char* kUserAgentLine = "User-Agent: Quandrel GmbH RTP/RTSP\r\n";
constexpr const char* kReplayLine = "Require: onvif-replay\r\n";
constexpr const char* kUdpUnicast = "Transport: RTP/AVP/UDP;unicast;client_port=";
constexpr const char* kMulticast = "Transport: RTP/AVP/UDP;multicast";
constexpr const char* kMulticastTo = "Transport: RTP/AVP/UDP;multicast;destination=";
constexpr int kAutoPairTries = 10;
// Seconds between 1601-01-01 and 1970-01-01.
constexpr time_t kUnixEpochSeconds = 11644473600;

std::string PortPair(int32_t rtp, int32_t rtcp) {
  return std::to_string(rtp) + "-" + std::to_string(rtcp);
}

bool IsMulticast(RtspTransport transport) {
  return transport == RtspTransport::Multicast || transport == RtspTransport::MulticastNoDbi ||
         transport == RtspTransport::MulticastUntimed;
}

// The server's choice of destination, with the SDP's port pair when it names one.
std::string ServerMulticast(uint16_t sdp_port) {
  std::string text = kMulticast;
  if (sdp_port != 0) text += ";client_port=" + PortPair(sdp_port, sdp_port + 1);
  return text;
}

std::string ConfiguredMulticast(const std::string& address, int32_t port) {
  return kMulticastTo + address + ";client_port=" + PortPair(port, port + 1);
}

// "YYYYMMDDTHHMMSS.mmm" of a FILETIME in UTC.
std::string ClockText(uint64_t file_time) {
  const uint64_t ms_since_1601 = file_time / 10000;
  const time_t seconds = static_cast<time_t>(ms_since_1601 / 1000) - kUnixEpochSeconds;
  tm utc{};
  gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "%d%02d%02dT%02d%02d%02d.%03d", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms_since_1601 % 1000));
  return text;
}

}  // namespace

int32_t RtspClient::UrlScheme(const std::string& text) {
  static const char* const kSchemes[] = {"rtsp://", "http://", "https://"};
  for (int32_t i = 0; i < 3; ++i) {
    const size_t size = std::strlen(kSchemes[i]);
    if (text.size() >= size && strncasecmp(text.c_str(), kSchemes[i], size) == 0) return i;
  }
  return 3;
}

std::string RtspClient::UrlHost(std::string_view text) {
  const std::string_view view = text.substr(0, text.find('\0'));
  size_t from = 0;
  const size_t at = view.find('@');
  if (at != std::string_view::npos && at < view.find('/')) from = at + 1;
  const size_t to = view.find_first_of("/:", from);
  const std::string_view host = view.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
  return host.size() >= 100 ? std::string() : std::string(host);
}

std::string RtspClient::UrlHostOf(const std::string& text) {
  return UrlHost(text);
}

std::string RtspClient::RequestHead(const std::string& method, const std::string& target) {
  std::string text = method + " " + target + " RTSP/1.0\r\nCSeq: " + NextCSeq() + "\r\n";
  if (!digestRealm.empty()) {
    text += BuildDigestAuthorization(method, RequestUrl());
  } else if (!basicCredentials.empty()) {
    text += "Authorization: Basic " + basicCredentials + "\r\n";
  }
  return text;
}

// RTSP servers refuse a request URL of another scheme, so a tunnel given an
// "http://" or "https://" URL names its source with "rtsp://".
std::string RtspClient::RequestUrl() const {
  if (settings.transport != RtspTransport::HttpTunnel && settings.transport != RtspTransport::HttpsTunnel) return url;
  const int32_t scheme = UrlScheme(url);
  if (scheme == 1) return "rtsp://" + url.substr(7);
  if (scheme == 2) return "rtsp://" + url.substr(8);
  return url;
}

std::string RtspClient::DefaultTarget() const {
  return contentBase.empty() ? RequestUrl() : contentBase;
}

std::string RtspClient::ControlUrl(const std::string& control) const {
  if (control.empty()) return RequestUrl();
  if (UrlScheme(control) != 3) return control;
  const std::string base = contentBase.empty() ? RequestUrl() : contentBase;
  // "*" (a session's aggregate control) names the base itself.
  if (control == "*") return base;
  if ((base.empty() || base.back() != '/') && control.front() != '/') return base + "/" + control;
  return base + control;
}

std::string RtspClient::BuildOptionsRequest() {
  return RequestHead("OPTIONS", RequestUrl()) + kUserAgentLine + "\r\n";
}

std::string RtspClient::BuildDescribeRequest() {
  return RequestHead("DESCRIBE", RequestUrl()) + kUserAgentLine + "Accept: application/sdp\r\n\r\n";
}

bool RtspClient::AddUnicastTransport(Medium medium, std::string& text) {
  const bool video = medium == Medium::Video;
  const int32_t& rtp = video ? media.videoRtpPort : media.audioRtpPort;
  const int32_t& rtcp = video ? media.videoRtcpPort : media.audioRtcpPort;
  if (settings.autoPorts) {
    int tries = 0;
    do {
      if (++tries > kAutoPairTries) return false;
      CreateUdpSocketPair(medium, 0, 0);
    } while (rtp < 0 || rtcp != rtp + 1);
  } else {
    const int32_t port = video ? settings.videoClientPort : settings.audioClientPort;
    CreateUdpSocketPair(medium, port, port + 1);
  }
  text += kUdpUnicast + PortPair(rtp, rtcp);
  return true;
}

std::string RtspClient::BuildVideoSetupRequest() {
  std::string text = RequestHead("SETUP", ControlUrl(videoControl)) + kUserAgentLine;
  if (settings.transport == RtspTransport::UdpUnicast) {
    if (!AddUnicastTransport(Medium::Video, text)) return {};
    text += "\r\n";
  } else if (IsMulticast(settings.transport)) {
    text += settings.autoPorts || UrlHostOf(settings.videoMulticastAddress).empty()
                ? ServerMulticast(media.videoSdpPort)
                : ConfiguredMulticast(settings.videoMulticastAddress, settings.videoClientPort);
    text += "\r\n";
  } else {
    text += "Transport: RTP/AVP/TCP;unicast;interleaved=0-1\r\n";
    if (blockSize > 0) {
      const std::string line = "Blocksize: " + std::to_string(blockSize);
      text += line + "\r\n";
      rtspLog.WriteLine("Blocksize send in SETUP with: " + line, false);
    }
  }
  if (settings.onvifReplay) text += kReplayLine;
  return text + "\r\n";
}

std::string RtspClient::BuildAudioSetupRequest() {
  waitIndexes.fill(-1);
  std::string text = RequestHead("SETUP", ControlUrl(audioControl)) + kUserAgentLine;
  if (settings.transport == RtspTransport::UdpUnicast) {
    if (!AddUnicastTransport(Medium::Audio, text)) return {};
  } else if (IsMulticast(settings.transport)) {
    if (settings.autoPorts) {
      text += ServerMulticast(media.audioSdpPort);
    } else if (settings.audioUsesVideoAddress) {
      text += ConfiguredMulticast(settings.videoMulticastAddress, settings.audioClientPort);
    } else if (UrlHostOf(settings.audioMulticastAddress).empty()) {
      text += ServerMulticast(media.audioSdpPort);
    } else {
      text += ConfiguredMulticast(settings.audioMulticastAddress, settings.audioClientPort);
    }
  } else {
    text += "Transport: RTP/AVP/TCP;unicast;interleaved=2-3";
  }
  text += "\r\nSession: " + sessionId + "\r\n";
  if (settings.onvifReplay) text += kReplayLine;
  return text + "\r\n";
}

std::string RtspClient::BuildRangeValue() const {
  if (settings.replayStart == 0) return "npt=0.000-";
  std::string value = "clock=" + ClockText(settings.replayStart) + "Z-";
  if (settings.replayEnd != 0) value += ClockText(settings.replayEnd) + "Z";
  return value;
}

std::string RtspClient::BuildPlayRequest() {
  std::string text = RequestHead("PLAY", DefaultTarget()) + kUserAgentLine + "Session: " + sessionId + "\r\n";
  if (settings.onvifReplay) {
    text += kReplayLine;
    rtspLog.WriteLine("Use: Require: onvif-replay at PLAY Command.", false);
  }
  const std::string range = "Range: " + (settings.rangeOverride.empty() ? BuildRangeValue() : settings.rangeOverride);
  text += range + "\r\n";
  rtspLog.WriteLine("Use: " + range + " at PLAY Command.", false);
  if (settings.onvifReplay) {
    if (settings.rateControlNo) {
      text += "Rate-Control: no\r\n";
      rtspLog.WriteLine("Use: Rate-Control: no at PLAY Command.", false);
    } else {
      rtspLog.WriteLine("Use: NO Rate-Control: no at PLAY Command.", false);
    }
  }
  return text + "\r\n";
}

std::string RtspClient::BuildTeardownRequest() {
  return RequestHead("TEARDOWN", DefaultTarget()) + kUserAgentLine + "Session: " + sessionId + "\r\n\r\n";
}

std::string RtspClient::BuildKeepAliveRequest() {
  if (getParameterAnnounced != setParameterAnnounced) {
    keepAliveMethod = getParameterAnnounced ? "GET_PARAMETER" : "SET_PARAMETER";
  } else {
    keepAliveMethod = settings.preferSetParameter ? "SET_PARAMETER" : "GET_PARAMETER";
  }
  return RequestHead(keepAliveMethod, DefaultTarget()) + "Session: " + sessionId + "\r\n" + kUserAgentLine + "\r\n";
}

}  // namespace Zantor
