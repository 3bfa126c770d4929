// Commands for the RTSP client's object: step codes, the tuning values read
// from the registry and the per-connection log file.
#include <iostream>
#include <string>

#include "framework/probe/probe.h"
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

const Command kCommands[] = {
    {"rtsp-steps", "", Steps},
    {"rtsp-settings", "", Settings},
    {"rtsp-log",
     "<host> <thread name> <url> [--params] [--nolog] [--mcast video:port[,audio:port]] [--detail] <line>...",
     Log},
};

ProbeCommands registered(kCommands);

}  // namespace

}  // namespace zantor_probe
