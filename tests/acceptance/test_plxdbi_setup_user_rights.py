#!/usr/bin/env python3
"""PlxServer_GetUserRights of libPlxDBI.so through ctypes against
plx_fake_server on 127.0.0.1, logged in.

  bool PlxServer_GetUserRights(uint32 server, const char16_t* name, int32* rights, int32* result)
Request: setup command group 3, command 12, payload the name (null as empty) as
one tagged wide text: u8 12, u32 byte count with the terminator, the UTF-16LE
units, a zero unit. Answer: exactly 8 bytes are i32 rights and i32 result; any
other length gives rights 0 and result 1. A failing command, a local server
("Command not implemented: Remote database required.") or an unknown handle
fails the export with rights and result untouched.
"""

import ctypes
import os
import struct
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plx_fake_server as fake  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_plxdbi_data_exports import LOGGED_IN, ConnectedLibrary  # noqa: E402
from test_plxdbi_setup_records_users import UNTOUCHED, Library, i32, load, u32, wide  # noqa: E402


class UserRights(Library, ConnectedLibrary, fake.ServerCase):
    folder_prefix = "halcyra-user-rights-"
    load_library = staticmethod(load)

    def setUp(self):
        super().setUp()
        self.server.on(1, 0, fake.echo)
        fake.Login(self.server, entries=LOGGED_IN)

    def rights(self, server, name):
        rights = i32(UNTOUCHED)
        self.result.value = UNTOUCHED
        done = self.lib.PlxServer_GetUserRights(server, None if name is None else wide(name), ctypes.byref(rights),
                                                ctypes.byref(self.result))
        return done, rights.value, self.result.value

    def test_the_request_and_the_eight_byte_answer(self):
        answers = iter([struct.pack("<2i", 0x1F, 0), struct.pack("<i", 0x1F), struct.pack("<3i", 0x1F, 0, 0),
                        struct.pack("<2i", 3, 9)])
        self.server.on(3, 12, lambda request: fake.Answer(next(answers)))
        server = self.connect()
        self.assertEqual(self.rights(server, "Admin"), (True, 31, 0))
        self.assertEqual(self.rights(server, "Admin"), (True, 0, 1))
        self.assertEqual(self.rights(server, "Admin"), (True, 0, 1))
        self.assertEqual(self.rights(server, None), (True, 3, 9))
        payloads = [r.payload for r in self.server.requests if r.group == 3 and r.command == 12]
        self.assertEqual(payloads[0], b"\x0C" + struct.pack("<i", 12) + "Admin\0".encode("utf-16-le"))
        self.assertEqual(payloads[3], b"\x0C" + struct.pack("<i", 2) + b"\0\0")

    def test_a_server_error_fails_the_export_and_leaves_the_outputs(self):
        self.server.on(3, 12, lambda request: fake.Error(4, 77, "EDBI", "nicht erlaubt", ""))
        server = self.connect()
        done, rights, result = self.rights(server, "Admin")
        self.assertEqual((done, rights, result), (False, UNTOUCHED, UNTOUCHED))
        self.assertEqual(self.error()[3], "nicht erlaubt")

    def test_a_local_server_or_an_unknown_handle_fails(self):
        local = u32()
        self.assertTrue(self.lib.PlxDBI_CreateLocalFileW(ctypes.byref(local), wide("/nonexistent/backup.file")))
        self.addCleanup(self.lib.PlxServer_Destroy, local.value)
        self.assertEqual(self.rights(local.value, "Admin"), (False, UNTOUCHED, UNTOUCHED))
        self.assertEqual(self.error()[3], "Command not implemented: Remote database required.")
        self.assertEqual(self.rights(0x7FFF0031, "Admin"), (False, UNTOUCHED, UNTOUCHED))
        self.assertEqual(self.error()[3], "Invalid handle value")


def body():
    return 0 if unittest.main(exit=False).result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
