#!/usr/bin/env python3
"""The action gate as the text action server binds it: libTRAVO.so through
ctypes opens libHalcyraActionGateTravo.so from its own folder at load, creates
and starts the gate at TRAVO_Initialize and hands it every action with origin
0. The gate's own interface is driven through its vtable. While a host runs
TRAVO with the gate on port 17777, framework peers (plain, after the key
exchange, and curl over HTTP with NTLM) talk to command set 12.

Gate exports: void HalcyraActionGateTravo_Initialize(void (*)(BSTR)),
void HalcyraActionGateTravo_Deinitialize(), void HalcyraActionGateTravo_Create(IHalcyraActionGateTravo**).
IHalcyraActionGateTravo {3E6B0F29-A4D7-4C18-8B53-D2907EAF4C61}: QueryInterface,
AddRef, Release, Start, Stop, Send(BSTR). Debug lines go to standard error.
"""

import ctypes
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from com_ctypes import GUID, guid, vcall  # noqa: E402
from halcyra_client import check, failures  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_framework_buffers import fixed, text8, text16, vlis  # noqa: E402
from test_framework_login import command_id  # noqa: E402
from test_framework_wire import INT32, UINT32, Peer, header, int_list, packet  # noqa: E402
import zantor_crypto_peer as crypto_peer  # noqa: E402

BIN = os.environ.get("HALCYRA_BIN_DIR", "build/bin")
REG = os.path.join(BIN, "halcyra-reg")
SOCKET_KEY = r"HKLM\Software\Quandrel\Zantor\Socket"
PORT = 17777
CALLBACK = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_void_p, ctypes.POINTER(ctypes.c_char), ctypes.c_int32)


IID_GATE = "{3E6B0F29-A4D7-4C18-8B53-D2907EAF4C61}"
IID_UNKNOWN = "{00000000-0000-0000-C000-000000000046}"
IID_MARSHAL = "{00000003-0000-0000-C000-000000000046}"


def travo_host(library):
    """Loads TRAVO (which binds the gate), initialises it and distributes actions.
    TRAVO's unload comes with the process's exit, as in the server."""
    travo = ctypes.CDLL(library)
    travo.TRAVO_Initialize.restype = ctypes.c_bool
    travo.TRAVO_Initialize.argtypes = [ctypes.c_void_p, CALLBACK]
    travo.TRAVO_DistributeAction.restype = ctypes.c_bool
    travo.TRAVO_DistributeAction.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32]
    travo.TRAVO_Destroy.restype = ctypes.c_bool
    received = []
    callback = CALLBACK(lambda user, text, length: received.append(ctypes.string_at(text, length)) or True)
    r = {"initialize": travo.TRAVO_Initialize(None, callback)}
    r["distribute"] = [travo.TRAVO_DistributeAction(b"OpenContact(5)", 14, origin) for origin in (0, 1, 256)]
    r["empty"] = travo.TRAVO_DistributeAction(b"", 0, 0)
    r["listening"] = listening(PORT)
    r["destroy"] = travo.TRAVO_Destroy()
    r["after_destroy"] = travo.TRAVO_DistributeAction(b"CloseContact(5)", 15, 0)
    sys.stderr.flush()
    print(json.dumps(r), flush=True)


def serving_host(library):
    """TRAVO with its gate, driven by lines on standard input:
    "distribute <origin> <text>" -> "done <result>", "received" -> the callback's texts as JSON."""
    travo = ctypes.CDLL(library)
    travo.TRAVO_Initialize.restype = ctypes.c_bool
    travo.TRAVO_Initialize.argtypes = [ctypes.c_void_p, CALLBACK]
    travo.TRAVO_DistributeAction.restype = ctypes.c_bool
    travo.TRAVO_DistributeAction.argtypes = [ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32]
    received = []
    callback = CALLBACK(lambda user, text, length: received.append(ctypes.string_at(text, length).hex()) or True)
    print("initialized %s" % travo.TRAVO_Initialize(None, callback), flush=True)
    for line in sys.stdin:
        words = line.split(" ", 2)
        if words[0] == "distribute":
            text = words[2].rstrip("\n").encode()
            print("done %s" % travo.TRAVO_DistributeAction(text, len(text), int(words[1])), flush=True)
        elif words[0].strip() == "received":
            print(json.dumps(received), flush=True)


def gate_host(library):
    """The gate's exports and interface without TRAVO."""
    gate = ctypes.CDLL(library)
    gate.HalcyraActionGateTravo_Create.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    r = {}
    gate.HalcyraActionGateTravo_Create(None)  # only the singleton holds it
    first = ctypes.c_void_p()
    gate.HalcyraActionGateTravo_Create(ctypes.byref(first))
    p = first.value
    qi_args = [ctypes.POINTER(GUID), ctypes.POINTER(ctypes.c_void_p)]
    out = ctypes.c_void_p(1)
    r["qi_null"] = vcall(p, 0, ctypes.c_uint32, qi_args, ctypes.byref(guid(IID_GATE)), None)
    r["qi_marshal"] = [vcall(p, 0, ctypes.c_uint32, qi_args, ctypes.byref(guid(IID_MARSHAL)), ctypes.byref(out)),
                       out.value]
    r["qi_gate"] = [vcall(p, 0, ctypes.c_uint32, qi_args, ctypes.byref(guid(IID_GATE)), ctypes.byref(out)),
                    out.value == p]
    r["qi_unknown"] = vcall(p, 0, ctypes.c_uint32, qi_args, ctypes.byref(guid(IID_UNKNOWN)), ctypes.byref(out))
    r["release_two"] = [vcall(p, 2, ctypes.c_uint32, []), vcall(p, 2, ctypes.c_uint32, [])]
    vcall(p, 5, ctypes.c_int32, [ctypes.c_wchar_p], None)
    send = ctypes.create_string_buffer("Nobody listens".encode("utf-16-le") + b"\0\0")
    vcall(p, 5, ctypes.c_int32, [ctypes.c_void_p], ctypes.cast(send, ctypes.c_void_p))
    sys.stderr.flush()
    gate.HalcyraActionGateTravo_Create(None)  # replaces the singleton: the first object keeps our reference
    r["last_release"] = vcall(p, 2, ctypes.c_uint32, [])
    print(json.dumps(r))


def listening(port):
    try:
        socket.create_connection(("127.0.0.1", port), timeout=5).close()
        return True
    except OSError:
        return False


def run_host(kind, library, env):
    run = subprocess.run([sys.executable, os.path.abspath(__file__), kind, library], capture_output=True,
                         env=env, timeout=120)
    lines = run.stderr.decode("utf-8", "replace")
    check(run.returncode == 0, "%s host ends normally (%d)%s" % (kind, run.returncode,
                                                                  ": " + lines[-800:] if run.returncode else ""))
    try:
        return json.loads(run.stdout.decode().strip().splitlines()[-1]), lines
    except (ValueError, IndexError):
        check(False, "%s host results: %r" % (kind, run.stdout[-400:]))
        return None, lines


def make_env(tmp, port=None):
    registry = os.path.join(tmp, "registry")
    os.makedirs(registry, exist_ok=True)
    if port is not None:
        with open(os.path.join(registry, "HKCU.reg"), "w", encoding="utf-8") as f:
            f.write("Windows Registry Editor Version 5.00\n\n"
                    "[HKEY_CURRENT_USER\\SOFTWARE\\Quandrel\\Halcyra\\PlxMigration]\n"
                    "\"Port\"=dword:%08x\n" % port)
    return dict(os.environ, HALCYRA_REGISTRY=registry, HALCYRA_SYSLOG_SOCKET=os.path.join(tmp, "log"),
                HALCYRA_RUN_DIR=os.path.join(tmp, "run"))


def syslog_texts(sock):
    texts = []
    sock.setblocking(False)
    while True:
        try:
            texts.append(sock.recv(65536).decode("utf-8", "replace"))
        except BlockingIOError:
            return texts


def test_travo_binds_the_gate(tmp):
    env = make_env(tmp, PORT)
    log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    log.bind(env["HALCYRA_SYSLOG_SOCKET"])
    r, lines = run_host("travo", os.path.join(BIN, "libTRAVO.so"), env)
    entries = syslog_texts(log)
    log.close()
    if r is None:
        return
    check(r["initialize"] and all(r["distribute"]) and r["empty"] and r["destroy"] and r["after_destroy"],
          "every export returns true: %s" % r)
    check("HalcyraActionGateTravo: Initialization" in lines, "the gate is initialised at TRAVO's load")
    check("HalcyraActionGateTravo: Create ActionGate Travo" in lines, "TRAVO_Initialize creates the gate")
    check("StartServerFramework, Port %d" % PORT in lines and "Server started" in lines,
          "the gate starts its server on the registry's port")
    moved = [e for e in entries if "The port was modified!" in e]
    check(len(moved) == 1 and "HalcyraActionGateTravo" in moved[0] and "Default port: 7777" in moved[0]
          and "Current listening port: %d" % PORT in moved[0], "one event log entry names both ports: %s" % entries)
    check(lines.count("Send OpenContact(5)") == 2, "origins 0 and 256 reach the gate, origin 1 does not")
    check("Send CloseContact(5)" in lines, "after TRAVO_Destroy the started gate still gets origin 0")
    check(lines.count("Send ") == 3, "an empty action is not sent")
    order = [lines.find(t) for t in ("HalcyraActionGateTravo: Deinitialization", "Destructor")]
    check(all(a >= 0 for a in order) and order == sorted(order), "unload deinitializes, then the gate goes")


class ServingHost:
    """The serving host in a child process; its debug lines go to a file."""

    def __init__(self, tmp, env):
        self.errors = open(os.path.join(tmp, "host.err"), "wb")
        self.process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve",
                                         os.path.join(BIN, "libTRAVO.so")], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.errors, env=env)
        self.started = self.process.stdout.readline().decode().strip()

    def ask(self, line):
        self.process.stdin.write(line.encode() + b"\n")
        self.process.stdin.flush()
        return self.process.stdout.readline().decode().strip()

    def distribute(self, text, origin=0):
        return self.ask("distribute %d %s" % (origin, text))

    def received(self):
        return [bytes.fromhex(t) for t in json.loads(self.ask("received"))]

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=60)
        self.process.stdout.close()
        self.errors.close()


def connect(port):
    """A peer once the gate's listening thread took the port."""
    deadline = time.monotonic() + 30
    while True:
        try:
            return Peer(port)
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


def failure(code, message):
    return b"\x00" + struct.pack("<ii", 3, code) + text8("Zantor::CommandResultException") + text16(message) + text8("")


def notification(text):
    return command_id(12, 2) + text16(text)


def channel_info(request_type):
    info = vlis("logicalChannelrequest", [("requesttype", fixed(INT32, request_type)), ("handler", fixed(INT32, 12)),
                                          ("description", text16("gate"))])
    return info + vlis("", [])


CROSS_SWITCH = bytes.fromhex("66 01 00 00 0C 3D 33 0B 13 00 00 00") + b"CrossSwitch(3,4,0)\0"


def check_answers(ask, host, how):
    """Set 12's commands and the error results; ask(payload, id) gives (type, id, payload) of the answer."""
    before = host.received()
    check(ask(CROSS_SWITCH, 5) == (2, 5, b"\x01"), "%s: command 1 is answered 01 (type 2, id 5)" % how)
    check(host.received() == before + [b"CrossSwitch(3,4,0)"], "%s: the host's callback gets the 18 bytes" % how)
    wrong_check = bytearray(command_id(12, 1))
    wrong_check[6] ^= 0xFF
    cases = [
        ("command 3 of set 12", command_id(12, 3), b"\x01"),
        ("set 13", command_id(13, 1), failure(1, "Unknown command set id")),
        ("first byte 65", b"\x65" + command_id(12, 1)[1:], failure(4, "buffer is corrupted")),
        ("wrong check value", bytes(wrong_check), failure(4, "buffer is corrupted")),
    ]
    for name, request, expected in cases:
        answer = ask(request, 7)
        check(answer == (2, 7, expected), "%s: %s: %r" % (how, name, answer))
    check(len(host.received()) == len(before) + 1, "%s: refused commands reach no session" % how)


def check_channel(peer, host):
    """Notifications on the channel a peer opened for set 12."""
    peer.send(packet(7, int_list("logicalChannelrequest", ("receiver", 12), ("operation", 1)), request_id=0x21))
    _, _, payload = peer.packet()
    check(payload == int_list("logicalChannelrequestanswer", ("logicalChannel", 1), tag=UINT32), "channel 1 is opened")
    peer.send(packet(9, channel_info(1), request_id=0x22, channel=1))
    _, fields, payload = peer.packet()
    check(fields[1] == 2 and payload[:1] == b"\x01", "the channel notice is answered")

    check(host.distribute("OpenContact(5)") == "done True", "origin 0 is distributed")
    head, _, payload = peer.packet()
    expected = bytes.fromhex("66 02 00 00 0C 6E 66 0C 1E 00 00 00") + "OpenContact(5)".encode("utf-16-le") + b"\0\0"
    check(payload == expected == notification("OpenContact(5)"), "the exact notification bytes: %s" % payload.hex())
    check(head == header(0, len(expected), channel=1), "a one-way packet on channel 1 without payload type")
    host.distribute("CloseContact(5)", origin=1)
    host.distribute("Marker(1)")
    check(peer.packet()[2] == notification("Marker(1)"), "origin 1 brings nothing")

    peer.send(packet(9, channel_info(2), request_id=0x23, channel=1))
    peer.packet()
    peer.send(packet(7, int_list("logicalChannelrequest", ("logicalChannel", 1), ("operation", 2)), request_id=0x24))
    check(peer.packet()[1][1] == 8, "channel 1 is closed")
    host.distribute("Marker(2)")
    head, _, payload = peer.request(command_id(12, 3), 6)
    check((head, payload) == (header(2, 1, request_id=6), b"\x01"), "a closed channel brings nothing")


def plain_ask(peer):
    def ask(payload, request_id):
        _, fields, answer = peer.request(payload, request_id)
        return fields[1], fields[3] << 32 | fields[8], answer
    return ask


def encrypted_ask(connection):
    def ask(payload, request_id):
        answer = connection.request(payload, request_id)
        check(answer.encryption & 0x80, "the answer travels encrypted")
        return answer.type, answer.request_id, answer.payload
    return ask


def curl_page(path, port):
    """(code, body); without an answer the body is curl's exit status and its error line (-sS)."""
    done = subprocess.run(["curl", "-sS", "--ntlm", "-u", "HALCYRA\\root:secret", "-w", "\n%{http_code}",
                           "http://127.0.0.1:%d%s" % (port, path)], capture_output=True, timeout=60)
    body, _, code = done.stdout.rpartition(b"\n")
    if done.returncode != 0:
        body += b"curl exit %d: %s" % (done.returncode, done.stderr.strip()[-300:])
    return code.decode(), body.decode("latin-1")


def check_http_pages(env):
    def reg(*args):
        subprocess.run([REG, *args], check=True, env=env, timeout=60)

    found = "PLAVIK DEFAULT HANDLER - FILE NOT FOUND"
    cases = [
        (None, "/", found, "REQUESTED FILE = HTTPDefaultHandler/<"),
        (None, "/x/dump.html", "HTTP ACCESS ID DISABLED ON THIS PORT", "ENABLEHTTPACCESS = 1"),
        ("1", "/x/dump.html", found, "REQUESTED FILE = x/dump.html<"),
    ]
    for enable, path, title, detail in cases:
        if enable:
            reg("set", SOCKET_KEY, "EnableHttpAccess", "dword", enable)
        code, body = curl_page(path, PORT)
        check(code == "200" and title in body and detail in body, "curl %s (EnableHttpAccess %s): %s %s"
              % (path, enable, code, body[-300:]))


def ntlm_ready():
    return shutil.which("curl") and any(
        os.path.exists(os.path.join(folder, "gssntlmssp.so"))
        for folder in ("/usr/lib/x86_64-linux-gnu/gssntlmssp", "/usr/lib/aarch64-linux-gnu/gssntlmssp",
                       "/usr/lib/gssntlmssp"))


def test_gate_serves_framework_clients(tmp):
    env = make_env(tmp, PORT)
    users = os.path.join(tmp, "ntlm-users")
    with open(users, "w") as f:
        f.write("HALCYRA:root:secret\n")
    subprocess.run([REG, "set", SOCKET_KEY, "NtlmUserFile", "string", users], check=True, env=env, timeout=60)
    pairs = crypto_peer.new_signing_pairs()
    crypto_peer.install_signing_pairs(REG, env, *pairs)
    host = ServingHost(tmp, env)
    try:
        check(host.started == "initialized True", "the host initialises TRAVO: %s" % host.started)
        peer = connect(PORT)
        try:
            check_answers(plain_ask(peer), host, "plain")
            check_channel(peer, host)
        finally:
            peer.close()
        connection = crypto_peer.PeerConnection.connect(PORT, *pairs)
        try:
            connection.initiate(crypto_peer.AES256)
            check_answers(encrypted_ask(connection), host, "after the key exchange")
        finally:
            connection.close()
        if ntlm_ready():
            check_http_pages(env)
        else:
            print("gss-ntlmssp or curl not installed: HTTP pages not checked")
    finally:
        host.close()


def test_default_port_writes_no_entry(tmp):
    env = make_env(tmp)
    log = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    log.bind(env["HALCYRA_SYSLOG_SOCKET"])
    r, lines = run_host("travo", os.path.join(BIN, "libTRAVO.so"), env)
    entries = syslog_texts(log)
    log.close()
    check(r is not None and "StartServerFramework, Port 7777" in lines, "without a Port value the gate takes 7777")
    check(not any("The port was modified!" in e for e in entries), "and writes no event log entry")


def test_travo_without_gate(tmp):
    alone = os.path.join(tmp, "alone")
    os.makedirs(alone)
    shutil.copy(os.path.join(BIN, "libTRAVO.so"), alone)
    r, lines = run_host("travo", os.path.join(alone, "libTRAVO.so"), make_env(tmp, PORT))
    if r is None:
        return
    check(r["initialize"] and all(r["distribute"]) and r["after_destroy"], "without the gate every export is true")
    check(not r["listening"], "and nothing listens on the gate's port")
    check("HalcyraActionGateTravo" not in lines, "and no gate line is written")


def test_gate_interface(tmp):
    r, lines = run_host("gate", os.path.join(BIN, "libHalcyraActionGateTravo.so"), make_env(tmp))
    if r is None:
        return
    check(r["qi_null"] == 0x80004003, "QueryInterface with a null out pointer gives E_POINTER")
    check(r["qi_marshal"] == [0x80004002, None], "IMarshal: E_NOINTERFACE and null")
    check(r["qi_gate"] == [0, True] and r["qi_unknown"] == 0, "the gate's and IUnknown's identifiers give S_OK")
    check(r["release_two"] == [3, 2], "counts: singleton, caller, two queries")
    check(r["last_release"] == 0, "a replaced singleton goes with the caller's last release")
    check(lines.count("HalcyraActionGateTravo: Create ActionGate Travo") == 3, "every create is written")
    check(lines.count("Constructor") == 3 and lines.count("Destructor") >= 2, "objects made and destroyed")
    check("Send Nobody listens" in lines, "Send without sessions returns normally")


def main():
    for test in (test_travo_binds_the_gate, test_gate_serves_framework_clients, test_default_port_writes_no_entry,
                 test_travo_without_gate, test_gate_interface):
        with tempfile.TemporaryDirectory() as tmp:
            test(tmp)
    if failures:
        return 1
    print("ok")
    return 0


if __name__ == "__main__":
    if len(sys.argv) == 3:
        {"travo": travo_host, "gate": gate_host, "serve": serving_host}[sys.argv[1]](sys.argv[2])
        sys.exit(0)
    sys.exit(run_isolated(main, __file__))
