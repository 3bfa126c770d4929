#!/usr/bin/env python3
"""libPlxDBI.so's utility exports through ctypes, with hashlib and the openssl
command as the peer of the password forms and zantor-probe `unprotect` opening
the protected ones.

C interface (bool is one byte; texts leave through callbacks called once):
  string callback (void* user, const char* or const char16* text, int32 count)
  blob callback   (void* user, const uint8* first, const uint8* end)
  bool PlxDBI_SystemErrorAsStringA/W(uint32 code, char* location, callback, user)
  bool PlxDBI_WideToAnsiString(callback, user, char16* text, int32 length)
  bool PlxDBI_AnsiToWideString(callback, user, char* text, int32 length)
  bool PlxDBI_EncodeStringA(callback, user, char* text, int32 length, key, int32 key length, int32 mode)
  bool PlxDBI_EncodeStringW(callback, user, char16* text, int32 length, key, int32 key length, int32 mode)
  bool PlxDBI_InternalEncodeStringW(callback, user, char16* text, int32 length, key, int32 key length)
  bool PlxDBI_EncodePluginPassword(blob callback, user, char* utf8, int32 length, int32 mode)
  bool PlxDBI_EncodePluginPasswordW(blob callback, user, char16* text, int32 length, int32 mode)
  bool PlxDBI_DecodePluginPasswordUTF8/W(callback, user, blob, int32 length)
  bool PlxDBI_Base64Encode(data, int32 length, char* buffer, int32* text length)
  bool PlxDBI_Base64Decode(char* text, int32 length, buffer, int32* byte count)
  bool PlxDBI_SetProcessPrivilege(char* name, bool enable, int32 process id)
  bool PlxDBI_SetProcessPrivilegeW(char16* name, bool enable, int32 process id)
  bool PlxDBI_ReleaseReference(void* pointer)
  bool PlxDBI_TestFunction(void)

Password form "N": Blowfish-CBC (zero IV, no padding, first 56 key bytes) of
the SHA-512 of the text's UTF-16LE bytes followed by the check block
"NFormChk"; "N" + Base64 of the first 64 bytes + Base64 of the last 8. Without
a key (or with a key length of 0) the key is the setting "DefaultPasswordKey".
"M"/"U": the same 64 bytes protected for the machine or the user, the whole
key as entropy.
"""

import base64
import ctypes
import hashlib
import os
import shutil
import subprocess
import tempfile
import unittest

from test_plxdbi_frame import ErrorInfo

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libPlxDBI.so")
ZANTOR_PROBE = os.path.join(BIN, "zantor-probe")
REG = os.path.join(BIN, "halcyra-reg")
SECRETS_PATH = "HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI\\Secrets"

KEY16 = bytes(range(16))
ABC_WITH_KEY16 = ("NlrXicsWPka+VJnNjoI4PcpddSxfzVJkfRlwrcoXhGuvsKeaC8LaVAIwSRNQShnrM6+jAOlDjFBAb1hjE2u8FBQ=="
                  "v5vrKHAlwpU=")
ABC_DIGEST_HEX = ("add8b8154df7a734d2947a981f4e61c5366710d610040e5b54894d1006e89283cba082287ed5dd4c25cdaa5af56d24ab"
                  "9fbedc56897130b0b5f3e50c7f9ee6df")
EMPTY_DIGEST_HEX = hashlib.sha512(b"").hexdigest()
USER = ctypes.c_void_p(1)

StringCallback = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32)
BlobCallback = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p)


def wide(text):
    """A NUL-terminated UTF-16 buffer (None stays None)."""
    if text is None:
        return None
    return ctypes.create_string_buffer(text.encode("utf-16-le", "surrogatepass") + b"\0\0")


def narrow(data):
    if data is None:
        return None
    if isinstance(data, str):
        data = data.encode()
    return ctypes.create_string_buffer(data)


class Results:
    """Callbacks that collect what the library delivers."""

    def __init__(self):
        self.calls = []
        self.narrow = StringCallback(lambda user, text, count: self.calls.append(ctypes.string_at(text, count)))
        self.wide = StringCallback(lambda user, text, count: self.calls.append(
            ctypes.string_at(text, 2 * count).decode("utf-16-le", "surrogatepass")))
        self.blob = BlobCallback(lambda user, first, end: self.calls.append(ctypes.string_at(first, end - first)))

    def one(self):
        assert len(self.calls) == 1, self.calls
        return self.calls[0]


def load():
    lib = ctypes.CDLL(LIBRARY)
    b, i32, u32, p = ctypes.c_bool, ctypes.c_int32, ctypes.c_uint32, ctypes.c_void_p
    signatures = {
        "PlxDBIGetLastError": [ctypes.POINTER(ErrorInfo)],
        "PlxDBI_SystemErrorAsStringA": [u32, p, StringCallback, p],
        "PlxDBI_SystemErrorAsStringW": [u32, p, StringCallback, p],
        "PlxDBI_WideToAnsiString": [StringCallback, p, p, i32],
        "PlxDBI_AnsiToWideString": [StringCallback, p, p, i32],
        "PlxDBI_EncodeStringA": [StringCallback, p, p, i32, p, i32, i32],
        "PlxDBI_EncodeStringW": [StringCallback, p, p, i32, p, i32, i32],
        "PlxDBI_InternalEncodeStringW": [StringCallback, p, p, i32, p, i32],
        "PlxDBI_EncodePluginPassword": [BlobCallback, p, p, i32, i32],
        "PlxDBI_EncodePluginPasswordW": [BlobCallback, p, p, i32, i32],
        "PlxDBI_DecodePluginPasswordUTF8": [StringCallback, p, p, i32],
        "PlxDBI_DecodePluginPasswordW": [StringCallback, p, p, i32],
        "PlxDBI_Base64Encode": [p, i32, p, ctypes.POINTER(i32)],
        "PlxDBI_Base64Decode": [p, i32, p, ctypes.POINTER(i32)],
        "PlxDBI_SetProcessPrivilege": [p, b, i32],
        "PlxDBI_SetProcessPrivilegeW": [p, b, i32],
        "PlxDBI_ReleaseReference": [p],
        "PlxDBI_TestFunction": [],
    }
    for name, arguments in signatures.items():
        function = getattr(lib, name)
        function.argtypes = arguments
        function.restype = b
    return lib


def last_error(lib):
    info = ErrorInfo()
    if not lib.PlxDBIGetLastError(ctypes.byref(info)):
        return None
    # The wide message lies in a record of 1024 UTF-16 units.
    wide_message = ctypes.string_at(info.wide_message, 2 * 1024).decode("utf-16-le").split("\0", 1)[0]
    return (info.error_class, info.error_code, info.class_name.decode(), info.message.decode(), wide_message,
            info.description.decode())


def generic_error(text):
    return (0, 0, "Zantor::GenericException", text, text, "")


def blowfish_cbc(key16, data):
    """The peer's Blowfish-CBC with a zero IV over whole blocks."""
    done = subprocess.run(["openssl", "enc", "-bf-cbc", "-nopad", "-K", key16.hex(), "-iv", "00" * 8,
                           "-provider", "legacy", "-provider", "default"],
                          input=data, capture_output=True, timeout=60, check=True)
    return done.stdout


def portable_form(text, key16):
    chain = blowfish_cbc(key16, hashlib.sha512(text.encode("utf-16-le")).digest() + b"NFormChk")
    return "N" + base64.b64encode(chain[:64]).decode() + base64.b64encode(chain[64:]).decode()


class UtilityExports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="halcyra-plxdbi-utility-")
        # The library reads its settings and keys here from the first call on.
        cls.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(cls.folder, "registry"),
                       XDG_DATA_HOME=os.path.join(cls.folder, "data"))
        os.environ.update(HALCYRA_REGISTRY=cls.env["HALCYRA_REGISTRY"], XDG_DATA_HOME=cls.env["XDG_DATA_HOME"])
        cls.default_key = os.urandom(16)
        subprocess.run([REG, "set", SECRETS_PATH, "DefaultPasswordKey", "binary", cls.default_key.hex()],
                       check=True, env=cls.env, timeout=60)
        cls.lib = load()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, True)

    def fail_with(self, text):
        """Leaves a last error on this thread."""
        self.assertFalse(self.lib.PlxDBI_ReleaseReference(ctypes.c_void_p(8)))
        self.assertEqual(last_error(self.lib), generic_error(text))

    def encode(self, text, length=-1, key=None, key_length=None, mode=2, variant="A"):
        results = Results()
        key_buffer = narrow(key) if key is not None else None
        if key_length is None:
            key_length = len(key) if key is not None else 0
        if variant == "A":
            ok = self.lib.PlxDBI_EncodeStringA(results.narrow, USER, narrow(text), length, key_buffer, key_length, mode)
        else:
            ok = self.lib.PlxDBI_EncodeStringW(results.narrow, USER, wide(text), length, key_buffer, key_length, mode)
        self.assertTrue(ok, last_error(self.lib))
        return results.one().decode()

    def unprotect(self, scope, blob, entropy):
        done = subprocess.run([ZANTOR_PROBE, "unprotect", scope, blob.hex(), entropy.hex()], capture_output=True,
                              text=True, env=self.env, timeout=60, check=True)
        return done.stdout.strip()

    def test_system_error_texts(self):
        cases = [
            (2, b"X", "No such file or directory [ErrorCode #2] in X"),
            (74565, None, "Unknown system error [ErrorCode #74565]"),
            (2, b"", "No such file or directory [ErrorCode #2]"),
            (0xFFFFFFFF, "Ort \u00e4".encode(), "Unknown system error [ErrorCode #4294967295] in Ort \u00e4"),
        ]
        for code, location, expected in cases:
            with self.subTest(code=code, location=location):
                results = Results()
                self.assertTrue(self.lib.PlxDBI_SystemErrorAsStringA(code, location, results.narrow, None))
                self.assertEqual(results.one(), expected.encode())
                results = Results()
                self.assertTrue(self.lib.PlxDBI_SystemErrorAsStringW(code, location, results.wide, None))
                self.assertEqual(results.one(), expected)

    def test_code_page_conversions(self):
        wide_cases = [
            ("abc", -1, b"abc"), ("\u00e4x\0y", -1, "\u00e4x".encode()), ("abc", 2, b"ab"), (None, 5, b""),
            ("abc", 0, b""), ("\0abc", 4, b""), ("\U0001F600", -1, "\U0001F600".encode()),
            ("a\ud800b", -1, b"a\xef\xbf\xbdb"),
        ]
        for text, length, expected in wide_cases:
            with self.subTest(wide=text, length=length):
                results = Results()
                self.assertTrue(self.lib.PlxDBI_WideToAnsiString(results.narrow, None, wide(text), length))
                self.assertEqual(results.one(), expected)
        narrow_cases = [
            (b"abc", -1, "abc"), ("\u00e4\u20ac".encode(), -1, "\u00e4\u20ac"), (b"abc", 1, "a"), (None, 3, ""),
            (b"abc", 0, ""), (b"\0abc", 4, ""), (b"a\xffb", -1, "a\ufffdb"),
        ]
        for text, length, expected in narrow_cases:
            with self.subTest(narrow=text, length=length):
                results = Results()
                self.assertTrue(self.lib.PlxDBI_AnsiToWideString(results.wide, None, narrow(text), length))
                self.assertEqual(results.one(), expected)

    def test_missing_destinations_fail_before_anything_is_done(self):
        results = Results()
        calls = {
            "PlxDBI_SystemErrorAsStringA": lambda cb, user: self.lib.PlxDBI_SystemErrorAsStringA(2, b"X", cb, user),
            "PlxDBI_SystemErrorAsStringW": lambda cb, user: self.lib.PlxDBI_SystemErrorAsStringW(2, b"X", cb, user),
            "PlxDBI_WideToAnsiString": lambda cb, user: self.lib.PlxDBI_WideToAnsiString(cb, user, wide("a"), -1),
            "PlxDBI_AnsiToWideString": lambda cb, user: self.lib.PlxDBI_AnsiToWideString(cb, user, narrow("a"), -1),
            "PlxDBI_EncodeStringA":
                lambda cb, user: self.lib.PlxDBI_EncodeStringA(cb, user, narrow("a"), -1, None, 0, 0),
            "PlxDBI_EncodeStringW":
                lambda cb, user: self.lib.PlxDBI_EncodeStringW(cb, user, wide("a"), -1, None, 0, 1),
            "PlxDBI_InternalEncodeStringW":
                lambda cb, user: self.lib.PlxDBI_InternalEncodeStringW(cb, user, wide("a"), -1, None, 0),
            "PlxDBI_EncodePluginPassword":
                lambda cb, user: self.lib.PlxDBI_EncodePluginPassword(cb, user, narrow("a"), -1, 0),
            "PlxDBI_EncodePluginPasswordW":
                lambda cb, user: self.lib.PlxDBI_EncodePluginPasswordW(cb, user, wide("a"), -1, 2),
            "PlxDBI_DecodePluginPasswordUTF8":
                lambda cb, user: self.lib.PlxDBI_DecodePluginPasswordUTF8(cb, user, narrow("0123456789"), 10),
            "PlxDBI_DecodePluginPasswordW":
                lambda cb, user: self.lib.PlxDBI_DecodePluginPasswordW(cb, user, narrow("0123456789"), 10),
        }
        for name, call in calls.items():
            blob = name.startswith("PlxDBI_EncodePluginPassword")
            null_callback = BlobCallback() if blob else StringCallback()
            attempts = [(null_callback, USER)]
            # The encoders and decoders need a user value too.
            if "code" in name:
                attempts.append((results.blob if blob else results.narrow, None))
            for callback, user in attempts:
                with self.subTest(export=name, user=user):
                    self.assertFalse(call(callback, user))
                    self.assertEqual(last_error(self.lib), generic_error(name + ": No destination supplied."))
        self.assertEqual(results.calls, [])

    def test_portable_form_equals_the_peer(self):
        self.assertEqual(portable_form("abc", KEY16), ABC_WITH_KEY16)
        self.assertEqual(len(ABC_WITH_KEY16), 101)
        # A Base64 reader that ends at the padding takes the 64 bytes of the form without the check.
        self.assertEqual(len(base64.b64decode(ABC_WITH_KEY16[1:])), 64)
        key60 = os.urandom(60)
        cases = [
            ("A with length -1", dict(text="abc", key=KEY16), ABC_WITH_KEY16),
            ("W with length 3", dict(text="abc", length=3, key=KEY16, variant="W"), ABC_WITH_KEY16),
            ("mode 255", dict(text="abc", key=KEY16, mode=255), ABC_WITH_KEY16),
            ("low byte 2", dict(text="abc", key=KEY16, mode=0x7F02), ABC_WITH_KEY16),
            ("A cut at 2", dict(text="abcd", length=2, key=KEY16), portable_form("ab", KEY16)),
            ("no key", dict(text="Passwort \u00e4"), portable_form("Passwort \u00e4", self.default_key)),
            ("key of length 0", dict(text="abc", key=KEY16, key_length=0), portable_form("abc", self.default_key)),
            ("W, no key", dict(text="\U0001F600", variant="W"), portable_form("\U0001F600", self.default_key)),
            ("empty A", dict(text="", key=KEY16), portable_form("", KEY16)),
            ("null W", dict(text=None, length=7, key=KEY16, variant="W"), portable_form("", KEY16)),
        ]
        for name, arguments, expected in cases:
            with self.subTest(name):
                self.assertEqual(self.encode(**arguments), expected)
        for name in ("PlxDBI_EncodeStringA", "PlxDBI_InternalEncodeStringW"):
            with self.subTest(name, key_length=-1):
                results = Results()
                if name == "PlxDBI_EncodeStringA":
                    ok = self.lib.PlxDBI_EncodeStringA(results.narrow, USER, narrow("abc"), -1, narrow(KEY16), -1, 2)
                else:
                    ok = self.lib.PlxDBI_InternalEncodeStringW(results.narrow, USER, wide("abc"), -1, narrow(KEY16), -1)
                self.assertFalse(ok)
                text = "Parameter KeyLength invalid in function " + name
                self.assertEqual(last_error(self.lib), (1, 0, "Zantor::ZantorException", text, text, ""))
                self.assertEqual(results.calls, [])
        # Only the first 56 key bytes key the cipher.
        self.assertEqual(self.encode("abc", key=key60), self.encode("abc", key=key60[:56]))
        self.assertNotEqual(self.encode("abc", key=key60[:55]), self.encode("abc", key=key60[:56]))

    def test_protected_forms_open_to_the_portable_bytes(self):
        key60 = os.urandom(60)
        for key in (KEY16, key60):
            plain = base64.b64decode(self.encode("abc", key=key, mode=2)[1:])
            self.assertEqual(len(plain), 64)
            for mode, letter, scope in ((0, "M", "machine"), (1, "U", "user")):
                with self.subTest(key_length=len(key), mode=mode):
                    first = self.encode("abc", key=key, mode=mode)
                    second = self.encode("abc", key=key, mode=mode, variant="W")
                    self.assertEqual((first[0], second[0]), (letter, letter))
                    self.assertNotEqual(first, second)
                    blob = base64.b64decode(first[1:])
                    # The whole key is the entropy, not only the 56 bytes the cipher takes.
                    self.assertEqual(self.unprotect(scope, blob, key), plain.hex())
                    if len(key) > 56:
                        self.assertEqual(self.unprotect(scope, blob, key[:56]), "false")
        no_key = self.encode("abc", mode=0)
        self.assertEqual(self.unprotect("machine", base64.b64decode(no_key[1:]), self.default_key),
                         base64.b64decode(portable_form("abc", self.default_key)[1:]).hex())

    def test_internal_form(self):
        cases = [
            (dict(text="abc", length=3), ABC_DIGEST_HEX),
            (dict(text="", length=0), EMPTY_DIGEST_HEX),
            (dict(text="abc", length=-1, key=KEY16, key_length=0), ABC_DIGEST_HEX),
            (dict(text="abc", length=-1, key=KEY16, key_length=16),
             blowfish_cbc(KEY16, bytes.fromhex(ABC_DIGEST_HEX)).hex()),
        ]
        for arguments, expected in cases:
            with self.subTest(arguments):
                results = Results()
                key = arguments.get("key")
                self.assertTrue(self.lib.PlxDBI_InternalEncodeStringW(
                    results.narrow, USER, wide(arguments["text"]), arguments["length"],
                    narrow(key) if key else None, arguments.get("key_length", 0)))
                self.assertEqual(results.one().decode(), expected)

    def test_plugin_passwords_open_through_both_decoders(self):
        text = "p\u00e4sswort"
        for mode in (0, 1):
            records = []
            for variant in ("UTF8", "W"):
                results = Results()
                if variant == "UTF8":
                    ok = self.lib.PlxDBI_EncodePluginPassword(results.blob, USER, narrow(text), -1, mode)
                else:
                    ok = self.lib.PlxDBI_EncodePluginPasswordW(results.blob, USER, wide(text), -1, mode)
                self.assertTrue(ok, last_error(self.lib))
                records.append(results.one())
            self.assertNotEqual(records[0], records[1])
            for record in records:
                with self.subTest(mode=mode, record=record.hex()):
                    if mode == 1:
                        self.assertEqual((len(record) - 8) % 16, 0)
                    results = Results()
                    self.assertTrue(self.lib.PlxDBI_DecodePluginPasswordUTF8(results.narrow, USER, narrow(record),
                                                                             len(record)))
                    self.assertEqual(results.one(), text.encode())
                    results = Results()
                    self.assertTrue(self.lib.PlxDBI_DecodePluginPasswordW(results.wide, USER, narrow(record),
                                                                          len(record)))
                    self.assertEqual(results.one(), text)
        results = Results()
        self.assertTrue(self.lib.PlxDBI_EncodePluginPassword(results.blob, USER, narrow(""), -1, 0))
        self.assertGreaterEqual(len(results.one()), 28)
        # An embedded NUL stays with a length.
        results = Results()
        self.assertTrue(self.lib.PlxDBI_EncodePluginPassword(results.blob, USER, narrow(b"a\0b"), 3, 1))
        record = results.one()
        results = Results()
        self.assertTrue(self.lib.PlxDBI_DecodePluginPasswordUTF8(results.narrow, USER, narrow(record), len(record)))
        self.assertEqual(results.one(), b"a\0b")

    def test_plugin_password_mode_and_broken_records(self):
        reserved = (1, 0, "Zantor::ZantorException",
                    "Parameter Reserved invalid in function MrvSecrets::EncodePluginPassword",
                    "Parameter Reserved invalid in function MrvSecrets::EncodePluginPassword", "")
        for mode in (2, 255, -1):
            with self.subTest(mode=mode):
                results = Results()
                self.assertFalse(self.lib.PlxDBI_EncodePluginPassword(results.blob, USER, narrow("x"), -1, mode))
                self.assertEqual(last_error(self.lib), reserved)
                self.assertFalse(self.lib.PlxDBI_EncodePluginPasswordW(results.blob, USER, wide("x"), -1, mode))
                self.assertEqual(last_error(self.lib), reserved)
                self.assertEqual(results.calls, [])
        for blob, length in ((os.urandom(10), 10), (b"", 0), (os.urandom(40), -5), (None, 12)):
            with self.subTest(blob=blob, length=length):
                results = Results()
                self.fail_with("PlxDBI_ReleaseReference: Invalid pointer.")
                self.assertTrue(self.lib.PlxDBI_DecodePluginPasswordUTF8(results.narrow, USER, narrow(blob), length))
                self.assertIsNone(last_error(self.lib))
                self.assertTrue(self.lib.PlxDBI_DecodePluginPasswordW(results.wide, USER, narrow(blob), length))
                self.assertEqual(results.calls, [b"", ""])

    def test_base64_with_the_size_query(self):
        self.fail_with("PlxDBI_ReleaseReference: Invalid pointer.")
        untouched = last_error(self.lib)
        length = ctypes.c_int32(-1)
        self.assertTrue(self.lib.PlxDBI_Base64Encode(narrow("ABC"), 3, None, ctypes.byref(length)))
        self.assertEqual(length.value, 4)
        text = ctypes.create_string_buffer(b"\xcc" * 6)
        self.assertTrue(self.lib.PlxDBI_Base64Encode(narrow("ABC"), 3, text, ctypes.byref(length)))
        self.assertEqual(text.raw[:6], b"QUJD\xcc\xcc")
        for data, count in ((None, 3), (narrow("ABC"), 0), (narrow("ABC"), -3)):
            self.assertTrue(self.lib.PlxDBI_Base64Encode(data, count, None, ctypes.byref(length)))
            self.assertEqual(length.value, 0)
        cases = [
            (b"QUJD", b"ABC", True), (b"QU==", b"A", True), (b"QUI", b"AB", True), (b"QU\r\nJD", b"ABC", True),
            (b"QUJD=QUJD", b"ABC", True), (b"Q!JD", b"", False), (b"QUJDQ!", b"ABC", False), (b"", b"", True),
        ]
        for encoded, expected, valid in cases:
            with self.subTest(encoded=encoded):
                count = ctypes.c_int32(-1)
                self.assertTrue(self.lib.PlxDBI_Base64Decode(narrow(encoded), len(encoded), None,
                                                             ctypes.byref(count)))
                self.assertEqual(count.value, len(expected))
                buffer = ctypes.create_string_buffer(8)
                self.assertEqual(self.lib.PlxDBI_Base64Decode(narrow(encoded), len(encoded), buffer,
                                                              ctypes.byref(count)), valid)
                self.assertEqual(buffer.raw[:count.value], expected)
        self.assertEqual(last_error(self.lib), untouched)
        # Nor do they set one after a success.
        self.assertTrue(self.lib.PlxDBI_TestFunction())
        self.assertFalse(self.lib.PlxDBI_Base64Decode(narrow("Q!JD"), 4, ctypes.create_string_buffer(4), None))
        self.assertIsNone(last_error(self.lib))

    def test_process_privileges_outside_the_last_error(self):
        self.fail_with("PlxDBI_ReleaseReference: Invalid pointer.")
        untouched = last_error(self.lib)
        cases = [
            ("SeManageVolumePrivilege", True, 0, True), ("SeManageVolumePrivilege", False, os.getpid(), True),
            ("SeNoSuchPrivilege", True, 0, False), ("SeManageVolumePrivilege", True, os.getppid(), False),
        ]
        for name, enable, process, expected in cases:
            with self.subTest(name=name, process=process):
                self.assertEqual(self.lib.PlxDBI_SetProcessPrivilege(name.encode(), enable, process), expected)
                self.assertEqual(self.lib.PlxDBI_SetProcessPrivilegeW(wide(name), enable, process), expected)
        self.assertFalse(self.lib.PlxDBI_SetProcessPrivilege(None, True, 0))
        self.assertEqual(last_error(self.lib), untouched)

    def test_release_reference_and_test_function(self):
        self.assertTrue(self.lib.PlxDBI_ReleaseReference(None))
        self.assertIsNone(last_error(self.lib))
        never_handed_out = ctypes.create_string_buffer(16)
        self.assertFalse(self.lib.PlxDBI_ReleaseReference(ctypes.addressof(never_handed_out)))
        self.assertEqual(last_error(self.lib), generic_error("PlxDBI_ReleaseReference: Invalid pointer."))
        self.assertTrue(self.lib.PlxDBI_TestFunction())
        self.assertIsNone(last_error(self.lib))


if __name__ == "__main__":
    unittest.main()
