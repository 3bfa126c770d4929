#!/usr/bin/env python3
"""The server's local administration pipe end to end: a Unix stream socket
TAVISERVER_NAMED_PIPE in the run folder. Written from the layouts:

  request   int32 command, 32 bytes administrator digest (hex), int32 size of
            the block that follows, the block
  answer    one record, then the server closes the connection
  result    int32 status (0 success, 1 failure), int32 detail (21 refused)
  1         596 bytes: 0, program path (512), version text at 516 (80)
  2         0, device, user and setup clients
  3         532 bytes: 0, path (512), size MiB, 0, started, usable
  34        136 bytes: queue figures, then nine 64-bit counters at 64
  35        32 bytes: 0, start stamp (int32 ms, int32 day), peak, current,
            available, load in percent, 0
  48        3364 bytes: 0, recording user (256) at 4, password (256, zero) at
            260, keyboard type, port, host (256), ip port at 516..780, five
            cycle blocks of 129 int32 at 784 (dwell s, 64 cameras, 64 monitors)
  49        block: user (256), password (256)
  50        block: uint32 type, uint8 port, 3 unused, host (256), uint32 ip port
  51        block: five cycle blocks
"""

import os
import socket
import stat
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import (CMD_TAVIACTION, CMD_TAVISTATEANSWER, CMD_TAVISTATEQUERY, Client, check,  # noqa: E402
                            encode_message, log_in, node, run_server, user_entry, v_bool, v_int, v_int64, v_text, write_setup)
from dispatch_helpers import until  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import SERVER  # noqa: E402
from test_dispatcher import (A, D, DEFAULT_DIGEST, DEVICE_PORT_RIGHT, DIRECT_ACTIONS, MATRIX, SETUP_PORT,  # noqa: E402
                             USER_BACK, USER_PORT, USER_PORT_RIGHT, camera, custom, monitor)
from test_server_sessions import find_node, parse_set, read_setup  # noqa: E402

SETUP_BACK = 7803
KEYBOARD = 200
SETUP_MODIFIED = 4112
KIND_STATE_QUERY = 7
SERVER_START_TIME = 120
CYCLE_BLOCK = 129 * 4
env_of_run = {}


def pipe_path():
    return os.path.join(env_of_run["HALCYRA_RUN_DIR"], "TAVISERVER_NAMED_PIPE")


def header(command, digest="", size=0):
    return struct.pack("<i", command) + digest.encode().ljust(32, b"\0")[:32] + struct.pack("<i", size)


def connect():
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.settimeout(30)
    sock.connect(pipe_path())
    return sock


def read_all(sock, seconds=30):
    """Everything up to the server's close."""
    sock.settimeout(seconds)
    data = b""
    while True:
        try:
            piece = sock.recv(65536)
        except socket.timeout:
            return data
        if not piece:
            return data
        data += piece


def nothing_within(sock, seconds):
    sock.settimeout(seconds)
    try:
        sock.recv(1)
    except socket.timeout:
        return True
    return False


def request(command, digest="", block=b""):
    sock = connect()
    sock.sendall(header(command, digest, len(block)) + block)
    answer = read_all(sock)
    sock.close()
    return answer


def ints(data, count, at=0):
    return list(struct.unpack_from("<%di" % count, data, at))


def text(data, at, width):
    return data[at:at + width].split(b"\0")[0]


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT | DIRECT_ACTIONS),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
        user_entry("MDask", 2, KEYBOARD, "pk", 0),
    ])
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("VideoInputs", [camera(n) for n in range(1, 5)]),
                             node("VideoOutputs", [monitor(n) for n in range(1, 5)])])
    keyboard = node("MDask", [v_bool("Enabled", True), v_int64("InterfaceID", KEYBOARD), v_int("Type", 5),
                              node("SerialParameters", [v_int("PortNr", 6), v_int("ConnectionType", 0)])])
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False), matrix, keyboard])
    recorder = node("1", [v_text("Alias", "rec1"), v_text("Host", "127.0.0.1:1"), v_text("User", "u"),
                            v_text("Password", "M1:eA=="), v_bool("DeactivateLiveCheck", False),
                            v_bool("Enabled", False)])
    return node("Halcyra Parameters", [users, node("Clients", [node("TaviIO", [client])]),
                                       node("TaviMrvServer", [recorder])])


def cycle_block(dwell, cameras, monitors):
    return struct.pack("<i", dwell) + struct.pack("<64i", *(cameras + [0] * (64 - len(cameras)))) + \
        struct.pack("<64i", *(monitors + [0] * (64 - len(monitors))))


def cycles_data(first):
    return first + cycle_block(0, [], []) * 4


def settings_cycle(n=1):
    record = request(48)
    at = 784 + (n - 1) * CYCLE_BLOCK
    values = ints(record, 129, at) if len(record) == 3364 else [0] * 129
    cameras = values[1:65]
    monitors = values[65:129]
    return values[0], cameras[:cameras.index(0)] if 0 in cameras else cameras, \
        monitors[:monitors.index(0)] if 0 in monitors else monitors


def stored_setup():
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
    data = read_setup(setup.conn)
    setup.close()
    return parse_set(data)[1] if data else {}


def changed(operator, command, block, what):
    """Sends a setup change and waits for the new setup to come into force."""
    # The update of an earlier change may still run after its notice: that refusal is tried again.
    answer = until(lambda: request(command, DEFAULT_DIGEST, block), bytes(8))
    check(answer == bytes(8), "%s answers eight zero bytes (%r)" % (what, answer))
    got = operator.messages(20, lambda got: any(c == SETUP_MODIFIED for c, _h, _m in got))
    return check(any(c == SETUP_MODIFIED for c, _h, _m in got), "%s: the operator receives 4112" % what)


def status_records(server):
    answer = request(1)
    check(len(answer) == 596 and ints(answer, 1) == [0], "command 1 answers 596 bytes starting with 0")
    path = text(answer, 4, 512)
    check(path == os.path.realpath(SERVER).encode(), "with the server's path (%r)" % path)
    check(text(answer, 516, 80) == b"6.0 (1.5) 25.05.2018", "and the version text at 516")
    check(request(99) == b"\xff\xff\xff\xff", "an unknown command answers -1")
    answer = request(3)
    check(len(answer) == 532 and ints(answer, 1) == [0], "command 3 with a database answers 0")
    check(text(answer, 4, 512) == os.path.join(os.path.dirname(env_of_run["HALCYRA_RUN_DIR"]), "db").encode(),
          "with the database folder (%r)" % text(answer, 4, 512))
    check(ints(answer, 2, 524) == [1, 1], "started and usable")


def admin_checks():
    check(request(17, "0" * 32, bytes(520)) == struct.pack("<ii", 1, 21), "command 17 with a wrong digest: {1, 21}")
    check(request(36) == struct.pack("<ii", 1, 21), "command 36 without digest: {1, 21}")
    answer = request(19, DEFAULT_DIGEST.upper())
    check(len(answer) == 8 and ints(answer, 2) != [1, 21] and ints(answer, 1) == [1],
          "the digest in capitals passes (start of a running database refused: %r)" % answer)
    sock = connect()
    sock.sendall(header(23, DEFAULT_DIGEST, 8))
    check(nothing_within(sock, 0.5), "a command 23 header with size 8 and no block gets no answer")
    sock.sendall(header(23, DEFAULT_DIGEST, 4) + struct.pack("<i", 0))
    check(read_all(sock) == struct.pack("<ii", 0, 0), "the same connection then gets {0, 0} for a correct 23")
    sock.close()


def connections(server):
    first = connect()
    second = connect()
    second.sendall(header(1))
    check(nothing_within(second, 0.5), "a second client waits while the first is connected")
    first.sendall(header(2))
    check(len(read_all(first)) == 16, "the first is served")
    check(len(read_all(second)) == 596, "then the second")
    first.close()
    second.close()
    short = connect()
    short.sendall(b"\x01" * 10)
    short.close()
    check(len(request(1)) == 596, "a 10-byte header and a close leave the pipe serving")
    check(server.proc.poll() is None, "and the server running")


def counts():
    answer = request(2)
    return ints(answer, 4) if len(answer) == 16 else answer


def apply_setup(server):
    loaded = server.text().count(b"LOADED NEW SETUP FILE FROM CLIENT")
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
    code = write_setup(setup.conn, setup_stream())
    setup.close()
    return code == 0 and until(lambda: server.text().count(b"LOADED NEW SETUP FILE FROM CLIENT"), loaded + 1, 20) \
        == loaded + 1


def cycles(server, operator):
    if not changed(operator, 51, cycles_data(cycle_block(7, [1, 2], [3])), "command 51"):
        return
    check(settings_cycle(1) == (7, [1, 2], [3]), "command 48 shows 7, cameras 1, 2 and monitor 3 (%r)"
          % (settings_cycle(1),))
    tree = stored_setup()
    cycle = find_node(find_node(tree, "Cycles") or {}, "1") or {}
    check(cycle.get("CycleTime") == ("int32", 7000), "the setup read on 7703 holds cycle 1 with 7000 ms (%r)"
          % (cycle.get("CycleTime"),))
    if not changed(operator, 51, cycles_data(cycle_block(3, [9, 4], [])), "command 51 naming camera 9"):
        return
    check(b" FAILED - camera does not exist" in server.text(), "camera 9 is logged as missing")
    check(settings_cycle(1) == (3, [4], []), "the following camera is kept, monitor 3 let go (%r)"
          % (settings_cycle(1),))


def credentials(server, operator):
    block = b"mrvuser".ljust(256, b"\0") + b"secret".ljust(256, b"\0")
    if not changed(operator, 49, block, "command 49"):
        return
    record = request(48)
    check(text(record, 4, 256) == b"mrvuser" and record[260:516] == bytes(256),
          "command 48 shows mrvuser at 4 and zeros at 260")
    recorder = (find_node(stored_setup(), "TaviMrvServer") or {}).get("1") or {}
    check(recorder.get("Password") == ("text", "M1:c2VjcmV0") and recorder.get("User") == ("text", "mrvuser"),
          "the stored setup holds the stored form of the password (%r)" % (recorder,))
    check(b"secret" not in server.text() and b"c2VjcmV0" not in server.text(), "the log holds no password")


def keyboard(operator):
    block = struct.pack("<IB3x", 1, 4) + b"kbd-host".ljust(256, b"\0") + struct.pack("<I", 4001)
    if not changed(operator, 50, block, "command 50"):
        return
    record = request(48)
    check(ints(record, 2, 516) == [1, 4] and text(record, 524, 256) == b"kbd-host" and ints(record, 1, 780) == [4001],
          "command 48 shows the keyboard connection (%r)" % (ints(record, 2, 516),))


def statistics(operator):
    operator.send_message(CMD_TAVIACTION, custom(1, "x"))
    operator.send_message(CMD_TAVISTATEQUERY, encode_message(KIND_STATE_QUERY, SERVER_START_TIME, []), 77)
    got = operator.messages(10, lambda t: any(c == CMD_TAVISTATEANSWER and h == 77 for c, h, _m in t))
    started = [m.body[:8] for c, h, m in got if c == CMD_TAVISTATEANSWER and h == 77]
    memory = request(35)
    check(len(memory) == 32 and started and memory[4:12] == started[0],
          "command 35's start stamp equals the answer to query 120 (%r, %r)" % (memory[4:12], started))
    check(len(memory) == 32 and 0 <= ints(memory, 1, 24)[0] <= 100, "its load lies in 0..100")
    check(len(memory) == 32 and ints(memory, 1, 16)[0] > 0, "the working set is reported")
    answer = request(34)
    check(len(answer) == 136 and struct.unpack_from("<Q", answer, 64)[0] > 0,
          "command 34: 136 bytes, messages dispatched above 0")


def scenario(server):
    if not check(until(lambda: os.path.exists(pipe_path()), True, 20), "the pipe's socket exists"):
        return
    check(stat.S_IMODE(os.stat(pipe_path()).st_mode) == 0o600, "with mode 0600")
    status_records(server)
    check(apply_setup(server), "setup with operator A, cameras 1-4, monitors 1-4, MDask, one recording server")
    check(until(lambda: counts(), [0, 0, 0, 0]) == [0, 0, 0, 0], "command 2 answers 0, 0, 0, 0")
    operator = log_in(USER_PORT, USER_BACK, "A", "pa")
    check(until(lambda: counts(), [0, 0, 1, 0]) == [0, 0, 1, 0], "and 0, 0, 1, 0 with A logged in")
    admin_checks()
    connections(server)
    statistics(operator)
    cycles(server, operator)
    credentials(server, operator)
    keyboard(operator)
    operator.close()


def body():
    def prepare(env):
        env_of_run.update(env)

    return run_server(scenario, prepare)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
