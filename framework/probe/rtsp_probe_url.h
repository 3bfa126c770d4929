#pragma once

#include <string>

#include "framework/rtsp/rtsp_client.h"

namespace zantor_probe {

// The probe keeps passwords as their plain UTF-8 bytes.
inline std::string PlainPassword(const std::vector<uint8_t>& blob) {
  return std::string(blob.begin(), blob.end());
}

// Host and port of an RTSP URL (port 554 when it names none) into hostText
// and hostAddress; the "host:port" text.
std::string SetRtspEndpoint(Zantor::RtspClient& client);

}  // namespace zantor_probe
