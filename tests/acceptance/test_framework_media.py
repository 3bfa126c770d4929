"""RTP sample headers, JPEG headers, H.264/HEVC parameter sets and the media
data dumper through zantor-probe. The parameter sets come from the peer's own
exp-Golomb bit writer (with emulation prevention bytes inserted as the
standards ask); the dumper's settings are written with halcyra-reg.
"""
import os
import struct
import unittest

from probe_case import ProbeCase

DUMPER_KEY = "HKLM\\SOFTWARE\\Quandrel\\Plx\\MediaDumper"
LIVE_KEY = DUMPER_KEY + "\\LiveStream"


class BitWriter:
    def __init__(self):
        self.bits = []

    def u(self, count, value):
        assert 0 <= value < (1 << count)
        self.bits += [(value >> (count - 1 - i)) & 1 for i in range(count)]
        return self

    def flag(self, value):
        return self.u(1, int(bool(value)))

    def ue(self, value):
        code = value + 1
        zeros = code.bit_length() - 1
        self.bits += [0] * zeros
        return self.u(zeros + 1, code)

    def se(self, value):
        return self.ue(2 * value - 1 if value > 0 else -2 * value)

    def nal(self, header, start_code=b""):
        """The header bytes, the payload with its stop bit, emulation prevention inserted."""
        bits = self.bits + [1]
        bits += [0] * (-len(bits) % 8)
        raw = bytes(int("".join(map(str, bits[i:i + 8])), 2) for i in range(0, len(bits), 8))
        out, zeros = bytearray(), 0
        for byte in raw:
            if zeros >= 2 and byte <= 3:
                out.append(3)
                zeros = 0
            out.append(byte)
            zeros = zeros + 1 if byte == 0 else 0
        return start_code + header + bytes(out)


def fields(text):
    return dict(line.split("=", 1) for line in text.strip().split("\n"))


def h264_sps(profile, cpb_cnt_minus1=1):
    w = BitWriter().u(8, profile).u(8, 0b01000000).u(8, 30).ue(1)
    if profile == 100:
        w.ue(1).ue(0).ue(0).flag(0).flag(1)  # chroma 4:2:0, depths, bypass, scaling matrix present
        w.flag(1)
        for delta in [5] + [1] * 15:  # list 0: 13, 14, ...
            w.se(delta)
        w.flag(1).se(-8)  # list 1: next scale 0 at the first value, the default
        for _ in range(6):
            w.flag(0)
    w.ue(0)  # log2_max_frame_num_minus4
    w.ue(1).flag(0).se(-1).se(2).ue(2).se(3).se(-4)  # poc type 1 with its cycle
    w.ue(4).flag(0).ue(39).ue(29).flag(1).flag(1)  # refs, gaps, 640 x 480, frame_mbs_only, direct 8x8
    w.flag(1).ue(0).ue(0).ue(0).ue(4)  # cropping
    w.flag(1)  # VUI
    w.flag(1).u(8, 255).u(16, 4).u(16, 3)  # Extended_SAR
    w.flag(0)  # overscan
    w.flag(1).u(3, 5).flag(0).flag(1).u(8, 1).u(8, 1).u(8, 1)
    w.flag(0)  # chroma location
    w.flag(1).u(32, 1001).u(32, 60000).flag(1)  # timing
    w.flag(1).ue(cpb_cnt_minus1).u(4, 2).u(4, 3)  # NAL HRD
    for i in range(cpb_cnt_minus1 + 1):
        w.ue(1000 + i).ue(2000 + i).flag(i % 2)
    w.u(5, 23).u(5, 23).u(5, 23).u(5, 24)
    w.flag(0).flag(1).flag(0)  # no VCL HRD, low delay, no pic_struct
    w.flag(1).flag(1).ue(2).ue(1).ue(16).ue(16).ue(0).ue(4)  # bitstream restriction
    return w.nal(b"\x67")


def profile_part(w, profile_idc, compat):
    w.u(2, 0).flag(0).u(5, profile_idc).u(32, compat).flag(1).flag(0).flag(0).flag(1)
    w.u(43, 0).flag(1)  # inbld for profiles 1 to 5


def hevc_vps(first_header_byte=0x40):
    w = BitWriter().u(4, 3).flag(1).flag(1).u(6, 0).u(3, 2).flag(1).u(16, 0xFFFF)
    profile_part(w, 1, 0x60000000)
    w.u(8, 93)
    w.flag(0).flag(1).flag(1).flag(1)  # sub-layer 0: level only; sub-layer 1: both
    w.u(12, 0)  # reserved for indexes 2 to 7
    w.u(8, 60)  # sub-layer 0 level
    profile_part(w, 2, 0x20000000)
    w.u(8, 90)
    w.flag(1)
    for i in range(3):
        w.ue(i + 1).ue(i).ue(0)
    w.u(6, 3).ue(2)
    for bits in ("1010", "0111"):
        for bit in bits:
            w.flag(int(bit))
    w.flag(1).u(32, 1001).u(32, 30000).flag(1).ue(0).ue(0)
    return w.nal(bytes([first_header_byte, 0x01]))


def hevc_pps(pps_id=5):
    w = BitWriter().ue(pps_id).ue(3).flag(1).flag(0).u(3, 2).flag(1).flag(0).ue(2).ue(0).se(-3)
    w.flag(0).flag(1).flag(1).ue(1).se(-2).se(2).flag(1).flag(0).flag(1).flag(0).flag(1).flag(0)
    w.ue(2).ue(1).flag(0).ue(10).ue(11).ue(12).flag(1)  # tiles, explicit sizes
    w.flag(1).flag(1).flag(1).flag(0).se(-1).se(2)  # deblocking
    w.flag(1)  # scaling_list_data
    for size in range(4):
        for matrix in range(0, 6, 3 if size == 3 else 1):
            if (size, matrix) == (2, 0):
                w.flag(1).se(8)
                for _ in range(64):
                    w.se(1)
            else:
                w.flag(0).ue(0)
    w.flag(0).ue(2).flag(1)
    w.flag(1).flag(1).flag(0).flag(1).u(5, 0b10101)
    return w.nal(b"\x44\x01")


class ParameterSets(ProbeCase):
    def read(self, kind, data):
        return fields(self.run_probe(kind, data.hex())[0])

    def test_sps_of_both_profiles_with_and_without_start_code(self):
        for profile in (66, 100):
            sps = h264_sps(profile)
            plain = self.read("sps", sps)
            for start in (b"\0\0\0\1", b"\0\0\1"):
                self.assertEqual(self.read("sps", start + sps), plain)
            self.assertEqual(plain["valid"], "1")
            expected = {"profile_idc": profile, "constraint_set1_flag": 1, "level_idc": 30, "seq_parameter_set_id": 1,
                        "pic_order_cnt_type": 1, "offset_for_non_ref_pic": -1, "num_ref_frames_in_pic_order_cnt_cycle": 2,
                        "max_num_ref_frames": 4, "pic_width_in_mbs_minus1": 39, "pic_height_in_map_units_minus1": 29,
                        "frame_cropping_flag": 1, "frame_crop_bottom_offset": 4, "aspect_ratio_idc": 255,
                        "sar_width": 4, "sar_height": 3, "video_format": 5, "colour_primaries": 1,
                        "num_units_in_tick": 1001, "time_scale": 60000, "fixed_frame_rate_flag": 1,
                        "cpb_cnt_minus1": 1, "low_delay_hrd_flag": 1, "max_num_reorder_frames": 0,
                        "max_dec_frame_buffering": 4, "chroma_format_idc": 1 if profile == 100 else 0,
                        "seq_scaling_matrix_present_flag": int(profile == 100)}
            self.assertEqual({k: plain[k] for k in expected}, {k: str(v) for k, v in expected.items()}, profile)
            if profile == 100:
                self.assertEqual(plain["scaling_list_4x4_0"], ",".join(str(13 + i) for i in range(16)) + ",")
                self.assertEqual(plain["use_default_scaling_matrix_flag_1"], "1")
            else:
                self.assertEqual(plain["scaling_list_4x4_0"], "0," * 16)

    def test_sps_refusals(self):
        self.assertEqual(self.read("sps", h264_sps(66, cpb_cnt_minus1=40))["valid"], "0")
        self.assertEqual(self.read("sps", h264_sps(66, cpb_cnt_minus1=31))["valid"], "1")
        self.assertEqual(self.read("sps", b"\x68" + h264_sps(66)[1:])["valid"], "0")  # a PPS type
        self.assertEqual(self.read("sps", b"\x67" + bytes(12))["valid"], "0")  # endless leading zeros

    def test_vps(self):
        vps = hevc_vps()
        got = self.read("vps", b"\0\0\1" + vps)
        self.assertEqual(got, self.read("vps", vps))
        self.assertEqual(got["valid"], "1")
        expected = {"nal_unit_type": 32, "layer_id": 0, "vps_video_parameter_set_id": 3, "vps_max_sub_layers_minus1": 2,
                    "vps_reserved_0xffff_16bits": 65535, "general": "0,0,1,1610612736,1,0,0,1,1,93",
                    "sub_layer_profile_present_flags": 0x40, "sub_layer_level_present_flags": 0xC0,
                    "sub_layer_0": "0,0,0,0,0,0,0,0,0,60", "sub_layer_1": "0,0,2,536870912,1,0,0,1,1,90",
                    "ordering": "1:0:0,2:1:0,3:2:0,0:0:0,0:0:0,0:0:0,0:0:0,", "vps_max_layer_id": 3,
                    "vps_num_layer_sets_minus1": 2, "layer_id_included": "1010,0111,",
                    "vps_num_units_in_tick": 1001, "vps_time_scale": 30000, "vps_poc_proportional_to_timing_flag": 1}
        self.assertEqual({k: got[k] for k in expected}, {k: str(v) for k, v in expected.items()})
        layered = self.read("vps", hevc_vps(0x41))
        self.assertGreaterEqual(int(layered["layer_id"]), 32)
        self.assertEqual(layered["valid"], "1")
        self.assertEqual(self.read("vps", vps[:12])["valid"], "0")  # profile part cut

    def test_pps(self):
        pps = hevc_pps()
        got = self.read("pps", b"\0\0\0\1" + pps)
        self.assertEqual(got, self.read("pps", pps))
        expected = {"valid": 1, "nal_unit_type": 34, "pps_pic_parameter_set_id": 5, "pps_seq_parameter_set_id": 3,
                    "dependent_slice_segments_enabled_flag": 1, "num_extra_slice_header_bits": 2,
                    "num_ref_idx_l0_default_active_minus1": 2, "init_qp_minus26": -3, "diff_cu_qp_delta_depth": 1,
                    "pps_cb_qp_offset": -2, "pps_cr_qp_offset": 2, "tiles_enabled_flag": 1,
                    "num_tile_columns_minus1": 2, "num_tile_rows_minus1": 1, "loop_filter_across_tiles_enabled_flag": 1,
                    "pps_beta_offset_div2": -1, "pps_tc_offset_div2": 2, "pps_scaling_list_data_present_flag": 1,
                    "log2_parallel_merge_level_minus2": 2, "slice_segment_header_extension_present_flag": 1,
                    "pps_extension_present_flag": 1, "pps_range_extension_flag": 1, "pps_3d_extension_flag": 1,
                    "pps_extension_5bits": 21}
        self.assertEqual({k: got[k] for k in expected}, {k: str(v) for k, v in expected.items()})
        self.assertEqual(self.read("pps", hevc_pps(64))["valid"], "0")
        self.assertEqual(self.read("pps", hevc_pps(63))["valid"], "1")
        self.assertEqual(self.read("pps", b"\x44\x01")["valid"], "0")


JPEG = bytes.fromhex("FF D8 FF C0 00 11 08 01 E0 02 80 03 01 21 00 02 11 01 03 11 01 FF D9")


class Samples(ProbeCase):
    def sample(self, media_type, payload, stream=7):
        out = self.run_probe("sample", media_type, stream, payload.hex() or "-")[0]
        return {k: bytes.fromhex(v) for k, v in (line.split("\t") for line in out.strip().split("\n"))}

    def test_jpeg_pictures(self):
        self.assertEqual(self.run_probe("jpeg", JPEG.hex())[0], "1\t640\t480\t1\t00064000\n")
        single = bytes.fromhex("FF D8 FF C0 00 0B 08 00 10 00 20 01 01 11 00")
        self.assertEqual(self.run_probe("jpeg", single.hex())[0], "1\t32\t16\t0\t00064000\n")
        self.assertEqual(self.run_probe("jpeg", JPEG[:10].hex())[0].split("\t")[0], "0")
        self.assertEqual(self.run_probe("jpeg", "FFD9FFC0")[0].split("\t")[0], "0")

    def test_jpeg_sample_completes_even_when_unparsable(self):
        got = self.sample(15, JPEG)
        header, sub = got["header"], got["sub"]
        self.assertEqual(struct.unpack_from("<IIBBHI", header), (0, 4, 0, 6, 64, len(JPEG) + 64))
        self.assertEqual(sub, struct.pack("<QIiHHIII4B2BH", 7, 0, -1, 640, 480, 0, 0, 0, 4, 0, 1, 0x20, 0xFF, 0xFF, 0))
        bad = bytearray(JPEG)
        bad[13] = 0x11
        got = self.sample(15, bytes(bad))
        self.assertEqual(struct.unpack_from("<IIBBHI", got["header"]), (0, 4, 0, 0, 0, len(JPEG) + 64))
        self.assertEqual(struct.unpack_from("<QIiHH", got["sub"]), (7, 0, -1, 640, 480))

    def test_audio_samples(self):
        cases = [  # type, payload bytes, codec, flags word, bits, word 18, samples
            (17, 1600, 1, 4, 8, 1, 1600), (18, 10, 2, 4, 8, 1, 10), (28, 800, 4, 4, 4, 4, 1600),
            (32, 800, 4, 12, 4, 4, 1600), (26, 3, 4, 4, 2, 2, 12), (31, 30, 4, 12, 3, 3, 80)]
        for media_type, size, codec, flags, bits, word18, samples in cases:
            got = self.sample(media_type, bytes(size), stream=0x1234)
            self.assertEqual(struct.unpack_from("<IIBBHI", got["header"]), (0, 4, 1, codec, 56, size + 56), media_type)
            self.assertEqual(got["sub"], struct.pack("<QIIBBHIII", 0x1234, flags, 0, 1, bits, word18, 8000, samples, 0))

    def test_other_types_only_complete(self):
        self.assertEqual(self.sample(16, bytes(10))["data"], bytes.fromhex("00000000 04000000 0000"))
        got = self.sample(37, b"\x55")
        self.assertEqual(got["header"], struct.pack("<II16x", 0, 4))
        self.assertEqual(got["sub"], bytes(32))


class MediaDumper(ProbeCase):
    HEADER = struct.pack("<IIBBHI8x", 0, 4, 0, 8, 80, 0) + bytes(56)  # sample header and sub-header

    def setUp(self):
        super().setUp()
        self.dumps = os.path.join(self.folder, "dumps")

    def dump(self, *args):
        out, err = self.run_probe("mediadump", *args)
        return out.strip().split("\t"), err

    def test_without_the_live_stream_key_nothing_appears(self):
        self.reg("set", DUMPER_KEY, "StreamEnabled", "dword", 1)
        self.reg("set", DUMPER_KEY, "StreamPath", "string", self.dumps)
        self.assertEqual(self.dump("7", self.HEADER.hex(), "0102"), (["0", "0"], ""))
        self.assertFalse(os.path.exists(self.dumps))

    def test_stream_samples_and_headers(self):
        self.reg("set", LIVE_KEY, "StreamEnabled", "dword", 1)
        self.reg("set", LIVE_KEY, "StreamPath", "string", self.dumps)
        channel = os.path.join(self.dumps, "LiveStream", "Channel_7")
        result, err = self.dump("7", self.HEADER.hex(), "000001")
        self.assertEqual(result, ["1", "1"])
        self.assertIn("MediaDumper: enabled media dumps for LiveStream\\Stream - thread id ", err)
        self.assertIn("path = [%s/LiveStream]\n" % self.dumps, err)
        self.dump("7", self.HEADER.hex(), "65")
        with open(os.path.join(channel, "Stream.h264"), "rb") as f:
            self.assertEqual(f.read(), bytes.fromhex("000001 65"))
        jpeg_header = struct.pack("<IIBBHI8x", 0, 4, 0, 6, 64, 0) + bytes(40)
        self.dump("7", jpeg_header.hex(), "FFD8")
        self.dump("-", jpeg_header.hex(), "FFD8")
        with open(os.path.join(channel, "Stream.jpg"), "rb") as f:
            self.assertEqual(f.read(), bytes.fromhex("FFD8"))
        threads = [name for name in os.listdir(os.path.join(self.dumps, "LiveStream")) if name.startswith("Thread")]
        self.assertEqual(len(threads), 1)

        self.reg("set", LIVE_KEY, "LogHdrs", "dword", 1)
        self.dump("7", self.HEADER.hex(), "AABB")
        odd_header = struct.pack("<IIBBHI8x", 0, 4, 0, 8, 200, 0) + bytes(56)  # a size the framing never writes
        self.dump("7", odd_header.hex(), "CC")
        with open(os.path.join(channel, "Stream.raw"), "rb") as f:
            self.assertEqual(f.read(), self.HEADER + bytes.fromhex("AABB CC"))

    def test_missing_data_and_the_index_dumper(self):
        self.reg("set", LIVE_KEY, "StreamEnabled", "dword", 1)
        self.reg("set", LIVE_KEY, "IndexEnabled", "dword", 1)
        self.reg("set", LIVE_KEY, "StreamPath", "string", self.dumps)
        self.reg("set", LIVE_KEY, "IndexPath", "string", self.dumps)
        channel = os.path.join(self.dumps, "LiveStream", "Channel_7")
        self.assertEqual(self.dump("7", self.HEADER.hex(), "null", "5")[0], ["1", "1"])
        with open(os.path.join(channel, "Stream_Stream_error.txt"), "rb") as f:
            text = f.read()
        self.assertTrue(text.startswith(b"Parameter Error: Data=0000000000000000 DataSize=5 HeaderPtr:"), text)
        self.assertTrue(text.endswith(b"SubHeaderPtr: 0000000000000000\r\n"), text)
        self.assertTrue(os.path.exists(os.path.join(channel, "Index_Index_error_0.txt")))
        self.dump("7", self.HEADER.hex(), "01")
        self.assertEqual(sorted(os.listdir(channel)), ["Index_Index_error_0.txt", "Stream.h264", "Stream_Stream_error.txt"])

    def test_folder_failures_are_reported(self):
        self.reg("set", LIVE_KEY, "IndexEnabled", "dword", 1)
        self.reg("set", LIVE_KEY, "IndexPath", "string", self.dumps)
        _, err = self.dump("-", self.HEADER.hex(), "01")
        self.assertNotIn("not found", err)  # the stream dumper is off: no lines of its own
        self.reg("set", LIVE_KEY, "StreamEnabled", "dword", 1)
        self.reg("set", LIVE_KEY, "StreamPath", "string", "/proc/no-such-folder")
        result, err = self.dump("3", self.HEADER.hex(), "01")
        self.assertEqual(result, ["1", "1"])
        self.assertIn("### ERRORO: MediaDumper: Failed to create directory: /proc/no-such-folder/LiveStream\n", err)


if __name__ == "__main__":
    unittest.main()
