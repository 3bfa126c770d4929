// The stream description of a DESCRIBE answer and the video parameter sets.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string_view>

#include "framework/base/base64.h"
#include "framework/base/hevc_parameter_sets.h"
#include "framework/rtsp/header_value.h"
#include "framework/rtsp/pooled_buffer.h"
#include "framework/rtsp/rtsp_client.h"
#include "framework/rtsp/rtsp_texts.h"

namespace Zantor {

namespace {

constexpr const char* kPlatformStreamer = "Quandrel GmbH RTSP-Streamer";
constexpr const char* kHostStart = "<QR-RTSP-Info>IpOnlyStart=";
constexpr const char* kHostEnd = "<QR-RTSP-Info>IpOnlyEnd";
// Longest encoding name an rtpmap line may carry.
constexpr size_t kMaxEncodingName = 63;

const char* const kSupportedCodecs[] = {"H264", "h264", "H265", "h265", "vnd.onvif.metadata", "METADATA"};

// "Unsupported video format." and its five companions, joined by LF CR.
const char* const kUnsupportedParts[] = {
    "Unsupported video format.",
    "Please change settings within camera to H.264 or MJPEG.",
    "",
    "",
    "Dieses Videoformat wird nicht unterst\xFCtzt.",
    "Bitte \xE4ndern Sie die Einstellung der Kamera in H.264 oder MJPEG.",
};

std::string_view View(const Buffer& buffer) {
  return std::string_view(reinterpret_cast<const char*>(buffer.Data()), buffer.DataSize());
}

bool Contains(const Buffer& buffer, std::string_view text) {
  return View(buffer).find(text) != std::string_view::npos;
}

// An encoding name: after blanks, the bytes up to "/" (`to_slash`) or up to
// the next blank; false when there is none or it is longer than the limit.
bool ScanName(const char*& at, bool to_slash, std::string& name) {
  while (*at != '\0' && std::isspace(static_cast<unsigned char>(*at))) ++at;
  const size_t length = to_slash ? std::strcspn(at, "/") : std::strcspn(at, " \t\n\v\f\r");
  if (length == 0 || length > kMaxEncodingName) return false;
  name.assign(at, length);
  at += length;
  return true;
}

// "/" and an unsigned decimal number as %u reads it.
bool ScanSlashNumber(const char*& at, uint32_t& number) {
  if (*at != '/') return false;
  unsigned value = 0;
  int used = 0;
  if (std::sscanf(at + 1, "%u%n", &value, &used) != 1) return false;
  number = value;
  at += 1 + used;
  return true;
}

// The rtpmap value: " %[^/]/%u/%u" (with `channels`), " %[^/]/%u", then " %s".
bool ScanRtpmap(const std::string& value, bool with_channels, std::string& name, uint32_t& rate) {
  uint32_t number = 0;
  if (with_channels) {
    const char* at = value.c_str();
    if (ScanName(at, true, name) && ScanSlashNumber(at, rate) && ScanSlashNumber(at, number)) return true;
  }
  const char* at = value.c_str();
  if (ScanName(at, true, name) && ScanSlashNumber(at, rate)) return true;
  at = value.c_str();
  return ScanName(at, false, name);
}

// "%hu RTP/AVP %u" of a media line.
void ScanMediaLine(const std::string& value, uint16_t& port, uint32_t& payload_type) {
  unsigned short scanned_port = 0;
  unsigned scanned_type = 0;
  const int count = std::sscanf(value.c_str(), "%hu RTP/AVP %u", &scanned_port, &scanned_type);
  if (count >= 1) port = scanned_port;
  if (count >= 2) payload_type = scanned_type;
}

// The items of `text` between `separator`s, empty ones left out.
std::vector<std::string> SplitItems(const std::string& text, char separator) {
  std::vector<std::string> items;
  size_t from = 0;
  while (from <= text.size()) {
    size_t to = text.find(separator, from);
    if (to == std::string::npos) to = text.size();
    if (to > from) items.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  return items;
}

// The position after the first `key`, the start of its media section's lines
// (FindLineValue gives 0 for a key with an empty value).
size_t SectionStart(const Buffer& answer, const std::string& key) {
  const size_t found = View(answer).find(key);
  return found == std::string_view::npos ? 0 : found + key.size();
}

// Where the media section that holds `position` ends: at the next line that
// begins with "m=", else at the end of the answer.
size_t SectionEnd(const Buffer& answer, size_t position) {
  const std::string_view text = View(answer);
  const size_t next = text.find("\nm=", position);
  return next == std::string_view::npos ? text.size() : next + 1;
}

// FindLineValue of a key that begins in [start, end); -1 (the value empty)
// when it begins elsewhere.
int32_t FindLineValueIn(const Buffer& answer, const std::string& key, size_t start, size_t end, std::string& value) {
  value.clear();
  const size_t found = View(answer).find(key, start);
  if (found == std::string_view::npos || found >= end) return -1;
  return RtspClient::FindLineValue(answer, key, static_cast<int32_t>(found), value);
}

// The rtpmap key of a payload type: the number and a space, so 9 does not find 96.
std::string RtpmapKey(uint32_t payload_type) {
  return "a=rtpmap:" + std::to_string(payload_type) + " ";
}

int32_t TileCount(const H26x::hevc_picture_parameter_set& pps) {
  if (!pps.tiles_enabled_flag) return 1;
  return static_cast<int32_t>((pps.num_tile_columns_minus1 + 1) * (pps.num_tile_rows_minus1 + 1));
}

}  // namespace

std::string JoinRefusalParts(const char* const* parts, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += "\n\r";
    text += parts[i];
  }
  return text;
}

std::string UnsupportedMediumText(const std::string& name, uint32_t payload_type) {
  return JoinRefusalParts(kUnsupportedParts, std::size(kUnsupportedParts)) + "\n\r\n\rVideoFormat: " + name + " " +
         std::to_string(payload_type);
}

void ReplaceAnswer(Buffer::PtrType& answer, const std::string& text) {
  answer = NewPooledBuffer(kAnswerCapacity);
  answer->Append(text.data(), text.size());
}

int32_t RtspClient::FindLineValue(const Buffer& answer, const std::string& key, int32_t start, std::string& value) {
  value.clear();
  const std::string_view text = View(answer);
  if (start < 0 || key.empty() || static_cast<size_t>(start) > text.size()) return -1;
  const size_t found = text.find(key, static_cast<size_t>(start));
  if (found == std::string_view::npos) return -1;
  const size_t from = found + key.size();
  size_t to = text.find('\n', from);
  if (to == std::string_view::npos) to = text.size();
  value.assign(text.substr(from, to - from));
  if (value.size() >= 2 && value.back() == '\r') value.pop_back();
  return value.empty() ? 0 : static_cast<int32_t>(from);
}

int32_t RtspClient::FindKeyValue(const std::string& text, const std::string& key, std::string& value) {
  value.clear();
  const size_t found = text.find(key);
  if (found == std::string::npos) return -1;
  value = text.substr(found + key.size());
  return static_cast<int32_t>(found);
}

void RtspClient::ParseSpropParameterSets(const std::string& list) {
  for (const std::string& item : SplitItems(list, ',')) {
    std::vector<uint8_t> unit;
    Base64Decode(item, unit);  // bytes before a foreign character are kept
    if (unit.empty()) continue;
    const int32_t type = unit[0] & 0x1F;
    if (type == 7) {
      media.sps = unit;
    } else if (type == 8) {
      const int32_t id = H264PpsId(unit.data(), unit.size());
      if (id >= 0) media.ppsById[id] = unit;
    }
  }
}

void RtspClient::ParseHevcParameters(const Buffer& answer) {
  std::string line;
  FindLineValue(answer, "a=fmtp:" + std::to_string(media.videoPayloadType) + " ", 0, line);
  for (const std::string& item : SplitItems(line, ';')) {
    std::string value;
    if (FindKeyValue(item, "sprop-parameter-sets=", value) >= 0) ParseSpropParameterSets(value);
    if (FindKeyValue(item, "sprop-depack-buf-nalus", value) >= 0) media.hasDonFields = true;
    if (FindKeyValue(item, "sprop-vps=", value) >= 0 || FindKeyValue(item, "sprop_vps=", value) >= 0) {
      media.vps.clear();
      Base64Decode(value, media.vps);
    }
    if (FindKeyValue(item, "sprop-sps=", value) >= 0) {
      media.sps.clear();
      Base64Decode(value, media.sps);
    }
    if (FindKeyValue(item, "sprop-pps=", value) >= 0) {
      std::vector<uint8_t> unit;
      Base64Decode(value, unit);
      if (StoreHevcPps(unit.data(), unit.size())) {
        rtspLog.WriteLine("H265 found Tiles: " + std::to_string(media.tileCount), false);
      } else {
        rtspLog.WriteLine("H265 not able to detect Tiles. Use 1", false);
      }
    }
  }
}

bool RtspClient::StoreHevcPps(const uint8_t* unit, size_t length) {
  H26x::hevc_picture_parameter_set pps;
  if (!pps.Read(unit, length)) {
    media.tileCount = 1;
    return false;
  }
  media.ppsById[static_cast<int32_t>(pps.pps_pic_parameter_set_id)].assign(unit, unit + length);
  media.tileCount = TileCount(pps);
  return true;
}

RtspStep RtspClient::ParseSdp(Buffer::PtrType& answer) {
  if (!answer || !Contains(*answer, "application/sdp")) return RtspStep::DescribeError;
  media.Reset();
  FindHeaderValue(answer.Get(), "Content-Base: ", "\r\n", contentBase, 0);
  if (contentBase.empty()) FindHeaderValue(answer.Get(), "Content-base: ", "\r\n", contentBase, 0);
  std::string value;
  FindLineValue(*answer, "a=tool:", 0, value);
  const bool from_platform_streamer = value == kPlatformStreamer;

  std::string media_line;
  const int32_t position = FindLineValue(*answer, settings.firstMediaLine, 0, media_line);
  if (position < 0) return RtspStep::DescribeError;
  rtspLog.WriteLine("Found mVideo: " + media_line, false);
  ScanMediaLine(media_line, media.videoSdpPort, media.videoPayloadType);
  // The video section's own lines; without a control line of its own the
  // session's (the lines before the first medium) holds.
  const size_t video_start = SectionStart(*answer, settings.firstMediaLine);
  const size_t video_end = SectionEnd(*answer, video_start);
  if (FindLineValueIn(*answer, "a=control:", video_start, video_end, videoControl) < 0) {
    FindLineValueIn(*answer, "a=control:", 0, SectionEnd(*answer, 0), videoControl);
  }

  if (hostText.empty()) {
    const std::string_view text = View(*answer);
    const size_t start = text.find(kHostStart);
    if (start != std::string_view::npos) {
      const size_t from = start + std::strlen(kHostStart);
      const size_t end = text.find(kHostEnd, from);
      hostText.assign(text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
    }
  }

  if (FindLineValueIn(*answer, RtpmapKey(media.videoPayloadType), video_start, video_end, value) >= 0) {
    if (!ScanRtpmap(value, false, media.videoCodec, media.videoClockRate)) return RtspStep::DescribeError;
    rtspLog.WriteLine("VideoPayloadCodecName: " + media.videoCodec, false);
  }

  const std::string& codec = media.videoCodec;
  const bool supported = media.videoPayloadType == 26 ||
                         std::find(std::begin(kSupportedCodecs), std::end(kSupportedCodecs), codec) !=
                             std::end(kSupportedCodecs) ||
                         (media.videoPayloadType == 32 && from_platform_streamer);
  if (!supported) {
    ReplaceAnswer(answer, UnsupportedMediumText(codec, media.videoPayloadType));
    return RtspStep::MediaNotSupported;
  }

  if (media.videoPayloadType == 26) {
    jpegWidth = jpegHeight = 0;
    media.videoClockRate = 90000;
    unsigned width = 0;
    unsigned height = 0;
    int scanned = 0;
    if (FindLineValueIn(*answer, "a=framesize:26 ", video_start, video_end, value) >= 0) {
      scanned = std::sscanf(value.c_str(), " %u-%u", &width, &height);
    } else if (FindLineValueIn(*answer, "a=x-dimensions:", video_start, video_end, value) >= 0) {
      scanned = std::sscanf(value.c_str(), " %u,%u", &width, &height);
    }
    if (scanned >= 1) jpegWidth = width;
    if (scanned >= 2) jpegHeight = height;
  }
  if (codec == "H264" || codec == "h264") {
    FindLineValue(*answer, "sprop-parameter-sets=", 0, value);
    ParseSpropParameterSets(value);
  }
  if (codec == "H265" || codec == "h265") ParseHevcParameters(*answer);

  if (!settings.noAudio) {
    std::string audio_line;
    const int32_t audio = FindLineValue(*answer, settings.secondMediaLine, 0, audio_line);
    if (audio < 0) {
      audioAnnounced = false;
    } else {
      ScanMediaLine(audio_line, media.audioSdpPort, media.audioPayloadType);
      const size_t audio_start = SectionStart(*answer, settings.secondMediaLine);
      const size_t audio_end = SectionEnd(*answer, audio_start);
      audioAnnounced = FindLineValueIn(*answer, "a=control:", audio_start, audio_end, audioControl) >= 0;
      if (FindLineValueIn(*answer, RtpmapKey(media.audioPayloadType), audio_start, audio_end, value) >= 0 &&
          !ScanRtpmap(value, true, media.audioCodec, media.audioClockRate)) {
        return RtspStep::DescribeError;
      }
    }
  }
  FindLineValue(*answer, "m=data", 0, dataLine);
  return RtspStep::DescribeOK;
}

void RtspClient::StartNalUnit() {
  if (videoFrame->DataSize() > 0) {
    AppendToFrame(startCode.data(), startCode.size());
    return;
  }
  if (!media.sps.empty() && !media.ppsById.empty()) SetFrameStart(true);
  if (frameStep == RtspStep::PictureH265I && !media.vps.empty()) {
    AppendToFrame(startCode.data(), startCode.size());
    AppendToFrame(media.vps.data(), media.vps.size());
  }
  AppendToFrame(startCode.data(), startCode.size());
  AppendToFrame(media.sps.data(), media.sps.size());
  AppendToFrame(startCode.data(), startCode.size());
  for (const auto& [id, unit] : media.ppsById) {
    AppendToFrame(unit.data(), unit.size());
    AppendToFrame(startCode.data(), startCode.size());
  }
}

}  // namespace Zantor
