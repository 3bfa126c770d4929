#!/usr/bin/env python3
"""The PlxBackupWriter_ exports of libPlxDBI.so through ctypes: a writer over a
local server of a source file made by the independent peer plx_backup_peer.py;
the written files are checked by the peer's parser and read back with the
landed backup reader (plxdbi-probe backup-sql).

C interface (bool one byte, handles uint32, wide texts UTF-16):
  PlxBackupWriter_Create(uint32* handle), _Destroy(handle)
  PlxBackupWriter_OpenDeviceEx(handle, int32* result, TBackupWriterOpenDeviceParams*)  96 bytes
  PlxBackupWriter_CloseDevice(handle, uint32 unused)
  PlxBackupWriter_InitializeSession(handle, server), _InitializeSessionEx(handle, server, params*)  56 bytes
  PlxBackupWriter_FinalizeSession(handle)
  PlxBackupWriter_StoreSamplesDataSet(handle, int32* result, data set, uint32 token size, token*,
      progress(user, 0, info*) -> bool, progress user, token(user, bytes*, uint32 count), token user)
  PlxBackupWriter_SetFileLimits(handle, int64, int64), _EnableShrinkMode(handle, int32, int32, int64)
  PlxBackupWriter_GetLastProgressInfo(handle, info*)  56 bytes, _Abort(handle)
"""

import ctypes
import struct
import os
import stat
import subprocess
import sys
import tempfile
import threading
import unittest

import plx_backup_peer as peer
from test_plxdbi_backup_writer import PROBE, SAMPLES, blob, source_file
from test_plxdbi_data_exports import load
from test_plxdbi_frame import ErrorInfo
from test_plxdbi_server_exports import FileParams, ProgressCallback, wide

WAIT_S = 60

b, u8, i32, u32, i64, u64, p = (ctypes.c_bool, ctypes.c_uint8, ctypes.c_int32, ctypes.c_uint32, ctypes.c_int64,
                                 ctypes.c_uint64, ctypes.c_void_p)
OPEN_SIZE_TEXT = "BackupWriter_OpenDeviceEx: Invalid structure size of TBackupWriterOpenDeviceParams."
DEVICE_TYPE_TEXT = "BackupWriter_OpenDeviceEx: Unsupported DeviceType."
SESSION_SIZE_TEXT = "PlxBackupWriter_InitializeSessionEx: Invalid structure size of TBackupWriterInitializeParams."
INVALID_HANDLE = "Invalid handle value"
ALL_SAMPLES = [str(sid) for sid, _ in SAMPLES]
USER_BLOCK = bytes((i * 29 + 3) & 0xFF for i in range(3000))


class OpenDeviceParams(ctypes.Structure):
    _fields_ = [("Size", u32), ("Flags", u32), ("DeviceType", u32), ("FileFlags", u32), ("MaxFileSize", i64),
                ("MaxBytesPerSecond", i64), ("KeySize", u32), ("HeaderDataSize", u32), ("Reserved0", u32),
                ("EncrypterKind", u32), ("Key", p), ("HeaderData", p), ("Reserved1", u8 * 8), ("FileName", p),
                ("FileID", u8 * 16)]


class InitializeParams(ctypes.Structure):
    _fields_ = [("Size", u32), ("Reserved0", u8 * 4), ("ReencodingEnabled", u8), ("ReencodingQuality", u8),
                ("Reserved1", u8 * 18), ("ExplicitPrivacyMode", i32), ("PrivacyChannels", p),
                ("PrivacyChannelCount", u32), ("Reserved2", u8 * 12)]


class ProgressInfo(ctypes.Structure):
    _fields_ = [("Size", u32), ("MediaClass", u8), ("MediaSubClass", u8), ("DifferentialType", u8),
                ("MediaFlags", u8), ("Position", u64), ("SamplesWritten", u64), ("SampleID", i64),
                ("ChannelID", i64), ("TimeStamp", i64), ("Time", u64)]


assert ctypes.sizeof(OpenDeviceParams) == 96 and OpenDeviceParams.FileName.offset == 72
assert OpenDeviceParams.Key.offset == 48 and OpenDeviceParams.FileID.offset == 80
assert ctypes.sizeof(InitializeParams) == 56 and InitializeParams.PrivacyChannels.offset == 32
assert ctypes.sizeof(ProgressInfo) == 56

StoreProgress = ctypes.CFUNCTYPE(b, p, u32, ctypes.POINTER(ProgressInfo))
StoreToken = ctypes.CFUNCTYPE(None, p, p, u32)

SIGNATURES = {
    "PlxDBIGetLastError": [ctypes.POINTER(ErrorInfo)],
    "PlxDBI_CreateLocalFileW": [ctypes.POINTER(u32), p],
    "PlxServer_Destroy": [u32],
    "PlxServer_SetFileParams": [u32, ctypes.POINTER(FileParams)],
    "PlxServer_Connect": [u32, ctypes.POINTER(i32), ProgressCallback, p],
    "PlxServer_CreateDataSet": [u32, ctypes.POINTER(u32)],
    "PlxServer_CreateDataPacket": [u32, ctypes.POINTER(u32)],
    "PlxDataSet_Destroy": [u32],
    "PlxDataPacket_Destroy": [u32],
    "PlxDataSet_SetSQLStatementA": [u32, ctypes.c_char_p],
    "PlxBackupWriter_Create": [ctypes.POINTER(u32)],
    "PlxBackupWriter_Destroy": [u32],
    "PlxBackupWriter_OpenDeviceEx": [u32, ctypes.POINTER(i32), p],
    "PlxBackupWriter_CloseDevice": [u32, u32],
    "PlxBackupWriter_InitializeSession": [u32, u32],
    "PlxBackupWriter_InitializeSessionEx": [u32, u32, p],
    "PlxBackupWriter_FinalizeSession": [u32],
    "PlxBackupWriter_StoreSamplesDataSet": [u32, ctypes.POINTER(i32), u32, u32, p, StoreProgress, p, StoreToken, p],
    "PlxBackupWriter_EnableShrinkMode": [u32, i32, i32, i64],
    "PlxBackupWriter_SetFileLimits": [u32, i64, i64],
    "PlxBackupWriter_GetLastProgressInfo": [u32, ctypes.POINTER(ProgressInfo)],
    "PlxBackupWriter_Abort": [u32],
}


def stored_user_block(data):
    """The user block's bytes as the file holds them (at 4096, whole 16-byte units)."""
    return data[4096:4096 + peer.round_up(len(USER_BLOCK), 16)]


class WriterExports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.lib = load(SIGNATURES)

    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="backup-writer-exports-", dir=os.environ.get("HALCYRA_TEST_DIR"))
        self.addCleanup(folder.cleanup)
        self.folder = folder.name
        self.source = self.path("source.bak")
        with open(self.source, "wb") as out:
            out.write(source_file())
        server = u32()
        self.ok(self.lib.PlxDBI_CreateLocalFileW(ctypes.byref(server), wide("Quelle")))
        self.server = server.value
        self.addCleanup(self.lib.PlxServer_Destroy, self.server)
        name = wide(self.source)
        params = FileParams(Size=ctypes.sizeof(FileParams), FileName=ctypes.addressof(name))
        self.ok(self.lib.PlxServer_SetFileParams(self.server, ctypes.byref(params)))
        result = i32(-5)
        self.ok(self.lib.PlxServer_Connect(self.server, ctypes.byref(result), ProgressCallback(), None))
        self.assertEqual(result.value, 0)

    def path(self, name):
        return os.path.join(self.folder, name)

    def error(self):
        info = ErrorInfo()
        self.assertTrue(self.lib.PlxDBIGetLastError(ctypes.byref(info)))
        return info.message.decode() if info.message else ""

    def ok(self, done):
        if not done:
            self.fail(self.error())

    def fails(self, done, message):
        self.assertFalse(done)
        self.assertEqual(self.error(), message)

    def handle(self, export, *arguments):
        out = u32(0xFFFF)
        self.ok(export(*arguments, ctypes.byref(out)))
        self.assertNotEqual(out.value, 0)
        return out.value

    def writer(self):
        out = u32(0xFFFF)
        self.ok(self.lib.PlxBackupWriter_Create(ctypes.byref(out)))
        self.addCleanup(self.lib.PlxBackupWriter_Destroy, out.value)
        return out.value

    def data_set(self, statement=b"select * from Samples"):
        handle = self.handle(self.lib.PlxServer_CreateDataSet, self.server)
        self.addCleanup(self.lib.PlxDataSet_Destroy, handle)
        self.ok(self.lib.PlxDataSet_SetSQLStatementA(handle, statement))
        return handle

    def open(self, writer, path, size=96, device_type=0, flags=0, key=None, kind=2, header=None):
        name = wide(path)
        key_buffer = ctypes.create_string_buffer(key, len(key)) if key else None
        header_buffer = ctypes.create_string_buffer(header, len(header)) if header else None
        params = OpenDeviceParams(Size=size, Flags=flags, DeviceType=device_type, FileName=ctypes.addressof(name),
                                  EncrypterKind=kind, KeySize=len(key) if key else 0,
                                  Key=ctypes.addressof(key_buffer) if key else None,
                                  HeaderDataSize=len(header) if header else 0,
                                  HeaderData=ctypes.addressof(header_buffer) if header else None)
        result = i32(-7)
        done = self.lib.PlxBackupWriter_OpenDeviceEx(writer, ctypes.byref(result), ctypes.byref(params))
        return done, result.value

    def store(self, writer, data_set, token=b"", progress=None, token_callback=None, token_user=None):
        result = i32(-7)
        token_buffer = ctypes.create_string_buffer(token, len(token)) if token else None
        done = self.lib.PlxBackupWriter_StoreSamplesDataSet(
            writer, ctypes.byref(result), data_set, len(token), token_buffer, progress or StoreProgress(), None,
            token_callback or StoreToken(), token_user)
        return done, result.value

    def write_file(self, path, **options):
        """A whole run: open, session, all samples, close."""
        writer = self.writer()
        done, result = self.open(writer, path, **options)
        self.ok(done)
        self.assertEqual(result, 0)
        self.ok(self.lib.PlxBackupWriter_InitializeSession(writer, self.server))
        done, result = self.store(writer, self.data_set())
        self.ok(done)
        self.assertEqual(result, 0)
        self.ok(self.lib.PlxBackupWriter_FinalizeSession(writer))
        self.ok(self.lib.PlxBackupWriter_CloseDevice(writer, 0))
        with open(path, "rb") as f:
            return f.read()

    def sample_ids(self, path, key=None, code=0):
        args = [PROBE, "backup-sql", path] + (["--key", key.hex()] if key else []) + ["select SampleID from Samples"]
        done = subprocess.run(args, capture_output=True, timeout=120)
        self.assertEqual(done.returncode, code, (done.stdout[-2000:], done.stderr[-2000:]))
        lines = [line for line in done.stdout.decode("utf-8").splitlines() if not line.startswith("# ")]
        return [line.split("\t")[0] for line in lines[1:]]


class OpenDevice(WriterExports):
    def test_record_checks_come_before_the_handle_and_create_nothing(self):
        writer = self.writer()
        target = self.path("never.bak")
        for handle in (writer, 0xBAD):
            with self.subTest(handle=handle):
                for size in (80, 95):
                    done, result = self.open(handle, target, size=size)
                    self.fails(done, OPEN_SIZE_TEXT)
                    self.assertEqual(result, -7)
                self.fails(self.open(handle, target, device_type=1)[0], DEVICE_TYPE_TEXT)
                result = i32(-7)
                self.fails(self.lib.PlxBackupWriter_OpenDeviceEx(handle, ctypes.byref(result), None), OPEN_SIZE_TEXT)
                params = InitializeParams(Size=48)
                self.fails(self.lib.PlxBackupWriter_InitializeSessionEx(handle, self.server, ctypes.byref(params)),
                           SESSION_SIZE_TEXT)
        self.assertFalse(os.path.exists(target))

    def test_without_key_and_flag_the_file_is_plain_private_and_read_back(self):
        path = self.path("plain.bak")
        data = self.write_file(path, kind=3, header=USER_BLOCK)  # a kind alone encrypts nothing
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        parsed = peer.parse_file(data)
        header = parsed["header"]
        self.assertTrue(header["crc32_ok"] and header["crc32c_ok"])
        self.assertEqual((header["cipher"], header["version"], header["flags"]), (0, 1000, 0))
        self.assertEqual(stored_user_block(data)[:len(USER_BLOCK)], USER_BLOCK)
        self.assertIn(blob(3), data)
        self.assertEqual(self.sample_ids(path), ALL_SAMPLES)

    def test_a_second_writer_cannot_open_the_file_the_first_holds(self):
        path = self.path("held.bak")
        first, second = self.writer(), self.writer()
        done, result = self.open(first, path)
        self.assertEqual((done, result), (True, 0))
        self.ok(self.lib.PlxBackupWriter_InitializeSession(first, self.server))
        done, result = self.open(second, path)
        self.assertFalse(done)
        info = ErrorInfo()
        self.lib.PlxDBIGetLastError(ctypes.byref(info))
        self.assertEqual(info.error_code, 32)
        # The held file was not emptied: the first writer completes it.
        done, result = self.store(first, self.data_set())
        self.assertEqual((done, result), (True, 0))
        self.ok(self.lib.PlxBackupWriter_CloseDevice(first, 0))
        self.assertEqual(self.sample_ids(path), ALL_SAMPLES)
        # Once it is closed the file is free again, and the new writer starts it anew.
        self.assertEqual(self.open(second, path), (True, 0))
        self.ok(self.lib.PlxBackupWriter_CloseDevice(second, 0))
        with open(path, "rb") as f:
            data = f.read()
        self.assertEqual((len(data), peer.parse_file(data)["clusters"]), (4096, []))

    def test_an_unknown_writer_leaves_an_existing_file_alone(self):
        path = self.path("kept.bak")
        with open(path, "wb") as f:
            f.write(b"caller's bytes")
        self.fails(self.open(0xBAD, path)[0], INVALID_HANDLE)
        with open(path, "rb") as f:
            self.assertEqual(f.read(), b"caller's bytes")

    def test_a_given_key_is_used_without_key_identifier(self):
        key = bytes(range(100, 132))
        path = self.path("keyed.bak")
        data = self.write_file(path, key=key, kind=3, flags=1)
        header = peer.parse_file(data, key=key)["header"]
        self.assertEqual((header["cipher"], header["version"], header["flags"]), (3, 1000, 0))
        self.assertNotIn(blob(3), data)
        self.assertEqual(self.sample_ids(path, key=key), ALL_SAMPLES)
        self.sample_ids(path, code=1)


class RandomKeys(WriterExports):
    """Devices opened with flag bit 0 and no key each get a key of their own."""

    def test_two_devices_get_different_keys_and_each_reads_back_with_its_own(self):
        for kind in (1, 2, 3):
            with self.subTest(kind=kind):
                paths = [self.path("random%d%s.bak" % (kind, name)) for name in "ab"]
                files = [self.write_file(path, flags=1, kind=kind, header=USER_BLOCK) for path in paths]
                ids = [data[32:48] for data in files]
                self.assertNotEqual(ids[0], ids[1])
                # Equal content, different bytes.
                self.assertNotEqual(stored_user_block(files[0]), stored_user_block(files[1]))
                for path, data, other in zip(paths, files, reversed(ids)):
                    parsed = peer.parse_file(data)  # the key from the file's identifier
                    header = parsed["header"]
                    self.assertEqual((header["cipher"], header["version"], header["flags"] & 1), (kind, 1001, 1))
                    self.assertEqual(parsed["user_block"], USER_BLOCK)
                    self.assertNotIn(blob(3), data)
                    self.assertEqual(self.sample_ids(path), ALL_SAMPLES)
                    restart = struct.unpack("<Q", data[32:40])[0]
                    with_other = peer.crypt_unit(kind, peer.file_id_material(other), stored_user_block(data), restart,
                                                 decrypt=True)
                    self.assertNotEqual(with_other[:len(USER_BLOCK)], USER_BLOCK)


class Store(WriterExports):
    def session(self):
        writer = self.writer()
        self.assertEqual(self.open(writer, self.path("store.bak")), (True, 0))
        self.ok(self.lib.PlxBackupWriter_InitializeSession(writer, self.server))
        return writer

    def test_only_data_set_handles_are_stored(self):
        writer = self.session()
        packet = self.handle(self.lib.PlxServer_CreateDataPacket, self.server)
        self.addCleanup(self.lib.PlxDataPacket_Destroy, packet)
        for handle in (packet, 0xBAD):
            done, result = self.store(writer, handle)
            self.fails(done, INVALID_HANDLE)
            self.assertEqual(result, -7)
        self.fails(self.store(0xBAD, self.data_set())[0], INVALID_HANDLE)

    def test_tokens_resume_and_reach_only_a_caller_with_a_user_value(self):
        writer = self.session()
        tokens = []
        on_token = StoreToken(lambda user, data, count: tokens.append((user, ctypes.string_at(data, count))))
        stop_at_first = StoreProgress(lambda user, zero, info: False)
        # A token callback without a user value is never called.
        done, result = self.store(writer, self.data_set(), progress=stop_at_first, token_callback=on_token)
        self.assertEqual((done, result, tokens), (True, 5, []))
        done, result = self.store(writer, self.data_set(), progress=stop_at_first, token_callback=on_token,
                                  token_user=7)
        self.assertEqual((done, result), (True, 5))
        [(user, first)] = tokens
        self.assertEqual(user, 7)
        self.assertTrue(first)
        seen = []
        count = StoreProgress(lambda user, zero, info: seen.append(info.contents.SampleID) or True)
        done, result = self.store(writer, self.data_set(), token=first, progress=count, token_callback=on_token,
                                  token_user=8)
        self.assertEqual((done, result), (True, 0))
        self.assertEqual(seen, [sid for sid, _ in SAMPLES[1:]])
        last = tokens[-1][1]
        # Nothing after the last token: the token comes back as given.
        done, result = self.store(writer, self.data_set(), token=last, token_callback=on_token, token_user=9)
        self.assertEqual((done, result, tokens[-1]), (True, 0, (9, last)))
        self.ok(self.lib.PlxBackupWriter_CloseDevice(writer, 0))
        self.assertEqual(self.sample_ids(self.path("store.bak")), ["1", "1"] + ALL_SAMPLES[1:])

    def test_an_empty_token_reaches_the_caller_as_an_empty_text(self):
        writer = self.writer()
        self.assertEqual(self.open(writer, self.path("none.bak")), (True, 0))
        tokens = []
        on_token = StoreToken(lambda user, data, count: tokens.append((ctypes.string_at(data), count)))
        # Without a session nothing is stored and no token comes about.
        done, result = self.store(writer, self.data_set(), token_callback=on_token, token_user=1)
        self.assertEqual((done, result, tokens), (True, 1, [(b"", 0)]))

    def test_abort_from_a_second_thread_ends_the_store(self):
        writer = self.session()
        first, aborted, copies = threading.Event(), threading.Event(), []

        def on_progress(user, zero, info):
            first.set()
            aborted.wait(WAIT_S)  # the other thread aborts meanwhile
            return True

        def other():
            first.wait(WAIT_S)
            done = self.lib.PlxBackupWriter_Abort(writer)
            aborted.set()
            info = ProgressInfo(Size=0)
            copies.append((done, self.lib.PlxBackupWriter_GetLastProgressInfo(writer, ctypes.byref(info)), info))

        thread = threading.Thread(target=other)
        thread.start()
        done, result = self.store(writer, self.data_set(), progress=StoreProgress(on_progress))
        thread.join(WAIT_S)
        self.assertEqual((done, result), (True, 5))
        [(aborted_ok, copied_ok, info)] = copies
        self.assertTrue(aborted_ok and copied_ok)
        self.assertEqual((info.Size, info.SamplesWritten, info.SampleID, info.ChannelID), (56, 1, 1, 5))
        last = ProgressInfo()
        ctypes.memset(ctypes.byref(last), 0xEE, ctypes.sizeof(last))
        self.ok(self.lib.PlxBackupWriter_GetLastProgressInfo(writer, ctypes.byref(last)))
        self.assertEqual(bytes(last), bytes(info))
        self.ok(self.lib.PlxBackupWriter_CloseDevice(writer, 0))
        self.assertEqual(self.sample_ids(self.path("store.bak")), ["1"])

    def test_every_export_refuses_an_unknown_writer(self):
        calls = {"SetFileLimits": (0, 0), "EnableShrinkMode": (0, 0, 0),
                 "GetLastProgressInfo": (ctypes.byref(ProgressInfo()),), "Abort": (), "FinalizeSession": (),
                 "CloseDevice": (0,), "InitializeSession": (self.server,)}
        for export, arguments in calls.items():
            with self.subTest(export=export):
                self.fails(getattr(self.lib, "PlxBackupWriter_" + export)(0xBAD, *arguments), INVALID_HANDLE)
        writer = self.writer()
        self.ok(self.lib.PlxBackupWriter_Destroy(writer))
        self.fails(self.lib.PlxBackupWriter_Abort(writer), INVALID_HANDLE)



class FullVolume(WriterExports):
    """OpenDeviceEx on a full tmpfs: the test runs itself again in a mount
    namespace of its own (unshare -rm) with the volume mounted there."""

    def test_a_device_that_cannot_open_for_lack_of_space_leaves_no_file_of_its_own(self):
        inside = os.environ.get("HALCYRA_FULL_VOLUME")
        if inside:
            self.on_the_full_volume(inside)
            return
        if subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode != 0:
            self.skipTest("unshare -rm is refused here: no tmpfs of our own")
        volume = self.path("small")
        os.mkdir(volume)
        script = 'mount -t tmpfs -o size=4m tmpfs "$1" && HALCYRA_FULL_VOLUME="$1" exec "$2" -m unittest "$3"'
        name = "%s.%s.%s" % (os.path.splitext(os.path.basename(__file__))[0], type(self).__name__,
                             self._testMethodName)
        done = subprocess.run(["unshare", "-rm", "sh", "-c", script, "sh", volume, sys.executable, name],
                              cwd=os.path.dirname(os.path.abspath(__file__)), capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr.decode("utf-8", "replace")[-3000:])

    def on_the_full_volume(self, volume):
        with open(os.path.join(volume, "old.bak"), "wb") as f:
            f.write(b"caller's bytes")
        fill = os.path.join(volume, "fill")
        with open(fill, "wb", buffering=0) as f:
            try:
                while f.write(bytes(65536)):
                    pass
            except OSError:
                pass
        writer = self.writer()
        for name in ("new.bak", "old.bak"):
            with self.subTest(name=name):
                done, _result = self.open(writer, os.path.join(volume, name))
                self.assertFalse(done)
                info = ErrorInfo()
                self.lib.PlxDBIGetLastError(ctypes.byref(info))
                self.assertEqual(info.error_code, 112)
        self.assertEqual(sorted(os.listdir(volume)), ["fill", "old.bak"], "the caller's file stays, no new one")
        os.remove(fill)
        self.assertEqual(self.open(writer, os.path.join(volume, "new.bak")), (True, 0))
        self.ok(self.lib.PlxBackupWriter_CloseDevice(writer, 0))
        self.assertEqual(sorted(os.listdir(volume)), ["new.bak", "old.bak"])

if __name__ == "__main__":
    unittest.main()
