#pragma once

#include <cstdint>

// The step codes the RTSP client reports and its exchanges return, and the
// transport modes of a stream.

namespace Zantor {

enum class RtspStep : int32_t {
  Unkown = 0,
  InvalidURI = 1,
  Init = 2,
  ConnectionIssue = 3,
  OptionsOK = 4,
  OptionsError = 5,
  DescribeOK = 6,
  DescribeError = 7,
  SetupOK = 8,
  SetupError = 9,
  PlayOK = 10,
  PlayError = 11,
  SPSPPS = 12,
  PictureH264I = 13,
  PictureH264P = 14,
  PictureJpeg = 15,
  PictureBMP = 16,
  AudioUlaw = 17,
  AudioAlaw = 18,
  SEIPacket = 19,
  Unauthorized = 20,
  MediaNotSupported = 21,
  SetupAudioOK = 22,
  SetupAudioError = 23,
  IsMulticastStream = 24,
  IsUnicastStream = 25,
  AudioG726_16_msb = 26,
  AudioG726_24_msb = 27,
  AudioG726_32_msb = 28,
  AudioG726_40_msb = 29,
  AudioG726_16_lsb = 30,
  AudioG726_24_lsb = 31,
  AudioG726_32_lsb = 32,
  AudioG726_40_lsb = 33,
  TeardownSend = 34,
  PictureMpeg4cctvI = 35,
  PictureMpeg4cctvB = 36,
  AudioUlaw16kHz = 37,
  AudioAlaw16kHz = 38,
  AudioPCMRaw16kHz16Bit = 39,
  PictureH264IDamaged = 40,
  PictureH264PDamaged = 41,
  PictureJpegDamaged = 42,
  PictureMpeg4cctvIDamaged = 43,
  PictureMpeg4cctvBDamaged = 44,
  StepOnvifConformMetaData = 45,
  StepUnsuportedTransport = 46,
  StepFirstTypToStream = 47,
  StepSecondTypToStream = 48,
  // Tunnel states only: OPTIONS or DESCRIBE posted again after a 401; never reported.
  TunnelOptionsRepeated = 49,
  TunnelDescribeRepeated = 50,
  PictureH265I = 51,
  PictureH265P = 52,
  PictureH265IDamaged = 53,
  PictureH265PDamaged = 54,
  AudioAac = 55,
  AudioAac8kHz = 56,
  AudioAac11kHz = 57,
  AudioAac12kHz = 58,
  AudioAac16kHz = 59,
  AudioAac22kHz = 60,
  AudioAac24kHz = 61,
  AudioAac32kHz = 62,
  AudioAac44kHz = 63,
  AudioAac48kHz = 64,
  AudioAac64kHz = 65,
  AudioAac88kHz = 66,
  AudioAac96kHz = 67,
  // The number of codes; the step statistics count 0 to 67.
  MaxEnum = 68,
};

// "RtspStep " and the code's name; "RtspStep not found in RtspStepAsString"
// for 49, 50, 55 to 67 and every value outside 0 to 68.
const char* RtspStepAsString(int32_t step);
inline const char* RtspStepAsString(RtspStep step) {
  return RtspStepAsString(static_cast<int32_t>(step));
}

// The transport requested in the settings, and the stream type a SETUP answer gives.
enum class RtspTransport : int32_t {
  // Runs like TcpInterleaved and lets the SETUP answer decide; the stream type before an answer.
  Automatic = 1,
  UdpUnicast = 2,
  TcpInterleaved = 3,
  HttpTunnel = 4,
  Multicast = 5,
  // Reported as "'Multicast but no DBI' will be received".
  MulticastNoDbi = 6,
  // Multicast without a picture time-out.
  MulticastUntimed = 7,
  // Streams without RTSP, set up from the owner's stream parameters.
  ParametersMulticast = 8,
  ParametersUnicast = 9,
  ParametersWithoutSockets = 10,
  HttpsTunnel = 11,
};

}  // namespace Zantor
