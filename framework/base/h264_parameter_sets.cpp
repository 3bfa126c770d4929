#include "framework/base/h264_parameter_sets.h"

namespace H26x {
namespace {

constexpr uint8_t kNalSequenceParameterSet = 7;

void ReadScalingList(BitReader& bits, int32_t* list, int size, bool& use_default) {
  int32_t last = 8;
  int32_t next = 8;
  for (int j = 0; j < size; ++j) {
    if (next != 0) {
      next = int32_t(((int64_t(last) + bits.ReadSE()) % 256 + 256) % 256);
      use_default = j == 0 && next == 0;
    }
    list[j] = next == 0 ? last : next;
    last = list[j];
  }
}

bool ReadHrd(BitReader& bits, h264_hrd_parameters& hrd) {
  const uint32_t count = bits.ReadUE();
  if (bits.Failed() || count >= h264_hrd_parameters::kMaxCpb) return false;
  hrd.cpb_cnt_minus1 = count;
  hrd.bit_rate_scale = uint8_t(bits.ReadBits(4));
  hrd.cpb_size_scale = uint8_t(bits.ReadBits(4));
  for (uint32_t i = 0; i <= count; ++i) {
    hrd.bit_rate_value_minus1[i] = bits.ReadUE();
    hrd.cpb_size_value_minus1[i] = bits.ReadUE();
    hrd.cbr_flag[i] = bits.ReadFlag();
  }
  hrd.initial_cpb_removal_delay_length_minus1 = uint8_t(bits.ReadBits(5));
  hrd.cpb_removal_delay_length_minus1 = uint8_t(bits.ReadBits(5));
  hrd.dpb_output_delay_length_minus1 = uint8_t(bits.ReadBits(5));
  hrd.time_offset_length = uint8_t(bits.ReadBits(5));
  return !bits.Failed();
}

}  // namespace

bool HasChromaPart(uint8_t profile_idc) {
  switch (profile_idc) {
    case 100: case 110: case 122: case 244: case 44: case 83: case 86:
      return true;
    default:
      return false;
  }
}

uint32_t ChromaArrayType(const h264_sequence_parameter_set& sps) {
  if (!HasChromaPart(sps.profile_idc)) return 1;
  return sps.separate_colour_plane_flag ? 0 : sps.chroma_format_idc;
}

bool h264_sequence_parameter_set::ReadChromaAndScaling(BitReader& bits) {
  chroma_format_idc = bits.ReadUE();
  if (chroma_format_idc == 3) separate_colour_plane_flag = bits.ReadFlag();
  bit_depth_luma_minus8 = bits.ReadUE();
  bit_depth_chroma_minus8 = bits.ReadUE();
  qpprime_y_zero_transform_bypass_flag = bits.ReadFlag();
  seq_scaling_matrix_present_flag = bits.ReadFlag();
  if (seq_scaling_matrix_present_flag) {
    const int lists = chroma_format_idc == 3 ? 12 : 8;
    for (int i = 0; i < lists; ++i) {
      seq_scaling_list_present_flag[i] = bits.ReadFlag();
      if (!seq_scaling_list_present_flag[i]) continue;
      if (i < 6) {
        ReadScalingList(bits, scaling_list_4x4[i], 16, use_default_scaling_matrix_flag[i]);
      } else {
        ReadScalingList(bits, scaling_list_8x8[i - 6], 64, use_default_scaling_matrix_flag[i]);
      }
    }
  }
  return !bits.Failed();
}

bool h264_sequence_parameter_set::ReadVui(BitReader& bits) {
  aspect_ratio_info_present_flag = bits.ReadFlag();
  if (aspect_ratio_info_present_flag) {
    aspect_ratio_idc = uint8_t(bits.ReadBits(8));
    if (aspect_ratio_idc == 255) {  // Extended_SAR
      sar_width = uint16_t(bits.ReadBits(16));
      sar_height = uint16_t(bits.ReadBits(16));
    }
  }
  overscan_info_present_flag = bits.ReadFlag();
  if (overscan_info_present_flag) overscan_appropriate_flag = bits.ReadFlag();
  video_signal_type_present_flag = bits.ReadFlag();
  if (video_signal_type_present_flag) {
    video_format = uint8_t(bits.ReadBits(3));
    video_full_range_flag = bits.ReadFlag();
    colour_description_present_flag = bits.ReadFlag();
    if (colour_description_present_flag) {
      colour_primaries = uint8_t(bits.ReadBits(8));
      transfer_characteristics = uint8_t(bits.ReadBits(8));
      matrix_coefficients = uint8_t(bits.ReadBits(8));
    }
  }
  chroma_loc_info_present_flag = bits.ReadFlag();
  if (chroma_loc_info_present_flag) {
    chroma_sample_loc_type_top_field = bits.ReadUE();
    chroma_sample_loc_type_bottom_field = bits.ReadUE();
  }
  timing_info_present_flag = bits.ReadFlag();
  if (timing_info_present_flag) {
    num_units_in_tick = bits.ReadBits(32);
    time_scale = bits.ReadBits(32);
    fixed_frame_rate_flag = bits.ReadFlag();
  }
  nal_hrd_parameters_present_flag = bits.ReadFlag();
  if (nal_hrd_parameters_present_flag && !ReadHrd(bits, hrd)) return false;
  vcl_hrd_parameters_present_flag = bits.ReadFlag();
  if (vcl_hrd_parameters_present_flag && !ReadHrd(bits, hrd)) return false;
  if (nal_hrd_parameters_present_flag || vcl_hrd_parameters_present_flag) low_delay_hrd_flag = bits.ReadFlag();
  pic_struct_present_flag = bits.ReadFlag();
  bitstream_restriction_flag = bits.ReadFlag();
  if (bitstream_restriction_flag) {
    motion_vectors_over_pic_boundaries_flag = bits.ReadFlag();
    max_bytes_per_pic_denom = bits.ReadUE();
    max_bits_per_mb_denom = bits.ReadUE();
    log2_max_mv_length_horizontal = bits.ReadUE();
    log2_max_mv_length_vertical = bits.ReadUE();
    max_num_reorder_frames = bits.ReadUE();
    max_dec_frame_buffering = bits.ReadUE();
  }
  return !bits.Failed();
}

bool h264_sequence_parameter_set::Read(const uint8_t* data, size_t length) {
  *this = h264_sequence_parameter_set();
  BitReader bits;
  bits.Start(data, length);
  nal_unit_type = uint8_t(bits.ReadBits(8) & 0x1F);
  if (nal_unit_type != kNalSequenceParameterSet) return false;

  profile_idc = uint8_t(bits.ReadBits(8));
  constraint_set0_flag = bits.ReadFlag();
  constraint_set1_flag = bits.ReadFlag();
  constraint_set2_flag = bits.ReadFlag();
  constraint_set3_flag = bits.ReadFlag();
  constraint_set4_flag = bits.ReadFlag();
  constraint_set5_flag = bits.ReadFlag();
  reserved_zero_bit6 = bits.ReadFlag();
  reserved_zero_bit7 = bits.ReadFlag();
  level_idc = uint8_t(bits.ReadBits(8));
  seq_parameter_set_id = bits.ReadUE();
  if (HasChromaPart(profile_idc) && !ReadChromaAndScaling(bits)) return false;

  log2_max_frame_num_minus4 = bits.ReadUE();
  pic_order_cnt_type = bits.ReadUE();
  if (pic_order_cnt_type == 0) {
    log2_max_pic_order_cnt_lsb_minus4 = bits.ReadUE();
  } else if (pic_order_cnt_type == 1) {
    delta_pic_order_always_zero_flag = bits.ReadFlag();
    offset_for_non_ref_pic = bits.ReadSE();
    offset_for_top_to_bottom_field = bits.ReadSE();
    const uint32_t cycle = bits.ReadUE();
    if (bits.Failed() || cycle > kMaxRefFramesInCycle) return false;
    num_ref_frames_in_pic_order_cnt_cycle = cycle;
    for (uint32_t i = 0; i < cycle; ++i) offset_for_ref_frame[i] = bits.ReadSE();
  }
  max_num_ref_frames = bits.ReadUE();
  gaps_in_frame_num_value_allowed_flag = bits.ReadFlag();
  pic_width_in_mbs_minus1 = bits.ReadUE();
  pic_height_in_map_units_minus1 = bits.ReadUE();
  frame_mbs_only_flag = bits.ReadFlag();
  if (!frame_mbs_only_flag) mb_adaptive_frame_field_flag = bits.ReadFlag();
  direct_8x8_inference_flag = bits.ReadFlag();
  frame_cropping_flag = bits.ReadFlag();
  if (frame_cropping_flag) {
    frame_crop_left_offset = bits.ReadUE();
    frame_crop_right_offset = bits.ReadUE();
    frame_crop_top_offset = bits.ReadUE();
    frame_crop_bottom_offset = bits.ReadUE();
  }
  vui_parameters_present_flag = bits.ReadFlag();
  if (vui_parameters_present_flag && !ReadVui(bits)) return false;
  if (bits.Failed()) return false;

  bits_left = bits.BitsLeft();
  valid = true;
  return true;
}

}  // namespace H26x
