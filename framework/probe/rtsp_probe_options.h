#pragma once

#include <string>

#include "framework/probe/probe.h"
#include "framework/rtsp/rtsp_client.h"

namespace zantor_probe {

// The probe keeps passwords as their plain UTF-8 bytes.
inline std::string PlainPassword(const std::vector<uint8_t>& blob) {
  return std::string(blob.begin(), blob.end());
}

// The value after an option; `i` moves on to it.
const std::string& OptionValue(const Args& args, size_t& i);
// --transport n, --user u, --password p, --skip-options, --preemptive,
// --no-audio, --receive-timeout ms; true when `args[i]` was one of them.
bool TakeSessionOption(const Args& args, size_t& i, Zantor::RtspClient& client);

// Host and port of an RTSP URL (when it names none: port 554, 80 for
// transport 4, 443 for 11) into hostText and hostAddress; the "host:port" text.
std::string SetRtspEndpoint(Zantor::RtspClient& client);

}  // namespace zantor_probe
