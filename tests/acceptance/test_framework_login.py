"""Command ids and the login exchange through zantor-probe. The peer has its
own CRC-16 (bitwise, polynomial 0x1021) for the id check and the value list
builder/parser of test_framework_buffers. The exchange runs against the
probe's scripted connection: scramble "<text>", digest "password|challenge".
"""
import getpass
import os
import random
import socket
import struct
import subprocess
import unittest
import uuid

from test_framework_buffers import fixed, parse_vlis, text8, text16, vlis

PROBE = os.path.join(os.environ.get("HALCYRA_BIN_DIR", "build/bin"), "zantor-probe")


def crc16(data):
    r = 0
    for byte in data:
        r ^= byte << 8
        for _ in range(8):
            r = ((r << 1) ^ 0x1021) if r & 0x8000 else r << 1
        r &= 0xFFFF
    return r


def command_id(group, command):
    raw = struct.pack("<I", group << 24 | command)
    # The remainder of the 4 bytes without augmentation: CRC of the first two XOR the last two big-endian.
    check = crc16(raw[:2]) ^ (raw[2] << 8 | raw[3])
    return b"\x66" + raw + struct.pack("<H", check)


def probe(*args):
    done = subprocess.run([PROBE, *map(str, args)], capture_output=True, timeout=60)
    return done.returncode, done.stdout.decode("utf-8")


def server_error(errorclass, errorcode, name, description, info=""):
    return b"\x00" + struct.pack("<ii", errorclass, errorcode) + text8(name) + text16(description) + text8(info)


def login_answer(code, entries, text="ok", second=0):
    return b"\x01" + text8(text) + fixed(7, code) + fixed(7, second) + vlis("loginResult", entries)


USER_ID = uuid.UUID("00112233-4455-6677-8899-aabbccddeeff")
OK_ENTRIES = [("userid", struct.pack("<B", 18) + USER_ID.bytes_le), ("zip", fixed(0, True)), ("cmdver", fixed(7, 3))]
SETTINGS = ["T", 1, 64000, 30000]


def login(mode, users, answers, address="-"):
    """(exit code, [request bytes], other lines split by TAB)."""
    code, out = probe("login", mode, users, *SETTINGS, address, *answers)
    requests, rest = [], []
    for line in out.rstrip("\n").split("\n"):
        fields = line.split("\t")
        if fields[0] == "request":
            requests.append(bytes.fromhex(fields[1]))
        elif line:
            rest.append(fields)
    return code, requests, rest


class CommandIds(unittest.TestCase):
    def test_given_ids(self):
        code, out = probe("cmdid", "0:0", "0:2", "1:5")
        self.assertEqual(code, 0)
        self.assertEqual(out.split(), ["66000000000000", "66020000006266", "66050000" "01F4FF".lower()])

    def test_random_ids_agree_with_the_peer_and_read_back(self):
        rng = random.Random(47)
        ids = [(rng.randrange(256), rng.randrange(1 << 24)) for _ in range(1000)]
        code, out = probe("cmdid", *("%d:%d" % pair for pair in ids))
        self.assertEqual(code, 0)
        self.assertEqual(out.split(), [command_id(*pair).hex() for pair in ids])
        for group, command in ids[:5]:
            self.assertEqual(probe("cmdid-read", command_id(group, command).hex() + "aa"),
                             (0, "1\t%d\t%d\t1\n" % (group, command)))

    def test_changed_marker_or_check_reads_false(self):
        good = bytearray(command_id(3, 0x123456))
        for index in (0, 5, 6):
            bad = bytearray(good)
            bad[index] ^= 0x01
            self.assertEqual(probe("cmdid-read", bad.hex()), (0, "0\t7\n"), index)
        self.assertEqual(probe("cmdid-read", good[:6].hex()), (0, "0\t6\n"))

    def test_command_above_24_bits_is_refused(self):
        self.assertEqual(probe("cmdid", "0:16777216")[0], 1)


class LoginExchange(unittest.TestCase):
    CHALLENGE_REQUEST = bytes.fromhex("66 00 00 00 00 00 00 0C 04 00 00 00 2A 00 00 00")

    def challenge_answer(self, text="c9"):
        return (b"\x01" + text16(text)).hex()

    def test_challenge_login_for_one_user(self):
        code, requests, rest = login("digest", "anna:geheim", [self.challenge_answer(), login_answer(0, OK_ENTRIES).hex()])
        self.assertEqual(code, 0, rest)
        self.assertEqual(requests[0], self.CHALLENGE_REQUEST)
        self.assertEqual(requests[1][:7], command_id(0, 2))
        name, entries = parse_vlis(requests[1][7:])
        self.assertEqual(name, "login")
        self.assertEqual([entry[0] for entry in entries],
                         ["tp", "bw", "kpalv", "timeo", "un", "pw", "zip", "appfn", "adt_usr", "adt_cmp"])
        values = dict(entries)
        self.assertEqual(values["tp"], (12, "<T>"))
        self.assertEqual(values["bw"], (6, 64000))
        self.assertEqual(values["kpalv"], (0, True))
        self.assertEqual(values["timeo"], (6, 30000))
        self.assertEqual(values["un"], (12, "<anna>"))
        self.assertEqual(values["pw"], (12, "geheim|c9"))
        self.assertEqual(values["zip"], (0, True))
        self.assertEqual(values["appfn"], (12, "zantor-probe"))
        self.assertTrue(values["adt_usr"][1].endswith("\\" + getpass.getuser()), values["adt_usr"])
        self.assertTrue(values["adt_cmp"][1].startswith(socket.gethostname().split(".")[0]), values["adt_cmp"])
        self.assertIn(["compression", "on"], rest)
        self.assertEqual(rest[-1], ["result", "0", "0", "ok", str(USER_ID), "0", "0", "3", "0"])

    def test_two_users_socket_and_autologin(self):
        _, requests, _ = login("digest", "a:1,b:2", [self.challenge_answer("x"), "none"], address="127.0.0.1")
        names = [entry for entry in parse_vlis(requests[1][7:])[1]]
        self.assertEqual([n for n, _ in names][4:9], ["un", "pw", "un", "pw", "zip"])
        self.assertEqual([v[1] for n, v in names if n == "pw"], ["1|x", "2|x"])
        self.assertEqual(dict(names)["adt_lip"], (12, "127.0.0.1"))
        self.assertEqual([n for n, _ in names][-4:], ["appfn", "adt_lip", "adt_usr", "adt_cmp"])
        _, requests, rest = login("digest", "$AUTOLOGIN:pw", [self.challenge_answer(), login_answer(0, []).hex()])
        keys = [n for n, _ in parse_vlis(requests[1][7:])[1]]
        self.assertEqual(keys, ["tp", "bw", "kpalv", "timeo", "zip", "appfn", "adt_usr", "adt_cmp"])
        self.assertEqual(rest[-1][:5], ["result", "0", "0", "ok", str(uuid.UUID(int=0))])
        self.assertNotIn(["compression", "on"], rest)

    def test_password_builders(self):
        _, requests, _ = login("password", "u:p", ["none"])
        keys = [(n, v) for n, v in parse_vlis(requests[0][7:])[1]]
        self.assertEqual(keys[:6], [("un", (12, "<u>")), ("pw", (12, "p")), ("tp", (12, "<T>")),
                                    ("kpalv", (0, True)), ("bw", (6, 64000)), ("timeo", (6, 30000))])
        _, requests, _ = login("two", "u:p,v:q", ["none"])
        keys = [n for n, _ in parse_vlis(requests[0][7:])[1]]
        self.assertEqual(keys[:8], ["un", "pw", "un", "pw", "tp", "kpalv", "bw", "timeo"])

    def test_answers_fill_the_result(self):
        cases = [
            # refused with a user id: the id stays zero
            (login_answer(3, OK_ENTRIES, text="no"), ["3", "0", "no", str(uuid.UUID(int=0)), "0", "0", "3", "0"]),
            (login_answer(0, [("internalswitch", fixed(2, 7)), ("async", fixed(0, True)), ("samopmode", fixed(2, 2))],
                          second=9), ["0", "9", "ok", str(uuid.UUID(int=0)), "7", "1", "0", "2"]),
            (server_error(3, 11, "Zantor::X", "refused"), ["5", "-1", "", str(uuid.UUID(int=0)), "0", "0", "0", "0"]),
            (login_answer(0, OK_ENTRIES)[:-3], ["5", "-1", "", str(uuid.UUID(int=0)), "0", "0", "0", "0"]),
            (b"", ["5", "-1", "", str(uuid.UUID(int=0)), "0", "0", "0", "0"]),
        ]
        for answer, expected in cases:
            code, _, rest = login("password", "u:p", [answer.hex() or "-"])
            self.assertEqual(code, 0)
            self.assertEqual(rest[-1], ["result"] + expected, answer.hex())
        self.assertEqual(login("password", "u:p", ["none"])[2][-1][1:3], ["5", "-1"])

    def test_challenge_failures_reach_the_caller(self):
        code, _, rest = login("challenge", "u:p", [server_error(3, 11, "Zantor::EFoo", "gone", "more").hex()])
        self.assertEqual(code, 1)
        self.assertEqual(rest[-1][:4], ["Zantor::EFoo", "3", "11", "gone"])
        code, _, rest = login("challenge", "u:p", ["none"])
        self.assertEqual(code, 1)
        self.assertEqual(rest[-1][:4], ["Zantor::CommandResultException", "3", "3",
                                        "timeout in receiving command: DefaultCommandsConstants::LoginRequestCommand"
                                        " result type: DefaultCommandsConstants::LoginRequestCommandResult"])
        code, _, rest = login("challenge", "u:p", [self.challenge_answer("abc")])
        self.assertEqual((code, rest[-1]), (0, ["challenge", "abc"]))


if __name__ == "__main__":
    unittest.main()
