#!/usr/bin/env python3
"""libTaviSerial.so through ctypes: serial ports on socat pseudo-terminal pairs
(the far end is opened here) and TCP ports against Python servers on 127.0.0.1.

C interface (bool is one byte, handles uint32, the stop event is the eventfd of
a manual-reset event, set by writing to it):
  uint32 TaviSerialCreateSerialPort({uint8 com, uint32 baud, uint8 bits, uint8 parity,
                                     uint8 stop, uint32 handshake}*)
  uint32 TaviSerialCreateIpPort(char* host, int32 port)
  bool TaviSerialDestroyPort(h); char* TaviSerialGetLastError(h)
  bool TaviSerialInitializePort(h, int stop_fd); bool TaviSerialIPurgePort(h, uint32 flags)
  bool TaviSerialReadDataAsync(h, void*, int32 size, int32* n); ..Complete(h, int32* n, int32 ms)
  bool TaviSerialWriteDataAsync(h, void*, int32 size, int32* n); ..Complete(h, int32* n, int32 ms)
"""

import ctypes
import fcntl
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import wait_until  # noqa: E402
from serial_rates import rates  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(os.path.dirname(__file__), "../../build/bin"))
LIBRARY = os.path.join(BIN, "libTaviSerial.so")
TEST_DIR = os.environ.get("HALCYRA_TEST_DIR", os.path.join(BIN, "..", "tests"))
UART_SHIM = os.path.join(TEST_DIR, "libuart_rate_shim.so")


class Params(ctypes.Structure):
    _fields_ = [("com", ctypes.c_uint8), ("baud", ctypes.c_uint32), ("bits", ctypes.c_uint8),
                ("parity", ctypes.c_uint8), ("stop", ctypes.c_uint8), ("handshake", ctypes.c_uint32)]


def load():
    lib = ctypes.CDLL(LIBRARY)
    u32, i32, b = ctypes.c_uint32, ctypes.c_int32, ctypes.c_bool
    pi = ctypes.POINTER(i32)
    lib.TaviSerialCreateSerialPort.argtypes = [ctypes.POINTER(Params)]
    lib.TaviSerialCreateSerialPort.restype = u32
    lib.TaviSerialCreateIpPort.argtypes = [ctypes.c_char_p, i32]
    lib.TaviSerialCreateIpPort.restype = u32
    lib.TaviSerialDestroyPort.argtypes = [u32]
    lib.TaviSerialGetLastError.argtypes = [u32]
    lib.TaviSerialGetLastError.restype = ctypes.c_char_p
    lib.TaviSerialInitializePort.argtypes = [u32, ctypes.c_int]
    lib.TaviSerialIPurgePort.argtypes = [u32, u32]
    for name in ("TaviSerialReadDataAsync", "TaviSerialWriteDataAsync"):
        getattr(lib, name).argtypes = [u32, ctypes.c_void_p, i32, pi]
    for name in ("TaviSerialReadDataComplete", "TaviSerialWriteDataComplete"):
        getattr(lib, name).argtypes = [u32, pi, i32]
    for name in ("TaviSerialDestroyPort", "TaviSerialInitializePort", "TaviSerialIPurgePort",
                 "TaviSerialReadDataAsync", "TaviSerialWriteDataAsync", "TaviSerialReadDataComplete",
                 "TaviSerialWriteDataComplete"):
        getattr(lib, name).restype = b
    return lib


LIB = load()


def last_error():
    return LIB.TaviSerialGetLastError(0).decode()


def serial_port(com, handshake=0, baud=9600):
    return LIB.TaviSerialCreateSerialPort(ctypes.byref(Params(com, baud, 8, 0, 0, handshake)))


def read(handle, size, timeout):
    """(ok, count, data) of one read pair."""
    buffer = ctypes.create_string_buffer(size)
    count = ctypes.c_int32(-7)
    if not LIB.TaviSerialReadDataAsync(handle, buffer, size, ctypes.byref(count)):
        return False, None, b""
    ok = LIB.TaviSerialReadDataComplete(handle, ctypes.byref(count), timeout)
    return ok, count.value, buffer.raw[:max(count.value, 0)]


def write(handle, data, timeout=0):
    buffer = ctypes.create_string_buffer(data, len(data))
    count = ctypes.c_int32(-7)
    if not LIB.TaviSerialWriteDataAsync(handle, buffer, len(data), ctypes.byref(count)):
        return False, None
    ok = LIB.TaviSerialWriteDataComplete(handle, ctypes.byref(count), timeout)
    return ok, count.value


def read_exactly(fd, n, seconds=10.0):
    data = b""
    deadline = time.monotonic() + seconds
    while len(data) < n and time.monotonic() < deadline:
        if select.select([fd], [], [], 0.1)[0]:
            data += os.read(fd, n - len(data))
    return data


class StopEvent:
    def __init__(self):
        self.fd = os.eventfd(0, os.EFD_CLOEXEC)

    def set(self):
        os.eventfd_write(self.fd, 1)

    def reset(self):
        if select.select([self.fd], [], [], 0)[0]:
            os.eventfd_read(self.fd)

    def close(self):
        os.close(self.fd)


def pty_pair(test, folder):
    """A socat pseudo-terminal pair folder/COM3 - folder/peer for the test's life; the socat process."""
    process = subprocess.Popen(["socat", "pty,raw,echo=0,link=%s/COM3" % folder,
                                "pty,raw,echo=0,link=%s/peer" % folder], stderr=subprocess.DEVNULL)
    test.addCleanup(end_process, process)
    test.assertTrue(wait_until(lambda: all(os.path.exists(os.path.join(folder, n)) for n in ("COM3", "peer"))))
    return process


def end_process(process):
    if process.poll() is None:
        process.kill()
    process.wait()


def com_folder(test):
    """A temporary HALCYRA_COM_DIR for the test's life."""
    folder = tempfile.mkdtemp()
    os.environ["HALCYRA_COM_DIR"] = folder
    test.addCleanup(shutil.rmtree, folder, True)
    return folder


def open_descriptors():
    return sorted(os.listdir("/proc/self/fd"))


def call_in_thread(function):
    result = {}
    thread = threading.Thread(target=lambda: result.update(value=function(), at=time.monotonic()))
    thread.start()
    return thread, result


class A_Handles(unittest.TestCase):
    def test_handles_and_last_error(self):
        handles = [serial_port(3), LIB.TaviSerialCreateIpPort(b"127.0.0.1", 1), serial_port(4)]
        self.assertEqual(handles, [1, 2, 3])
        self.assertEqual(last_error(), "")
        self.assertTrue(LIB.TaviSerialDestroyPort(0))
        self.assertEqual(last_error(), "")
        self.assertFalse(LIB.TaviSerialInitializePort(0, -1))
        self.assertEqual(last_error(), "Invalid handle value")
        self.assertTrue(LIB.TaviSerialDestroyPort(2))
        self.assertFalse(LIB.TaviSerialDestroyPort(2))
        self.assertEqual(last_error(), "Invalid handle value")
        self.assertEqual(serial_port(5), 4, "a destroyed handle is not given out again")
        for handle in (1, 3, 4):
            self.assertTrue(LIB.TaviSerialDestroyPort(handle))

        # A thread that never called the library has an empty text; the text is per thread.
        self.assertFalse(LIB.TaviSerialDestroyPort(77))
        seen = []
        thread = threading.Thread(target=lambda: seen.append(last_error()))
        thread.start()
        thread.join()
        self.assertEqual(seen, [""])
        self.assertEqual(last_error(), "Invalid handle value")

    def test_null_pointers(self):
        self.assertEqual(LIB.TaviSerialCreateSerialPort(None), 0)
        self.assertIn("null pointer", last_error())
        self.assertEqual(LIB.TaviSerialCreateIpPort(None, 1), 0)
        handle = serial_port(3)
        self.assertFalse(LIB.TaviSerialReadDataAsync(handle, None, 10, None))
        self.assertIn("null pointer", last_error())
        self.assertFalse(LIB.TaviSerialWriteDataComplete(handle, None, 10))
        self.assertTrue(LIB.TaviSerialDestroyPort(handle))

    def test_exports(self):
        names = subprocess.run(["nm", "-D", "--defined-only", LIBRARY], stdout=subprocess.PIPE,
                               check=True).stdout.decode().split()
        exported = sorted(n for n in names if n.startswith("Tavi"))
        self.assertEqual(len(exported), 10)
        self.assertEqual([n for n in names if len(n) > 1 and n not in ("T", "W") and not n.startswith("Tavi")
                          and not all(c in "0123456789abcdef" for c in n)], [])


class B_SerialPort(unittest.TestCase):
    def setUp(self):
        self.dir = com_folder(self)
        self.socat = pty_pair(self, self.dir)
        self.peer = os.open(os.path.join(self.dir, "peer"), os.O_RDWR | os.O_NOCTTY)
        self.addCleanup(os.close, self.peer)
        self.stop = StopEvent()
        self.addCleanup(self.stop.close)
        self.handle = serial_port(3)
        self.addCleanup(LIB.TaviSerialDestroyPort, self.handle)
        self.assertTrue(LIB.TaviSerialInitializePort(self.handle, self.stop.fd), last_error())

    def test_write_and_read(self):
        self.assertEqual(write(self.handle, b"CP1,2\r\n"), (True, 7))
        self.assertEqual(read_exactly(self.peer, 7), b"CP1,2\r\n")
        os.write(self.peer, b"IS5,0\r")
        self.assertEqual(read(self.handle, 256, 5000), (True, 6, b"IS5,0\r"))
        # A full buffer ends the read at once; the rest waits for the next one.
        os.write(self.peer, b"0123456789")
        self.assertEqual(read(self.handle, 4, 5000), (True, 4, b"0123"))
        self.assertEqual(read(self.handle, 64, 5000), (True, 6, b"456789"))

    def test_read_time_out_then_next_read(self):
        started = time.monotonic()
        ok, count, _ = read(self.handle, 64, 500)
        self.assertFalse(ok)
        self.assertEqual(last_error(), "Could not receive a message!")
        self.assertGreaterEqual(time.monotonic() - started, 0.45)
        os.write(self.peer, b"A1\r")
        self.assertEqual(read(self.handle, 64, 5000), (True, 3, b"A1\r"))

    def test_stop_event_ends_wait(self):
        for timeout in (0, 60000):
            thread, result = call_in_thread(lambda: read(self.handle, 64, timeout))
            time.sleep(0.05)  # let the read start waiting; the result does not depend on it
            set_at = time.monotonic()
            self.stop.set()
            thread.join(10)
            self.assertEqual(result["value"][:2], (True, -1))
            self.assertLess(result["at"] - set_at, 2.0)
            self.stop.reset()
        os.write(self.peer, b"B\r")
        self.assertEqual(read(self.handle, 64, 5000), (True, 2, b"B\r"))

    def test_missing_and_busy_ports(self):
        for com in (9, 0):
            handle = serial_port(com)
            self.assertNotEqual(handle, 0)
            self.assertFalse(LIB.TaviSerialInitializePort(handle, -1))
            self.assertEqual(last_error(), "Could not open port")
            self.assertTrue(LIB.TaviSerialDestroyPort(handle))
        other = serial_port(3)
        self.assertFalse(LIB.TaviSerialInitializePort(other, -1), "the open device is not shared")
        self.assertEqual(last_error(), "Could not open port")
        self.assertTrue(LIB.TaviSerialDestroyPort(other))

    def test_purge_clears_received_data(self):
        os.write(self.peer, b"stale")
        self.assertTrue(wait_until(lambda: select.select([self.peer], [], [], 0) and True))
        time.sleep(0.05)
        self.assertTrue(LIB.TaviSerialIPurgePort(self.handle, 8 | 2))
        os.write(self.peer, b"new\r")
        ok, count, data = read(self.handle, 64, 5000)
        self.assertTrue(ok)
        self.assertTrue(data.endswith(b"new\r"))

    def test_device_gone_fails_read(self):
        thread, result = call_in_thread(lambda: read(self.handle, 64, 0))
        time.sleep(0.05)
        end_process(self.socat)
        thread.join(10)
        self.assertFalse(thread.is_alive())
        self.assertEqual(result["value"][0], False)


class C_IpPort(unittest.TestCase):
    def serve(self, body):
        server = socket.socket()
        server.bind(("127.0.0.1", 0))
        server.listen(1)
        self.addCleanup(server.close)
        accepted = []

        def run():
            connection, _ = server.accept()
            self.addCleanup(connection.close)
            accepted.append(connection)
            body(connection)

        thread = threading.Thread(target=run, daemon=True)
        thread.start()
        return server.getsockname()[1], accepted

    def port(self, host, port, stop=-1):
        handle = LIB.TaviSerialCreateIpPort(host, port)
        self.addCleanup(LIB.TaviSerialDestroyPort, handle)
        self.assertTrue(LIB.TaviSerialInitializePort(handle, stop), last_error())
        return handle

    def test_greeting_drained_then_reads_limited(self):
        go = threading.Event()

        def body(connection):
            connection.sendall(b"HELLO\r\n")
            go.wait(10)
            connection.sendall(bytes(range(256)) * 11 + b"x" * 184)
            go.clear()
            go.wait(10)
            connection.close()

        port, _ = self.serve(body)
        handle = self.port(b"127.0.0.1", port)
        go.set()
        received = b""
        sizes = []
        deadline = time.monotonic() + 10
        while len(received) < 3000 and time.monotonic() < deadline:
            ok, count, data = read(handle, 1024, 1000)
            self.assertTrue(ok, last_error())
            if count:
                sizes.append(count)
                received += data
        self.assertEqual(received, bytes(range(256)) * 11 + b"x" * 184, "the greeting was drained")
        self.assertEqual(sizes[0], 1024)
        self.assertTrue(all(size <= 1024 for size in sizes))
        ok, count, _ = read(handle, 1024, 100)
        self.assertEqual((ok, count), (True, 0), "a read wait that times out gives 0 bytes")
        go.set()
        ok, _, _ = read(handle, 1024, 5000)
        self.assertFalse(ok)
        self.assertEqual(last_error(), "Could not receive a message!")

    def test_write_before_initialize_and_after(self):
        got = []
        port, _ = self.serve(lambda connection: got.append(read_exactly(connection.fileno(), 5)))
        handle = LIB.TaviSerialCreateIpPort(("127.0.0.1:%d" % port).encode(), 1)
        self.addCleanup(LIB.TaviSerialDestroyPort, handle)
        self.assertEqual(write(handle, b"early"), (False, None))
        self.assertEqual(last_error(), "not connected on send")
        buffer = ctypes.create_string_buffer(8)
        count = ctypes.c_int32()
        self.assertFalse(LIB.TaviSerialReadDataAsync(handle, buffer, 8, ctypes.byref(count)))
        self.assertEqual(last_error(), "not connected on receive")
        self.assertTrue(LIB.TaviSerialInitializePort(handle, -1), "name:port carries its own port")
        self.assertEqual(write(handle, b"hello"), (True, 5))
        self.assertTrue(wait_until(lambda: got == [b"hello"]))

    def test_connect_refused(self):
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        handle = LIB.TaviSerialCreateIpPort(b"127.0.0.1", port)
        self.addCleanup(LIB.TaviSerialDestroyPort, handle)
        self.assertFalse(LIB.TaviSerialInitializePort(handle, -1))
        self.assertEqual(last_error(), "Could not open port")

    def test_stop_event_and_write_time_out(self):
        stop = StopEvent()
        self.addCleanup(stop.close)
        release = threading.Event()
        self.addCleanup(release.set)

        def body(connection):
            connection.sendall(b"")
            release.wait(20)

        port, accepted = self.serve(body)
        handle = self.port(b"127.0.0.1", port, stop.fd)
        self.assertTrue(wait_until(lambda: accepted))
        accepted[0].sendall(b"waiting")
        time.sleep(0.05)
        stop.set()
        self.assertEqual(read(handle, 64, 0)[:2], (True, -1), "stop wins even with data waiting")
        stop.reset()
        self.assertEqual(read(handle, 64, 1000), (True, 7, b"waiting"))
        # A peer that stops reading: the write gives up after its time-out.
        started = time.monotonic()
        self.assertFalse(write(handle, b"z" * (16 << 20), 300)[0])
        self.assertEqual(last_error(), "Could not send a message!")
        self.assertLess(time.monotonic() - started, 10)


class D_Rates(unittest.TestCase):
    """Each rate as the device holds it, read on a descriptor of the port's own
    device opened before the port (the port then makes the device exclusive)."""

    def setUp(self):
        self.dir = com_folder(self)
        pty_pair(self, self.dir)

    def open_at(self, baud):
        """(initialised, last error, the device's rates) of a port opened at baud."""
        probe = os.open(os.path.join(self.dir, "COM3"), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        try:
            handle = serial_port(3, baud=baud)
            ok = LIB.TaviSerialInitializePort(handle, -1)
            error = last_error()
            held = rates(probe)
            LIB.TaviSerialDestroyPort(handle)
            fcntl.ioctl(probe, termios.TIOCNXCL)
            return ok, error, held
        finally:
            os.close(probe)

    def test_every_rate_is_set_exactly(self):
        # The standard rates through their constants, the others through termios2;
        # each case follows one at another rate.
        for baud in (110, 14400, 56000, 128000, 256000, 12345, 115200, 4000000):
            with self.subTest(baud=baud):
                ok, error, held = self.open_at(baud)
                self.assertTrue(ok, error)
                self.assertEqual(held, (baud, baud))

    def test_no_rate_or_one_above_four_million_fails_and_leaves_no_descriptor(self):
        for baud in (0, 4000001, 0xFFFFFFFF):
            with self.subTest(baud=baud):
                before = open_descriptors()
                probe = os.open(os.path.join(self.dir, "COM3"), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
                rates_before = rates(probe)
                handle = serial_port(3, baud=baud)
                self.assertFalse(LIB.TaviSerialInitializePort(handle, -1))
                self.assertEqual(last_error(), "Could not open port: %d baud is outside 1 to 4000000 baud" % baud)
                self.assertEqual(rates(probe), rates_before, "the device is not touched")
                os.close(probe)
                self.assertEqual(open_descriptors(), before)
                self.assertTrue(LIB.TaviSerialDestroyPort(handle))
        # The device opens again at a rate.
        self.assertTrue(self.open_at(9600)[0])


class E_UartDriver(unittest.TestCase):
    """A driver that rounds a rate or refuses it: the pseudo-terminal behind
    libuart_rate_shim.so (LD_PRELOAD) in a child run of this class, with the
    UART of HALCYRA_TEST_UART ("round": 115200 / n baud; "refuse": no rate
    outside the termios table)."""

    def test_a_rate_the_driver_rounds_too_far_or_refuses_fails_the_open(self):
        mode = os.environ.get("HALCYRA_TEST_UART")
        if mode:
            self.child(mode)
            return
        for mode, logged in (("round", ["asked for 56000 baud, the device gave 57600 baud",
                                        "asked for 12345 baud, the device gave 12800 baud"]),
                             ("refuse", ["asked for 14400 baud, the device gave 9600 baud"])):
            with self.subTest(mode=mode):
                env = dict(os.environ, HALCYRA_TEST_UART=mode, LD_PRELOAD=UART_SHIM)
                child = subprocess.run([sys.executable, os.path.abspath(__file__), "E_UartDriver"], env=env,
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
                output = child.stdout.decode("utf-8", "replace")
                self.assertEqual(child.returncode, 0, output)
                log = [line for line in output.splitlines() if line.startswith("TaviSerial: ")]
                self.assertEqual([line.split(" ", 2)[2] for line in log], logged, output)
                self.assertTrue(all(line.split(" ")[1].endswith("/COM3") for line in log), output)

    def child(self, mode):
        folder = com_folder(self)
        pty_pair(self, folder)
        probe = os.open(os.path.join(folder, "COM3"), os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        self.addCleanup(os.close, probe)
        # Rounded within 2 %: opened; beyond: refused, no descriptor left.
        cases = {"round": [(14400, True), (57000, True), (56000, False), (12345, False)],
                 "refuse": [(9600, True), (14400, False)]}[mode]
        for baud, opens in cases:
            before = open_descriptors()
            handle = serial_port(3, baud=baud)
            self.assertEqual(bool(LIB.TaviSerialInitializePort(handle, -1)), opens, baud)
            self.assertEqual(last_error(), "" if opens else "Could not open port", baud)
            self.assertTrue(LIB.TaviSerialDestroyPort(handle))
            self.assertEqual(open_descriptors(), before, baud)
            fcntl.ioctl(probe, termios.TIOCNXCL)


if __name__ == "__main__":
    unittest.main()
