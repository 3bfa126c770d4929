"""Value lists ("VLIS") and tagged values through zantor-probe, against a peer
that builds and parses the bytes with struct from the format's tables:

  list   = "VLIS" | name as tag 11 | uint32 count | (name as tag 11, value)*
  value  = tag byte | fixed-size little-endian bytes, or uint32 count + bytes
  tag 11 = count with one zero byte, tag 12 = UTF-16LE, count 2 x units + 2
"""
import base64
import os
import random
import struct
import subprocess
import unittest

PROBE = os.path.join(os.environ.get("HALCYRA_BIN_DIR", "build/bin"), "zantor-probe")

FIXED = {0: "<?", 1: "<b", 2: "<B", 3: "<b", 4: "<h", 5: "<H", 6: "<I", 7: "<i", 8: "<q", 9: "<f",
         10: "<d", 15: "<Q", 19: "<i", 20: "<Q"}


def run(*args, stdin=None):
    done = subprocess.run([PROBE, *args], capture_output=True, timeout=60, input=stdin)
    return done.returncode, done.stdout.decode("utf-8", "replace")


def ok(*args, stdin=None):
    code, out = run(*args, stdin=stdin)
    if code != 0:
        raise AssertionError("%r failed (%d): %s" % (args, code, out))
    return out


def lines_and_error(*args):
    """The probe's lines and, when it failed, the error line split into its fields."""
    code, out = run(*args)
    lines = out.rstrip("\n").split("\n")
    if code == 0:
        return lines, None
    assert code == 1, (code, out)
    return lines[:-1], lines[-1].split("\t")


def text8(text):
    data = text.encode("utf-8") + b"\0"
    return struct.pack("<BI", 11, len(data)) + data


def text16(text):
    data = text.encode("utf-16-le") + b"\0\0"
    return struct.pack("<BI", 12, len(data)) + data


def fixed(tag, value):
    return struct.pack("<B", tag) + struct.pack(FIXED[tag], value)


def vlis(name, entries, count=None):
    out = b"VLIS" + text8(name) + struct.pack("<I", len(entries) if count is None else count)
    for entry_name, value in entries:
        out += text8(entry_name) + value
    return out


def parse_value(data, at):
    tag = data[at]
    at += 1
    if tag in FIXED:
        size = struct.calcsize(FIXED[tag])
        return (tag, struct.unpack_from(FIXED[tag], data, at)[0]), at + size
    if tag == 16:
        low, high, bias = struct.unpack_from("<IHh", data, at)
        return (tag, (high << 32 | low, bias)), at + 8
    if tag == 17:
        return (tag, struct.unpack_from("<I", data, at)[0]), at + 4
    if tag == 18:
        return (tag, data[at:at + 16]), at + 16
    (count,) = struct.unpack_from("<I", data, at)
    at += 4
    raw = data[at:at + count]
    assert len(raw) == count, "value cut"
    if tag == 11:
        assert raw.endswith(b"\0")
        return (tag, raw[:-1].decode("utf-8")), at + count
    if tag == 12:
        assert raw.endswith(b"\0\0") and count % 2 == 0
        return (tag, raw[:-2].decode("utf-16-le")), at + count
    return (tag, raw), at + count


def parse_vlis(data):
    assert data[:4] == b"VLIS"
    (tag, name), at = parse_value(data, 4)
    assert tag == 11
    (count,) = struct.unpack_from("<I", data, at)
    at += 4
    entries = []
    for _ in range(count):
        (tag, entry_name), at = parse_value(data, at)
        assert tag == 11
        value, at = parse_value(data, at)
        entries.append((entry_name, value))
    assert at == len(data), "bytes after the list"
    return name, entries


def variant(code, text):
    out = ok("variant", str(code), text)
    return dict(line.split("\t", 1) for line in out.rstrip("\n").split("\n"))


class ValueLists(unittest.TestCase):
    def test_empty_list_is_fifteen_bytes(self):
        hexed = ok("vlis-write", "x").strip()
        self.assertEqual(bytes.fromhex(hexed), bytes.fromhex("56 4C 49 53 0B 02 00 00 00 78 00 00 00 00 00"))
        self.assertEqual(bytes.fromhex(hexed), vlis("x", []))

    def test_peer_built_list_reads_back_in_order(self):
        data = vlis("login", [("a", fixed(6, 7)), ("a", text16("\u00fc"))])
        lines, error = lines_and_error("vlis-read", data.hex())
        self.assertIsNone(error)
        self.assertEqual(lines, ["login", "a\t6\t7", "a\t12\t\u00fc"])
        lookups = dict(line.split("\t", 1) for line in ok("vlis-get", data.hex(), "a").strip().split("\n"))
        self.assertEqual(lookups["int32"], "7")
        self.assertEqual(lookups["byte"], "7")
        self.assertEqual(lookups["get"], "7")

    def test_probe_written_list_parses_in_the_peer(self):
        entries = [("u32", 6, "4294967295", fixed(6, 0xFFFFFFFF)),
                   ("i32", 7, "-5", fixed(7, -5)),
                   ("text", 11, "tab\\there", text8("tab\there")),
                   ("wide", 12, "\u00fc\u20ac\U0001F600", text16("\u00fc\u20ac\U0001F600")),
                   ("dbl", 10, "0.25", fixed(10, 0.25)),
                   ("bool", 0, "1", fixed(0, True)),
                   ("guid", 18, "01020304-0506-0708-090a-0b0c0d0e0f10",
                    b"\x12" + bytes.fromhex("04030201 0605 0807 090a0b0c0d0e0f10")),
                   ("bin", 13, "binarydata 3 AQID", struct.pack("<BI", 13, 3) + b"\1\2\3"),
                   ("", 11, "", text8(""))]
        stdin = "\n".join(["list \u00e4"] + ["%s\t%d\t%s" % (n, c, t) for n, c, t, _ in entries]) + "\n"
        written = bytes.fromhex(ok("vlis-write", stdin=stdin.encode("utf-8")).strip())
        self.assertEqual(written, vlis("list \u00e4", [(n, b) for n, _, _, b in entries]))
        name, parsed = parse_vlis(written)
        self.assertEqual(name, "list \u00e4")
        self.assertEqual([(n, v[0]) for n, v in parsed], [(n, c) for n, c, _, _ in entries])
        self.assertEqual(parsed[3][1][1], "\u00fc\u20ac\U0001F600")

    def test_every_tag_read_from_peer_bytes(self):
        guid = bytes(range(1, 17))
        cases = [
            (fixed(0, True), 0, "1"), (fixed(1, -1), 1, "-1"), (fixed(2, 200), 2, "200"),
            (fixed(3, -128), 3, "-128"), (fixed(4, -2), 4, "-2"), (fixed(5, 65535), 5, "65535"),
            (fixed(6, 4000000000), 6, "4000000000"), (fixed(7, -7), 7, "-7"),
            (fixed(8, -(2 ** 63)), 8, str(-(2 ** 63))), (fixed(9, 0.5), 9, "0.5"), (fixed(10, 1e300), 10, "1.e+300"),
            (text8("\u00e4"), 11, "\u00e4"), (text16(""), 12, ""),
            (struct.pack("<BI", 13, 0), 13, "binarydata 0 "),
            (fixed(15, 864000000000), 15, "1601/01/02 00:00:00,000"),
            (b"\x10" + struct.pack("<IHh", 60000, 0, 0), 16, "1601/01/01 00:01:00,000 GMT+00:00"),
            (b"\x12" + guid, 18, "04030201-0605-0807-090a-0b0c0d0e0f10"),
            (fixed(19, -19), 19, "-19"), (fixed(20, 2 ** 64 - 1), 8, str(2 ** 64 - 1)),
        ]
        for value, code, text in cases:
            lines, error = lines_and_error("vlis-read", vlis("t", [("v", value)]).hex())
            self.assertIsNone(error, value.hex())
            self.assertEqual(lines[1], "v\t%d\t%s" % (code, text), value.hex())

    def test_wrong_magic_leaves_the_list_unchanged(self):
        first = vlis("kept", [("e", fixed(7, 1))])
        wrong = b"VLIT" + vlis("other", [("f", fixed(7, 2))])[4:]
        lines, error = lines_and_error("vlis-read", first.hex(), wrong.hex())
        self.assertEqual(lines, ["kept", "e\t7\t1"])
        self.assertEqual(error[0], "Zantor::ValueListException")
        self.assertEqual(error[1:], ["0", "0", "Wrong value list identifier"])

    def test_cut_after_the_first_entry_keeps_it(self):
        whole = vlis("cut", [("one", fixed(7, 1)), ("two", text8("second"))])
        end_of_first = len(vlis("cut", [("one", fixed(7, 1))]))
        for cut in (end_of_first, end_of_first + 3, len(whole) - 1):
            lines, error = lines_and_error("vlis-read", whole[:cut].hex())
            self.assertEqual(lines, ["cut", "one\t7\t1"], cut)
            self.assertEqual(error, ["Zantor::BufferException", "0", "0", "read failed - not enough bytes in buffer"])

    def test_tag_17_is_refused(self):
        data = vlis("r", [("ok", fixed(7, 3)), ("ref", b"\x11" + struct.pack("<I", 0x12345678))])
        lines, error = lines_and_error("vlis-read", data.hex())
        self.assertEqual(lines, ["r", "ok\t7\t3"])
        self.assertEqual(error, ["Zantor::VariantExceptions::VariantInvalidTypeException", "0", "0",
                                 "VariantException"])

    def test_huge_count_ends_in_the_underrun_without_a_big_allocation(self):
        data = vlis("h", [("a", fixed(7, 1)), ("b", fixed(7, 2))], count=0xFFFFFFFF)
        proc = subprocess.Popen([PROBE, "vlis-read", data.hex()], stdout=subprocess.PIPE)
        out = proc.stdout.read().decode()
        _, status, usage = os.wait4(proc.pid, 0)
        proc.returncode = os.waitstatus_to_exitcode(status)
        proc.stdout.close()
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(out.split("\n")[:3], ["h", "a\t7\t1", "b\t7\t2"])
        self.assertIn("read failed - not enough bytes in buffer", out)
        self.assertLess(usage.ru_maxrss, 64 * 1024, "peak resident KiB")  # a count-sized table would be GiBs

    def test_malformed_string_counts(self):
        for value in (struct.pack("<BI", 11, 0), struct.pack("<BI", 12, 3) + b"abc", struct.pack("<BI", 12, 1) + b"a"):
            _, error = lines_and_error("vlis-read", vlis("m", [("s", value)]).hex())
            self.assertEqual(error[3], "invalid string length in buffer", value.hex())


class TaggedValues(unittest.TestCase):
    def test_unsigned_64_bit_writes_tag_8_and_reads_back_signed(self):
        report = variant(20, "-1")
        self.assertEqual(bytes.fromhex(report["hex"]), b"\x08" + b"\xff" * 8)
        self.assertEqual(report["back"], "8\t-1")
        self.assertEqual(report["text"], "18446744073709551615")
        self.assertEqual(report["string"], "18446744073709551615")

    def test_empty_strings_and_floats(self):
        self.assertEqual(bytes.fromhex(variant(11, "")["hex"]), bytes.fromhex("0B 01 00 00 00 00"))
        self.assertEqual(bytes.fromhex(variant(12, "")["hex"]), bytes.fromhex("0C 02 00 00 00 00 00"))
        rng = random.Random(9)
        for value in [1.5, 300.7, -0.0, 3.4e38, 1e-40] + [rng.uniform(-1e6, 1e6) for _ in range(5)]:
            report = variant(9, repr(value))
            self.assertEqual(bytes.fromhex(report["hex"]), b"\x09" + struct.pack("<f", value), value)

    def test_integer_conversions(self):
        self.assertEqual(variant(7, "300")["uint8"], "44")
        self.assertEqual(variant(9, "300.7")["uint8"], "44")
        self.assertEqual(variant(1, "-1")["uint32"], "4294967295")
        self.assertEqual(variant(11, "12abc")["uint32"], "12")
        self.assertEqual(variant(11, "abc")["uint32"], "0")
        self.assertEqual(variant(6, "4294967295")["int32"], "-1")
        self.assertEqual(variant(6, "-1")["int64"], "4294967295")
        self.assertEqual(variant(10, "nan")["int32"], "0")
        self.assertEqual(variant(10, "-1e30")["int64"], str(-(2 ** 63)))
        self.assertEqual(variant(11, "1")["bool"], "1")
        self.assertEqual(variant(11, "true")["bool"],
                         "!\tZantor::StringConversionException\tFailed to convert [true] into [bool]")

    def test_double_texts(self):
        for value, text in [("0.1", "0.1"), ("1.0", "1."), ("123456", "123456."), ("1234567", "1.23457e+06"),
                            ("0.05", "5.e-02"), ("-0.5", "-0.5"), ("1e100", "1.e+100")]:
            self.assertEqual(variant(10, value)["text"], text, value)
        self.assertEqual(variant(9, "1.0")["text"], variant(10, "1.0")["text"])

    def test_binary_data_text(self):
        report = variant(13, "binarydata 3 AQID")
        self.assertEqual(report["text"], "binarydata 3 AQID")
        self.assertEqual(bytes.fromhex(report["hex"]), bytes.fromhex("0D 03 00 00 00 01 02 03"))
        data = bytes(random.Random(4).randrange(256) for _ in range(100))
        encoded = base64.encodebytes(data).decode().replace("\n", "\r\n")  # 76-character lines
        text = "binarydata 100 " + encoded.rstrip("\r\n")
        report = variant(13, text.replace("\r", "\\r").replace("\n", "\\n"))
        self.assertEqual(bytes.fromhex(report["hex"]), struct.pack("<BI", 13, 100) + data)
        self.assertEqual(report["text"].replace("\\r", "\r").replace("\\n", "\n"), text)
        code, out = run("variant", "13", "binarydat 3 AQID")
        self.assertEqual(code, 1)
        fields = out.rstrip("\n").split("\t")
        self.assertEqual(fields[0], "Zantor::VariantExceptions::VariantStringToValueConversionException")
        self.assertTrue(fields[3].endswith("binarydat 3 AQID"), fields[3])

    def test_wide_text_round_trip(self):
        report = variant(12, "\u00fc\U0001F600")
        self.assertEqual(bytes.fromhex(report["hex"]), text16("\u00fc\U0001F600"))
        self.assertEqual(bytes.fromhex(report["wstring"]).decode("utf-16-le"), "\u00fc\U0001F600")
        self.assertEqual(report["back"], "12\t\u00fc\U0001F600")

    def test_read_values_leave_nothing_unread(self):
        out = ok("variant-read", (text8("ab") + b"\x07").hex())
        report = dict(line.split("\t", 1) for line in out.rstrip("\n").split("\n"))
        self.assertEqual(report["string"], "ab")
        self.assertEqual(report["rest"], "1")


if __name__ == "__main__":
    unittest.main()
