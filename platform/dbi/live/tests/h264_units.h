#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// H.264 NAL units written field by field for the tests, with emulation
// prevention bytes where the payload needs them.

namespace live_test {

using Bytes = std::vector<uint8_t>;

class BitWriter {
 public:
  void Bits(uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i) Bit((value >> i) & 1);
  }
  void Bit(uint32_t bit) {
    current_ = uint8_t(current_ << 1 | (bit & 1));
    if (++used_ == 8) {
      bytes_.push_back(current_);
      current_ = 0;
      used_ = 0;
    }
  }
  void UE(uint32_t value) {
    const uint64_t code = uint64_t(value) + 1;
    int length = 0;
    while ((code >> length) > 1) ++length;
    Bits(0, length);
    for (int i = length; i >= 0; --i) Bit(uint32_t(code >> i) & 1);
  }
  // rbsp_trailing_bits, then the unit with its header byte and emulation prevention.
  Bytes Unit(uint8_t header) {
    Bit(1);
    while (used_ != 0) Bit(0);
    Bytes unit{header};
    int zeros = 0;
    for (uint8_t byte : bytes_) {
      if (zeros == 2 && byte <= 3) {
        unit.push_back(3);
        zeros = 0;
      }
      unit.push_back(byte);
      zeros = byte == 0 ? zeros + 1 : 0;
    }
    return unit;
  }

 private:
  Bytes bytes_;
  uint8_t current_ = 0;
  int used_ = 0;
};

struct SpsFields {
  uint8_t profile = 66;
  uint8_t level = 30;
  uint32_t id = 0;
  uint32_t chromaFormat = 1;  // written for the high profiles only
  uint32_t widthInMbs = 20;
  uint32_t heightInMapUnits = 15;
  bool frameMbsOnly = true;
  bool crop = false;
  uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
};

inline Bytes Sps(const SpsFields& f) {
  BitWriter w;
  w.Bits(f.profile, 8);
  w.Bits(0, 8);  // constraint flags
  w.Bits(f.level, 8);
  w.UE(f.id);
  if (f.profile == 100 || f.profile == 244) {
    w.UE(f.chromaFormat);
    if (f.chromaFormat == 3) w.Bit(0);  // separate_colour_plane_flag
    w.UE(0);                            // bit depths
    w.UE(0);
    w.Bit(0);  // qpprime_y_zero_transform_bypass_flag
    w.Bit(0);  // seq_scaling_matrix_present_flag
  }
  w.UE(0);  // log2_max_frame_num_minus4
  w.UE(2);  // pic_order_cnt_type
  w.UE(1);  // max_num_ref_frames
  w.Bit(0);
  w.UE(f.widthInMbs - 1);
  w.UE(f.heightInMapUnits - 1);
  w.Bit(f.frameMbsOnly);
  if (!f.frameMbsOnly) w.Bit(0);
  w.Bit(1);  // direct_8x8_inference_flag
  w.Bit(f.crop);
  if (f.crop) {
    w.UE(f.cropLeft);
    w.UE(f.cropRight);
    w.UE(f.cropTop);
    w.UE(f.cropBottom);
  }
  w.Bit(0);  // vui_parameters_present_flag
  return w.Unit(0x67);
}

inline Bytes Pps() {
  BitWriter w;
  w.UE(0);
  w.UE(0);
  w.Bit(0);
  w.Bit(0);
  w.UE(0);
  w.UE(0);
  w.UE(0);
  w.Bit(0);
  w.Bits(0, 2);
  w.UE(0);
  w.UE(0);
  w.UE(0);
  w.Bit(0);
  w.Bit(0);
  w.Bit(0);
  return w.Unit(0x68);
}

// A slice header's first fields and a few bytes of slice data.
inline Bytes Slice(uint8_t nal_type, uint32_t slice_type, uint32_t first_mb = 0) {
  BitWriter w;
  w.UE(first_mb);
  w.UE(slice_type);
  w.UE(0);        // pic_parameter_set_id
  w.Bits(0, 4);   // frame_num
  w.Bits(0xA5, 8);
  w.Bits(0x5A, 8);
  return w.Unit(uint8_t((nal_type == 5 ? 0x60 : 0x40) | nal_type));
}

// The units, each behind a start code; the first one behind 00 00 00 01.
inline Bytes AccessUnit(std::initializer_list<Bytes> units) {
  Bytes all;
  bool first = true;
  for (const Bytes& unit : units) {
    if (first) all.push_back(0);
    first = false;
    all.insert(all.end(), {0, 0, 1});
    all.insert(all.end(), unit.begin(), unit.end());
  }
  return all;
}

}  // namespace live_test
