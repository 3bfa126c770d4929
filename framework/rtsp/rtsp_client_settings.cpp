// The tuning values read at every connection start and the log file of a connection.
#include <sstream>

#include "framework/base/registry.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

constexpr const char* kMainKey = "SOFTWARE\\Quandrel\\PLX\\RTSPParameters";
// A file name longer than this cannot be created.
constexpr size_t kMaxFileName = 255;

// Reads a number (a negative one becomes the default) and writes back the value in effect.
int32_t ReadCount(const RegistryKey& key, const char* name, int32_t def) {
  int32_t value = def;
  key.ReadInteger("", name, value, def);
  if (value < 0) value = def;
  key.WriteInteger("", name, value);
  return value;
}

bool ReadFlag(const RegistryKey& key, const char* name) {
  bool value = false;
  key.ReadBool("", name, value, false);
  key.WriteInteger("", name, value ? 1 : 0);
  return value;
}

// A text from the network or the setup as part of a file name: no folder
// separators, no control bytes.
std::string FileNamePart(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20) c = '_';
  }
  return out;
}

// The thread's name with the characters a file name cannot hold as "_", and "_".
std::string ThreadPrefix(const std::string& name) {
  std::string out = name;
  for (char& c : out) {
    if (std::string_view("\\/:*?\"<>|").find(c) != std::string_view::npos) c = '_';
  }
  return out + "_";
}

// Cuts the text to at most `size` bytes without splitting a UTF-8 sequence.
void CutUtf8(std::string& text, size_t size) {
  if (text.size() <= size) return;
  while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) --size;
  text.resize(size);
}

}  // namespace

void RtspClient::ReadRtspSettings() {
  rtspLog.ReadSettings("Log.EnableLog");
  const RegistryKey main(kMainKey);
  const RegistryKey debug(kLogKey);
  logIntervalSequenceError = ReadCount(debug, "LogInterval.SequenceError", 500);
  logIntervalDoublePacket = ReadCount(debug, "LogInterval.DoublePaket", 500);
  disconnectAtBigSequenceDifference = ReadFlag(main, "SequenceError.EnableDisconnectAtBigDifference");
  allowedDoublePacketDifference = ReadCount(main, "SequenceError.DiffAllowedDoublePaket", 100);
  allowedDifferenceBeforeDisconnect = ReadCount(main, "SequenceError.DifferenceAllowedBeforeDisconnect", 100);
  enableAac = ReadFlag(main, "Enable.AAC");
  const bool overwrite = ReadFlag(main, "DiscardDamagedVideo.OverwritePluginSettings");
  const bool discard = ReadFlag(main, "DiscardDamagedVideo.EnableIfOverwriteIsSet");
  if (overwrite) settings.discardDamagedVideo = discard;
}

void RtspClient::OpenRtspLog(bool from_stream_parameters) {
  ReadRtspSettings();
  if (settings.noLog) rtspLog.SetEnabled(false);
  if (hostText.empty() || !rtspLog.Enabled()) return;

  std::string head = "Log_from_" + FileNamePart(hostText);
  if (!media.videoAddress.empty()) {
    head += "_MCVideo_" + FileNamePart(media.videoAddress) + "_port_" + std::to_string(media.videoRtpPort);
    if (!media.audioAddress.empty()) {
      head += "_MCAudio_" + FileNamePart(media.audioAddress) + "_port_" + std::to_string(media.audioRtpPort);
    }
  }
  const std::string& thread_name = Name();
  head += "_" + (!thread_name.empty() ? ThreadPrefix(thread_name)
                                      : std::string(from_stream_parameters ? "PlxClient_" : "PlxServer_"));
  std::ostringstream object;
  object << static_cast<const void*>(this);
  const std::string tail = "ObjectId_" + object.str() + ".txt";
  CutUtf8(head, kMaxFileName - tail.size());
  rtspLog.Open(false, head + tail, "RTSPlogs");

  rtspLog.WriteLine(from_stream_parameters ? hostText : url, false);
  rtspLog.WriteLine(settings.discardDamagedVideo
                        ? "Damaged pictures in due to network transmission lost will be dropped!"
                        : "Damaged pictures in due to network transmission lost will be forwarded!",
                    false);
  rtspLog.WriteLine(settings.sendRtcp ? "Sending of RTCP!" : "No Sending of RTCP!", false);
}

}  // namespace Zantor
