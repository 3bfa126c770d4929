#!/usr/bin/env python3
"""First steps against a running TaviServer, through the client library
libTaviProcAPI.so loaded with ctypes (see "Try it" in the README).

    python3 tools/try_it.py setup [NAME]   writes a setup with the device client
                                           NAME (default IO1) and the text action
                                           server switched on (port 7707)
    python3 tools/try_it.py watch          logs in as Sysadmin and prints every
                                           action it receives until Ctrl+C
    python3 tools/try_it.py status         asks the server's administration pipe
                                           (in $HALCYRA_RUN_DIR) for its program,
                                           version and database
    python3 tools/try_it.py password TEXT  gives Sysadmin the password TEXT

The library is taken from $HALCYRA_BIN_DIR (default: build/bin beside this
folder); the server from $HALCYRA_SERVER (default 127.0.0.1). Sysadmin logs in
with $HALCYRA_PASSWORD_DIGEST; without it, with the server option
DefaultSysAdminPassword of the registry that $HALCYRA_REGISTRY names, else with
the built-in digest.

The password's digest becomes the server option DefaultSysAdminPassword (given
to halcyra-reg by its standard input, never on a command line), which holds
for a setup without a password of Sysadmin: the one a server stores at its
first start. A server that answers also gets it at once in its stored
setup (read, the node "SysAdmin" changed, written back), as the setup program
stores a password. A server that has run before (its instance lock is in the
run folder) but does not answer is left alone: its stored setup would keep the
old password.
"""

import ctypes
import hashlib
import os
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

from setup_stream import children, node, replaced, v_bool, v_int, v_int64, v_text, with_children

HERE = os.path.dirname(os.path.abspath(__file__))
BIN = os.environ.get("HALCYRA_BIN_DIR", os.path.join(HERE, "..", "build", "bin"))
SERVER = os.environ.get("HALCYRA_SERVER", "127.0.0.1")
BUILT_IN_DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"
SERVER_KEY = "HKLM\\SOFTWARE\\Quandrel\\Halcyra\\TaviServer"


def registry(*args, data=None):
    """halcyra-reg with the arguments: (exit code, its output). With data, the
    value's data go to its standard input (the argument "-" stands for them),
    never on its command line, where any local user reads them."""
    if data is not None:
        args = (*args, "-")
    try:
        done = subprocess.run([os.path.join(BIN, "halcyra-reg"), *args], capture_output=True, timeout=10,
                              input=None if data is None else data.encode("utf-8"))
    except OSError as error:
        return -1, str(error)
    return done.returncode, (done.stdout or done.stderr).decode("latin-1").strip()


def password_digest():
    """The digest Sysadmin logs in with, and where it came from."""
    if os.environ.get("HALCYRA_PASSWORD_DIGEST"):
        return os.environ["HALCYRA_PASSWORD_DIGEST"], "$HALCYRA_PASSWORD_DIGEST"
    code, stored = registry("get", SERVER_KEY, "DefaultSysAdminPassword")
    if code == 0 and stored:
        return stored, "the server option DefaultSysAdminPassword"
    return BUILT_IN_DIGEST, "the built-in default"


DIGEST, DIGEST_SOURCE = password_digest()
RUN_DIR = os.environ.get("HALCYRA_RUN_DIR", "/run/halcyra")
ACTION_TYPES = os.path.join(HERE, "..", "messages", "actions", "action_types.tsv")

# A new device client's password until the setup program sets another; TaviIO
# logs in with it unless its registry value "DevicePassword" says otherwise.
DEVICE_PASSWORD = "kkttpprrzzwwqqookkttpprrzzwwqqoo"
DEVICE_PORT_RIGHT = 0x4
TEXT_ACTION_PORT = 7707
SETUP_PORT = 7703

NOTIFY = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.c_int32, ctypes.c_ssize_t)
PROGRESS = ctypes.CFUNCTYPE(ctypes.c_bool, ctypes.c_void_p, ctypes.c_int32, ctypes.c_int32)


class MessageRecord(ctypes.Structure):
    _fields_ = [("buffer", ctypes.c_void_p), ("size", ctypes.c_int32)]


# ---- the client library ----------------------------------------------------------

class Library:
    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(BIN, "libTaviProcAPI.so"))

    def call(self, name, *args):
        fn = getattr(self.lib, "TaviAPI_" + name)
        fn.restype = ctypes.c_bool
        return fn(*args)

    def fail(self, what):
        code, sub1, sub2, text = ctypes.c_int32(), ctypes.c_int32(), ctypes.c_int32(), ctypes.c_char_p()
        self.call("GetLastError", ctypes.byref(code), ctypes.byref(sub1), ctypes.byref(sub2), ctypes.byref(text))
        message = text.value.decode("latin-1") if text.value else ""
        sys.exit("%s failed: %s (%d,%d,%d)" % (what, message, code.value, sub1.value, sub2.value))

    def try_log_in(self, family, digest):
        """A client of the family (Database: the operator port, SetupClient: the
        setup port) logged in as Sysadmin with the digest: (its handle or None,
        the login's result)."""
        handle = ctypes.c_int32()
        if not self.call(family + "_Create", ctypes.byref(handle), b"try_it", SERVER.encode(), b"Sysadmin",
                         digest.encode(), None, None):
            self.fail(family + "_Create")
        result = ctypes.c_int32(-1)
        if self.call(family + "_Connect", handle, ctypes.byref(result), PROGRESS(0), None) and result.value == 0:
            return handle, 0
        self.call(family + "_Destroy", handle)
        return None, result.value

    def log_in(self, family, digest=DIGEST, source=DIGEST_SOURCE):
        handle, result = self.try_log_in(family, digest)
        if handle is None:
            self.fail("login of Sysadmin on %s (result %d) with the password digest %s of %s (set "
                      "HALCYRA_PASSWORD_DIGEST to the digest of Sysadmin's password)"
                      % (SERVER, result, digest, source))
        return handle

    def log_out(self, family, handle):
        self.call(family + "_Disconnect", handle)
        self.call(family + "_Destroy", handle)


# ---- the setup ---------------------------------------------------------------------

def device_client_setup(name, user_id=10):
    """Users and clients with one device client, and the text action server on."""
    checksum = hashlib.md5(("%d,%s,%d,%s" % (DEVICE_PORT_RIGHT, name.lower(), 0, DEVICE_PASSWORD))
                           .encode("latin-1")).hexdigest()
    user = node(name, [v_int("Type", 3), v_int64("UserID", user_id), v_text("Username", name),
                       v_text("Password", DEVICE_PASSWORD), v_text("Checksum", checksum), v_text("Fullname", ""),
                       v_text("Description", "tried from the README"), v_int("RightProfile", 0),
                       v_int("AccessProfile", DEVICE_PORT_RIGHT), v_int("Priority", 0), v_bool("Modified", False),
                       v_bool("Configured", False), v_int("ClientType", 1)])
    client = node(name, [v_int("ClientType", 1), v_int64("UserID", user_id), v_bool("Changed", False),
                         v_bool("Enabled", True), v_bool("Virtual", False), v_bool("Synchronisation", False),
                         v_int("Intervall", 0), v_bool("InterbusAllowed", False)])
    travo = node("TRAVO", [v_int("TCPPort", TEXT_ACTION_PORT), v_bool("TCPEnabled", True),
                           v_bool("TCPSendReply", True), v_bool("SendAllActions", True),
                           v_text("CommandTerminationChars", "{CR}{LF}"), v_text("FormatReceivedActions", ":{0}{CR}{LF}"),
                           v_text("FormatASCIIReply", "{0};{1}{2}"), v_text("ActionFilterIn", "*"),
                           v_text("ActionFilterOut", "*"), v_int("MaxTCPConnections", 50)])
    return node("Halcyra Parameters", [node("Users", [user]), node("Clients", [node("TaviIO", [client])]), travo])


def write_setup(name):
    library = Library()
    handle = library.log_in("SetupClient")
    with tempfile.TemporaryFile() as stream:
        stream.write(device_client_setup(name))
        stream.flush()
        stream.seek(0)
        if not library.call("SetupClient_WriteSetup", handle, stream.fileno()):
            library.fail("writing the setup")
    library.log_out("SetupClient", handle)
    print("setup written: device client %s" % name, flush=True)
    # The server replaces its running setup after storing the new one: the text
    # action server's port opening shows that it is in force.
    deadline = time.monotonic() + 30
    while True:
        try:
            socket.create_connection((SERVER, TEXT_ACTION_PORT), timeout=1).close()
            break
        except OSError:
            if time.monotonic() > deadline:
                sys.exit("the text action server did not open port %d" % TEXT_ACTION_PORT)
            time.sleep(0.1)
    print("text action server listens on port %d" % TEXT_ACTION_PORT, flush=True)


# ---- Sysadmin's password ---------------------------------------------------------

def sysadmin_node(old, digest):
    """The node "SysAdmin" of a setup with the digest as its password: the
    other values of the old node (encoded, or None) are kept; the check value
    ties access profile -1, the lower-case name and right profile -1 to it."""
    checksum = hashlib.md5(("-1,sysadmin,-1,%s" % digest).encode("latin-1")).hexdigest()
    name, values = children(old) if old else (b"SysAdmin", [])
    values = replaced(replaced(values, v_text("Password", digest)), v_text("Checksum", checksum))
    return with_children(name, values)


def with_password(setup, digest):
    """The .set stream of a setup with Sysadmin's new password."""
    root, entries = children(setup)
    old = next((e for e in entries if e[2:2 + e[1]].lower() == b"sysadmin" and e[0] == 0), None)
    return with_children(root, replaced(entries, sysadmin_node(old, digest)))


def server_answers():
    try:
        socket.create_connection((SERVER, SETUP_PORT), timeout=2).close()
        return True
    except OSError:
        return False


def store_in_running_server(library, digest):
    """Sysadmin's stored password changed through the setup port; once a
    login with the new digest passes."""
    # A server option set by hand after the first start did not reach the
    # stored setup: the built-in digest may still be the one in force.
    handle = None
    for old in dict.fromkeys([DIGEST, BUILT_IN_DIGEST]):
        handle, _result = library.try_log_in("SetupClient", old)
        if handle is not None:
            break
    if handle is None:
        library.log_in("SetupClient")  # ends with the reason
    with tempfile.TemporaryFile() as stream:
        if not library.call("SetupClient_ReadSetup", handle, stream.fileno()):
            library.fail("reading the setup")
        stream.seek(0)
        try:
            changed = with_password(stream.read(), digest)
        except (ValueError, struct.error) as error:
            sys.exit("the server's setup cannot be read: %s" % error)
        stream.seek(0)
        stream.truncate()
        stream.write(changed)
        stream.flush()
        stream.seek(0)
        if not library.call("SetupClient_WriteSetup", handle, stream.fileno()):
            library.fail("writing the setup")
    library.log_out("SetupClient", handle)
    # The server replaces its running setup after storing the new one.
    deadline = time.monotonic() + 30
    while True:
        handle, result = library.try_log_in("Database", digest)
        if handle is not None:
            library.log_out("Database", handle)
            return
        if time.monotonic() > deadline:
            sys.exit("the server still refuses the new password (result %d)" % result)
        time.sleep(0.1)


def change_password(text):
    digest = hashlib.md5(text.encode("utf-8")).hexdigest()
    if server_answers():
        store_in_running_server(Library(), digest)
        where = "the server on %s stores it in its setup" % SERVER
    elif os.path.exists(os.path.join(RUN_DIR, "TAVISERVER.lock")):
        sys.exit("the server of %s has run before but does not answer on %s: its stored setup keeps the old "
                 "password; start it (./run.sh) and run this again" % (RUN_DIR, SERVER))
    else:
        where = "a server that has not run yet takes it at its first start"
    code, output = registry("set", SERVER_KEY, "DefaultSysAdminPassword", "string", data=digest)
    if code != 0:
        sys.exit("storing the server option DefaultSysAdminPassword failed: %s" % output)
    print("Sysadmin's password digest %s: %s; the server option DefaultSysAdminPassword holds it" % (digest, where))


# ---- the administration pipe ----------------------------------------------------

def pipe_request(command):
    """One record of the administration pipe: the request header (command, no
    administrator digest, no block), then the answer up to the server's close."""
    path = os.path.join(RUN_DIR, "TAVISERVER_NAMED_PIPE")
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as pipe:
        pipe.settimeout(30)
        try:
            pipe.connect(path)
        except OSError as error:
            sys.exit("cannot reach the administration pipe %s: %s" % (path, error))
        pipe.sendall(struct.pack("<i", command) + bytes(32) + struct.pack("<i", 0))
        answer = b""
        while True:
            piece = pipe.recv(65536)
            if not piece:
                return answer
            answer += piece


def pipe_text(record, at, width):
    return record[at:at + width].split(b"\0")[0].decode("latin-1")


def status():
    program = pipe_request(1)
    if len(program) != 596 or struct.unpack_from("<i", program)[0] != 0:
        sys.exit("the program record is not what the server sends (%d bytes)" % len(program))
    print("TaviServer %s, version %s" % (pipe_text(program, 4, 512), pipe_text(program, 516, 80)))
    database = pipe_request(3)
    if len(database) != 532 or struct.unpack_from("<i", database)[0] != 0:
        print("no action database")
        return
    size, _unused, started, usable = struct.unpack_from("<4i", database, 516)
    print("action database %s, %d MiB, %s, %s" % (pipe_text(database, 4, 512), size,
                                                   "started" if started else "not started",
                                                   "usable" if usable else "not usable"))


# ---- received actions ------------------------------------------------------------

def action_names():
    """Type id -> (name, parameter types) from the action catalogue."""
    names = {}
    try:
        with open(ACTION_TYPES, encoding="utf-8") as table:
            header = None
            for line in table:
                if line.startswith("#") or not line.strip():
                    continue
                cells = line.rstrip("\n").split("\t")
                if header is None:
                    header = cells
                    continue
                row = dict(zip(header, cells))
                params = [p.split(":")[1] for p in row.get("params", "-").split(",") if ":" in p]
                names[int(row["id"])] = (row["name"], params)
    except (OSError, KeyError, ValueError):
        pass
    return names


def describe(message, names):
    """An action message as "Name(parameters) from user N"; parameters of other
    types than whole numbers, flags and texts are left out."""
    kind, sender, _recipient, type_id = struct.unpack_from("<iqqi", message, 0)
    name, types = names.get(type_id, ("action type %d" % type_id, []))
    values, at = [], 24
    sizes = {"i32": "<i", "uid": "<q", "i64": "<q", "bool": "<?"}
    try:
        for kind_of in types:
            if kind_of == "str":
                (length,) = struct.unpack_from("<i", message, at)
                values.append('"%s"' % message[at + 4:at + 4 + length].decode("latin-1"))
                at += 4 + length
            elif kind_of in sizes:
                (value,) = struct.unpack_from(sizes[kind_of], message, at)
                values.append(str(int(value)))
                at += struct.calcsize(sizes[kind_of])
            else:
                values.append("...")
                break
    except struct.error:
        values.append("...")
    return "%s(%s) from user %d" % (name, ",".join(values), sender) if kind == 1 else "message kind %d" % kind


def watch():
    library = Library()
    names = action_names()
    handle = library.log_in("Database")
    ended = threading.Event()

    def notified(_user, kind, value):
        if kind == 12:
            record = ctypes.cast(value, ctypes.POINTER(MessageRecord)).contents
            print(describe(ctypes.string_at(record.buffer, record.size), names), flush=True)
        elif kind in (10, 11):
            print("connection to the server lost" if kind == 10 else "the server shuts down", flush=True)
            ended.set()

    callback = NOTIFY(notified)
    if not library.call("Database_SetCBNotification", handle, callback, None):
        library.fail("setting the notification callback")
    signal.signal(signal.SIGTERM, lambda *_: ended.set())
    print("Sysadmin logged in on %s; waiting for actions (Ctrl+C ends)" % SERVER, flush=True)
    try:
        ended.wait()
    except KeyboardInterrupt:
        pass
    library.log_out("Database", handle)


def main():
    if len(sys.argv) >= 2 and sys.argv[1] == "setup":
        write_setup(sys.argv[2] if len(sys.argv) > 2 else "IO1")
    elif len(sys.argv) == 2 and sys.argv[1] == "watch":
        watch()
    elif len(sys.argv) == 2 and sys.argv[1] == "status":
        status()
    elif len(sys.argv) == 3 and sys.argv[1] == "password":
        change_password(sys.argv[2])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
