// rtsp and rtsp-params: the RTSP client's stream thread with an owner that
// prints every step and writes the frames to files.
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>

#include "compat/event.h"
#include "compat/wait.h"
#include "framework/base/text_convert.h"
#include "framework/comm/http_support.h"
#include "framework/probe/probe.h"
#include "framework/probe/rtsp_probe_options.h"
#include "framework/rtsp/rtsp_client.h"

namespace zantor_probe {

namespace {

using Clock = std::chrono::steady_clock;

// Prints "step<TAB>code<TAB>text<TAB>time stamp<TAB>size<TAB>ms since the
// start<TAB>thread" per step (the framework thread that reported it, "-"
// for another); the first `frame_limit` pictures go to the video file, audio
// frames to the audio file.
class StreamProbeClient : public Zantor::RtspClient {
 public:
  explicit StreamProbeClient(std::string out) : out_(std::move(out)) {}
  // Pictures to write before Enough is set; -1 for no limit.
  void SetFrameLimit(int64_t limit) { frame_limit_ = limit; }

  void OnStep(const Zantor::Buffer::PtrType& buffer, Zantor::RtspStep step, int32_t timestamp) override {
    const auto code = static_cast<int32_t>(step);
    const uint32_t size = buffer ? buffer->DataSize() : 0;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count();
    const Zantor::ReferencePointer<Zantor::Thread> thread = Zantor::Thread::GetCurrentThread();
    const std::string thread_name = thread && !thread->Name().empty() ? thread->Name() : "-";
    {
      std::lock_guard<std::mutex> guard(output_lock_);
      std::cout << "step\t" << code << '\t' << Zantor::RtspStepAsString(code) << '\t' << timestamp << '\t' << size
                << '\t' << ms << '\t' << thread_name << std::endl;
    }
    if (IsPictureStep(code)) {
      if (frame_limit_ >= 0 && pictures_ >= frame_limit_) return;
      if (!video_.is_open()) Open(video_, out_ + "/video." + VideoExtension());
      Write(video_, buffer);
      if (++pictures_ == frame_limit_) enough_.Set();
    } else if (IsAudioFrameStep(code)) {
      if (!audio_.is_open()) Open(audio_, out_ + "/audio.bin");
      Write(audio_, buffer);
      ++audio_frames_;
    }
  }

  compat::Event& Enough() { return enough_; }
  int64_t Pictures() const { return pictures_; }
  int64_t AudioFrames() const { return audio_frames_; }
  void Close() {
    video_.close();
    audio_.close();
  }

 private:
  // On the stream's thread: a file that cannot be made stays closed and takes nothing.
  static void Open(std::ofstream& file, const std::string& path) {
    try {
      CreatePrivateFile(path);
    } catch (const UsageError&) {
      return;
    }
    file.open(path, std::ios::binary | std::ios::trunc);
  }
  static void Write(std::ofstream& file, const Zantor::Buffer::PtrType& buffer) {
    if (buffer && buffer->DataSize() > 0) {
      file.write(reinterpret_cast<const char*>(buffer->Data()), buffer->DataSize());
      file.flush();
    }
  }
  std::string VideoExtension() const {
    if (media.videoPayloadType == 26) return "jpeg";
    if (media.videoPayloadType == 32) return "mpv";
    std::string codec = media.videoCodec.empty() ? "bin" : media.videoCodec;
    std::transform(codec.begin(), codec.end(), codec.begin(), [](unsigned char c) { return std::tolower(c); });
    return codec;
  }

  const std::string out_;
  int64_t frame_limit_ = -1;
  const Clock::time_point start_ = Clock::now();
  std::mutex output_lock_;
  std::ofstream video_;
  std::ofstream audio_;
  std::atomic<int64_t> pictures_{0};
  std::atomic<int64_t> audio_frames_{0};
  compat::Event enough_{compat::EventReset::kManual};
};

// When the probe stops the thread.
struct RunLimits {
  int64_t frames = -1;
  int64_t seconds = -1;
};

// A signal descriptor for SIGTERM, blocked in every thread started after it.
int TermSignalDescriptor() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  return signalfd(-1, &set, SFD_CLOEXEC);
}

// Starts the thread, waits for the frame count, the seconds or SIGTERM, stops
// the thread and prints how it ended and the values the session left.
void RunStream(StreamProbeClient& client, const RunLimits& limits, int term) {
  client.SetFrameLimit(limits.frames);
  if (!client.Start()) throw UsageError("the stream thread did not start");
  const std::shared_ptr<compat::Event> end = client.EndEvent();
  std::vector<compat::Waitable> waits{client.Enough(), *end};
  if (term >= 0) waits.push_back(compat::Waitable::Readable(term));
  const int timeout = limits.seconds >= 0 ? static_cast<int>(limits.seconds * 1000) : compat::kInfinite;
  const int why = compat::WaitAny(waits, timeout);
  const char* reason = why == 0 ? "frames" : why == 1 ? "ended" : why == 2 ? "signal" : "seconds";
  const auto stop = Clock::now();
  const bool ended = client.WaitFor(30000);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - stop).count();
  client.Close();
  std::cout << "end\t" << reason << "\tpictures " << client.Pictures() << "\taudio " << client.AudioFrames()
            << "\tthread " << (ended ? "ended" : "running") << "\tstop ms " << ms << "\n"
            << "receiveTimeoutMs\t" << client.receiveTimeoutMs << "\n"
            << "keepAliveIntervalMs\t" << client.keepAliveIntervalMs << "\n"
            << "keepAliveMethod\t" << client.keepAliveMethod << "\n"
            << "lostPacketsTotal\t" << client.lostPacketsTotal << "\n"
            << "hostText\t" << client.hostText << "\n"
            << "hostAddress\t" << Zantor::WideToAnsi(client.hostAddress.GetText()) << "\n";
  if (!ended) throw ExitCode(3);
}

// The options both commands take; true when `args[i]` was one.
bool TakeLimit(const Args& args, size_t& i, RunLimits& limits) {
  if (args[i] == "--frames") {
    limits.frames = ToInt(OptionValue(args, i));
  } else if (args[i] == "--seconds") {
    limits.seconds = ToInt(OptionValue(args, i));
  } else {
    return false;
  }
  return true;
}

// rtsp <url> [options] <out folder>
void Stream(const Args& args) {
  NeedArgs(args, 2);
  RunLimits limits;
  const int term = TermSignalDescriptor();
  Zantor::ReferencePointer<StreamProbeClient> client(new StreamProbeClient(args.back()));
  client->url = args[0];
  // Audio is set up unless --no-audio says otherwise.
  client->settings.noAudio = false;
  for (size_t i = 1; i + 1 < args.size(); ++i) {
    const std::string& arg = args[i];
    auto number = [&]() { return static_cast<int32_t>(ToInt(OptionValue(args, i))); };
    if (TakeLimit(args, i, limits) || TakeSessionOption(args, i, *client)) {
    } else if (arg == "--reconnect-delay") {
      client->reconnectDelayMs = number();
    } else if (arg == "--quick-delay") {
      client->quickReconnectDelayMs = number();
    } else if (arg == "--prefer-get-parameter") {
      client->settings.preferSetParameter = false;
    } else if (arg == "--reconnect-at-post-exhaustion") {
      client->settings.reconnectAtPostExhaustion = true;
    } else if (arg == "--tunnel-stop-pause") {
      client->tunnelStopPauseMs = number();
    } else {
      throw UsageError("unknown option: " + arg);
    }
  }
  Zantor::SetPasswordBlobDecoder(PlainPassword);
  SetRtspEndpoint(*client);
  try {
    RunStream(*client, limits, term);
  } catch (...) {
    Zantor::SetPasswordBlobDecoder(nullptr);
    throw;
  }
  Zantor::SetPasswordBlobDecoder(nullptr);
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw UsageError("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// rtsp-params <sdp> <video setup answer> <audio setup answer> <mode 8|9|10> <out folder>
// [--frames n] [--seconds s] [--receive-timeout ms]: the owner's stream
// parameters, the ports and addresses the answers name as its configured
// ones, then the thread in that mode.
void StreamParameters(const Args& args) {
  NeedArgs(args, 5);
  const int64_t mode = ToInt(args[3]);
  if (mode < 8 || mode > 10) throw UsageError("mode 8, 9 or 10 expected: " + args[3]);
  RunLimits limits;
  int32_t receive_timeout = -2;
  for (size_t i = 5; i < args.size(); ++i) {
    if (TakeLimit(args, i, limits)) continue;
    if (args[i] != "--receive-timeout") throw UsageError("unknown option: " + args[i]);
    receive_timeout = static_cast<int32_t>(ToInt(OptionValue(args, i)));
  }
  const int term = TermSignalDescriptor();
  Zantor::ReferencePointer<StreamProbeClient> client(new StreamProbeClient(args[4]));
  if (receive_timeout != -2) client->receiveTimeoutMs = receive_timeout;
  client->settings.transport = static_cast<Zantor::RtspTransport>(mode);
  client->settings.noAudio = false;
  client->SetStreamParameter(ReadText(args[1]), ReadText(args[2]), ReadText(args[0]));
  auto& settings = client->settings;
  settings.videoMulticastAddress = client->media.videoAddress;
  settings.videoClientPort = client->media.videoRtpPort;
  settings.audioMulticastAddress = client->media.audioAddress;
  settings.audioClientPort = client->media.audioRtpPort;
  std::cout << "hostText\t" << client->hostText << "\n"
            << "video\t" << settings.videoMulticastAddress << '\t' << settings.videoClientPort << "\n"
            << "audio\t" << settings.audioMulticastAddress << '\t' << settings.audioClientPort << std::endl;
  RunStream(*client, limits, term);
}

const Command kCommands[] = {
    {"rtsp",
     "<url> [--transport n] [--user u --password p] [--no-audio] [--skip-options] [--preemptive] "
     "[--reconnect-delay ms] [--quick-delay ms] [--receive-timeout ms] [--prefer-get-parameter] "
     "[--reconnect-at-post-exhaustion] [--tunnel-stop-pause ms] [--frames n] [--seconds s] <out folder>",
     Stream},
    {"rtsp-params",
     "<sdp> <video setup answer> <audio setup answer> <mode 8|9|10> <out folder> [--frames n] [--seconds s] "
     "[--receive-timeout ms]",
     StreamParameters},
};

ProbeCommands registered(kCommands);

}  // namespace

}  // namespace zantor_probe
