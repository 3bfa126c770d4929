// mpeg2-write OUT STEP...: runs an MPEG-2 picture writer whose sink is the
// file OUT (Write appends, SetPosition seeks). Steps:
//   raw:I420FILE:COUNT:QUANT[:sign][:onefield][:60hz][:text=T][:stream=T]
//   pass:2|3:FILE:TIME:WIDTH:HEIGHT[:nogap][:60hz]
//   packed:FILE
//   finish
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/probe/probe.h"
#include "platform/dbi/media/mpeg2_bit_stream.h"

namespace zantor_probe {

namespace {

class FileBitStream : public CMpeg2BitStream {
 public:
  explicit FileBitStream(const std::string& path) : file_((CreatePrivateFile(path), std::fopen(path.c_str(), "wb"))) {
    if (file_ == nullptr) throw UsageError("cannot create " + path + ": " + std::strerror(errno));
  }
  ~FileBitStream() override { std::fclose(file_); }

  void Write(const void* data, size_t length) override {
    if (std::fwrite(data, 1, length, file_) != length)
      throw Zantor::ZantorException("THugeStream::WriteBuffer", errno, 0);
  }
  void SetPosition(int64_t offset) override { std::fseek(file_, static_cast<long>(offset), SEEK_SET); }

 private:
  FILE* file_;
};

std::vector<uint8_t> ReadWhole(const std::string& path) {
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) throw UsageError("cannot read " + path);
  std::vector<uint8_t> data(static_cast<size_t>(file.tellg()));
  file.seekg(0);
  if (!file.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size())))
    throw UsageError("cannot read " + path);
  return data;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
    parts.push_back(text.substr(start, colon - start));
  parts.push_back(text.substr(start));
  return parts;
}

void RawStep(CMpeg2BitStream& writer, const std::vector<std::string>& parts) {
  if (parts.size() < 4) throw UsageError("raw:I420FILE:COUNT:QUANT[:options]");
  TMpegFrameDesc frame;
  frame.kind = 0;
  frame.pictureCount = static_cast<int32_t>(ToInt(parts[2]));
  frame.quantiserScale = static_cast<int32_t>(ToInt(parts[3]));
  std::string picture_text, stream_text;
  bool has_picture_text = false, has_stream_text = false;
  for (size_t i = 4; i < parts.size(); ++i) {
    const std::string& option = parts[i];
    if (option == "sign") frame.sign = 1;
    else if (option == "onefield") frame.oneField = 1;
    else if (option == "60hz") frame.is60Hz = 1;
    else if (option.rfind("text=", 0) == 0) picture_text = option.substr(5), has_picture_text = true;
    else if (option.rfind("stream=", 0) == 0) stream_text = option.substr(7), has_stream_text = true;
    else throw UsageError("unknown raw option: " + option);
  }
  const size_t lines = (frame.is60Hz ? 480u : 576u) / (frame.oneField ? 2 : 1);
  const std::vector<uint8_t> planes = ReadWhole(parts[1]);
  if (planes.size() != 704 * lines * 3 / 2)
    throw UsageError("the I420 file must hold 704 x " + std::to_string(lines) + " samples");
  frame.y = planes.data();
  frame.cb = frame.y + 704 * lines;
  frame.cr = frame.cb + 352 * lines / 2;
  frame.width = 704;
  frame.height = static_cast<int32_t>(lines);
  frame.pictureText = has_picture_text ? picture_text.c_str() : nullptr;
  frame.streamText = has_stream_text ? stream_text.c_str() : nullptr;
  writer.WriteFrame(frame);
}

void PassStep(CMpeg2BitStream& writer, const std::vector<std::string>& parts) {
  if (parts.size() < 6) throw UsageError("pass:2|3:FILE:TIME:WIDTH:HEIGHT[:nogap][:60hz]");
  const std::vector<uint8_t> data = ReadWhole(parts[2]);
  TMpegFrameDesc frame;
  frame.kind = static_cast<int32_t>(ToInt(parts[1]));
  frame.y = data.data();
  frame.dataLength = data.size();
  frame.time = ToInt(parts[3]);
  frame.width = static_cast<int32_t>(ToInt(parts[4]));
  frame.height = static_cast<int32_t>(ToInt(parts[5]));
  frame.oneField = frame.height <= 288 ? 1 : 0;
  frame.pictureCount = 1;
  frame.quantiserScale = 1;
  for (size_t i = 6; i < parts.size(); ++i) {
    if (parts[i] == "nogap") frame.noGapFill = 1;
    else if (parts[i] == "60hz") frame.is60Hz = 1;
    else if (parts[i].rfind("count=", 0) == 0) frame.pictureCount = static_cast<int32_t>(ToInt(parts[i].substr(6)));
    else throw UsageError("unknown pass option: " + parts[i]);
  }
  writer.WriteFrame(frame);
}

void PackedStep(CMpeg2BitStream& writer, const std::vector<std::string>& parts) {
  if (parts.size() < 2) throw UsageError("packed:FILE[:count=N]");
  const std::vector<uint8_t> data = ReadWhole(parts[1]);
  TMpegFrameDesc frame;
  frame.kind = 4;
  frame.y = data.data();
  frame.dataLength = data.size();
  frame.pictureCount = parts.size() > 2 && parts[2].rfind("count=", 0) == 0
                           ? static_cast<int32_t>(ToInt(parts[2].substr(6))) : 1;
  writer.WriteFrame(frame);
}

// Prints "dct outside" or "dct built-in", then runs the steps.
void Mpeg2Write(const Args& args) {
  NeedArgs(args, 1);
  FileBitStream writer(args[0]);
  std::printf("dct %s\n", writer.HasOutsideDct() ? "outside" : "built-in");
  for (size_t i = 1; i < args.size(); ++i) {
    const std::vector<std::string> parts = Split(args[i]);
    const std::string& step = parts[0];
    if (step == "raw") {
      RawStep(writer, parts);
    } else if (step == "pass") {
      PassStep(writer, parts);
    } else if (step == "packed") {
      PackedStep(writer, parts);
    } else if (step == "finish") {
      writer.Finish();
    } else {
      throw UsageError("unknown step: " + step);
    }
  }
}

const Command kCommands[] = {
    {"mpeg2-write",
     "OUT raw:I420FILE:COUNT:QUANT[:sign][:onefield][:60hz][:text=T][:stream=T] | "
     "pass:2|3:FILE:TIME:WIDTH:HEIGHT[:nogap][:60hz][:count=N] | packed:FILE[:count=N] | finish ...",
     Mpeg2Write},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
