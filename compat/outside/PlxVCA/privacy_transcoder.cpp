// The stand-in's privacy transcoder. It masks nothing: a transcoded chunk is
// the input's media header (header length 80, the chunk size at 12..15), a
// 56-byte codec part whose byte 33 is 0 for an input of frame type 0 and 1
// otherwise, and the payload "PLXVCA", the CRC-32 of the input payload and
// the number of DecompressOnly calls since the last Transcode (both uint32
// little-endian).
//
// Every call appends a line to the file named by HALCYRA_PLXVCA_CONTROL:
// "create <quality>", "init <text>" (CR, LF and backslash escaped as \r, \n
// and \\), "decompress <length>",
// "transcode <length> <type>", "release". The file's first line may ask for
// "no-object" (the factory gives none), "refuse-init" or "fail-transcode"
// (Transcode answers 7).
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/dbi/backup/plx_vca.h"

namespace {

constexpr uint32_t kHeaderLength = 80;
constexpr uint32_t kPayloadLength = 14;
constexpr int32_t kTranscodeFailure = 7;

const char* ControlPath() {
  const char* path = std::getenv("HALCYRA_PLXVCA_CONTROL");
  return path != nullptr && *path != '\0' ? path : nullptr;
}

void AppendLine(const std::string& line) {
  const char* path = ControlPath();
  if (path == nullptr) return;
  if (FILE* file = std::fopen(path, "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

bool Requested(const char* request) {
  const char* path = ControlPath();
  if (path == nullptr) return false;
  std::ifstream file(path);
  std::string first;
  std::getline(file, first);
  if (!first.empty() && first.back() == '\r') first.pop_back();
  return first == request;
}

std::string Utf8(const char16_t* text) {
  std::string out;
  for (; *text != 0; ++text) {
    uint32_t c = *text;
    if (c >= 0xD800 && c < 0xDC00 && text[1] >= 0xDC00 && text[1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (uint32_t(text[1]) - 0xDC00);
      ++text;
    }
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      out += char(0xC0 | c >> 6);
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | c >> 12);
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | c >> 18);
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// CR, LF and backslashes escaped, so that a text stays on its line.
std::string OneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

void Put32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (8 * i));
}

class SimplePrivacyTranscoder final : public IPlxPrivacyTranscoder {
 public:
  int32_t QueryInterface(const void*, void** out) override {
    if (out != nullptr) *out = nullptr;
    return int32_t(0x80004002);  // no interface
  }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    AppendLine("release");
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }
  bool Init(const char16_t* settings) override {
    const std::string text = settings != nullptr ? Utf8(settings) : std::string();
    AppendLine("init " + OneLine(text));
    return !text.empty() && text.find("reject") == std::string::npos && !Requested("refuse-init");
  }
  int32_t Transcode(TPlxVcaMedia* media) override {
    if (media == nullptr || media->Header == nullptr || media->Codec == nullptr) return 1;
    const uint8_t type = media->Codec[33];
    AppendLine("transcode " + std::to_string(media->PayloadLength) + " " + std::to_string(type));
    if (Requested("fail-transcode")) return kTranscodeFailure;
    const uint32_t crc = uint32_t(crc32(0L, media->Payload, media->Payload != nullptr ? media->PayloadLength : 0));
    std::memcpy(output_, media->Header, 24);
    std::memcpy(output_ + 24, media->Codec, 56);
    output_[10] = uint8_t(kHeaderLength);
    output_[11] = 0;
    Put32(output_ + 12, kHeaderLength + kPayloadLength);
    output_[24 + 33] = type == 0 ? 0 : 1;
    Put32(output_ + 36, 0);
    uint8_t* payload = output_ + kHeaderLength;
    std::memcpy(payload, "PLXVCA", 6);
    Put32(payload + 6, crc);
    Put32(payload + 10, decompressed_);
    decompressed_ = 0;
    media->Header = output_;
    media->Codec = output_ + 24;
    media->Payload = payload;
    media->PayloadLength = kPayloadLength;
    return 0;
  }
  int32_t DecompressOnly(TPlxVcaMedia* media) override {
    if (media == nullptr) return 1;
    AppendLine("decompress " + std::to_string(media->PayloadLength));
    ++decompressed_;
    return 0;
  }

 private:
  ~SimplePrivacyTranscoder() = default;

  std::atomic<uint32_t> references_{1};
  uint32_t decompressed_ = 0;
  uint8_t output_[kHeaderLength + kPayloadLength] = {};
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t CreateSimplePrivacyTranscoder(IPlxPrivacyTranscoder** out,
                                                                                        int32_t quality) {
  if (out == nullptr) return 1;
  *out = nullptr;
  AppendLine("create " + std::to_string(quality));
  if (Requested("no-object")) return 1;
  *out = new SimplePrivacyTranscoder;
  return 0;
}
