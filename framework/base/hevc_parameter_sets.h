#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/base/h26x_bit_reader.h"

// The HEVC video and picture parameter sets, field by field in reading order,
// under the syntax element names of the standard.

namespace H26x {

class hevc_header {
 public:
  virtual ~hevc_header() = default;
  // Reads one NAL unit (with or without a start code); false leaves valid clear.
  virtual bool Read(const uint8_t* data, size_t length) = 0;

  uint8_t nal_unit_type = 0;
  uint8_t layer_id = 0;
  int64_t bits_left = 0;
  bool valid = false;

 protected:
  // Starts the reader and takes the two header bytes.
  void StartUnit(BitReader& bits, const uint8_t* data, size_t length);
};

// The profile part of profile_tier_level (88 bits) and its level.
struct hevc_profile_tier_level_entry {
  uint8_t profile_space = 0;
  bool tier_flag = false;
  uint8_t profile_idc = 0;
  uint32_t profile_compatibility_flags = 0;  // flag 0 in the most significant bit
  bool progressive_source_flag = false;
  bool interlaced_source_flag = false;
  bool non_packed_constraint_flag = false;
  bool frame_only_constraint_flag = false;
  bool max_12bit_constraint_flag = false;
  bool max_10bit_constraint_flag = false;
  bool max_8bit_constraint_flag = false;
  bool max_422chroma_constraint_flag = false;
  bool max_420chroma_constraint_flag = false;
  bool max_monochrome_constraint_flag = false;
  bool intra_constraint_flag = false;
  bool one_picture_only_constraint_flag = false;
  bool lower_bit_rate_constraint_flag = false;
  bool inbld_flag = false;
  uint8_t level_idc = 0;
};

struct hevc_profile_tier_level {
  static constexpr uint32_t kMaxSubLayers = 7;
  hevc_profile_tier_level_entry general;
  // Bit masks, the most significant bit for sub-layer 0.
  uint8_t sub_layer_profile_present_flags = 0;
  uint8_t sub_layer_level_present_flags = 0;
  hevc_profile_tier_level_entry sub_layer[kMaxSubLayers];
};

class hevc_video_parameter_set : public hevc_header {
 public:
  static constexpr uint32_t kMaxLayerSets = 16;
  static constexpr uint32_t kMaxLayerIds = 16;

  bool Read(const uint8_t* data, size_t length) override;

  uint8_t vps_video_parameter_set_id = 0;
  bool vps_base_layer_internal_flag = false;
  bool vps_base_layer_available_flag = false;
  uint8_t vps_max_layers_minus1 = 0;
  uint8_t vps_max_sub_layers_minus1 = 0;
  bool vps_temporal_id_nesting_flag = false;
  uint16_t vps_reserved_0xffff_16bits = 0;
  hevc_profile_tier_level profile_tier_level;
  bool vps_sub_layer_ordering_info_present_flag = false;
  uint32_t vps_max_dec_pic_buffering_minus1[hevc_profile_tier_level::kMaxSubLayers] = {};
  uint32_t vps_max_num_reorder_pics[hevc_profile_tier_level::kMaxSubLayers] = {};
  uint32_t vps_max_latency_increase_plus1[hevc_profile_tier_level::kMaxSubLayers] = {};
  uint8_t vps_max_layer_id = 0;
  uint32_t vps_num_layer_sets_minus1 = 0;
  bool layer_id_included_flag[kMaxLayerSets][kMaxLayerIds] = {};
  bool vps_timing_info_present_flag = false;
  uint32_t vps_num_units_in_tick = 0;
  uint32_t vps_time_scale = 0;
  bool vps_poc_proportional_to_timing_flag = false;
  uint32_t vps_num_ticks_poc_diff_one_minus1 = 0;
  uint32_t vps_num_hrd_parameters = 0;
};

class hevc_picture_parameter_set : public hevc_header {
 public:
  bool Read(const uint8_t* data, size_t length) override;

  uint32_t pps_pic_parameter_set_id = 0;
  uint32_t pps_seq_parameter_set_id = 0;
  bool dependent_slice_segments_enabled_flag = false;
  bool output_flag_present_flag = false;
  uint8_t num_extra_slice_header_bits = 0;
  bool sign_data_hiding_enabled_flag = false;
  bool cabac_init_present_flag = false;
  uint32_t num_ref_idx_l0_default_active_minus1 = 0;
  uint32_t num_ref_idx_l1_default_active_minus1 = 0;
  int32_t init_qp_minus26 = 0;
  bool constrained_intra_pred_flag = false;
  bool transform_skip_enabled_flag = false;
  bool cu_qp_delta_enabled_flag = false;
  uint32_t diff_cu_qp_delta_depth = 0;
  int32_t pps_cb_qp_offset = 0;
  int32_t pps_cr_qp_offset = 0;
  bool pps_slice_chroma_qp_offsets_present_flag = false;
  bool weighted_pred_flag = false;
  bool weighted_bipred_flag = false;
  bool transquant_bypass_enabled_flag = false;
  bool tiles_enabled_flag = false;
  bool entropy_coding_sync_enabled_flag = false;
  uint32_t num_tile_columns_minus1 = 0;
  uint32_t num_tile_rows_minus1 = 0;
  bool uniform_spacing_flag = false;
  bool loop_filter_across_tiles_enabled_flag = false;
  bool pps_loop_filter_across_slices_enabled_flag = false;
  bool deblocking_filter_control_present_flag = false;
  bool deblocking_filter_override_enabled_flag = false;
  bool pps_deblocking_filter_disabled_flag = false;
  int32_t pps_beta_offset_div2 = 0;
  int32_t pps_tc_offset_div2 = 0;
  bool pps_scaling_list_data_present_flag = false;
  bool lists_modification_present_flag = false;
  uint32_t log2_parallel_merge_level_minus2 = 0;
  bool slice_segment_header_extension_present_flag = false;
  bool pps_extension_present_flag = false;
  bool pps_range_extension_flag = false;
  bool pps_multilayer_extension_flag = false;
  bool pps_3d_extension_flag = false;
  uint8_t pps_extension_5bits = 0;
};

}  // namespace H26x
