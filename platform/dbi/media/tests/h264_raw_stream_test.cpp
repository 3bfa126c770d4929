// The signed H.264/HEVC export stream over real export files: its NAL unit
// split, its SEI units, the header phase, the frame interval and closing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "framework/base/digests.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/media/h264_raw_stream.h"
#include "platform/dbi/media/mpeg_export_stream.h"
#include "platform/dbi/media/sei_writer.h"
#include "platform/dbi/media/signed_stream_format.h"
#include "platform/dbi/media/tests/media_folder.h"

using namespace std::string_literals;

namespace {

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

std::string Bytes(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string Sha256Hex(const std::string& bytes) {
  Zantor::Sha256State state;
  Zantor::Sha256Update(state, bytes.data(), bytes.size());
  char out[65];
  Zantor::Sha256Hex(state, out);
  return out;
}

// RBSP bits in the order of the standard, made a NAL unit with its stop bit
// and emulation prevention bytes.
class BitWriter {
 public:
  BitWriter& Bits(uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back((value >> i) & 1);
    return *this;
  }
  BitWriter& Ue(uint32_t value) {
    const uint64_t code = uint64_t{value} + 1;
    int length = 0;
    while ((code >> length) > 1) ++length;
    return Bits(0, length).Bits(code, length + 1);
  }
  std::string Unit(const std::string& header) {
    Bits(1, 1);
    while (bits_.size() % 8 != 0) bits_.push_back(0);
    std::string unit = header;
    int zeros = 0;
    for (size_t i = 0; i < bits_.size(); i += 8) {
      uint8_t byte = 0;
      for (int b = 0; b < 8; ++b) byte = static_cast<uint8_t>(byte << 1 | bits_[i + b]);
      if (zeros >= 2 && byte <= 3) {
        unit += '\x03';
        zeros = 0;
      }
      unit += static_cast<char>(byte);
      zeros = byte == 0 ? zeros + 1 : 0;
    }
    return unit;
  }

 private:
  std::vector<int> bits_;
};

// A baseline SPS of 320 x 240 with a VUI, timing when asked.
std::string H264Sps(bool timing, uint32_t num_units_in_tick, uint32_t time_scale) {
  BitWriter bits;
  bits.Bits(66, 8).Bits(0, 8).Bits(30, 8).Ue(0).Ue(0).Ue(2).Ue(1).Bits(0, 1).Ue(19).Ue(14).Bits(1, 1).Bits(1, 1)
      .Bits(0, 1).Bits(1, 1);                  // VUI present
  bits.Bits(0, 4).Bits(timing ? 1 : 0, 1);     // no aspect, overscan, signal type, chroma location
  if (timing) bits.Bits(num_units_in_tick, 32).Bits(time_scale, 32).Bits(1, 1);
  bits.Bits(0, 4);                             // no HRD, picture structure, restrictions
  return bits.Unit("\x67");
}

// A VPS of one layer, timing when asked.
std::string HevcVps(bool timing, uint32_t num_units_in_tick, uint32_t time_scale) {
  BitWriter bits;
  bits.Bits(0, 4).Bits(1, 1).Bits(1, 1).Bits(0, 6).Bits(0, 3).Bits(1, 1).Bits(0xFFFF, 16);
  bits.Bits(0, 2).Bits(0, 1).Bits(1, 5).Bits(0x60000000, 32).Bits(0x9, 4).Bits(0, 44).Bits(90, 8);
  bits.Bits(1, 1).Ue(4).Ue(2).Ue(5).Bits(0, 6).Ue(0).Bits(timing ? 1 : 0, 1);
  if (timing) bits.Bits(num_units_in_tick, 32).Bits(time_scale, 32).Bits(0, 1).Ue(0);
  bits.Bits(0, 1);
  return bits.Unit("\x40\x01"s);
}

std::string WithStartCodes(const std::vector<std::string>& units) {
  std::string data;
  for (const std::string& unit : units) data += "\x00\x00\x00\x01"s + unit;
  return data;
}

class SignedStream : public MediaFolder {
 protected:
  static TMpegExportSequenceParams Sequence(const char* text = "desk", const void* key = nullptr) {
    TMpegExportSequenceParams params{};
    params.Size = sizeof params;
    params.ExportType = kExportTypeSigned;
    params.Authenticity = key != nullptr ? 1 : 0;
    params.UserText = text;
    params.SigningKey = key;
    return params;
  }
  static TMpegExportImageParams Image(const std::string& data) {
    TMpegExportImageParams image{};
    image.Size = sizeof image;
    image.Plane0 = data.data();
    image.DataSize = static_cast<uint32_t>(data.size());
    return image;
  }
  static std::string Sei(bool hevc, const std::string& data) {
    std::string unit;
    EXPECT_TRUE(BuildUserDataSei(hevc, data.data(), data.size(), unit));
    return unit;
  }
  static std::string ChainSei(const std::string& value) { return Sei(false, "QZS0" + value); }
};

TEST(SignedStreamUnits, SplitAtStartCodes) {
  const struct {
    std::string data;
    std::vector<std::string> units;
  } cases[] = {
      {"", {}},
      {"\x00\x00"s, {}},
      {"\xAA\xBB\xCC\xDD", {}},                                                   // no start code
      {"\x00\x00\x01\xAA\xBB\xCC\xDD"s, {"\xAA\xBB\xCC\xDD"}},
      {"\x00\x00\x01\xAA\xBB\xCC"s, {}},                                          // 3 bytes after the code
      {"\x77\x00\x00\x01\xAA\xBB\xCC\xDD"s, {"\xAA\xBB\xCC\xDD"}},                // bytes before it
      {"\x00\x00\x01\xAA\x00\x00\x01\xBB\xCC\xDD\xEE"s, {"\xAA", "\xBB\xCC\xDD\xEE"}},
      {"\x00\x00\x00\x01\xAA\xBB\x00\x00\x00\x01\xCC\xDD\xEE\xFF\x00\x00"s, {"\xAA\xBB", "\xCC\xDD\xEE\xFF"}},
      {"\x00\x00\x01\x00\x00\x01\xAA\xBB\xCC\xDD"s, {"\xAA\xBB\xCC\xDD"}},        // an empty unit
      {"\x00\x00\x01\xAA\x00\x00\x00"s, {"\xAA"}},                                // zeros dropped
      {"\x00\x00\x01\xAA\x00\x00\x01\xBB"s, {"\xAA"}},                            // the search ends
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.data));
    std::vector<std::string> units;
    const auto* data = reinterpret_cast<const uint8_t*>(c.data.data());
    for (const CH264RawStream::NalUnit& unit : CH264RawStream::SplitNalUnits(data, c.data.size())) {
      EXPECT_GE(unit.data, data);
      EXPECT_LE(unit.data + unit.length, data + c.data.size());  // in place
      units.emplace_back(reinterpret_cast<const char*>(unit.data), unit.length);
    }
    EXPECT_EQ(units, c.units);
  }
}

TEST(SignedStreamUnits, UserDataSeiHeadersAndSizes) {
  const std::string uuid(reinterpret_cast<const char*>(signed_stream::kUserDataUuid), 16);
  const struct {
    bool hevc;
    size_t length;
    std::string before_uuid;  // empty: nothing written
  } cases[] = {
      {false, 0, ""},
      {false, 1, "\x00\x00\x01\x06\x05\x11"s},
      {true, 1, "\x00\x00\x01\x4E\x01\x05\x11"s},
      {false, 238, "\x00\x00\x01\x06\x05\xFE"s},
      {false, 239, "\x00\x00\x01\x06\x05\xFF\x00"s},
      {true, 240, "\x00\x00\x01\x4E\x01\x05\xFF\x01"s},
      {false, 14774, "\x00\x00\x01\x06\x05"s + std::string(58, '\xFF') + "\x00"s},
      {false, 14775, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.hevc ? " HEVC" : " H.264"));
    const std::string data(c.length, 'q');
    std::string unit = "left over";
    const bool written = BuildUserDataSei(c.hevc, data.data(), data.size(), unit);
    EXPECT_EQ(written, !c.before_uuid.empty());
    EXPECT_EQ(unit, written ? c.before_uuid + uuid + data : "");
  }
}

TEST(SignedStreamUnits, HevcVideoParameterSetsAreToldFromH264Slices) {
  const struct {
    std::string unit;
    bool vps;
  } cases[] = {
      {"\x40\x01\x0C\x01\xFF\xFF\x01"s, true},
      {"\x41\x01\x0C\x01\xFF\xFF\x01"s, true},   // the layer bit aside
      {"\x41\x9A\x22\x1F\xFF\xFF"s, false},      // an H.264 P slice (nal_ref_idc 2)
      {"\x41\x01\x22\x1F\x80\x40"s, false},      // one that starts at macroblock 127 or later
      {"\x40\x01\x0C\x01\xFF\xFE"s, false},      // reserved bits not all set
      {"\x42\x01\x01\x01\xFF\xFF"s, false},      // an HEVC SPS
      {"\x40\x01\x0C\x01\xFF"s, false},          // too short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.unit));
    EXPECT_EQ(signed_stream::IsHevcVideoParameterSet(reinterpret_cast<const uint8_t*>(c.unit.data()), c.unit.size()),
              c.vps);
  }
  EXPECT_TRUE(signed_stream::IsHevcVideoParameterSet(reinterpret_cast<const uint8_t*>(HevcVps(false, 0, 0).data()), 6));
}

TEST_F(SignedStream, FrameIntervalFromTheParameterSetTiming) {
  const struct {
    std::string parameter_set;
    double frame_duration;
  } cases[] = {
      {H264Sps(true, 1, 60), 1000.0 / 30},
      {Bytes("67f4000a919b288f6022000003000200000300281e244b2c"), 100.0},          // x264 at 10 fps
      {Bytes("67f4000a919b288f6022000007d20001d4c01e244b2c"), 1000.0 * 2002 / 60000},  // 30000/1001
      {H264Sps(false, 0, 0), 40.0},
      {H264Sps(true, 0, 50), 40.0},   // zero fields give no rate
      {H264Sps(true, 1, 0), 40.0},
      // An HEVC tick is a whole picture, not a field.
      {HevcVps(true, 1, 60), 1000.0 / 60},
      {HevcVps(true, 1001, 30000), 1001.0 / 30},
      // x265 at 25 fps and at 30000/1001, the VPS timing set by ffmpeg's hevc_metadata
      {Bytes("40010c01ffff0408000003009e0800000300001e95980c0000030004000003006540"), 40.0},
      {Bytes("40010c01ffff0408000003009e0800000300001e95980c00000fa40001d4c140"), 1000.0 * 1001 / 30000},
      {HevcVps(false, 0, 0), 40.0},
      {Bytes("40010c01ffff0408000003009e0800000300001e959809"), 40.0},  // x265's own VPS: no timing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.parameter_set));
    CMpegExportStream output(Wide(Path("interval.bin")), 0);
    CH264RawStream stream(output, Sequence());
    EXPECT_EQ(stream.FrameDuration(), 40.0);
    stream.PutImage(Image(WithStartCodes({c.parameter_set})));
    EXPECT_NEAR(stream.FrameDuration(), c.frame_duration, 1e-9);
  }
}

TEST_F(SignedStream, TheHeaderPhaseWritesParameterSetsAndWhatFollowsThem) {
  const std::string sps = H264Sps(true, 1, 50);
  const std::string pps = "\x68\xEB\xE3\xC4\x48"s;
  const std::string sei = "\x06\x05\x02\xAA\xBB"s;
  const std::string slice = "\x65\x88\x84\x21\x10"s;
  const std::string predicted = "\x41\x9A\x22\x1F\x02"s;  // looks like an HEVC VPS type to a mask
  const std::string delimiter = "\x09\xF0"s;
  CMpegExportStream output(Wide(Path("header.264")), 0);
  CH264RawStream stream(output, Sequence("desk"));
  // A predicted picture first: dropped, only its chain SEI.
  EXPECT_EQ(stream.PutImage(Image(WithStartCodes({delimiter, predicted}))), 0);
  const std::string first_value = Sha256Hex(std::string(64, '\0') + signed_stream::kChainConstant);
  EXPECT_EQ(stream.ChainValue(), first_value);
  // SPS without PPS: the SPS is written, the picture not counted.
  EXPECT_EQ(stream.PutImage(Image(WithStartCodes({delimiter, sps, slice}))), 0);
  // The delimiter skipped, the SEI before the SPS dropped, then the sets and the tag (no text
  // for an unsigned sequence).
  EXPECT_EQ(stream.PutImage(Image(WithStartCodes({delimiter, sei, sps, pps, slice}))), 1);
  EXPECT_FALSE(stream.IsHevc());
  // Later pictures pass unchanged, delimiter and SEI included.
  const std::string later = WithStartCodes({delimiter, sei, predicted}) + "\x00\x00"s;
  EXPECT_EQ(stream.PutImage(Image(later)), 2);
  stream.Close();
  const std::string tag = Sei(false, signed_stream::kMediaTag);
  const std::string header = "\x00\x00\x00\x01"s + sps + "\x00\x00\x00\x01"s + pps + tag + "\x00\x00\x00\x01"s + slice;
  const std::string second_value = Sha256Hex(sps + first_value + signed_stream::kChainConstant);
  const std::string third_value =
      Sha256Hex(sps + pps + tag.substr(3) + slice + second_value + signed_stream::kChainConstant);
  const std::string fourth_value =
      Sha256Hex(delimiter + sei + predicted + third_value + signed_stream::kChainConstant);
  // Unsigned: no signature at the end.
  EXPECT_EQ(Hex(Contents(Path("header.264"))),
            Hex(ChainSei(first_value) + "\x00\x00\x00\x01"s + sps + ChainSei(second_value) + header +
                ChainSei(third_value) + later + ChainSei(fourth_value)));
}

TEST_F(SignedStream, HevcUnitsNeedAllThreeParameterSets) {
  const std::string vps = HevcVps(false, 0, 0);
  const std::string sps = "\x42\x01\x01\x01\x60"s;
  const std::string pps = "\x44\x01\xC1\x73\xD1"s;
  const std::string slice = "\x26\x01\xAF\x1D\x80"s;
  CMpegExportStream output(Wide(Path("sets.265")), 0);
  CH264RawStream stream(output, Sequence(""));
  // Before any VPS the units are read as H.264 ones (none of them a set there).
  stream.PutImage(Image(WithStartCodes({sps, pps, slice})));
  EXPECT_FALSE(stream.IsHevc());
  EXPECT_EQ(stream.PutImage(Image(WithStartCodes({vps, sps, pps, slice}))), 1);
  EXPECT_TRUE(stream.IsHevc());
  const std::string written = Contents(Path("sets.265"));
  const std::string tag = Sei(true, signed_stream::kMediaTag);
  EXPECT_NE(written.find(WithStartCodes({vps, sps, pps}) + tag + "\x00\x00\x00\x01"s + slice), std::string::npos);
  // The chain SEIs take the HEVC header from the VPS on.
  EXPECT_EQ(written.substr(0, 6), "\x00\x00\x01\x06\x05\x54"s);
  EXPECT_EQ(written.substr(written.size() - 84 - 7, 7), "\x00\x00\x01\x4E\x01\x05\x54"s);
}

TEST_F(SignedStream, WriteUserDataSeiHashesFromTheNalHeaderOn) {
  CMpegExportStream output(Wide(Path("sei.264")), 0);
  CH264RawStream stream(output, Sequence());
  Zantor::Sha256State hash;
  EXPECT_EQ(stream.WriteUserDataSEI("", 0, &hash), 0u);
  EXPECT_EQ(stream.WriteUserDataSEI("abc", 3, &hash), 3u + 3 + 16 + 3);
  EXPECT_EQ(stream.Tell(), 25u);
  char out[65];
  Zantor::Sha256Hex(hash, out);
  EXPECT_EQ(out, Sha256Hex(Contents(Path("sei.264")).substr(3)));
  stream.Seek(3);
  stream.Write("\x07", 1);
  EXPECT_EQ(Contents(Path("sei.264"))[3], '\x07');
}

TEST_F(SignedStream, TheTextAndKeyAreCopiedAndTheChainStartsFromTheInitialValue) {
  CMpegExportStream output(Wide(Path("copies.264")), 0);
  char text[] = "gate";
  Zantor::RsaPrivateKeyRecord key{};
  key.modulus_bits = 256;  // too short to sign
  CH264RawStream stream(output, Sequence(text, &key));
  std::memset(text, 0, sizeof text);
  std::memset(&key, 0, sizeof key);
  EXPECT_TRUE(stream.Authenticity());
  EXPECT_EQ(stream.ChainValue(), signed_stream::kInitialChainValue);
  stream.PutImage(Image(WithStartCodes({H264Sps(false, 0, 0), "\x68\xEB\xE3\xC4\x48"s, "\x65\x88\x84\x21"s})));
  EXPECT_NE(Contents(Path("copies.264")).find(Sei(false, "gate")), std::string::npos);
  testing::internal::CaptureStderr();
  stream.Close();  // the short key's debug line
  testing::internal::GetCapturedStderr();
  // A text without a key is not kept.
  CMpegExportStream unsigned_output(Wide(Path("unsigned.264")), 0);
  TMpegExportSequenceParams params = Sequence("gate");
  params.Authenticity = 1;
  CH264RawStream unsigned_stream(unsigned_output, params);
  EXPECT_FALSE(unsigned_stream.Authenticity());
  EXPECT_EQ(unsigned_stream.ChainValue(), std::string(64, '\0'));
}

TEST_F(SignedStream, AKeyThatCannotSignGivesNoSignature) {
  Zantor::RsaPrivateKeyRecord short_modulus{};
  short_modulus.modulus_bits = 352;  // 44 bytes
  std::memset(short_modulus.modulus + 84, 0xC5, 44);
  Zantor::RsaPrivateKeyRecord no_primes{};
  no_primes.modulus_bits = 1024;
  std::memset(no_primes.modulus, 0xC5, sizeof no_primes.modulus);
  for (const Zantor::RsaPrivateKeyRecord* key : {&short_modulus, &no_primes}) {
    CMpegExportStream output(Wide(Path("nosign.264")), 0);
    CH264RawStream stream(output, Sequence("desk", key));
    stream.PutImage(Image(WithStartCodes({H264Sps(false, 0, 0), "\x68\xEB\xE3\xC4\x48"s, "\x65\x88\x84\x21"s})));
    const uint64_t size = output.Size();
    testing::internal::CaptureStderr();
    stream.Close();
    EXPECT_NE(testing::internal::GetCapturedStderr().find("CH264RawStream: signature not possible"), std::string::npos);
    EXPECT_EQ(output.Size(), size);
    EXPECT_EQ(stream.ChainValue(), std::string(64, '\0'));  // cleared
    stream.Close();  // once only
    EXPECT_EQ(output.Size(), size);
  }
}

TEST_F(SignedStream, AFailedWriteAdvancesNeitherCountNorChain) {
  const int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  CMpegExportStream output(fd);
  CH264RawStream stream(output, Sequence());
  const std::string picture = WithStartCodes({H264Sps(false, 0, 0), "\x68\xEB\xE3\xC4\x48"s, "\x65\x88\x84\x21"s});
  try {
    stream.PutImage(Image(picture));
    ADD_FAILURE() << "the write to /dev/full went through";
  } catch (const Zantor::ZantorException& error) {
    EXPECT_NE(error.Message().find("THugeStream::WriteBuffer"), std::string::npos) << error.Message();
  }
  EXPECT_EQ(stream.PictureCount(), 0u);
  EXPECT_EQ(stream.ChainValue(), std::string(64, '\0'));
  // A picture without data: still a chain SEI, which fails the same way.
  TMpegExportImageParams empty{};
  EXPECT_THROW(stream.PutImage(empty), Zantor::ZantorException);
  empty.DataSize = 4;
  EXPECT_THROW(stream.PutImage(empty), Zantor::ZantorException);  // data without Plane0
}

TEST_F(SignedStream, ExportTypeFourStartsTheSignedStream) {
  CMpegExportStream output(Wide(Path("type4.264")), 0);
  output.StartSequence(Sequence());
  const std::string picture = WithStartCodes({H264Sps(true, 1, 30), "\x68\xEB\xE3\xC4\x48"s, "\x65\x88\x84\x21"s});
  const CMpegExportStream::PictureResult result = output.PutImage(Image(picture));
  EXPECT_EQ(result.counter, 1);
  EXPECT_NEAR(result.frame_duration, 1000.0 / 15, 1e-9);
  output.StopSequence();
  EXPECT_EQ(Contents(Path("type4.264")).substr(0, 5), "\x00\x00\x00\x01\x67"s);
}

}  // namespace
