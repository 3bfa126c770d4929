#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// Media samples of a live stream written into files for diagnosis, switched on
// under HKLM "SOFTWARE\Quandrel\Plx\MediaDumper\LiveStream":
//   <name>Enabled (bool), <name>Path (base folder), LogHdrs (bool).
// A sample's header: byte 8 non-zero for samples that are not pictures, byte 9
// the media type, bytes 10-11 the header size.

namespace MrvUtils {

inline constexpr char16_t kDefaultMediaDumpPath[] = u"/var/lib/halcyra/MrvDumps";

class MediaDataDumper {
 public:
  // Reads the settings of the dumper; creates its folder when enabled.
  MediaDataDumper(const std::u16string& category, const std::u16string& name);

  // True when the sample was accepted; a missing header, data or size writes
  // the parameter error file and gives false.
  bool Dump(const uint8_t* header, const uint8_t* sub_header, const uint8_t* data, uint32_t size,
            std::optional<uint64_t> channel = std::nullopt);

  bool Enabled() const { return enabled_; }
  bool IndexMode() const { return index_mode_; }
  void SetIndexMode() {
    index_mode_ = true;
    counter_ = 0;
  }
  int32_t Counter() const { return counter_; }
  const std::u16string& Folder() const { return folder_; }

 private:
  std::u16string folder_;
  std::u16string name_;
  int32_t counter_ = 0;
  bool index_mode_ = false;
  bool enabled_ = false;
  bool log_headers_ = false;
};

}  // namespace MrvUtils

// A new dumper of category "LiveStream" when its registry key exists, else none.
std::shared_ptr<MrvUtils::MediaDataDumper> MakeMediaDumper(const std::u16string& name);

// The live stream's pair: "Stream" writes the samples, "Index" counts them and
// records malformed ones.
class MediaDumperPair {
 public:
  MediaDumperPair();
  // False when neither dumper is enabled; otherwise hands the sample to both.
  bool Dump(const uint8_t* header, const uint8_t* sub_header, const uint8_t* data, uint32_t size,
            std::optional<uint64_t> channel = std::nullopt);
  bool Enabled() const { return enabled_; }

 private:
  bool enabled_ = false;
  std::shared_ptr<MrvUtils::MediaDataDumper> stream_;
  std::shared_ptr<MrvUtils::MediaDataDumper> index_;
};
