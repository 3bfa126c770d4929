#!/usr/bin/env python3
"""The setup kept in the action database end to end. A database created on the
console stores the running setup; a setup written on the setup port is stored
before it takes effect and comes back after a restart with the engine's figures
in Globals/Internals; a setup with another root or one larger than the
database's setup area is refused and changes neither the running nor the stored
setup (the larger one in the transfer, before its blocks are taken; the other
at the close, which is answered with the error). The
per-type log settings of "Globals/LogData" steer what is logged and
what reaches the operators.
"""

import os
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import (CMD_TAVIACTION, Client, check, encode_message, failures, log_in, node,  # noqa: E402
                            user_entry, v_bool, v_int, v_int64, v_text, write_setup)
from netns import run_isolated  # noqa: E402
from server_console import SERVER_KEY, Console, registry, server_env  # noqa: E402
from test_server_database import CREATE_ACTION_QUERY, GET_LAST, GET_PREV, QUERY_HANDLE, ask, query  # noqa: E402
from test_server_database import DB_OK, TYPE_ID_FILTER, sysadmin  # noqa: E402
from test_server_sessions import find_node, parse_set, read_setup  # noqa: E402

DEFAULT_DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"
USER_PORT, USER_BACK, SETUP_PORT, SETUP_BACK = 7700, 7800, 7703, 7803
DEVICE_PORT, DEVICE_BACK = 7701, 7801
A, B, D, MATRIX = 1001, 1002, 10, 100
USER_PORT_RIGHT, DEVICE_PORT_RIGHT, DIRECT_ACTIONS = 0x1, 0x4, 0x20000
KIND_ACTION, CUSTOM_ACTION, CROSS_SWITCH = 1, 401, 100


def resource(n, offset, name, extra=()):
    return node(str(n), [v_int("GlobalID", n), v_int("LocalID", offset + n), v_text("Name", "%s %d" % (name, n)),
                         v_text("Description", ""), v_bool("Enabled", True), *extra])


def setup_stream(log_data=(), extra=(), root="Halcyra Parameters"):
    """Operators A and B, a matrix with cameras 1-2 and monitors 1-2, Globals with
    Internals and the given LogData entries ((type id, [(value, flag)]))."""
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT | DIRECT_ACTIONS),
        user_entry("B", 1, B, "pb", USER_PORT_RIGHT | DIRECT_ACTIONS),
        user_entry("D", 3, D, "pd", DEVICE_PORT_RIGHT, [v_int("ClientType", 1)]),
        user_entry("Matrix", 2, MATRIX, "pm", 0),
    ])
    cameras = [resource(n, 10, "Cam", [v_int("DefaultTour", 0), v_bool("PictureDetection", False),
                                       v_int("SignalType", 0), v_bool("SyncDetection", False),
                                       v_int("ThresholdValue", 0)]) for n in (1, 2)]
    matrix = node("Matrix", [v_bool("Enabled", True), v_int64("InterfaceID", MATRIX), v_int("Type", 9),
                             v_int("SyncOutputNumber", 0), v_int("SyncTestTime", 100),
                             node("VideoInputs", cameras),
                             node("VideoOutputs", [resource(n, 20, "Mon") for n in (1, 2)])])
    client = node("D", [v_int("ClientType", 1), v_int64("UserID", D), v_bool("Changed", False),
                        v_bool("Enabled", True), v_bool("Virtual", False), matrix])
    globals_node = node("Globals", [
        node("Internals", [v_int("AlarmRingPercent", 40), v_int("PTZExclusiveInterval", 7)]),
        node("LogData", [node(str(t), [v_bool(name, flag) for name, flag in values]) for t, values in log_data]),
    ])
    return node(root, [users, node("Clients", [node("TaviIO", [client])]), globals_node, *extra])


def logged(client, request_id, type_id):
    """(value, text) of the logged actions of one type, newest first (value and
    text only for CustomActions), or None when the query failed."""
    created = ask(client, request_id, query(CREATE_ACTION_QUERY, struct.pack("<q", 0)))
    if created is None or created.type_id != QUERY_HANDLE:
        return None
    (handle,) = struct.unpack_from("<q", created.body, 0)
    filtered = ask(client, request_id, query(TYPE_ID_FILTER, struct.pack("<qii", handle, type_id, type_id)))
    if filtered is None or filtered.type_id != DB_OK:
        return None
    entries = []
    answer = ask(client, request_id, query(GET_LAST, struct.pack("<q", handle)))
    while answer is not None and answer.type_id == 32:
        body = answer.body
        (length,) = struct.unpack_from("<i", body, 24)
        action = body[28:28 + length]
        if type_id == CUSTOM_ACTION:
            value, text_length = struct.unpack_from("<ii", action, 24)
            entries.append((value, action[32:32 + text_length].decode("latin-1")))
        else:
            entries.append(struct.unpack_from("<i", action, 20)[0])
        answer = ask(client, request_id, query(GET_PREV, struct.pack("<qq", handle, 0)))
    return entries


def until_logged(client, request_id, type_id, wanted, seconds=15):
    deadline = time.monotonic() + seconds
    while True:
        entries = logged(client, request_id, type_id)
        if (entries is not None and wanted in entries) or time.monotonic() > deadline:
            return entries
        time.sleep(0.1)


def actions_of(client, type_id, seconds):
    got = client.messages(seconds, lambda t: any(c == CMD_TAVIACTION and m is not None and m.type_id == type_id
                                                 for c, _h, m in t))
    return [m for c, _h, m in got if c == CMD_TAVIACTION and m is not None and m.type_id == type_id]


def stored_count(server, count, seconds=30):
    """Waits until the console reported count stored setups."""
    needle = b"Storing new registry in the database: Ok!"
    deadline = time.monotonic() + seconds
    while server.text().count(needle) < count and time.monotonic() < deadline:
        time.sleep(0.02)
    return server.text().count(needle) >= count


def custom(value, text):
    return encode_message(KIND_ACTION, CUSTOM_ACTION, [("i", value), ("s", text)])


def first_run(server, env, db):
    check(server.wait_started(60), "server started")
    server.keys(b"C" + db.encode() + b"\n64\n")
    check(server.wait_for(b"Storing the settings: Ok!", 60), "a new database stores the running setup")

    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with A, B and Globals/Internals written")
    check(stored_count(server, 1), "the written setup is stored")
    log_in(USER_PORT, USER_BACK, "A", "pa").close()
    first = read_setup(setup.conn)

    # Another root, and a tree larger than the setup area: both refused.
    refusal = []
    check(write_setup(setup.conn, setup_stream(root="Other Parameters"), refusal=refusal) == 0xFFFFFFFF,
          "a setup of another root: the close is answered with the error")
    check(len(refusal) == 1 and b"SETUP FILE CORRUPT" in refusal[0].data,
          "saying why (%s)" % (refusal[0].data[:60] if refusal else None))
    check(server.wait_for(b"Storing new registry in the database failed: registry file corrupt!", 30),
          "another root: registry file corrupt")
    blob = b"x" * 60000
    blobs = node("Blobs", [struct.pack("<BB", 8, 8) + ("Blob%04d" % i).encode() + struct.pack("<H", len(blob)) + blob
                           for i in range(300)])
    big = setup_stream(extra=[blobs])
    refusal = []
    check(write_setup(setup.conn, big, refusal=refusal) == -2, "an 18 MB setup is refused in the transfer")
    check(len(refusal) == 1 and refusal[0].data[:4] == b"\xff\xff\xff\xff" and
          b"SETUP TOO LARGE FOR THE DATABASE" in refusal[0].data,
          "with the error answer in place of a block's OK (%s)" % (refusal[0].data[:60] if refusal else None))
    check(server.wait_for(b"FILE LARGER THAN 16773120 BYTES", 30), "the refusal names the setup area's size")
    check(read_setup(setup.conn) == first, "the running setup is the one written before")
    check(b"Storing new registry in the database failed: registry failure!" not in server.text(),
          "nothing of it reached the database")

    # LogData "100" with DB false only (and "50", which no setup can set).
    check(write_setup(setup.conn, setup_stream([(100, [("DB", False)]), (50, [("DB", False), ("User", False)])]))
          == 0, "setup with LogData 100 and 50 written")
    check(stored_count(server, 2), "and stored")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    b = log_in(USER_PORT, USER_BACK, "B", "pb")
    d = log_in(DEVICE_PORT, DEVICE_BACK, "D", "pd")  # the matrix carries the switch out
    admin = sysadmin()
    a.send_message(CMD_TAVIACTION, custom(1, "before"))
    a.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, CROSS_SWITCH, [("i", 1), ("i", 1), ("i", 0)]))
    a.send_message(CMD_TAVIACTION, custom(2, "after"))
    switches = actions_of(b, CROSS_SWITCH, 10)
    check(len(switches) == 1 and switches[0].params("iii") == [1, 1, 0], "A's CrossSwitch(1,1,0) reaches B")
    customs = until_logged(admin, 50, CUSTOM_ACTION, (2, "after"))
    check(customs is not None and customs[:2] == [(2, "after"), (1, "before")],
          "the CustomActions around it are logged (%s)" % customs)
    check(logged(admin, 51, CROSS_SWITCH) == [], "no CrossSwitch is logged")

    # LogData "401" with User false: the database still logs CustomActions, B no longer gets them.
    check(write_setup(setup.conn, setup_stream([(100, [("DB", False)]), (401, [("User", False)])])) == 0,
          "setup with LogData 401 written")
    check(stored_count(server, 3), "and stored")
    b.messages(0.5)
    deadline = time.monotonic() + 15
    while True:
        a.send_message(CMD_TAVIACTION, custom(3, "hidden"))
        entries = until_logged(admin, 52, CUSTOM_ACTION, (3, "hidden"))
        heard = actions_of(b, CUSTOM_ACTION, 0.5)
        if not heard or time.monotonic() > deadline:
            break  # the new setup is in force once B stops hearing them
    check(entries is not None and (3, "hidden") in entries, "the CustomAction is logged")
    check(not heard, "B no longer receives CustomActions")
    stored = parse_set(read_setup(setup.conn))[1]
    entry = find_node(find_node(stored, "LogData"), "100")
    check(entry == {"DB": ("bool", False)}, "the setup read back holds LogData 100 with DB false (%s)" % entry)
    for client in (a, b, d, admin, setup):
        client.close()


def second_run(server):
    check(server.wait_started(60), "server started again")
    check(server.wait_for(b"Reading the settings: Ok!", 30), "the stored setup is read")
    log_in(USER_PORT, USER_BACK, "A", "pa").close()
    check(b"Storing new registry" not in server.text() and b"Storing the settings" not in server.text(),
          "A logs in on the stored setup, nothing is written")
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
    stored = parse_set(read_setup(setup.conn))[1]
    internals = find_node(stored, "Internals") or {}
    check(internals.get("DatabaseSize") == ("int32", 64) and internals.get("RegistrySize") == ("int32", 16)
          and internals.get("DatabaseInRingMode") == ("bool", True),
          "Globals/Internals holds the engine's figures (%s)" % internals)
    check(internals.get("AlarmRingPercent") == ("int32", 40) and internals.get("PTZExclusiveInterval") == ("int32", 7),
          "and keeps the stored values")
    check(find_node(find_node(stored, "LogData"), "401") == {"User": ("bool", False)},
          "the last stored setup came back")
    setup.close()


def body():
    with tempfile.TemporaryDirectory() as folder:
        env = server_env(folder, database=False)
        db = os.path.join(folder, "db")
        os.makedirs(db)
        registry(env, "set", SERVER_KEY, "DatabaseFile", "string", db)
        for run in (first_run, second_run):
            server = Console(env)
            try:
                run(server, env, db) if run is first_run else run(server)
            except (AssertionError, ConnectionError, OSError, TypeError) as error:
                check(False, "%s ran through (%s)" % (run.__name__, error))
            finally:
                check(server.stop() == 0, "%s stops with code 0" % run.__name__)
            if failures:
                print(server.text().decode("latin-1", "replace")[-8000:])
                break
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
