#!/usr/bin/env python3
"""libPlxDBI.so's setup transfer exports through ctypes against plx_fake_server
on 127.0.0.1: a registry made by PlxServer_CreateRegistry for a connected
server reads nodes, writes nodes (with and without templates) and reads the
hardware information. The wire is that of test_plxdbi_client_setup; trees go
in and out of the registry as setup files.

C interface:
  TPlxSetupReadRequest / TPlxSetupWriteRequest (16 bytes): ptr path | u32 reserved | 4 pad
  TTemplateCommand (48 bytes): u32 StructSize | i32 TemplateType | u32 Template | u32 reserved |
    16 bytes media channel GUID | 16 bytes template GUID
  bool PlxRegistry_ReadNodes(uint32, const TPlxSetupReadRequest*, int32 count)
  bool PlxRegistry_WriteNodes(uint32, const TPlxSetupWriteRequest*, int32 count, bool read_back)
  bool PlxRegistry_WriteNodesAndTemplates(uint32, requests, int32 count, bool read_back,
                                          const TTemplateCommand*, int32 template_count)
  bool PlxRegistry_GetHardwareInfo(uint32, int32 flags)
"""

import ctypes
import os
import shutil
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
import plx_package_files as tree  # noqa: E402
import test_plxdbi_client_setup as probe_setup  # noqa: E402
import test_plxdbi_setup_files as files  # noqa: E402
from netns import run_isolated  # noqa: E402
from plx_package_files import node  # noqa: E402
from test_framework_buffers import text8  # noqa: E402
from test_plxdbi_frame import ErrorInfo  # noqa: E402
from test_plxdbi_client_setup import answer_chains  # noqa: E402
from test_plxdbi_data_exports import LOGGED_IN, ConnectedLibrary, load  # noqa: E402
from test_plxdbi_server_exports import ProgressCallback, StringCallback  # noqa: E402


ROOT = bytes(range(0xA0, 0xB0))
READ_COUNT = (6, 1000, "Zantor::EMrvRegistry", "CPlxClientSetup::RGRead: ReadCount not as expected.")

b, i32, u32, p = ctypes.c_bool, ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p


class Request(ctypes.Structure):
    _fields_ = [("Path", ctypes.c_char_p), ("Reserved", u32)]


class TemplateCommand(ctypes.Structure):
    _fields_ = [("StructSize", u32), ("TemplateType", i32), ("Template", u32), ("Reserved", u32),
                ("MediaChannel", ctypes.c_uint8 * 16), ("TemplateGuid", ctypes.c_uint8 * 16)]


P = ctypes.POINTER
SIGNATURES = {
    "PlxDBIGetLastError": [P(ErrorInfo)],
    "PlxDBI_EncodeStringA": [StringCallback, p, p, i32, p, i32, i32],
    "PlxDBI_CreateRemoteServerA": [P(u32), p],
    "PlxServer_Destroy": [u32],
    "PlxServer_SetConnectParams": [u32, p],
    "PlxServer_Connect": [u32, P(i32), ProgressCallback, p],
    "PlxServer_CreateRegistry": [u32, P(u32)],
    "PlxRegistry_Destroy": [u32],
    "PlxRegistry_LoadFileA": [u32, ctypes.c_char_p, P(i32), b],
    "PlxRegistry_SaveFileA": [u32, ctypes.c_char_p, i32],
    "PlxRegistry_ReadNodes": [u32, P(Request), i32],
    "PlxRegistry_WriteNodes": [u32, P(Request), i32, b],
    "PlxRegistry_WriteNodesAndTemplates": [u32, P(Request), i32, b, P(TemplateCommand), i32],
    "PlxRegistry_GetHardwareInfo": [u32, i32],
}


def guid(first):
    return bytes([first]) * 16


START = node("", [node("A", [tree.i32("x", 1)], guid(1)), node("B", [], guid(2))], ROOT)


def requests(*paths):
    array = (Request * max(len(paths), 1))()
    for index, path in enumerate(paths):
        array[index].Path = path.encode()
        array[index].Reserved = 0x5A5A5A5A  # not read
    return array


class RegistryOnServer(ConnectedLibrary, fake.ServerCase):
    """A connected server (self.remote) logged in to the fake server and a
    registry bound to it (self.registry), trees in and out as setup files."""
    folder_prefix = "halcyra-transfer-exports-"
    load_library = staticmethod(lambda: load(SIGNATURES))
    sent, oneway = probe_setup.Case.sent, probe_setup.Case.oneway

    def setUp(self):
        super().setUp()
        self.server.close_after_oneway = False
        self.server.on(1, 0, fake.echo)
        fake.Login(self.server, entries=LOGGED_IN)
        self.dir = tempfile.mkdtemp(prefix="transfer-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.remote = self.connect()
        self.registry = self.bound_registry(self.remote)

    # ---- helpers ----

    def bound_registry(self, server):
        handle = u32()
        self.ok(self.lib.PlxServer_CreateRegistry(server, ctypes.byref(handle)))
        self.addCleanup(self.lib.PlxRegistry_Destroy, handle.value)
        return handle.value

    def put_tree(self, chain, registry=None):
        path = os.path.join(self.dir, "in.set")
        with open(path, "wb") as handle:
            handle.write(files.setup_file(chain))
        tag = i32()
        self.ok(self.lib.PlxRegistry_LoadFileA(registry or self.registry, path.encode(), ctypes.byref(tag), False))

    def tree_bytes(self, registry=None):
        path = os.path.join(self.dir, "out.set")
        self.ok(self.lib.PlxRegistry_SaveFileA(registry or self.registry, path.encode(), 0))
        with open(path, "rb") as handle:
            return handle.read()[512:]


class TransferExports(RegistryOnServer):
    # ---- tests ----

    def test_read_nodes_asks_for_each_path_and_loads_the_chains_into_a_cleared_tree(self):
        self.put_tree(START)
        chain_a = node("", [node("A", [tree.i32("x", 5), tree.i32("y", 6)], guid(1))], ROOT)
        chain_c = node("", [node("C", [], guid(3))], ROOT)
        self.server.on(3, 1, lambda request: answer_chains(2, chain_a, chain_c))
        self.ok(self.lib.PlxRegistry_ReadNodes(self.registry, requests("/A", "C"), 2))
        # /B was not read: the tree is cleared before the chains load.
        (request,) = self.sent(1)
        self.assertEqual(request.payload, struct.pack("<i", 2) + text8("/A") + text8("C"))
        self.assertEqual(self.tree_bytes(),
                         node("", [node("A", [tree.i32("x", 5), tree.i32("y", 6)], guid(1)), node("C", [], guid(3))],
                              ROOT))

    def test_read_nodes_with_another_count_leaves_the_tree(self):
        self.put_tree(START)
        self.server.on(3, 1, lambda request: answer_chains(2, node("", [], ROOT), node("", [], ROOT)))
        self.assertFalse(self.lib.PlxRegistry_ReadNodes(self.registry, requests("/A"), 1))
        self.assertEqual(self.error(), READ_COUNT)
        self.assertEqual(self.tree_bytes(), START)

    def test_write_nodes_without_read_back_goes_one_way(self):
        self.put_tree(START)
        self.ok(self.lib.PlxRegistry_WriteNodes(self.registry, requests("/A"), 1, False))
        (request,) = self.oneway()
        self.assertEqual(fake.frame(request.group, request.command), fake.frame(3, 2))
        self.assertEqual(request.payload, struct.pack("<iB", 1, 0) + text8("/A") +
                         node("", [node("A", [tree.i32("x", 1)], guid(1))], ROOT))
        self.assertEqual(self.sent(), [])
        self.assertEqual(self.tree_bytes(), START)

    def test_write_nodes_with_read_back_takes_the_servers_tree(self):
        self.put_tree(START)
        answered = node("", [node("S", [], guid(9))], guid(0xB0))
        self.server.on(3, 2, lambda request: answer_chains(1, answered))
        self.ok(self.lib.PlxRegistry_WriteNodes(self.registry, requests(""), 1, True))
        (request,) = self.sent(2)
        self.assertEqual(request.payload, struct.pack("<iB", 1, 1) + text8("") + START)
        self.assertEqual(self.tree_bytes(), answered)

    def test_write_nodes_and_templates_checks_the_records_before_sending(self):
        self.put_tree(START)
        commands = (TemplateCommand * 2)()
        commands[0].StructSize = ctypes.sizeof(TemplateCommand)
        commands[1].StructSize = ctypes.sizeof(TemplateCommand) + 8
        self.assertFalse(self.lib.PlxRegistry_WriteNodesAndTemplates(self.registry, requests("/A"), 1, False,
                                                                     commands, 2))
        self.assertEqual(self.error()[3], "Invalid TTemplateCommand.StructSize.")
        commands[1].StructSize = ctypes.sizeof(TemplateCommand)
        commands[1].Template = 0x7FFF0009
        self.assertFalse(self.lib.PlxRegistry_WriteNodesAndTemplates(self.registry, requests("/A"), 1, False,
                                                                     commands, 2))
        self.assertEqual(self.error()[3], "Invalid handle value")
        self.assertEqual(self.sent(), [])
        self.assertEqual([request for request in self.server.oneway if request.group == 3], [])

        # Without template records it writes as WriteNodes does.
        self.server.on(3, 2, lambda request: answer_chains(1, START))
        self.ok(self.lib.PlxRegistry_WriteNodesAndTemplates(self.registry, requests(""), 1, True, None, 0))
        (request,) = self.sent(2)
        self.assertEqual(request.payload, struct.pack("<iB", 1, 1) + text8("") + START)

    def test_hardware_information_replaces_the_tree(self):
        self.put_tree(START)
        hardware = node("", [node("H", [tree.i32("n", 2)], guid(4))], guid(0xC0))
        self.server.on(3, 3, lambda request: fake.Answer(hardware))
        self.ok(self.lib.PlxRegistry_GetHardwareInfo(self.registry, 1))
        self.assertEqual([request.payload for request in self.sent(3)], [struct.pack("<i", 1)])
        self.assertEqual(self.tree_bytes(), hardware)


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
