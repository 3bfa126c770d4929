// Commands for the RTSP client's object: step codes, the tuning values read
// from the registry, the per-connection log file and the command exchanges.
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>

#include "framework/comm/http_support.h"
#include "framework/probe/probe.h"
#include "framework/probe/rtsp_probe_options.h"
#include "framework/rtsp/rtsp_client.h"

namespace zantor_probe {

namespace {

// A client without an owner behind it: steps go nowhere.
class ProbeRtspClient : public Zantor::RtspClient {
 public:
  explicit ProbeRtspClient(const std::string& thread_name) : RtspClient(thread_name) {}
  void OnStep(const Zantor::Buffer::PtrType& /*buffer*/, Zantor::RtspStep /*step*/, int32_t /*timestamp*/) override {}
};

const char* BoolText(bool value) {
  return value ? "true" : "false";
}

// rtsp-steps: code, TAB, text, TAB, picture flag (1 or 0), for -1 to 70.
void Steps(const Args& /*args*/) {
  for (int32_t code = -1; code <= 70; ++code) {
    std::cout << code << '\t' << Zantor::RtspStepAsString(code) << '\t'
              << (Zantor::RtspClient::IsPictureStep(code) ? 1 : 0) << "\n";
  }
}

// rtsp-settings: a new client reads its settings; prints "name<TAB>value" per value in effect.
void Settings(const Args& /*args*/) {
  Zantor::ReferencePointer<ProbeRtspClient> client(new ProbeRtspClient(""));
  client->ReadRtspSettings();
  std::cout << "logIntervalSequenceError\t" << client->logIntervalSequenceError << "\n"
            << "logIntervalDoublePacket\t" << client->logIntervalDoublePacket << "\n"
            << "disconnectAtBigSequenceDifference\t" << BoolText(client->disconnectAtBigSequenceDifference) << "\n"
            << "allowedDoublePacketDifference\t" << client->allowedDoublePacketDifference << "\n"
            << "allowedDifferenceBeforeDisconnect\t" << client->allowedDifferenceBeforeDisconnect << "\n"
            << "enableAac\t" << BoolText(client->enableAac) << "\n"
            << "discardDamagedVideo\t" << BoolText(client->settings.discardDamagedVideo) << "\n";
}

// "address:port" of --mcast.
void ParseEndpoint(const std::string& text, std::string& address, int32_t& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) throw UsageError("address:port expected: " + text);
  address = text.substr(0, colon);
  port = static_cast<int32_t>(ToInt(text.substr(colon + 1)));
}

// rtsp-log <host> <thread name> <url> [--params] [--nolog] [--mcast video:port[,audio:port]]
// [--detail] <line>...: opens the log as a connection start does and writes
// the lines (--detail makes the next line a detail line); prints the file's
// path or "no file".
void Log(const Args& args) {
  NeedArgs(args, 3);
  Zantor::ReferencePointer<ProbeRtspClient> client(new ProbeRtspClient(args[1]));
  client->hostText = args[0];
  client->url = args[2];
  bool from_parameters = false;
  bool detail = false;
  std::vector<std::pair<std::string, bool>> lines;
  for (size_t i = 3; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--params") {
      from_parameters = true;
    } else if (arg == "--nolog") {
      client->settings.noLog = true;
    } else if (arg == "--detail") {
      detail = true;
    } else if (arg == "--mcast") {
      NeedArgs(args, i + 2);
      const std::string endpoints = args[++i];
      const size_t comma = endpoints.find(',');
      ParseEndpoint(endpoints.substr(0, comma), client->media.videoAddress, client->media.videoRtpPort);
      if (comma != std::string::npos) {
        ParseEndpoint(endpoints.substr(comma + 1), client->media.audioAddress, client->media.audioRtpPort);
      }
    } else {
      lines.emplace_back(arg, detail);
      detail = false;
    }
  }
  client->OpenRtspLog(from_parameters);
  for (const auto& [line, is_detail] : lines) client->rtspLog.WriteLine(line, is_detail);
  const std::string file = client->rtspLog.FileName();
  std::cout << (file.empty() ? "no file" : file) << "\n";
}

// Bytes as one line: printable ASCII as it is, "\\", "\r", "\n" and "\xNN" for the rest.
std::string Escaped(const uint8_t* bytes, size_t size) {
  std::ostringstream out;
  for (size_t i = 0; i < size; ++i) {
    const uint8_t c = bytes[i];
    if (c == '\\') {
      out << "\\\\";
    } else if (c == '\r') {
      out << "\\r";
    } else if (c == '\n') {
      out << "\\n";
    } else if (c >= 0x20 && c < 0x7F) {
      out << static_cast<char>(c);
    } else {
      out << "\\x" << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(c) << std::dec;
    }
  }
  return out.str();
}

std::string Hex(const std::vector<uint8_t>& bytes) {
  std::ostringstream out;
  for (const uint8_t c : bytes) out << std::hex << std::setw(2) << std::setfill('0') << static_cast<int>(c);
  return out.str();
}

// "step<TAB>command<TAB>code<TAB>answer length" and, with --answers, "answer<TAB>command<TAB>escaped bytes".
void PrintStep(const ProbeRtspClient& client, const char* command, Zantor::RtspStep step,
               const Zantor::Buffer::PtrType& answer, bool answers) {
  std::cout << "step\t" << command << '\t' << static_cast<int32_t>(step) << '\t' << client.lastAnswerLength << "\n";
  if (answers) {
    std::cout << "answer\t" << command << '\t'
              << (answer ? Escaped(answer->Data(), answer->DataSize()) : std::string()) << "\n";
  }
}

void PrintState(ProbeRtspClient& client) {
  const auto& media = client.media;
  client.BuildKeepAliveRequest();
  std::cout << "sessionId\t" << client.sessionId << "\n"
            << "sessionTimeout\t" << client.sessionTimeout << "\n"
            << "keepAliveIntervalMs\t" << client.keepAliveIntervalMs << "\n"
            << "keepAliveMethod\t" << client.keepAliveMethod << "\n"
            << "streamType\t" << client.streamType << "\n"
            << "transport\t" << static_cast<int32_t>(client.settings.transport) << "\n"
            << "channels\t" << int(client.videoRtpChannel) << ' ' << int(client.videoRtcpChannel) << ' '
            << int(client.audioRtpChannel) << ' ' << int(client.audioRtcpChannel) << "\n"
            << "videoPorts\t" << media.videoRtpPort << ' ' << media.videoRtcpPort << "\n"
            << "audioPorts\t" << media.audioRtpPort << ' ' << media.audioRtcpPort << "\n"
            << "videoAddress\t" << media.videoAddress << "\n"
            << "contentBase\t" << client.contentBase << "\n"
            << "videoControl\t" << client.videoControl << "\n"
            << "videoSdpPort\t" << media.videoSdpPort << "\n"
            << "videoPayloadType\t" << media.videoPayloadType << "\n"
            << "videoCodec\t" << media.videoCodec << "\n"
            << "videoClockRate\t" << media.videoClockRate << "\n"
            << "sps\t" << Hex(media.sps) << "\n";
  for (const auto& [id, unit] : media.ppsById) std::cout << "pps\t" << id << '\t' << Hex(unit) << "\n";
  std::cout << "vps\t" << Hex(media.vps) << "\n"
            << "tileCount\t" << media.tileCount << "\n"
            << "jpegSize\t" << client.jpegWidth << ' ' << client.jpegHeight << "\n"
            << "audioAnnounced\t" << BoolText(client.audioAnnounced) << "\n"
            << "audioControl\t" << client.audioControl << "\n"
            << "audioPayloadType\t" << media.audioPayloadType << "\n"
            << "audioCodec\t" << media.audioCodec << "\n"
            << "audioClockRate\t" << media.audioClockRate << "\n"
            << "hostText\t" << client.hostText << "\n"
            << "dataLine\t" << client.dataLine << "\n";
}

// rtsp-exchange <url> [--transport n] [--user u --password p] [--skip-options] [--preemptive]
// [--no-audio] [--answers] [--receive-timeout ms]: OPTIONS, DESCRIBE and SETUP on one
// connection as a session runs them; prints the steps and what the answers set.
void Exchange(const Args& args) {
  NeedArgs(args, 1);
  Zantor::ReferencePointer<ProbeRtspClient> client(new ProbeRtspClient(""));
  client->url = args[0];
  client->settings.noAudio = false;
  bool answers = false;
  for (size_t i = 1; i < args.size(); ++i) {
    if (TakeSessionOption(args, i, *client)) continue;
    if (args[i] != "--answers") throw UsageError("unknown option: " + args[i]);
    answers = true;
  }
  Zantor::SetPasswordBlobDecoder(PlainPassword);
  const std::string address = SetRtspEndpoint(*client);
  client->OpenRtspLog(false);
  client->rtspConnector = std::make_unique<Zantor::TCPConnector>();
  if (!client->rtspConnector->ConnectTo(client->hostAddress, nullptr)) {
    std::cout << "connect failed\t" << address << "\n";
    return;
  }
  client->rtspConnection = client->rtspConnector->Socket();
  client->rtspConnection->SelectEvents(1 | 4);
  if (client->settings.preemptiveBasicAuth) client->basicCredentials = client->BuildBasicCredentials();

  if (!client->settings.skipOptions) {
    const Zantor::RtspStep step = client->SendOptions();
    PrintStep(*client, "OPTIONS", step, client->optionsAnswer, answers);
  }
  Zantor::RtspStep step = client->SendDescribe();
  PrintStep(*client, "DESCRIBE", step, client->describeAnswer, answers);
  if (step == Zantor::RtspStep::DescribeOK) {
    Zantor::RtspStep audio_step = Zantor::RtspStep::SetupAudioError;
    step = client->SendSetup(audio_step);
    PrintStep(*client, "SETUP", step, client->videoSetupAnswer, answers);
    if (step == Zantor::RtspStep::SetupOK && client->audioSetupAnswer) {
      PrintStep(*client, "SETUP-AUDIO", audio_step, client->audioSetupAnswer, answers);
    }
  }
  PrintState(*client);
  client->rtspConnection = nullptr;
  client->rtspConnector.reset();
  Zantor::SetPasswordBlobDecoder(nullptr);
}

}  // namespace

const std::string& OptionValue(const Args& args, size_t& i) {
  NeedArgs(args, i + 2);
  return args[++i];
}

bool TakeSessionOption(const Args& args, size_t& i, Zantor::RtspClient& client) {
  const std::string& arg = args[i];
  if (arg == "--transport") {
    client.settings.transport = static_cast<Zantor::RtspTransport>(ToInt(OptionValue(args, i)));
  } else if (arg == "--user") {
    client.userName = OptionValue(args, i);
  } else if (arg == "--password") {
    const std::string& text = OptionValue(args, i);
    client.password.assign(text.begin(), text.end());
  } else if (arg == "--skip-options") {
    client.settings.skipOptions = true;
  } else if (arg == "--preemptive") {
    client.settings.preemptiveBasicAuth = true;
  } else if (arg == "--no-audio") {
    client.settings.noAudio = true;
  } else if (arg == "--receive-timeout") {
    client.receiveTimeoutMs = static_cast<int32_t>(ToInt(OptionValue(args, i)));
  } else {
    return false;
  }
  return true;
}

std::string SetRtspEndpoint(Zantor::RtspClient& client) {
  const size_t scheme = client.url.find("://");
  const std::string authority = client.url.substr(scheme == std::string::npos ? 0 : scheme + 3);
  const std::string host = Zantor::RtspClient::UrlHost(authority);
  const size_t colon = authority.find(':', authority.find(host));
  // Without a port: the RTSP port, or the HTTP or HTTPS port of a tunnel.
  const Zantor::RtspTransport transport = client.settings.transport;
  const int64_t default_port = transport == Zantor::RtspTransport::HttpTunnel    ? 80
                               : transport == Zantor::RtspTransport::HttpsTunnel ? 443
                                                                                 : 554;
  const int64_t port = colon != std::string::npos && colon < authority.find('/')
                           ? ToInt(authority.substr(colon + 1, authority.find('/') - colon - 1))
                           : default_port;
  client.hostText = host;
  const std::string address = host + ":" + std::to_string(port);
  client.hostAddress = Zantor::IPAddress(std::u16string(address.begin(), address.end()));
  return address;
}

namespace {

const Command kCommands[] = {
    {"rtsp-steps", "", Steps},
    {"rtsp-settings", "", Settings},
    {"rtsp-log",
     "<host> <thread name> <url> [--params] [--nolog] [--mcast video:port[,audio:port]] [--detail] <line>...",
     Log},
    {"rtsp-exchange",
     "<url> [--transport n] [--user u --password p] [--skip-options] [--preemptive] [--no-audio] [--answers] "
     "[--receive-timeout ms]",
     Exchange},
};

ProbeCommands registered(kCommands);

}  // namespace

}  // namespace zantor_probe
