// The sessions of the transport modes 4 and 11 (RTSP tunnelled in HTTP or
// HTTPS). Without the tunnel a tick of the stream thread starts no session.
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

void RtspClient::StreamOverHttp(int32_t& /*errors*/) {}

}  // namespace Zantor
