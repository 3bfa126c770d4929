#include "platform/dbi/media/h264_raw_stream.h"

#include <cstring>

#include "framework/base/debug_out_settings.h"
#include "framework/base/exception.h"
#include "framework/base/h264_parameter_sets.h"
#include "framework/base/hevc_parameter_sets.h"
#include "framework/base/processor_dispatch.h"
#include "platform/dbi/media/mpeg_export_stream.h"
#include "platform/dbi/media/sei_writer.h"

namespace {

constexpr uint8_t kStartCode[4] = {0x00, 0x00, 0x00, 0x01};
constexpr size_t kStartCodeLength = 3;
constexpr size_t kAccessUnitDelimiterLength = 6;
constexpr uint8_t kH264AccessUnitDelimiter = 9;
constexpr uint8_t kH264Sps = 7;
constexpr uint8_t kH264Pps = 8;
constexpr uint8_t kHevcVps = 32;
constexpr uint8_t kHevcSps = 33;
constexpr uint8_t kHevcPps = 34;

}  // namespace

CH264RawStream::CH264RawStream(CMpegExportStream& output, const TMpegExportSequenceParams& params)
    : output_(output) {
  // Unsigned sequences chain from 64 zero bytes and carry no text.
  std::memcpy(chain_record_, signed_stream::kChainTag, sizeof signed_stream::kChainTag);
  authenticity_ = params.Authenticity != 0 && params.SigningKey != nullptr;
  if (!authenticity_) return;
  signature_context_.algorithm = Zantor::kDigestMd5;
  std::memcpy(&signing_key_, params.SigningKey, sizeof signing_key_);
  std::memcpy(chain_record_ + sizeof signed_stream::kChainTag, signed_stream::kInitialChainValue, kChainValueLength);
  if (params.UserText != nullptr) user_text_ = params.UserText;
}

CH264RawStream::~CH264RawStream() {
  CloseDroppingErrors("CH264RawStream");
  explicit_bzero(&signing_key_, sizeof signing_key_);
}

std::vector<CH264RawStream::NalUnit> CH264RawStream::SplitNalUnits(const uint8_t* data, size_t length) {
  std::vector<NalUnit> units;
  if (length < kStartCodeLength) return units;
  const uint8_t* const end = data + length;
  const uint8_t* code = Zantor::FindStartCode(data, length);
  while (code != nullptr) {
    const uint8_t* start = code + kStartCodeLength;
    if (end - start <= 3) break;
    code = Zantor::FindStartCode(start, static_cast<size_t>(end - start));
    const uint8_t* stop = code != nullptr ? code : end;
    while (stop > start && stop[-1] == 0) --stop;
    if (stop > start) units.push_back({start, static_cast<size_t>(stop - start)});
  }
  return units;
}

void CH264RawStream::Write(const void* data, size_t length) {
  output_.WriteOut(data, length);
}

void CH264RawStream::Seek(uint64_t offset) {
  output_.SeekOut(offset);
}

uint64_t CH264RawStream::Tell() {
  return output_.TellOut();
}

size_t CH264RawStream::WriteUserDataSEI(const void* data, size_t length, Zantor::Sha256State* hash) {
  if (!BuildUserDataSei(is_hevc_, data, length, sei_)) return 0;
  Write(sei_.data(), sei_.size());
  if (hash != nullptr) Zantor::Sha256Update(*hash, sei_.data() + kSeiStartCodeLength, sei_.size() - kSeiStartCodeLength);
  return sei_.size();
}

void CH264RawStream::Copy(const NalUnit& unit, Zantor::Sha256State& hash) {
  Write(kStartCode, sizeof kStartCode);
  Write(unit.data, unit.length);
  Zantor::Sha256Update(hash, unit.data, unit.length);
}

void CH264RawStream::WriteTagAndText(Zantor::Sha256State& hash) {
  WriteUserDataSEI(signed_stream::kMediaTag, signed_stream::kMediaTagLength, &hash);
  WriteUserDataSEI(user_text_.data(), user_text_.size(), &hash);
}

void CH264RawStream::TakeFrameInterval(bool timing, uint32_t num_units_in_tick, uint32_t time_scale,
                                       uint32_t ticks_per_frame) {
  // Zero fields give no rate; the interval stays as it was.
  if (!timing || num_units_in_tick == 0 || time_scale == 0) return;
  const double frames_per_second = time_scale / (static_cast<double>(ticks_per_frame) * num_units_in_tick);
  frame_interval_ = 1000.0 / frames_per_second;
}

bool CH264RawStream::WriteHeaderUnits(const uint8_t* data, size_t length, Zantor::Sha256State& hash) {
  bool vps_seen = false;
  bool sps_seen = false;
  bool pps_seen = false;
  for (const NalUnit& unit : SplitNalUnits(data, length)) {
    if (signed_stream::IsHevcVideoParameterSet(unit.data, unit.length)) is_hevc_ = true;
    if (is_hevc_) {
      switch ((unit.data[0] >> 1) & 0x3F) {
        case kHevcVps: {
          Copy(unit, hash);
          H26x::hevc_video_parameter_set vps;
          if (vps.Read(unit.data, unit.length))
            TakeFrameInterval(vps.vps_timing_info_present_flag, vps.vps_num_units_in_tick, vps.vps_time_scale,
                              kHevcTicksPerFrame);
          vps_seen = true;
          break;
        }
        case kHevcSps:
          sps_seen = true;
          Copy(unit, hash);
          break;
        case kHevcPps:
          pps_seen = true;
          Copy(unit, hash);
          WriteTagAndText(hash);
          break;
        default:
          if (vps_seen && sps_seen && pps_seen) Copy(unit, hash);
      }
    } else {
      switch (unit.data[0] & 0x1F) {
        case kH264Sps: {
          sps_seen = true;
          Copy(unit, hash);
          H26x::h264_sequence_parameter_set sps;
          if (sps.Read(unit.data, unit.length))
            TakeFrameInterval(sps.timing_info_present_flag, sps.num_units_in_tick, sps.time_scale,
                              kH264TicksPerFrame);
          break;
        }
        case kH264Pps:
          pps_seen = true;
          Copy(unit, hash);
          WriteTagAndText(hash);
          break;
        default:
          if (sps_seen && pps_seen) Copy(unit, hash);
      }
    }
  }
  return sps_seen && pps_seen;
}

int64_t CH264RawStream::PutImage(const TMpegExportImageParams& image) {
  if (image.Plane0 == nullptr && image.DataSize > 0) Zantor::ThrowInvalidParameter("Plane0", "CH264RawStream::PutImage");
  const auto* data = static_cast<const uint8_t*>(image.Plane0);
  size_t length = image.DataSize;
  if (picture_count_ == 0 && length >= kAccessUnitDelimiterLength &&
      std::memcmp(data, kStartCode, sizeof kStartCode) == 0 && data[4] == kH264AccessUnitDelimiter) {
    data += kAccessUnitDelimiterLength;
    length -= kAccessUnitDelimiterLength;
  }
  Zantor::Sha256State hash;
  uint64_t pictures = picture_count_;
  if (picture_count_ > 0) {
    for (const NalUnit& unit : SplitNalUnits(data, length)) Zantor::Sha256Update(hash, unit.data, unit.length);
    Write(data, length);
    ++pictures;
  } else if (WriteHeaderUnits(data, length, hash)) {
    pictures = 1;  // else the next picture is a first picture again
  }
  char* const chain_value = chain_record_ + sizeof signed_stream::kChainTag;
  Zantor::Sha256Update(hash, chain_value, kChainValueLength);
  Zantor::Sha256Update(hash, signed_stream::kChainConstant, kChainValueLength);
  char next[kChainValueLength + 1];
  Zantor::Sha256Hex(hash, next);
  char record[signed_stream::kChainRecordLength];
  std::memcpy(record, signed_stream::kChainTag, sizeof signed_stream::kChainTag);
  std::memcpy(record + sizeof signed_stream::kChainTag, next, kChainValueLength);
  WriteUserDataSEI(record, sizeof record, nullptr);
  // Only a picture written whole advances the chain and the count.
  std::memcpy(chain_value, next, kChainValueLength);
  if (authenticity_) Zantor::Md5Update(signature_context_.md5, chain_value, kChainValueLength);
  picture_count_ = pictures;
  return static_cast<int64_t>(picture_count_);
}

double CH264RawStream::FrameDuration() const {
  return frame_interval_ > 0.0 ? frame_interval_ : kDefaultFrameInterval;
}

void CH264RawStream::Close() {
  if (closed_) return;
  closed_ = true;
  const auto clear = [this] {
    user_text_.clear();
    std::memset(chain_record_ + sizeof signed_stream::kChainTag, 0, kChainValueLength);
    explicit_bzero(&signing_key_, sizeof signing_key_);
  };
  try {
    if (authenticity_ && picture_count_ > 0) {
      uint8_t signature[sizeof signing_key_.modulus];
      uint32_t signature_length = 0;
      if (signature_context_.Finish(signature, &signature_length, signing_key_) == 0) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        char text[2 * sizeof signature];
        for (uint32_t i = 0; i < signature_length; ++i) {
          text[2 * i] = kDigits[signature[i] >> 4];
          text[2 * i + 1] = kDigits[signature[i] & 15];
        }
        WriteUserDataSEI(text, 2 * size_t{signature_length}, nullptr);
      } else {
        Zantor::OutputDebugText("CH264RawStream: signature not possible\r\n");
      }
    }
  } catch (...) {
    clear();
    throw;
  }
  clear();
}
