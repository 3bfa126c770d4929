#include "framework/rtsp/rtsp_step.h"

#include <array>

namespace Zantor {

const char* RtspStepAsString(int32_t step) {
  // Codes 0 to 54; the codes without a text hold null.
  static constexpr std::array<const char*, 55> kTexts = {
      "RtspStep Unkown",                    // 0
      "RtspStep InvalidURI",                // 1
      "RtspStep Init",                      // 2
      "RtspStep ConnectionIssue",           // 3
      "RtspStep OptionsOK",                 // 4
      "RtspStep OptionsError",              // 5
      "RtspStep DescribeOK",                // 6
      "RtspStep DescribeError",             // 7
      "RtspStep SetupOK",                   // 8
      "RtspStep SetupError",                // 9
      "RtspStep PlayOK",                    // 10
      "RtspStep PlayError",                 // 11
      "RtspStep SPSPPS",                    // 12
      "RtspStep PictureH264I",              // 13
      "RtspStep PictureH264P",              // 14
      "RtspStep PictureJpeg",               // 15
      "RtspStep PictureBMP",                // 16
      "RtspStep AudioUlaw",                 // 17
      "RtspStep AudioAlaw",                 // 18
      "RtspStep SEIPacket",                 // 19
      "RtspStep Unauthorized",              // 20
      "RtspStep MediaNotSupported",         // 21
      "RtspStep SetupAudioOK",              // 22
      "RtspStep SetupAudioError",           // 23
      "RtspStep IsMulticastStream",         // 24
      "RtspStep IsUnicastStream",           // 25
      "RtspStep AudioG726_16_msb",          // 26
      "RtspStep AudioG726_24_msb",          // 27
      "RtspStep AudioG726_32_msb",          // 28
      "RtspStep AudioG726_40_msb",          // 29
      "RtspStep AudioG726_16_lsb",          // 30
      "RtspStep AudioG726_24_lsb",          // 31
      "RtspStep AudioG726_32_lsb",          // 32
      "RtspStep AudioG726_40_lsb",          // 33
      "RtspStep TeardownSend",              // 34
      "RtspStep PictureMpeg4cctvI",         // 35
      "RtspStep PictureMpeg4cctvB",         // 36
      "RtspStep AudioUlaw16kHz",            // 37
      "RtspStep AudioAlaw16kHz",            // 38
      "RtspStep AudioPCMRaw16kHz16Bit",     // 39
      "RtspStep PictureH264IDamaged",       // 40
      "RtspStep PictureH264PDamaged",       // 41
      "RtspStep PictureJpegDamaged",        // 42
      "RtspStep PictureMpeg4cctvIDamaged",  // 43
      "RtspStep PictureMpeg4cctvBDamaged",  // 44
      "RtspStep StepOnvifConformMetaData",  // 45
      "RtspStep StepUnsuportedTransport",   // 46
      "RtspStep StepFirstTypToStream",      // 47
      "RtspStep StepSecondTypToStream",     // 48
      nullptr,
      nullptr,                         // 49, 50
      "RtspStep PictureH265I",         // 51
      "RtspStep PictureH265P",         // 52
      "RtspStep PictureH265IDamaged",  // 53
      "RtspStep PictureH265PDamaged",  // 54
  };
  constexpr const char* kNotFound = "RtspStep not found in RtspStepAsString";
  if (step == static_cast<int32_t>(RtspStep::MaxEnum)) return "RtspStep MaxEnum";
  if (step < 0 || step >= static_cast<int32_t>(kTexts.size()) || kTexts[step] == nullptr) return kNotFound;
  return kTexts[step];
}

}  // namespace Zantor
