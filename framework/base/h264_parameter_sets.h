#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/base/h26x_bit_reader.h"

// The H.264 sequence parameter set (with its VUI), field by field in reading
// order, under the syntax element names of the standard.

namespace H26x {

class H264Header {
 public:
  virtual ~H264Header() = default;
  // Reads one NAL unit (with or without a start code); false leaves valid clear.
  virtual bool Read(const uint8_t* data, size_t length) = 0;

  uint8_t nal_unit_type = 0;
  int64_t bits_left = 0;
  bool valid = false;
};

struct h264_hrd_parameters {
  static constexpr uint32_t kMaxCpb = 32;
  uint32_t cpb_cnt_minus1 = 0;
  uint8_t bit_rate_scale = 0;
  uint8_t cpb_size_scale = 0;
  uint32_t bit_rate_value_minus1[kMaxCpb] = {};
  uint32_t cpb_size_value_minus1[kMaxCpb] = {};
  bool cbr_flag[kMaxCpb] = {};
  uint8_t initial_cpb_removal_delay_length_minus1 = 0;
  uint8_t cpb_removal_delay_length_minus1 = 0;
  uint8_t dpb_output_delay_length_minus1 = 0;
  uint8_t time_offset_length = 0;
};

class h264_sequence_parameter_set : public H264Header {
 public:
  static constexpr uint32_t kMaxRefFramesInCycle = 255;

  bool Read(const uint8_t* data, size_t length) override;

  uint8_t profile_idc = 0;
  bool constraint_set0_flag = false;
  bool constraint_set1_flag = false;
  bool constraint_set2_flag = false;
  bool constraint_set3_flag = false;
  bool constraint_set4_flag = false;
  bool constraint_set5_flag = false;
  bool reserved_zero_bit6 = false;
  bool reserved_zero_bit7 = false;
  uint8_t level_idc = 0;
  uint32_t seq_parameter_set_id = 0;

  uint32_t chroma_format_idc = 0;
  bool separate_colour_plane_flag = false;
  uint32_t bit_depth_luma_minus8 = 0;
  uint32_t bit_depth_chroma_minus8 = 0;
  bool qpprime_y_zero_transform_bypass_flag = false;
  bool seq_scaling_matrix_present_flag = false;
  bool seq_scaling_list_present_flag[12] = {};
  int32_t scaling_list_4x4[6][16] = {};
  int32_t scaling_list_8x8[6][64] = {};
  bool use_default_scaling_matrix_flag[12] = {};

  uint32_t log2_max_frame_num_minus4 = 0;
  uint32_t pic_order_cnt_type = 0;
  uint32_t log2_max_pic_order_cnt_lsb_minus4 = 0;
  bool delta_pic_order_always_zero_flag = false;
  int32_t offset_for_non_ref_pic = 0;
  int32_t offset_for_top_to_bottom_field = 0;
  uint32_t num_ref_frames_in_pic_order_cnt_cycle = 0;
  int32_t offset_for_ref_frame[kMaxRefFramesInCycle] = {};
  uint32_t max_num_ref_frames = 0;
  bool gaps_in_frame_num_value_allowed_flag = false;
  uint32_t pic_width_in_mbs_minus1 = 0;
  uint32_t pic_height_in_map_units_minus1 = 0;
  bool frame_mbs_only_flag = false;
  bool mb_adaptive_frame_field_flag = false;
  bool direct_8x8_inference_flag = false;
  bool frame_cropping_flag = false;
  uint32_t frame_crop_left_offset = 0;
  uint32_t frame_crop_right_offset = 0;
  uint32_t frame_crop_top_offset = 0;
  uint32_t frame_crop_bottom_offset = 0;

  bool vui_parameters_present_flag = false;
  bool aspect_ratio_info_present_flag = false;
  uint8_t aspect_ratio_idc = 0;
  uint16_t sar_width = 0;
  uint16_t sar_height = 0;
  bool overscan_info_present_flag = false;
  bool overscan_appropriate_flag = false;
  bool video_signal_type_present_flag = false;
  uint8_t video_format = 0;
  bool video_full_range_flag = false;
  bool colour_description_present_flag = false;
  uint8_t colour_primaries = 0;
  uint8_t transfer_characteristics = 0;
  uint8_t matrix_coefficients = 0;
  bool chroma_loc_info_present_flag = false;
  uint32_t chroma_sample_loc_type_top_field = 0;
  uint32_t chroma_sample_loc_type_bottom_field = 0;
  bool timing_info_present_flag = false;
  uint32_t num_units_in_tick = 0;
  uint32_t time_scale = 0;
  bool fixed_frame_rate_flag = false;
  bool nal_hrd_parameters_present_flag = false;
  bool vcl_hrd_parameters_present_flag = false;
  h264_hrd_parameters hrd;
  bool low_delay_hrd_flag = false;
  bool pic_struct_present_flag = false;
  bool bitstream_restriction_flag = false;
  bool motion_vectors_over_pic_boundaries_flag = false;
  uint32_t max_bytes_per_pic_denom = 0;
  uint32_t max_bits_per_mb_denom = 0;
  uint32_t log2_max_mv_length_horizontal = 0;
  uint32_t log2_max_mv_length_vertical = 0;
  uint32_t max_num_reorder_frames = 0;
  uint32_t max_dec_frame_buffering = 0;

 private:
  bool ReadChromaAndScaling(BitReader& bits);
  bool ReadVui(BitReader& bits);
};

// True for the profiles whose sequence parameter set carries chroma_format_idc
// and the fields after it.
bool HasChromaPart(uint8_t profile_idc);
// ChromaArrayType: chroma_format_idc (1 when the profile does not carry it),
// 0 with separate colour planes.
uint32_t ChromaArrayType(const h264_sequence_parameter_set& sps);

}  // namespace H26x
