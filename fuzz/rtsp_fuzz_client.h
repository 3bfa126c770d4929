#pragma once

#include <cstdint>

#include "framework/rtsp/rtsp_client.h"

// An RTSP client for the fuzz targets: it drops every step and takes every
// RTP packet without looking at it.
class QuietRtspClient : public Zantor::RtspClient {
 public:
  void OnStep(const Zantor::Buffer::PtrType& /*buffer*/, Zantor::RtspStep /*step*/, int32_t /*timestamp*/) override {}
  bool ProcessRtpPacket(Zantor::Buffer& /*buffer*/, uint32_t /*offset*/, uint32_t /*length*/) override {
    return true;
  }
};
