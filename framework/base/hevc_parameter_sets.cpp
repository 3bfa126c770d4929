#include "framework/base/hevc_parameter_sets.h"

#include <algorithm>

namespace H26x {
namespace {

constexpr uint8_t kNalVideoParameterSet = 32;
constexpr uint8_t kNalPictureParameterSet = 34;
constexpr int64_t kProfileBits = 88;

bool InRangeOrCompatible(const hevc_profile_tier_level_entry& entry, int first, int last) {
  if (entry.profile_idc >= first && entry.profile_idc <= last) return true;
  for (int j = first; j <= last; ++j) {
    if (entry.profile_compatibility_flags & (0x80000000u >> j)) return true;
  }
  return false;
}

// The 88 bits of a profile part; false when they do not fit.
bool ReadProfile(BitReader& bits, hevc_profile_tier_level_entry& entry) {
  if (bits.BitsLeft() < kProfileBits) return false;
  entry.profile_space = uint8_t(bits.ReadBits(2));
  entry.tier_flag = bits.ReadFlag();
  entry.profile_idc = uint8_t(bits.ReadBits(5));
  entry.profile_compatibility_flags = bits.ReadBits(32);
  entry.progressive_source_flag = bits.ReadFlag();
  entry.interlaced_source_flag = bits.ReadFlag();
  entry.non_packed_constraint_flag = bits.ReadFlag();
  entry.frame_only_constraint_flag = bits.ReadFlag();
  if (InRangeOrCompatible(entry, 4, 7)) {
    entry.max_12bit_constraint_flag = bits.ReadFlag();
    entry.max_10bit_constraint_flag = bits.ReadFlag();
    entry.max_8bit_constraint_flag = bits.ReadFlag();
    entry.max_422chroma_constraint_flag = bits.ReadFlag();
    entry.max_420chroma_constraint_flag = bits.ReadFlag();
    entry.max_monochrome_constraint_flag = bits.ReadFlag();
    entry.intra_constraint_flag = bits.ReadFlag();
    entry.one_picture_only_constraint_flag = bits.ReadFlag();
    entry.lower_bit_rate_constraint_flag = bits.ReadFlag();
    bits.SkipBits(34);
  } else {
    bits.SkipBits(43);
  }
  const bool inbld = bits.ReadFlag();
  if (InRangeOrCompatible(entry, 1, 5)) entry.inbld_flag = inbld;
  return true;
}

bool ReadProfileTierLevel(BitReader& bits, hevc_profile_tier_level& ptl, uint32_t max_sub_layers_minus1) {
  if (!ReadProfile(bits, ptl.general) || bits.BitsLeft() < 8) return false;
  ptl.general.level_idc = uint8_t(bits.ReadBits(8));
  if (max_sub_layers_minus1 == 0) return true;
  if (bits.BitsLeft() < 16) return false;
  for (uint32_t i = 0; i < 8; ++i) {
    const bool profile = bits.ReadFlag();
    const bool level = bits.ReadFlag();
    if (i >= max_sub_layers_minus1) continue;  // reserved bits
    if (profile) ptl.sub_layer_profile_present_flags |= uint8_t(0x80 >> i);
    if (level) ptl.sub_layer_level_present_flags |= uint8_t(0x80 >> i);
  }
  for (uint32_t i = 0; i < max_sub_layers_minus1; ++i) {
    if ((ptl.sub_layer_profile_present_flags & (0x80 >> i)) && !ReadProfile(bits, ptl.sub_layer[i])) return false;
    if (ptl.sub_layer_level_present_flags & (0x80 >> i)) {
      if (bits.BitsLeft() < 8) return false;
      ptl.sub_layer[i].level_idc = uint8_t(bits.ReadBits(8));
    }
  }
  return true;
}

// scaling_list_data, read and dropped.
bool SkipScalingListData(BitReader& bits) {
  if (bits.BitsLeft() < 16) return false;
  for (int size = 0; size < 4; ++size) {
    for (int matrix = 0; matrix < 6; matrix += size == 3 ? 3 : 1) {
      if (!bits.ReadFlag()) {
        bits.ReadUE();  // scaling_list_pred_matrix_id_delta
        continue;
      }
      const int count = std::min(64, 1 << (4 + 2 * size));
      if (size > 1) bits.ReadSE();  // scaling_list_dc_coef_minus8
      for (int i = 0; i < count; ++i) bits.ReadSE();
    }
  }
  return !bits.Failed();
}

}  // namespace

void hevc_header::StartUnit(BitReader& bits, const uint8_t* data, size_t length) {
  bits.Start(data, length);
  const uint32_t first = bits.ReadBits(8);
  const uint32_t second = bits.ReadBits(8);
  nal_unit_type = uint8_t((first >> 1) & 0x3F);
  layer_id = uint8_t((first & 1) << 5 | second >> 3);
}

bool hevc_video_parameter_set::Read(const uint8_t* data, size_t length) {
  *this = hevc_video_parameter_set();
  BitReader bits;
  StartUnit(bits, data, length);
  if (nal_unit_type != kNalVideoParameterSet) return false;

  vps_video_parameter_set_id = uint8_t(bits.ReadBits(4));
  vps_base_layer_internal_flag = bits.ReadFlag();
  vps_base_layer_available_flag = bits.ReadFlag();
  vps_max_layers_minus1 = uint8_t(bits.ReadBits(6));
  vps_max_sub_layers_minus1 = uint8_t(bits.ReadBits(3));
  vps_temporal_id_nesting_flag = bits.ReadFlag();
  vps_reserved_0xffff_16bits = uint16_t(bits.ReadBits(16));
  if (vps_max_sub_layers_minus1 >= hevc_profile_tier_level::kMaxSubLayers) return false;
  if (!ReadProfileTierLevel(bits, profile_tier_level, vps_max_sub_layers_minus1)) return false;

  vps_sub_layer_ordering_info_present_flag = bits.ReadFlag();
  for (uint32_t i = vps_sub_layer_ordering_info_present_flag ? 0 : vps_max_sub_layers_minus1;
       i <= vps_max_sub_layers_minus1; ++i) {
    vps_max_dec_pic_buffering_minus1[i] = bits.ReadUE();
    vps_max_num_reorder_pics[i] = bits.ReadUE();
    vps_max_latency_increase_plus1[i] = bits.ReadUE();
  }
  vps_max_layer_id = uint8_t(bits.ReadBits(6));
  if (vps_max_layer_id >= kMaxLayerIds) return false;
  const uint32_t layer_sets = bits.ReadUE();
  if (bits.Failed() || layer_sets >= kMaxLayerSets) return false;
  vps_num_layer_sets_minus1 = layer_sets;
  for (uint32_t i = 1; i <= layer_sets; ++i) {
    for (uint32_t j = 0; j <= vps_max_layer_id; ++j) layer_id_included_flag[i][j] = bits.ReadFlag();
  }
  vps_timing_info_present_flag = bits.ReadFlag();
  if (vps_timing_info_present_flag) {
    vps_num_units_in_tick = bits.ReadBits(32);
    vps_time_scale = bits.ReadBits(32);
    vps_poc_proportional_to_timing_flag = bits.ReadFlag();
    if (vps_poc_proportional_to_timing_flag) vps_num_ticks_poc_diff_one_minus1 = bits.ReadUE();
    vps_num_hrd_parameters = bits.ReadUE();
  }
  if (bits.Failed()) return false;
  bits_left = bits.BitsLeft();
  valid = true;
  return true;
}

bool hevc_picture_parameter_set::Read(const uint8_t* data, size_t length) {
  *this = hevc_picture_parameter_set();
  BitReader bits;
  StartUnit(bits, data, length);
  if (nal_unit_type != kNalPictureParameterSet || bits.BitsLeft() == 0) return false;

  pps_pic_parameter_set_id = bits.ReadUE();
  if (bits.Failed() || pps_pic_parameter_set_id > 63 || bits.BitsLeft() == 0) return false;
  pps_seq_parameter_set_id = bits.ReadUE();
  if (bits.Failed() || pps_seq_parameter_set_id > 15) return false;
  dependent_slice_segments_enabled_flag = bits.ReadFlag();
  output_flag_present_flag = bits.ReadFlag();
  num_extra_slice_header_bits = uint8_t(bits.ReadBits(3));
  sign_data_hiding_enabled_flag = bits.ReadFlag();
  cabac_init_present_flag = bits.ReadFlag();
  num_ref_idx_l0_default_active_minus1 = bits.ReadUE();
  num_ref_idx_l1_default_active_minus1 = bits.ReadUE();
  init_qp_minus26 = bits.ReadSE();
  constrained_intra_pred_flag = bits.ReadFlag();
  transform_skip_enabled_flag = bits.ReadFlag();
  cu_qp_delta_enabled_flag = bits.ReadFlag();
  if (cu_qp_delta_enabled_flag) diff_cu_qp_delta_depth = bits.ReadUE();
  if (bits.BitsLeft() == 0) return false;
  pps_cb_qp_offset = bits.ReadSE();
  pps_cr_qp_offset = bits.ReadSE();
  pps_slice_chroma_qp_offsets_present_flag = bits.ReadFlag();
  weighted_pred_flag = bits.ReadFlag();
  weighted_bipred_flag = bits.ReadFlag();
  transquant_bypass_enabled_flag = bits.ReadFlag();
  tiles_enabled_flag = bits.ReadFlag();
  entropy_coding_sync_enabled_flag = bits.ReadFlag();
  if (tiles_enabled_flag) {
    num_tile_columns_minus1 = bits.ReadUE();
    num_tile_rows_minus1 = bits.ReadUE();
    uniform_spacing_flag = bits.ReadFlag();
    if (!uniform_spacing_flag) {
      const uint64_t sizes = uint64_t(num_tile_columns_minus1) + num_tile_rows_minus1 + 1;
      if (bits.Failed() || sizes > UINT32_MAX || int64_t(sizes) > bits.BitsLeft()) return false;
      for (uint32_t i = 0; i < num_tile_columns_minus1; ++i) bits.ReadUE();  // column_width_minus1
      for (uint32_t i = 0; i < num_tile_rows_minus1; ++i) bits.ReadUE();     // row_height_minus1
    }
    loop_filter_across_tiles_enabled_flag = bits.ReadFlag();
  }
  pps_loop_filter_across_slices_enabled_flag = bits.ReadFlag();
  deblocking_filter_control_present_flag = bits.ReadFlag();
  if (deblocking_filter_control_present_flag) {
    deblocking_filter_override_enabled_flag = bits.ReadFlag();
    pps_deblocking_filter_disabled_flag = bits.ReadFlag();
    if (!pps_deblocking_filter_disabled_flag) {
      pps_beta_offset_div2 = bits.ReadSE();
      pps_tc_offset_div2 = bits.ReadSE();
    }
  }
  pps_scaling_list_data_present_flag = bits.ReadFlag();
  if (pps_scaling_list_data_present_flag && !SkipScalingListData(bits)) return false;
  lists_modification_present_flag = bits.ReadFlag();
  log2_parallel_merge_level_minus2 = bits.ReadUE();
  slice_segment_header_extension_present_flag = bits.ReadFlag();
  if (bits.BitsLeft() == 0) return false;
  pps_extension_present_flag = bits.ReadFlag();
  if (pps_extension_present_flag) {
    pps_range_extension_flag = bits.ReadFlag();
    pps_multilayer_extension_flag = bits.ReadFlag();
    pps_3d_extension_flag = bits.ReadFlag();
    if (bits.BitsLeft() >= 5) pps_extension_5bits = uint8_t(bits.ReadBits(5));
  }
  if (bits.Failed()) return false;
  bits_left = bits.BitsLeft();
  valid = true;
  return true;
}

}  // namespace H26x
