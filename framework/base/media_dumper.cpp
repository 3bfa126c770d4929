#include "framework/base/media_dumper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>

#include "framework/base/debug_out_settings.h"
#include "framework/base/module.h"
#include "framework/base/registry.h"
#include "framework/base/text_convert.h"
#include "framework/base/text_format.h"
#include "framework/base/thread_local.h"

namespace MrvUtils {
namespace {

constexpr char16_t kDumperRootKey[] = u"SOFTWARE\\Quandrel\\Plx\\MediaDumper";
constexpr char16_t kLiveStream[] = u"LiveStream";
constexpr uint16_t kSmallestHeader = 24;
constexpr uint16_t kLargestHeader = 80;

void DebugLine(const std::u16string& text) { Zantor::OutputDebugText(text + u"\r\n"); }

bool IsDirectory(const std::u16string& path) {
  struct stat info {};
  return ::stat(Zantor::WideToUtf8(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Creates the folder with its parents unless it exists; reports a failure.
bool MakeFolder(const std::u16string& path) {
  if (IsDirectory(path) || Zantor::ForceDirectories(path.c_str())) return true;
  DebugLine(Zantor::Text::Format(u"### ERRORO: MediaDumper: Failed to create directory: {0}", path));
  return false;
}

// Appends the parts to the file, creating it; a file that cannot be opened is skipped.
void AppendToFile(const std::u16string& path, const uint8_t* first, size_t first_size, const uint8_t* second,
                  size_t second_size) {
  const int fd = ::open(Zantor::WideToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
  if (fd < 0) return;
  for (auto [bytes, size] : {std::pair(first, first_size), std::pair(second, second_size)}) {
    while (size > 0) {
      const ssize_t written = ::write(fd, bytes, size);
      if (written <= 0) break;
      bytes += written;
      size -= size_t(written);
    }
  }
  ::close(fd);
}

std::u16string PointerText(const void* pointer) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIXPTR, reinterpret_cast<uintptr_t>(pointer));
  return Zantor::Utf8ToWide(text);
}

const char16_t* Extension(const uint8_t* header) {
  if (header[8] != 0) return u"bin";
  switch (header[9]) {
    case 1: case 2: case 3: case 6: return u"jpg";
    case 8: case 9: return u"h264";
    default: return u"bin";
  }
}

std::u16string Number(uint64_t value) { return Zantor::Utf8ToWide(std::to_string(value)); }

}  // namespace

MediaDataDumper::MediaDataDumper(const std::u16string& category, const std::u16string& name) : name_(name) {
  const Zantor::TWindowsRegistry key(Zantor::kLocalMachine, std::u16string(kDumperRootKey) + u"\\" + category,
                                     Zantor::kKeyRead);
  key.ReadBool(u"", name + u"Enabled", enabled_, false);
  if (!enabled_) return;
  key.ReadBool(u"", u"LogHdrs", log_headers_, false);
  const std::u16string thread = Number(Zantor::GetCurrentThreadId());
  const std::u16string path_name = name + u"Path";
  std::u16string path;
  if (key.ReadString(path_name, path, kDefaultMediaDumpPath) == 0) {
    DebugLine(Zantor::Text::Format(
        u"MediaDumper: value for path [{3}] not found using default path for media dumps {0}\\{1} - thread id {2}",
        category, name, thread, path_name));
  }
  folder_ = path;
  if (!folder_.empty() && folder_.back() != u'/') folder_ += u'/';
  folder_ += category;
  DebugLine(Zantor::Text::Format(u"MediaDumper: enabled media dumps for {0}\\{1} - thread id {2} path = [{3}]",
                                 category, name, thread, folder_));
  MakeFolder(folder_);
}

bool MediaDataDumper::Dump(const uint8_t* header, const uint8_t* sub_header, const uint8_t* data, uint32_t size,
                           std::optional<uint64_t> channel) {
  if (!enabled_) return false;
  const std::u16string folder = Zantor::RemoveBackslash(folder_.c_str());
  const std::u16string directory = channel ? folder + u"/Channel_" + Number(*channel)
                                            : folder + u"/Thread" + Number(Zantor::GetCurrentThreadId());
  if (!MakeFolder(directory)) return false;
  const std::u16string base = directory + u"/" + name_;

  if (header != nullptr && data != nullptr && size != 0) {
    if (index_mode_) {
      ++counter_;
    } else if (log_headers_) {
      const uint16_t header_size = uint16_t(header[10] | header[11] << 8);
      const bool known = header_size >= kSmallestHeader && header_size <= kLargestHeader;
      AppendToFile(base + u".raw", header, known ? header_size : 0, data, size);
    } else {
      AppendToFile(base + u"." + Extension(header), data, size, nullptr, 0);
    }
    return true;
  }
  const std::string error = Zantor::WideToUtf8(Zantor::Text::Format(
      u"Parameter Error: Data={0} DataSize={1} HeaderPtr:{2} SubHeaderPtr: {3}\r\n", PointerText(data),
      Number(size), PointerText(header), PointerText(sub_header)));
  const std::u16string file =
      index_mode_ ? base + u"_Index_error_" + Number(uint32_t(counter_++)) + u".txt" : base + u"_Stream_error.txt";
  AppendToFile(file, reinterpret_cast<const uint8_t*>(error.data()), error.size(), nullptr, 0);
  return false;
}

}  // namespace MrvUtils

std::shared_ptr<MrvUtils::MediaDataDumper> MakeMediaDumper(const std::u16string& name) {
  const Zantor::TWindowsRegistry root(Zantor::kLocalMachine, MrvUtils::kDumperRootKey, Zantor::kKeyRead);
  if (!root.IsOpen() || !root.KeyExists(MrvUtils::kLiveStream)) return nullptr;
  return std::make_shared<MrvUtils::MediaDataDumper>(MrvUtils::kLiveStream, name);
}

MediaDumperPair::MediaDumperPair() : stream_(MakeMediaDumper(u"Stream")), index_(MakeMediaDumper(u"Index")) {
  if (index_) index_->SetIndexMode();
  enabled_ = (stream_ && stream_->Enabled()) || (index_ && index_->Enabled());
}

bool MediaDumperPair::Dump(const uint8_t* header, const uint8_t* sub_header, const uint8_t* data, uint32_t size,
                           std::optional<uint64_t> channel) {
  if (!enabled_) return false;
  if (stream_) stream_->Dump(header, sub_header, data, size, channel);
  if (index_) index_->Dump(header, sub_header, data, size, channel);
  return true;
}
