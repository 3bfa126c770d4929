#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/digests.h"
#include "framework/base/signer.h"
#include "platform/dbi/media/raw_video_stream.h"
#include "platform/dbi/media/signed_stream_format.h"

class CMpegExportStream;

// Export type 4: pictures that are H.264 or HEVC access units (Annex B) pass
// into the export file with the SEI messages and hash chain of
// signed_stream_format.h; a signed sequence ends with the RSA signature of
// its chain values. Until the first picture with SPS and PPS only parameter
// sets and the units after them are written (header phase), then pictures
// pass unchanged.
class CH264RawStream : public CRawVideoStream {
 public:
  static constexpr size_t kSigningKeySize = sizeof(Zantor::RsaPrivateKeyRecord);
  static constexpr double kDefaultFrameInterval = 40.0;

  // Signed when the sequence asks for authenticity and names a key; the key
  // and the user text are copied.
  CH264RawStream(CMpegExportStream& output, const TMpegExportSequenceParams& params);
  // Closes unless Close did; the key copy is wiped.
  ~CH264RawStream() override;

  // Reads Plane0 and DataSize; returns the pictures written.
  int64_t PutImage(const TMpegExportImageParams& image) override;
  // The SPS's (VPS's) frame interval, 40.0 without one.
  double FrameDuration() const override;
  // A signed sequence with pictures gets its closing signature SEI; then the
  // text and chain are cleared.
  void Close() override;

  // The export file: the whole buffer or the stream error; nothing for 0.
  void Write(const void* data, size_t length);
  void Seek(uint64_t offset);
  uint64_t Tell();
  // One user-data SEI, hashed from its NAL header on when `hash` is given;
  // returns the bytes written (0 for length 0 or a payload above the limit).
  size_t WriteUserDataSEI(const void* data, size_t length, Zantor::Sha256State* hash);

  uint64_t PictureCount() const { return picture_count_; }
  bool IsHevc() const { return is_hevc_; }
  bool Authenticity() const { return authenticity_; }
  std::string_view ChainValue() const { return {chain_record_ + sizeof signed_stream::kChainTag, kChainValueLength}; }

  // One NAL unit of a picture, in place.
  struct NalUnit {
    const uint8_t* data;
    size_t length;
  };
  // The units after each 00 00 01 up to the next one or the end, trailing
  // zero bytes dropped, empty units skipped; the search ends when 3 bytes or
  // fewer follow a start code.
  static std::vector<NalUnit> SplitNalUnits(const uint8_t* data, size_t length);

 private:
  static constexpr size_t kChainValueLength = signed_stream::kChainValueLength;

  // The header phase's walk of one picture; true when it had SPS and PPS.
  bool WriteHeaderUnits(const uint8_t* data, size_t length, Zantor::Sha256State& hash);
  void Copy(const NalUnit& unit, Zantor::Sha256State& hash);
  void WriteTagAndText(Zantor::Sha256State& hash);
  // An H.264 tick is a field (two to a frame); an HEVC tick is a picture.
  static constexpr uint32_t kH264TicksPerFrame = 2;
  static constexpr uint32_t kHevcTicksPerFrame = 1;
  void TakeFrameInterval(bool timing, uint32_t num_units_in_tick, uint32_t time_scale, uint32_t ticks_per_frame);

  CMpegExportStream& output_;
  uint64_t picture_count_ = 0;
  double frame_interval_ = 0.0;
  Zantor::DigestSigner signature_context_;
  Zantor::RsaPrivateKeyRecord signing_key_{};
  // "QZS0", the chain value and a NUL kept in memory only.
  char chain_record_[sizeof signed_stream::kChainTag + kChainValueLength + 1] = {};
  std::string user_text_;
  std::string sei_;  // the SEI being written
  bool authenticity_ = false;
  bool is_hevc_ = false;
  bool closed_ = false;
};
