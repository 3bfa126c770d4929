#!/usr/bin/env python3
"""Reads the exported string table of a library through ctypes, as a language
module's reader would: usage exported_string_table_test.py <probe library> <user library>."""

import ctypes
import sys
import unittest

PROBE, USER = sys.argv[1], sys.argv[2]
del sys.argv[1:3]


class Entry(ctypes.Structure):
    _fields_ = [("id", ctypes.c_uint32), ("text", ctypes.POINTER(ctypes.c_uint16))]


def utf16(pointer):
    units = []
    while pointer[len(units)] != 0:
        units.append(pointer[len(units)])
    return b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le")


class ExportedStringTable(unittest.TestCase):
    def test_count_and_rows_of_the_exported_table(self):
        library = ctypes.CDLL(PROBE)
        count = ctypes.c_uint32.in_dll(library, "halcyra_string_table_count").value
        self.assertEqual(count, 6)  # the rows of both fixture files
        entries = (Entry * count).in_dll(library, "halcyra_string_table")
        rows = {e.id: utf16(e.text) for e in entries}
        self.assertEqual([e.id for e in entries], sorted(rows))
        self.assertEqual(rows, {0: "Id zero", 900: "First", 950: "Second file", 1000: "A\nB",
                                1500: "Tab\there and a backslash \\ and \u00e4 \u20ac \U0001F600",
                                4294967295: "Highest id"})

    def test_a_library_without_a_table_exports_none(self):
        library = ctypes.CDLL(USER)
        self.assertEqual(library.string_table_user_count(), 6)
        # Its own symbol table has no such name (the name found through it
        # would be the linked library's, at that library's address).
        probe = ctypes.CDLL(PROBE)
        own = ctypes.c_uint32.in_dll(library, "halcyra_string_table_count")
        self.assertEqual(ctypes.addressof(own),
                         ctypes.addressof(ctypes.c_uint32.in_dll(probe, "halcyra_string_table_count")))


if __name__ == "__main__":
    unittest.main()
