#!/usr/bin/env python3
"""Privacy masking of backups written from a local file through libPlxDBI.so's
writer exports (ctypes), with the privacy mode left to the configuration. A
local file has no setup; its MediaChannels records keep what the setup decided
when the file was written (PrivacyMaskingMode 1 masked, 2 masking asked for
but not applied). Source files come from the independent peer
plx_backup_peer.py; the written file is read back through a local server on
it. The video analysis library is the stand-in of build/outside/PlxVCA, whose
transcoded pictures carry the payload "PLXVCA" after their 80-byte header.

Store results: 0 done, 7 a channel has privacy masking settings but its
record does not say whether it must be masked (nothing of it is written).
"""

import ctypes
import os
import struct
import tempfile
import unittest

import plx_backup_peer as peer
from test_plxdbi_backup_writer import T0
from test_plxdbi_backup_writer_exports import (SIGNATURES as WRITER_SIGNATURES, InitializeParams, OpenDeviceParams,
                                               StoreProgress, StoreToken)
from test_plxdbi_data_exports import (SIGNATURES as DATA_SIGNATURES, BlobRecord, LibraryCalls, PacketState,
                                      StringCallback, load)
from test_plxdbi_server_exports import FileParams, ProgressCallback, wide

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
STAND_IN_DIR = os.path.join(os.path.dirname(os.path.abspath(BIN)), "outside", "PlxVCA")
WAIT_MS = 60000
STORE_UNDECIDED = 7

i32, u8, u32 = ctypes.c_int32, ctypes.c_uint8, ctypes.c_uint32
SIGNATURES = dict(DATA_SIGNATURES, **WRITER_SIGNATURES)


def chunk(sid):
    """A self-contained picture: the 24-byte media header (sub-class 4 at 9,
    header length 80 at 10, chunk size at 12), the codec part and a payload."""
    payload = b"picture %d " % sid * 4
    data = bytearray(80) + payload
    data[9], data[10] = 4, 80
    struct.pack_into("<I", data, 12, len(data))
    return bytes(data)


def source_file(channels, samples):
    """channels: {id: (privacy text, recorded mode or None)}; samples: [(SampleID, ChannelID)]."""
    area = peer.SlotArea(72)
    blobs, units = [], 0
    for sid, channel in samples:
        data = chunk(sid)
        area.add(peer.pack_record("TPlxSamplesRecord", SampleID=sid, ChannelID=channel, TimeStamp=sid * 100,
                                  Time=(T0 + sid * 1000, 0), MediaClass=2, MediaSubClass=4,
                                  SampleDataLength=len(data), SampleDataUnit=units))
        blobs.append((data, sid))
        units += peer.round_up(len(data), 16) // 16
    records = peer.SlotArea(48)
    for cid, (text, mode) in channels.items():
        fields = dict(ChannelID=cid, GlobalNumber=cid + 100)
        if text:
            encoded = text.encode("utf-8")
            fields["PrivacyMaskingSettings"] = (records.part(encoded), len(encoded))
        if mode is not None:
            fields.update(Flags=1, PrivacyMaskingMode=mode)
        records.add(peer.pack_record("TPlxMediaChannelsRecord", **fields))
    slots = [{"kind": peer.SAMPLES, "area": area, "index_record": True},
             {"kind": peer.MEDIA_CHANNELS, "area": records, "index_record": True}]
    return peer.build_file([[{"slots": slots, "blobs": blobs}]])


class LocalPrivacy(LibraryCalls, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        os.environ["HALCYRA_LIB_DIR"] = STAND_IN_DIR
        cls.lib = load(SIGNATURES)

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="backup-local-privacy-", dir=os.environ.get("HALCYRA_TEST_DIR"))
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        os.environ["HALCYRA_PLXVCA_CONTROL"] = os.path.join(self.folder, "control")
        self.addCleanup(os.environ.pop, "HALCYRA_PLXVCA_CONTROL", None)

    def local_server(self, path):
        out = u32()
        self.ok(self.lib.PlxDBI_CreateLocalFileW(ctypes.byref(out), wide("Archiv")))
        server = out.value
        self.addCleanup(self.lib.PlxServer_Destroy, server)
        name = wide(path)
        params = FileParams(Size=ctypes.sizeof(FileParams), FileName=ctypes.addressof(name))
        self.ok(self.lib.PlxServer_SetFileParams(server, ctypes.byref(params)))
        result = i32(-5)
        self.ok(self.lib.PlxServer_Connect(server, ctypes.byref(result), ProgressCallback(), None))
        self.assertEqual(result.value, 0)
        return server

    def data_set(self, server, statement):
        data_set = self.handle(self.lib.PlxServer_CreateDataSet, server)
        self.addCleanup(self.lib.PlxDataSet_Destroy, data_set)
        self.ok(self.lib.PlxDataSet_SetSQLStatementA(data_set, statement))
        return data_set

    def back_up(self, channels, samples):
        """(store result, path of the written file) of a backup of every sample,
        re-encoding on, privacy by the configuration."""
        source = os.path.join(self.folder, "source.bak")
        with open(source, "wb") as out:
            out.write(source_file(channels, samples))
        server = self.local_server(source)
        writer = self.handle(self.lib.PlxBackupWriter_Create)
        self.addCleanup(self.lib.PlxBackupWriter_Destroy, writer)
        path = os.path.join(self.folder, "backup.bak")
        name = wide(path)
        params = OpenDeviceParams(Size=ctypes.sizeof(OpenDeviceParams), FileName=ctypes.addressof(name))
        result = i32(-7)
        self.ok(self.lib.PlxBackupWriter_OpenDeviceEx(writer, ctypes.byref(result), ctypes.byref(params)))
        self.assertEqual(result.value, 0)
        session = InitializeParams(Size=ctypes.sizeof(InitializeParams), ReencodingEnabled=1, ExplicitPrivacyMode=0)
        self.ok(self.lib.PlxBackupWriter_InitializeSessionEx(writer, server, ctypes.byref(session)))
        stored = i32(-7)
        self.ok(self.lib.PlxBackupWriter_StoreSamplesDataSet(
            writer, ctypes.byref(stored), self.data_set(server, b"select * from Samples"), 0, None, StoreProgress(),
            None, StoreToken(), None))
        self.ok(self.lib.PlxBackupWriter_FinalizeSession(writer))
        self.ok(self.lib.PlxBackupWriter_CloseDevice(writer, 0))
        return stored.value, path

    def rows(self, path, statement, blob_field=None):
        """The rows of the statement over the file: integers, and the blob's bytes."""
        server = self.local_server(path)
        data_set = self.data_set(server, statement)
        self.ok(self.lib.PlxDataSet_Open(data_set, 0))
        packet = self.handle(self.lib.PlxServer_CreateDataPacket, server)
        self.addCleanup(self.lib.PlxDataPacket_Destroy, packet)
        transfer = i32(-5)
        self.ok(self.lib.PlxDataPacket_FetchA(packet, data_set, ctypes.byref(transfer), None, 2, None,
                                              StringCallback(), None))
        state, completed = PacketState(), u8(9)
        self.ok(self.lib.PlxDataPacket_Accept(packet, ctypes.byref(state), ctypes.byref(completed), WAIT_MS))
        self.assertEqual(completed.value, 1)
        rows = []
        for record in range(state.RecordCount):
            row = []
            for field in range(state.FieldCount):
                if field == blob_field:
                    blob, present = BlobRecord(-1, 1), u8(9)
                    self.ok(self.lib.PlxDataPacket_AsBlob(packet, record, field, 0, ctypes.byref(blob),
                                                          ctypes.byref(present)))
                    row.append(ctypes.string_at(blob.Data, blob.Length) if present.value else None)
                else:
                    value, present = ctypes.c_int64(), u8(9)
                    self.ok(self.lib.PlxDataPacket_AsInt64(packet, record, field, ctypes.byref(value),
                                                           ctypes.byref(present)))
                    row.append(value.value if present.value else None)
            rows.append(tuple(row))
        return rows

    def test_channels_the_file_records_as_to_be_masked_are_masked(self):
        channels = {5: ("zone 5", 2), 6: ("zone 6", 1), 7: ("", None), 9: ("zone 9", 0)}
        samples = [(1, 5), (2, 6), (3, 7), (4, 5), (5, 9)]
        result, path = self.back_up(channels, samples)
        self.assertEqual(result, 0)
        pictures = {sid: data for sid, data in self.rows(path, b"select SampleID, SampleData from Samples", 1)}
        self.assertEqual(sorted(pictures), [1, 2, 3, 4, 5])
        for sid, channel in samples:
            with self.subTest(sample=sid, channel=channel):
                if channel == 5:
                    # The recorded request: re-encoded through the transcoder.
                    self.assertEqual(pictures[sid][80:86], b"PLXVCA")
                else:
                    # Masked already (1), never asked for (0) or no settings: as stored.
                    self.assertEqual(pictures[sid], chunk(sid))
        modes = dict(self.rows(path, b"select ChannelID, PrivacyMaskingMode from MediaChannels"))
        self.assertEqual(modes[5], 1)
        self.assertEqual(modes[6], 1)
        self.assertEqual(modes[9], 0)
        with open(os.environ["HALCYRA_PLXVCA_CONTROL"]) as control:
            self.assertIn("init zone 5", control.read().splitlines())

    def test_settings_without_a_recorded_decision_stop_the_store(self):
        channels = {5: ("", None), 8: ("zone 8", None)}
        result, path = self.back_up(channels, [(1, 5), (2, 8), (3, 5)])
        self.assertEqual(result, STORE_UNDECIDED)
        # Written up to the undecided channel's first sample, none of it.
        stored = [sid for sid, in self.rows(path, b"select SampleID from Samples")]
        self.assertEqual(stored, [1])


if __name__ == "__main__":
    unittest.main()
