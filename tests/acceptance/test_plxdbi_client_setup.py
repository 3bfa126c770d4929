#!/usr/bin/env python3
"""The client setup object against plx_fake_server, through plxdbi-probe
client-setup, logged in. Setup command group 3 (after the frame and the
status byte), little-endian, raw unless tagged:
  1    read: int32 n, n tagged 8-bit paths -> int32 n, n node chains
  2    write: int32 n, u8 read back, n x (tagged path, chain), template commands
  102  write with options: int32 n, u8 read back, u8 option 1, u8 option 2,
       int32 option value, then as 2
  3    hardware information: int32 flags -> chains
  6    dump: int32 kind -> raw bytes
  7/14/22/24 template lists: 16-byte media channel GUID, u8 flag -> chains
  9    template commands: per command kind GUID, channel GUID, template GUID,
       the template's chain when it carries one
  12   user rights: tagged wide user name -> int32 rights, int32 result
Tagged texts: type 11 (8-bit) or 12 (UTF-16), uint32 byte count with the
terminating zero, the units, the zero. Node chains are the tree's binary form
(plx_package_files).
"""
import hashlib
import os
import struct
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import plx_package_files as tree  # noqa: E402
import zantor_crypto_peer as peer  # noqa: E402
from test_framework_buffers import fixed, text8, text16  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
PROBE = os.path.join(BIN, "plxdbi-probe")

BOOL, INT32 = 0, 7
READ_FAILED = "read failed - not enough bytes in buffer"
SERVER_REQUIRED = "Server connection required for this operation."
STRUCT_SIZE = "Invalid TTemplateCommand.StructSize."
TEMPLATE_LISTS = {7: 0, 14: 2, 22: 100, 24: 110}


def guid(first):
    return bytes((first + i) & 0xFF for i in range(16))


ROOT = guid(0xA0)
CHANNEL = guid(0x10)
TEMPLATE = guid(0x20)
STORE = guid(0x30)


def node(name, items, node_guid=None):
    """A node whose GUID, unless given, comes from its name, so that a tree
    built twice is the same."""
    return tree.node(name, items, node_guid or hashlib.md5(name.encode()).digest())


def wide(name, data):
    data = data.encode("utf-16-le")
    return tree.value(18, name, struct.pack("<I", len(data)) + data)


def link(name, target):
    return tree.value(17, name, target)  # the node holding it is deleted with the target


def channels(*entries):
    """/System/MediaChannels with (name, GUID, GlobalNumber) entries."""
    return node("System", [node("MediaChannels", [node(name, [tree.i32("GlobalNumber", number)], channel_guid)
                                                  for name, channel_guid, number in entries])])


# A tree with the client's template store, and the same tree without it.
WITH_STORE = node("", [node("A", [tree.i32("x", 1)]),
                       node("Templates", [node("CPA", [node("0000", [tree.i32("k", 3)])])], STORE)], ROOT)
WITHOUT_STORE = node("", [node("A", [tree.i32("x", 1)])], ROOT)


def answer_chains(count, *chains):
    return fake.Answer(struct.pack("<i", count) + b"".join(chains))


class Run:
    def __init__(self, done):
        self.stdout = done.stdout.decode()
        self.lines = [line.split("\t") for line in self.stdout.splitlines()]

    def all(self, key):
        return [line[1:] for line in self.lines if line[0] == key]

    def errors(self):
        return [line[2] for line in self.all("error")]

    def nodes(self):
        """path -> (GUID bytes, mark) of the last print."""
        last = [i for i, line in enumerate(self.lines) if line[0] == "node" and line[1] == ""][-1]
        return {line[1]: (bytes.fromhex(line[2]), line[3] == "1") for line in self.lines[last:] if line[0] == "node"}

    def tree(self):
        return bytes.fromhex(self.all("tree")[-1][0])


class Case(fake.UnencryptedCase):
    folder_prefix = "halcyra-clientsetup-"

    def setUp(self):
        super().setUp()
        self.server.close_after_oneway = False
        self.server.on(1, 0, fake.echo)
        fake.Login(self.server, entries=[("zip", fixed(BOOL, True)), ("cmdver", fixed(INT32, 304))])

    def probe(self, *steps, host=None):
        host = host or "127.0.0.1:%d" % self.server.port
        if host != "-":
            steps = steps + ("ping",)  # one-way requests are out before its answer
        done = subprocess.run([PROBE, "client-setup", host, "Sysadmin", "-", *steps],
                              capture_output=True, env=self.env, timeout=peer.TIMEOUT * 4)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        run = Run(done)
        if host != "-":
            self.assertEqual(run.all("connect"), [["0"]], run.stdout)
        return run

    def sent(self, command=None):
        return [request for request in self.server.requests
                if request.group == 3 and (command is None or request.command == command)]

    def oneway(self, count=1):
        self.server.wait_for(lambda: len([r for r in self.server.oneway if r.group == 3]) >= count)
        return [request for request in self.server.oneway if request.group == 3]

    @staticmethod
    def load(chain):
        return "load:" + chain.hex()

    def write_with_a_store_and_read_back(self, step):
        """A tree with a "Templates" store written with read-back by the step: the copy sent has no store, and
        the object ends with the server's tree plus its own "Templates" node (same GUID)."""
        self.server.on(3, 2, lambda request: answer_chains(1, node("", [node("S", [])], guid(0xB0))))
        run = self.probe(self.load(WITH_STORE), step, "print")
        self.assertEqual(run.errors(), [])
        self.assertEqual(self.sent(2)[-1].payload, struct.pack("<iB", 1, 1) + text8("") + WITHOUT_STORE)
        nodes = run.nodes()
        self.assertEqual(sorted(nodes), ["", "/S", "/Templates", "/Templates/CPA", "/Templates/CPA/0000"])
        self.assertEqual(nodes["/Templates"][0], STORE)
        self.assertEqual(nodes[""][0], guid(0xB0))


class Reading(Case):
    def test_read_setup_replaces_the_tree_by_the_root_chain(self):
        server_tree = node("", [node("A", [tree.i32("x", 7)]), node("B", [])], ROOT)
        self.server.on(3, 1, lambda request: answer_chains(1, server_tree))
        run = self.probe(self.load(node("", [node("Old", [])], ROOT)), "read-setup", "print")
        self.assertEqual(run.errors(), [])
        (request,) = self.sent()
        self.assertEqual(fake.frame(request.group, request.command), fake.frame(3, 1))
        self.assertEqual(request.payload, bytes.fromhex("01 00 00 00 0B 01 00 00 00 00"))
        self.assertEqual(sorted(run.nodes()), ["", "/A", "/B"])
        self.assertEqual(run.tree(), server_tree)

    def test_read_counts_and_cut_answers(self):
        old = self.load(node("", [node("Old", [])], ROOT))
        chain = node("", [node("A", [tree.i32("x", 7)])], ROOT)
        cases = [
            ("count 0 answered with 0", ["rgread:0"], fake.Answer(struct.pack("<i", 0)), [], [""]),
            ("count 2 for one request", ["rgread:1:/A"], answer_chains(2, chain),
             ["CPlxClientSetup::RGRead: ReadCount not as expected."], ["", "/Old"]),
            # Cleared; what was read before the cut stays.
            ("cut inside the chain", ["rgread:1:/A"], fake.Answer(struct.pack("<i", 1) + chain[:-3]),
             [READ_FAILED], ["", "/A"]),
        ]
        for name, steps, answer, errors, nodes in cases:
            with self.subTest(name):
                self.server.on(3, 1, lambda request, answer=answer: answer)
                run = self.probe(old, *steps, "print")
                self.assertEqual(run.errors(), errors)
                self.assertEqual(sorted(run.nodes()), nodes)
        payloads = [request.payload for request in self.sent(1)]
        self.assertEqual(payloads[0], bytes.fromhex("00 00 00 00"))
        self.assertEqual(payloads[1], struct.pack("<i", 1) + text8("/A"))

    def test_hardware_information_0x100_loads_nothing(self):
        self.server.on(3, 3, lambda request: fake.Answer(node("", [node("H", [])], ROOT)))
        run = self.probe(self.load(node("", [node("Old", [])], ROOT)), "hardware:0x100", "print", "hardware:1",
                         "print")
        self.assertEqual(run.errors(), [])
        self.assertEqual([request.payload for request in self.sent(3)],
                         [bytes.fromhex("00 01 00 00"), bytes.fromhex("01 00 00 00")])
        self.assertEqual(sorted(run.nodes()), ["", "/H"])
        first_print = run.stdout.split("ok\tprint")[0]
        self.assertNotIn("/Old", first_print)
        self.assertNotIn("/H", first_print)

    def test_the_server_factory_reads_the_named_setup_with_templates(self):
        self.server.on(3, 1, lambda request: answer_chains(1, node("", [node("Named", [])], ROOT)))
        run = self.probe("create:Kamera", "print")
        self.assertEqual(run.errors(), [])
        (request,) = self.sent()
        self.assertEqual(request.payload, struct.pack("<i", 1) + text8("Kamera"))
        self.assertEqual(sorted(run.nodes()), ["", "/Named", "/Templates", "/Templates/CPA", "/Templates/CamCheck",
                                               "/Templates/KARUSEN", "/Templates/NPR"])


class UserRightsAndDumps(Case):
    def test_user_rights_need_exactly_eight_bytes(self):
        answers = iter([struct.pack("<2i", 5, 0), struct.pack("<i", 5), struct.pack("<3i", 5, 0, 0)])
        self.server.on(3, 12, lambda request: fake.Answer(next(answers)))
        run = self.probe("rights:Zoë", "rights", "rights:x")
        self.assertEqual(run.all("rights"), [["5", "0"], ["0", "1"], ["0", "1"]])
        payloads = [request.payload for request in self.sent(12)]
        self.assertEqual(payloads[0], bytes.fromhex("0C 08 00 00 00 5A 00 6F 00 EB 00 00 00"))
        self.assertEqual(payloads[1], text16(""))

    def test_a_dump_is_handed_out_in_place_until_released(self):
        answers = iter([b"\x01\x02\x03", b""])
        self.server.on(3, 6, lambda request: fake.Answer(next(answers)))
        run = self.probe("dump:7", "dump:8")
        self.assertEqual(run.all("dump"), [["010203", "3"], ["null", "0"]])
        # Registered once; the first release drops it, a second one finds nothing.
        self.assertEqual(run.all("held"), [["1"]])
        self.assertEqual(run.all("released"), [["1", "0", "0"]])
        self.assertEqual([request.payload for request in self.sent(6)], [struct.pack("<i", 7), struct.pack("<i", 8)])

    def test_an_offline_setup_object_needs_the_server(self):
        run = self.probe("read-setup", "rgread:1:", "write-setup:0:0:0:0", "write-nodes:1:1:0:0:0:0:",
                         "hardware:1", host="-")
        self.assertEqual(run.errors(), [SERVER_REQUIRED] * 5)


class Writing(Case):
    def test_write_setup_without_flags_sends_the_tree_and_awaits_nothing(self):
        start = node("", [node("A", [tree.i32("x", 1)]), node("B", [])], ROOT)
        run = self.probe(self.load(start), "write-setup:0:0:0:0", "print")
        self.assertEqual(run.errors(), [])
        (request,) = self.oneway()
        self.assertEqual(fake.frame(request.group, request.command), fake.frame(3, 2))
        self.assertEqual(request.payload, struct.pack("<iB", 1, 0) + text8("") + start)
        self.assertEqual(self.sent(), [])
        self.assertEqual({path: mark for path, (_, mark) in run.nodes().items()}, {"": False, "/A": False, "/B": False})

    def test_written_nodes_lose_their_marks_and_the_others_keep_them(self):
        start = node("", [node("A", [tree.i32("x", 1)]), node("B", [])], ROOT)
        self.server.on(3, 2, lambda request: fake.Answer(b""))
        run = self.probe(self.load(start), "unmark", "mark:/A", "mark:/B", "write-nodes:1:0:1:0:0:0:/A", "print")
        self.assertEqual(run.errors(), [])
        (request,) = self.sent(2)
        self.assertEqual(request.payload[:5 + len(text8("/A"))], struct.pack("<iB", 1, 0) + text8("/A"))
        marks = {path: mark for path, (_, mark) in run.nodes().items()}
        self.assertEqual((marks["/A"], marks["/B"]), (False, True))

    def test_server_option_2_alone_selects_command_102(self):
        start = node("", [node("A", [])], ROOT)
        self.server.on(3, 102, lambda request: fake.Answer(b""))
        run = self.probe(self.load(start), "write-nodes:1:0:1:0:1:0:")
        self.assertEqual(run.errors(), [])
        (request,) = self.sent(102)
        self.assertEqual(request.payload, struct.pack("<iBBBi", 1, 0, 0, 1, 0) + text8("") + start)

    def test_a_read_back_that_counts_otherwise_fails(self):
        self.server.on(3, 2, lambda request: answer_chains(2, node("", [], ROOT)))
        run = self.probe(self.load(node("", [node("A", [])], ROOT)), "write-nodes:1:1:0:0:0:0:", "print")
        self.assertEqual(run.errors(), ["CPlxClientSetup::RGWrite: ReadCount not as expected."])
        self.assertIn("/A", run.nodes())

    def test_the_template_store_stays_on_the_client(self):
        start, without_store = WITH_STORE, WITHOUT_STORE
        self.write_with_a_store_and_read_back("write-nodes:1:1:0:0:0:0:")

        # No read-back: the tree, its store and every mark as they were.
        run = self.probe(self.load(start), "unmark", "mark:/A", "write-nodes:1:0:1:0:0:0:", "print")
        self.assertEqual(run.errors(), [])
        self.assertEqual(self.sent(2)[-1].payload, struct.pack("<iB", 1, 0) + text8("") + without_store)
        marks = {path: mark for path, (_, mark) in run.nodes().items()}
        self.assertEqual(marks, {"": False, "/A": True, "/Templates": False, "/Templates/CPA": False,
                                 "/Templates/CPA/0000": False})


class Templates(Case):
    def no_templates(self, *commands):
        for command in commands:
            self.server.on(3, command, lambda request: fake.Answer(b""))

    def test_a_server_without_templates_leaves_four_empty_type_nodes(self):
        server_tree = node("", [channels(("0000", CHANNEL, 1))], ROOT)
        self.server.on(3, 1, lambda request: answer_chains(1, server_tree))
        self.no_templates(*TEMPLATE_LISTS)
        run = self.probe("read-setup:t", "print")
        self.assertEqual(run.errors(), [])
        stored = sorted(path for path in run.nodes() if path.startswith("/Templates"))
        self.assertEqual(stored, ["/Templates", "/Templates/CPA", "/Templates/CamCheck", "/Templates/KARUSEN",
                                  "/Templates/NPR"])
        self.assertEqual([request.payload for request in self.sent() if request.command in TEMPLATE_LISTS],
                         [CHANNEL + b"\0"] * 4)

    def test_templates_are_read_per_channel_and_type(self):
        second = guid(0x40)
        server_tree = node("", [channels(("0000", CHANNEL, 2), ("0001", second, 1))], ROOT)
        self.server.on(3, 1, lambda request: answer_chains(1, server_tree))
        self.no_templates(14, 22, 24)
        unnamed = [node("", [tree.i32("p", 1)], TEMPLATE), node("", [tree.i32("p", 2)], guid(0x50))]
        named = node("", [wide("Name", "Eingang"), tree.i32("p", 3)], guid(0x60))
        bad_name = node("", [tree.i32("Name", 4)], guid(0x70))
        known = node("", [], CHANNEL)  # its root GUID is a node of the tree
        lists = {CHANNEL: b"".join(unnamed), second: named + bad_name + known}
        self.server.on(3, 7, lambda request: fake.Answer(lists[request.payload[:16]]))
        run = self.probe("read-setup:t", "print", "delete:/System/MediaChannels/0000", "print")
        self.assertEqual(run.errors(), [])
        # Channels by "GlobalNumber": 0001 (1) before 0000 (2).
        self.assertEqual([request.payload for request in self.sent(7)], [second + b"\0", CHANNEL + b"\0"])
        first_print = run.stdout.split("ok\tprint")[0]
        nodes = {line.split("\t")[1]: bytes.fromhex(line.split("\t")[2])
                 for line in first_print.splitlines() if line.startswith("node\t")}
        cpa = sorted(path for path in nodes if path.startswith("/Templates/CPA/"))
        self.assertEqual(cpa, ["/Templates/CPA/0000", "/Templates/CPA/0000/0000", "/Templates/CPA/0001",
                               "/Templates/CPA/0001/Default"])
        self.assertEqual(nodes["/Templates/CPA/0000/0000"], guid(0x60))
        self.assertEqual(nodes["/Templates/CPA/0001/Default"], TEMPLATE)
        # Deleting a media channel deletes its node under "Templates".
        after = sorted(path for path in run.nodes() if path.startswith("/Templates/CPA/"))
        self.assertEqual(after, ["/Templates/CPA/0000", "/Templates/CPA/0000/0000"])

    def test_writing_empty_template_nodes_sends_commands_for_the_servers_templates(self):
        store = node("Templates", [node("CPA", [node("0000", [link("MediaChannel", CHANNEL),
                                                              node("Default", [], guid(0x80))])])], STORE)
        start = node("", [channels(("0000", CHANNEL, 1)), store], ROOT)
        self.server.on(3, 1, lambda request: answer_chains(1, node("", [channels(("0000", CHANNEL, 1))], ROOT)))
        self.no_templates(14, 22, 24)
        self.server.on(3, 7, lambda request: fake.Answer(node("", [tree.i32("p", 1)], TEMPLATE)))
        run = self.probe(self.load(start), "write-setup:1:0:0:0")
        self.assertEqual(run.errors(), [])
        self.assertEqual(self.sent(1)[-1].payload, struct.pack("<i", 1) + text8("/System/MediaChannels"))
        self.assertEqual([request.payload for request in self.sent(7)], [CHANNEL + b"\x01"])
        (request,) = self.oneway()
        without_template = bytes.fromhex("A8 E2 10 77 AF 62 96 4D BF 27 67 8E 7B F0 0D CD")
        self.assertTrue(request.payload.endswith(without_template + CHANNEL + TEMPLATE), request.payload.hex())
        self.assertEqual(request.payload, struct.pack("<iB", 1, 0) + text8("")
                         + node("", [channels(("0000", CHANNEL, 1))], ROOT) + without_template + CHANNEL + TEMPLATE)

    def test_a_stored_template_goes_as_a_command_with_its_tree(self):
        own = guid(0x90)
        store = node("Templates", [node("NPR", [node("0000", [link("MediaChannel", CHANNEL),
                                                              node("0000", [tree.i32("p", 5)], own)])])], STORE)
        start = node("", [channels(("0000", CHANNEL, 1)), store], ROOT)
        self.server.on(3, 1, lambda request: answer_chains(1, node("", [channels(("0000", CHANNEL, 1))], ROOT)))
        self.no_templates(*TEMPLATE_LISTS)
        run = self.probe(self.load(start), "write-setup:1:0:0:0", "print")
        self.assertEqual(run.errors(), [])
        (request,) = self.oneway()
        with_template = bytes.fromhex("41 90 9A CC 6E BC F8 4A A8 D5 62 51 E4 E8 CE 77")
        self.assertEqual(request.payload, struct.pack("<iB", 1, 0) + text8("")
                         + node("", [channels(("0000", CHANNEL, 1))], ROOT)
                         + with_template + CHANNEL + own + tree.node("", [tree.i32("p", 5)], own))
        # The own store is untouched.
        self.assertEqual(run.nodes()["/Templates/NPR/0000/0000"][0], own)

    def test_template_commands_are_checked_before_anything_is_sent(self):
        channel, template = CHANNEL.hex(), TEMPLATE.hex()
        cases = [
            ("first StructSize 40", "2", "40,0,0,%s,%s;40,0,0,%s,%s" % (channel, template, channel, template)),
            ("third differs", "3", ";".join(["48,0,0,%s,%s" % (channel, template)] * 2
                                            + ["56,0,0,%s,%s" % (channel, template)])),
        ]
        for name, count, records in cases:
            with self.subTest(name):
                run = self.probe("templates:%s:%s" % (count, records))
                self.assertEqual(run.errors(), [STRUCT_SIZE])
        self.assertEqual(self.sent(), [])
        self.assertEqual(self.server.oneway, [])

    def test_a_command_with_a_template_carries_its_root_chain(self):
        template_tree = node("", [tree.i32("p", 9)], TEMPLATE)
        records = "48,0,1,%s,%s;48,5,0,%s,%s" % (CHANNEL.hex(), TEMPLATE.hex(), CHANNEL.hex(), TEMPLATE.hex())
        run = self.probe(self.load(template_tree), "templates:2:" + records)
        self.assertEqual(run.errors(), [])
        (request,) = self.oneway()
        self.assertEqual(fake.frame(request.group, request.command), fake.frame(3, 9))
        kind = bytes.fromhex("C6 D7 41 FC 2C 07 87 42 9C 3C 0E DA 6F 13 2F D0")
        self.assertEqual(request.payload, kind + CHANNEL + TEMPLATE + template_tree + bytes(16) + CHANNEL + TEMPLATE)


class Exports(Case):
    """The same exchanges through the library's PlxRegistry_ and PlxServer_ exports (the probe's x- steps)."""

    def test_read_setup_sends_one_request_for_the_root(self):
        server_tree = node("", [node("A", [tree.i32("x", 7)]), node("B", [])], ROOT)
        self.server.on(3, 1, lambda request: answer_chains(1, server_tree))
        run = self.probe(self.load(node("", [node("Old", [])], ROOT)), "x-read-setup", "print")
        self.assertEqual(run.errors(), [])
        (request,) = self.sent()
        self.assertEqual(fake.frame(request.group, request.command), fake.frame(3, 1))
        self.assertEqual(request.payload, bytes.fromhex("01 00 00 00 0B 01 00 00 00 00"))
        self.assertEqual(run.tree(), server_tree)

    def test_a_read_answer_with_another_count_leaves_the_tree(self):
        start = node("", [node("Old", [])], ROOT)
        self.server.on(3, 1, lambda request: answer_chains(2, node("", [], ROOT), node("", [], ROOT)))
        run = self.probe(self.load(start), "x-read-setup", "x-read-nodes:1:/Old", "print")
        self.assertEqual(run.all("error"), [["6", "1000", "CPlxClientSetup::RGRead: ReadCount not as expected."]] * 2)
        self.assertEqual(run.tree(), start)

    def test_write_nodes_ex_below_its_size_sends_nothing(self):
        run = self.probe(self.load(node("", [node("A", [])], ROOT)), "x-write-nodes-ex:28:1:1:0:")
        self.assertEqual(run.all("error"), [["0", "0", "PlxRegistry_WriteNodesEx: Invalid structure size of TPlxWriteNodesEx."]])
        self.assertEqual(self.sent(), [])
        self.assertEqual([request for request in self.server.oneway if request.group == 3], [])

    def test_write_setup_keeps_the_template_store_on_the_client(self):
        self.write_with_a_store_and_read_back("x-write-setup:0:1:1:0")

    def test_a_dump_is_released_once_and_an_empty_one_is_null(self):
        answers = iter([b"\x01\x02\x03", b""])
        self.server.on(3, 6, lambda request: fake.Answer(next(answers)))
        run = self.probe("x-dump:7", "x-dump:8")
        self.assertEqual(run.errors(), [])
        self.assertEqual(run.all("dump"), [["010203", "3"], ["null", "0"]])
        self.assertEqual(run.all("released"), [["1", "0"]])
        self.assertEqual([request.payload for request in self.sent(6)], [struct.pack("<i", 7), struct.pack("<i", 8)])

    def test_an_unbound_registry_fails_with_class_1003_and_keeps_its_tree(self):
        start = node("", [node("Keep", [])], ROOT)
        run = self.probe(self.load(start), "x-read-setup", "x-write-setup:0:0:0:0", "print", host="-")
        self.assertEqual(run.all("error"), [["1003", "0", SERVER_REQUIRED]] * 2)
        self.assertEqual(run.tree(), start)


if __name__ == "__main__":
    unittest.main()
