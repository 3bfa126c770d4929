#pragma once

#include <cstdint>
#include <string>

#include "framework/rtsp/rtsp_step.h"

// What the owner of an RTSP client asks of its stream, filled before the
// client's thread starts.

namespace Zantor {

struct RtspStreamSettings {
  // Port of the RTSP server; the URL parser fills it.
  uint32_t port = 0;
  RtspTransport transport = RtspTransport::Automatic;
  // Prefixes of the SDP media lines set up first (the pictures) and second (audio).
  std::string firstMediaLine = "m=video";
  std::string secondMediaLine = "m=audio";
  // The second medium is not set up.
  bool noAudio = true;
  // The RTSP log is switched off for this client.
  bool noLog = false;
  // Basic credentials go with the first request, before any challenge.
  bool preemptiveBasicAuth = false;
  // The exchange starts with DESCRIBE.
  bool skipOptions = false;
  // Bit order of G.726 audio, set from the audio SETUP answer.
  bool g726LsbFirst = false;
  // Pictures with lost packets are reported as damaged steps.
  bool discardDamagedVideo = false;
  bool sendRtcp = true;
  // Tunnel only: the POST channel is restarted when it is used up.
  bool reconnectAtPostExhaustion = false;
  // Keep-alive method when the OPTIONS answer names both methods or neither.
  bool preferSetParameter = true;
  // Keep-alives are sent also when the OPTIONS answer names neither method.
  bool forcePreferedRTSPKeepAlive = true;
  // Requests carry "Require: onvif-replay".
  bool onvifReplay = false;
  // With onvifReplay: PLAY carries "Rate-Control: no".
  bool rateControlNo = false;
  // With onvifReplay: one connection cycle, no reconnect.
  bool replaySinglePass = false;
  // With onvifReplay and replaySinglePass: pictures stamped before replayStart are not delivered.
  bool replayDropBeforeStart = false;
  // UDP ports chosen by the system; multicast addresses taken from the server.
  bool autoPorts = true;
  // A configured audio multicast SETUP uses the video destination.
  bool audioUsesVideoAddress = true;
  // FILETIME (UTC, 100 ns since 1601); a start of 0 requests live video, an end of 0 leaves the range open.
  uint64_t replayStart = 0;
  uint64_t replayEnd = 0;
  // When not empty, the Range value of PLAY.
  std::string rangeOverride;
  // Configured multicast destinations and RTP ports (RTCP is port + 1).
  std::string videoMulticastAddress;
  int32_t videoClientPort = 0;
  std::string audioMulticastAddress;
  int32_t audioClientPort = 0;
};

}  // namespace Zantor
