#include <cstdio>
#include <string>

#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

RtspStep DamagedStep(RtspStep step) {
  switch (step) {
    case RtspStep::PictureH264I: return RtspStep::PictureH264IDamaged;
    case RtspStep::PictureH264P: return RtspStep::PictureH264PDamaged;
    case RtspStep::PictureJpeg: return RtspStep::PictureJpegDamaged;
    case RtspStep::PictureMpeg4cctvI: return RtspStep::PictureMpeg4cctvIDamaged;
    case RtspStep::PictureMpeg4cctvB: return RtspStep::PictureMpeg4cctvBDamaged;
    case RtspStep::PictureH265I: return RtspStep::PictureH265IDamaged;
    case RtspStep::PictureH265P: return RtspStep::PictureH265PDamaged;
    default: return step;
  }
}

const char* StepMessage(RtspStep step) {
  switch (step) {
    case RtspStep::Unkown: return "Unkown step";
    case RtspStep::InvalidURI: return "The URL is not valid!";
    case RtspStep::Init: return "Initialitation";
    case RtspStep::ConnectionIssue: return "Connection issue. Reconnection will be tried.";
    case RtspStep::OptionsOK: return "OPTIONS OK";
    case RtspStep::OptionsError: return "OPTIONS ERROR, proceed with DESCRIBE";
    case RtspStep::DescribeOK: return "DESCRIBE OK";
    case RtspStep::DescribeError: return "DESCRIBE ERROR. Try to reconnect.";
    case RtspStep::SetupOK: return "SETUP Video OK";
    case RtspStep::SetupError: return "SETUP Video ERROR. Try to reconnect.";
    case RtspStep::PlayOK: return "PLAY OK";
    case RtspStep::PlayError: return "PLAY ERROR. Try to reconnect.";
    case RtspStep::Unauthorized: return "Authorization failure. Try other credentials!";
    case RtspStep::MediaNotSupported: return "Not supported medimum by Quandrel. Choose H.264 or JPEG";
    case RtspStep::SetupAudioOK: return "SETUP Audio OK";
    case RtspStep::SetupAudioError: return "SETUP Audio Error, proceed with PLAY";
    case RtspStep::IsMulticastStream: return "A Multicaststream will be received";
    case RtspStep::TeardownSend: return "TEARDOWN was send.";
    default: return nullptr;
  }
}

bool IsAudioCountStep(int32_t step) {
  return step == 17 || step == 18 || (step >= 26 && step <= 33) || (step >= 37 && step <= 39);
}

// count / divisor with the divisor as a single-precision number, six decimals.
std::string Quotient(double dividend, uint64_t divisor) {
  char text[64];
  std::snprintf(text, sizeof text, "%.6f", dividend / static_cast<double>(static_cast<float>(divisor)));
  return text;
}

}  // namespace

void RtspClient::ReportStep(const Buffer::PtrType& buffer, RtspStep step, int32_t timestamp) {
  lastStep = step;
  if (settings.discardDamagedVideo && frameDamaged) step = DamagedStep(step);

  if (rtspLog.Enabled()) {
    stepStatistics.CountStep(static_cast<int32_t>(step));
    const bool details = rtspLog.DetailsEnabled();
    RtspStepStatistics::Counts counts;
    if (details ? stepStatistics.TakeMinuteSnapshot(counts) : stepStatistics.TakeHourSnapshot(counts)) {
      WriteStatisticsReport(counts, details);
    }
  }
  WriteStepMessage(step);

  if (settings.onvifReplay && settings.replaySinglePass && settings.replayDropBeforeStart) {
    ScopedLock guard(lock);
    if (replayPosition < settings.replayStart) return;
  }
  Buffer::PtrType reference = buffer;
  if (!reference) {
    reference = emptyBuffer;
  } else if (step >= RtspStep::AudioAac8kHz && step <= RtspStep::AudioAac96kHz && !enableAac) {
    return;
  }
  OnStep(reference, step, timestamp);
}

void RtspClient::WriteStatisticsReport(const RtspStepStatistics::Counts& counts, bool details) {
  const double window = details ? 60.0 : 3600.0;
  const auto count_of = [&counts](int32_t step) {
    const auto found = counts.find(step);
    return found == counts.end() ? uint64_t{0} : found->second;
  };
  const bool any_damaged = count_of(40) > 0 || count_of(41) > 0 || count_of(53) > 0 || count_of(54) > 0;
  uint64_t pictures = 0;
  uint64_t audio = 0;
  for (const auto& [step, count] : counts) {
    if (count == 0) continue;
    if (IsPictureStep(step)) pictures += count;
    if (IsAudioCountStep(step)) audio += count;
    std::string line = std::string(RtspStepAsString(step)) + " occurred " + std::to_string(count) +
                       " within the last " + (details ? "" : "60 ") + "minute.";
    if (!any_damaged) {
      if (step == 13 || step == 51) {
        line += " I-Frame does appear every " + Quotient(window, count) + " second.";
      } else if (step == 14 || step == 52) {
        const uint64_t intra = count_of(step - 1);
        line += " Calculated GOP: " + (intra > 0 ? std::to_string((intra + count) / intra) : "No-I-Frame");
      }
    }
    rtspLog.WriteLine(line, false);
  }
  rtspLog.WriteLine(std::string("Total videopictures within last ") + (details ? "minute: " : "60 minutes: ") +
                        std::to_string(pictures) + ". Average FPS was: " +
                        Quotient(static_cast<double>(static_cast<float>(pictures)), uint64_t(window)),
                    false);
  if (audio > 0) {
    rtspLog.WriteLine("Audio packets received in total: " + std::to_string(audio) + ". Audio average: " +
                          Quotient(static_cast<double>(static_cast<float>(audio)), uint64_t(window)),
                      false);
  }
}

void RtspClient::WriteStepMessage(RtspStep step) {
  if (const char* message = StepMessage(step)) {
    rtspLog.WriteLine(message, false);
    return;
  }
  if (step != RtspStep::IsUnicastStream) return;
  switch (streamType) {
    case 2: rtspLog.WriteLine("A UDP UnicastStream will be received", false); break;
    case 3:
      if (settings.transport == RtspTransport::HttpTunnel || settings.transport == RtspTransport::HttpsTunnel) {
        rtspLog.WriteLine(settings.transport == RtspTransport::HttpTunnel
                              ? "A RTSP/HTTP Tunneled UnicastStream will be received"
                              : "A RTSP/HTTPS Tunneled UnicastStream will be received",
                          false);
        rtspLog.WriteLine(settings.reconnectAtPostExhaustion ? "Reconnect at POST exhaustion!"
                                                             : "No reconnect at POST exhaustion!",
                          false);
      } else {
        rtspLog.WriteLine("A TCP UnicastStream will be received", false);
      }
      break;
    case 6: rtspLog.WriteLine("'Multicast but no DBI' will be received", false); break;
    default: rtspLog.WriteLine("StreamTypeFromSETUPResponse is: " + std::to_string(streamType), false); break;
  }
}

}  // namespace Zantor
