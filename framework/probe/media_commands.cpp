// Commands for media samples: RTP sample headers, JPEG headers, H.264/HEVC
// parameter sets and the media data dumper. Bytes go in as hexadecimal text.
#include <iostream>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/h264_parameter_sets.h"
#include "framework/base/hevc_parameter_sets.h"
#include "framework/base/media_dumper.h"
#include "framework/base/rtp_sample.h"
#include "framework/probe/probe.h"
#include "framework/rtsp/rtp_multicast_client.h"

namespace zantor_probe {

namespace {

// Prints "name=value" per field.
#define FIELD(object, name) std::cout << #name "=" << +(object).name << "\n"

uint32_t Word16(const uint8_t* at) { return uint32_t(at[0] | at[1] << 8); }

// sample <media type> <stream value> <payload hex>: prepares a buffer, appends
// the payload, completes it; prints the header and sub-header bytes as hex
// ("header", "sub"), with the time of arrival (bytes 16-23) zeroed.
void Sample(const Args& args) {
  NeedArgs(args, 3);
  const uint32_t media_type = uint32_t(ToUInt(args[0]));
  Zantor::ReferencePointer<RTPMulticastClient> client(new RTPMulticastClient);
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  client->PrepareSampleBuffer(*buffer, media_type);
  const std::vector<uint8_t> payload = FromHex(args[2]);
  if (!payload.empty()) buffer->Append(payload.data(), payload.size());
  client->CompleteSample(*buffer, media_type, uint32_t(ToUInt(args[1])));
  const uint32_t sub_size = SampleSubHeaderSize(media_type);
  if (sub_size == 0) {
    std::cout << "data\t" << ToHex(buffer->Data(), buffer->DataSize()) << "\n";
    return;
  }
  uint8_t* header = buffer->Data() + client->HeaderOffset();
  std::fill(header + 16, header + 24, 0);
  std::cout << "header\t" << ToHex(header, kMediaSampleHeaderSize) << "\n";
  std::cout << "sub\t" << ToHex(header + kMediaSampleHeaderSize, sub_size) << "\n";
}

// jpeg <payload hex>: "result width height layout" and the header bytes 8-11.
void Jpeg(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> payload = FromHex(args[0]);
  uint8_t header[kMediaSampleHeaderSize];
  uint8_t sub[40];
  const bool result = ParseJpegHeader(payload.data(), uint32_t(payload.size()), header, sub);
  std::cout << (result ? 1 : 0) << '\t' << Word16(sub + 16) << '\t' << Word16(sub + 18) << '\t' << int(sub[34])
            << '\t' << ToHex(header + 8, 4) << "\n";
}

void PrintProfile(const char* prefix, const H26x::hevc_profile_tier_level_entry& entry) {
  std::cout << prefix << "=" << int(entry.profile_space) << "," << entry.tier_flag << "," << int(entry.profile_idc)
            << "," << entry.profile_compatibility_flags << "," << entry.progressive_source_flag << ","
            << entry.interlaced_source_flag << "," << entry.non_packed_constraint_flag << ","
            << entry.frame_only_constraint_flag << "," << entry.inbld_flag << "," << int(entry.level_idc) << "\n";
}

// sps <hex>: "valid=0|1", then the fields.
void Sps(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> bytes = FromHex(args[0]);
  H26x::h264_sequence_parameter_set s;
  std::cout << "valid=" << s.Read(bytes.data(), bytes.size()) << "\n";
  FIELD(s, nal_unit_type); FIELD(s, profile_idc); FIELD(s, constraint_set0_flag); FIELD(s, constraint_set1_flag);
  FIELD(s, constraint_set5_flag); FIELD(s, level_idc); FIELD(s, seq_parameter_set_id); FIELD(s, chroma_format_idc);
  FIELD(s, separate_colour_plane_flag); FIELD(s, bit_depth_luma_minus8); FIELD(s, bit_depth_chroma_minus8);
  FIELD(s, seq_scaling_matrix_present_flag); FIELD(s, log2_max_frame_num_minus4); FIELD(s, pic_order_cnt_type);
  FIELD(s, log2_max_pic_order_cnt_lsb_minus4); FIELD(s, offset_for_non_ref_pic);
  FIELD(s, num_ref_frames_in_pic_order_cnt_cycle); FIELD(s, max_num_ref_frames);
  FIELD(s, pic_width_in_mbs_minus1); FIELD(s, pic_height_in_map_units_minus1); FIELD(s, frame_mbs_only_flag);
  FIELD(s, mb_adaptive_frame_field_flag); FIELD(s, direct_8x8_inference_flag); FIELD(s, frame_cropping_flag);
  FIELD(s, frame_crop_bottom_offset); FIELD(s, vui_parameters_present_flag); FIELD(s, aspect_ratio_idc);
  FIELD(s, sar_width); FIELD(s, sar_height); FIELD(s, video_format); FIELD(s, colour_primaries);
  FIELD(s, timing_info_present_flag); FIELD(s, num_units_in_tick); FIELD(s, time_scale);
  FIELD(s, fixed_frame_rate_flag); FIELD(s, nal_hrd_parameters_present_flag); FIELD(s, low_delay_hrd_flag);
  FIELD(s.hrd, cpb_cnt_minus1); FIELD(s, bitstream_restriction_flag); FIELD(s, max_num_reorder_frames);
  FIELD(s, max_dec_frame_buffering); FIELD(s, bits_left);
  std::cout << "scaling_list_4x4_0=";
  for (int32_t value : s.scaling_list_4x4[0]) std::cout << value << ",";
  std::cout << "\nuse_default_scaling_matrix_flag_1=" << s.use_default_scaling_matrix_flag[1] << "\n";
}

// vps <hex>: "valid=0|1", then the fields.
void Vps(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> bytes = FromHex(args[0]);
  H26x::hevc_video_parameter_set v;
  std::cout << "valid=" << v.Read(bytes.data(), bytes.size()) << "\n";
  FIELD(v, nal_unit_type); FIELD(v, layer_id); FIELD(v, vps_video_parameter_set_id);
  FIELD(v, vps_base_layer_internal_flag); FIELD(v, vps_base_layer_available_flag); FIELD(v, vps_max_layers_minus1);
  FIELD(v, vps_max_sub_layers_minus1); FIELD(v, vps_temporal_id_nesting_flag); FIELD(v, vps_reserved_0xffff_16bits);
  PrintProfile("general", v.profile_tier_level.general);
  FIELD(v.profile_tier_level, sub_layer_profile_present_flags);
  FIELD(v.profile_tier_level, sub_layer_level_present_flags);
  for (uint32_t i = 0; i < v.vps_max_sub_layers_minus1 && i < H26x::hevc_profile_tier_level::kMaxSubLayers; ++i) {
    PrintProfile(("sub_layer_" + std::to_string(i)).c_str(), v.profile_tier_level.sub_layer[i]);
  }
  FIELD(v, vps_sub_layer_ordering_info_present_flag);
  std::cout << "ordering=";
  for (uint32_t i = 0; i < H26x::hevc_profile_tier_level::kMaxSubLayers; ++i) {
    std::cout << v.vps_max_dec_pic_buffering_minus1[i] << ":" << v.vps_max_num_reorder_pics[i] << ":"
              << v.vps_max_latency_increase_plus1[i] << ",";
  }
  std::cout << "\n";
  FIELD(v, vps_max_layer_id); FIELD(v, vps_num_layer_sets_minus1);
  std::cout << "layer_id_included=";
  for (uint32_t i = 1; i <= v.vps_num_layer_sets_minus1 && i < 16; ++i) {
    for (uint32_t j = 0; j <= v.vps_max_layer_id && j < 16; ++j) std::cout << v.layer_id_included_flag[i][j];
    std::cout << ",";
  }
  std::cout << "\n";
  FIELD(v, vps_timing_info_present_flag); FIELD(v, vps_num_units_in_tick); FIELD(v, vps_time_scale);
  FIELD(v, vps_poc_proportional_to_timing_flag); FIELD(v, vps_num_ticks_poc_diff_one_minus1);
  FIELD(v, vps_num_hrd_parameters); FIELD(v, bits_left);
}

// pps <hex>: "valid=0|1", then the fields.
void Pps(const Args& args) {
  NeedArgs(args, 1);
  const std::vector<uint8_t> bytes = FromHex(args[0]);
  H26x::hevc_picture_parameter_set p;
  std::cout << "valid=" << p.Read(bytes.data(), bytes.size()) << "\n";
  FIELD(p, nal_unit_type); FIELD(p, layer_id); FIELD(p, pps_pic_parameter_set_id); FIELD(p, pps_seq_parameter_set_id);
  FIELD(p, dependent_slice_segments_enabled_flag); FIELD(p, output_flag_present_flag);
  FIELD(p, num_extra_slice_header_bits); FIELD(p, sign_data_hiding_enabled_flag); FIELD(p, cabac_init_present_flag);
  FIELD(p, num_ref_idx_l0_default_active_minus1); FIELD(p, num_ref_idx_l1_default_active_minus1);
  FIELD(p, init_qp_minus26); FIELD(p, constrained_intra_pred_flag); FIELD(p, transform_skip_enabled_flag);
  FIELD(p, cu_qp_delta_enabled_flag); FIELD(p, diff_cu_qp_delta_depth); FIELD(p, pps_cb_qp_offset);
  FIELD(p, pps_cr_qp_offset); FIELD(p, pps_slice_chroma_qp_offsets_present_flag); FIELD(p, weighted_pred_flag);
  FIELD(p, weighted_bipred_flag); FIELD(p, transquant_bypass_enabled_flag); FIELD(p, tiles_enabled_flag);
  FIELD(p, entropy_coding_sync_enabled_flag); FIELD(p, num_tile_columns_minus1); FIELD(p, num_tile_rows_minus1);
  FIELD(p, uniform_spacing_flag); FIELD(p, loop_filter_across_tiles_enabled_flag);
  FIELD(p, pps_loop_filter_across_slices_enabled_flag); FIELD(p, deblocking_filter_control_present_flag);
  FIELD(p, deblocking_filter_override_enabled_flag); FIELD(p, pps_deblocking_filter_disabled_flag);
  FIELD(p, pps_beta_offset_div2); FIELD(p, pps_tc_offset_div2); FIELD(p, pps_scaling_list_data_present_flag);
  FIELD(p, lists_modification_present_flag); FIELD(p, log2_parallel_merge_level_minus2);
  FIELD(p, slice_segment_header_extension_present_flag); FIELD(p, pps_extension_present_flag);
  FIELD(p, pps_range_extension_flag); FIELD(p, pps_multilayer_extension_flag); FIELD(p, pps_3d_extension_flag);
  FIELD(p, pps_extension_5bits); FIELD(p, bits_left);
}

// mediadump <channel|-> <header hex|null> <data hex|null> [size]: hands one
// sample to a new dumper pair; prints "enabled" and the result.
void MediaDump(const Args& args) {
  NeedArgs(args, 3);
  std::vector<uint8_t> header = args[1] == "null" ? std::vector<uint8_t>() : FromHex(args[1]);
  std::vector<uint8_t> data = args[2] == "null" ? std::vector<uint8_t>() : FromHex(args[2]);
  const uint32_t size = args.size() > 3 ? uint32_t(ToUInt(args[3])) : uint32_t(data.size());
  std::optional<uint64_t> channel;
  if (args[0] != "-") channel = ToUInt(args[0]);
  MediaDumperPair pair;
  const bool result = pair.Dump(args[1] == "null" ? nullptr : header.data(), nullptr,
                                args[2] == "null" ? nullptr : data.data(), size, channel);
  std::cout << pair.Enabled() << '\t' << result << "\n";
}

#undef FIELD

const Command kCommands[] = {
    {"sample", "<media type> <stream value> <payload hex>", Sample},
    {"audio", "<media type> <stream value> <payload hex> (as sample)", Sample},
    {"jpeg", "<payload hex>", Jpeg},
    {"sps", "<hex>", Sps},
    {"vps", "<hex>", Vps},
    {"pps", "<hex>", Pps},
    {"mediadump", "<channel|-> <header hex|null> <data hex|null> [size]", MediaDump},
};

ProbeCommands registered(kCommands);

}  // namespace

}  // namespace zantor_probe
