#pragma once

#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

// A client that ignores the steps it reaches.
class QuietClient : public RtspClient {
 public:
  using RtspClient::RtspClient;
  void OnStep(const Buffer::PtrType& /*buffer*/, RtspStep /*step*/, int32_t /*timestamp*/) override {}
};

}  // namespace Zantor
