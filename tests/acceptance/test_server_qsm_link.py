#!/usr/bin/env python3
"""The link to the older matrix product's servers end to end, with the stand-in
of its database interface offered in the server's library folder: a setup with
server 1 "Q1" (event type 7 "Fire") and server 2 "Q2", which the stand-in
lists as down, brings QsmServerConnected(1, MD5 of "Q1", "Q1") and
QsmServerConnectFailed(2, "Q2") to an operator, the failure again 30 s later;
renaming event type 7 brings nothing for Q1, renaming "Q1" to "Q1b" brings
QsmServerDisconnected(1, ..., "Q1") and QsmServerConnected(1, ..., "Q1b").
Without the stand-in the server says once that the library is missing and no
category-9 action ever comes.

Requests, with server 3 "Q3" (event type 7 "Fire"): the stand-in is handed a
notification filter of size 28; StartQsmEvent and StopQsmEvent naming the
event "fIRE" by name only reach the library for Q3 and come back as
QsmEventStarted and QsmEventStopped with event reference 7; QsmServerDisconnect
naming only "Q3" disconnects it: QsmServerDisconnected(3, MD5 of "Q3", "Q3").
"""

import hashlib
import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import (CMD_TAVIACTION, check, Client, encode_message, log_in, node, run_server,  # noqa: E402
                            user_entry, v_bool, v_int, v_text, write_setup)
from netns import run_isolated  # noqa: E402
from server_console import BIN  # noqa: E402
from test_dispatcher import (A, DEFAULT_DIGEST, KIND_ACTION, SETUP_PORT, USER_BACK, USER_PORT,  # noqa: E402
                             USER_PORT_RIGHT, of)

OUTSIDE = os.path.abspath(os.path.join(BIN, "..", "outside"))
START, STOP, DISCONNECT = 411, 412, 419
EVENT_STARTED, EVENT_STOPPED, SETUP_MODIFIED, CONNECTED, DISCONNECTED, CONNECT_FAILED = 413, 414, 415, 416, 417, 418
SPECIAL_ACTIONS = 0x40000
CATEGORY_9 = range(411, 420)
PROBE_PERIOD = 30


def server_node(number, server_id, name, types):
    entries = [node(str(n), [v_int("EventTypeID", type_id), v_text("Name", type_name), v_text("Description", ""),
                             v_bool("Enabled", True)]) for n, (type_id, type_name) in enumerate(types, 1)]
    return node(str(number), [v_int("ServerID", server_id), v_text("Name", name), v_text("Description", ""),
                              v_text("Password", "pw"), v_bool("Enabled", True), node("EventTypes", entries)])


def setup_stream(q1_name="Q1", fire="Fire", servers=True):
    users = node("Users", [user_entry("A", 1, A, "pa", USER_PORT_RIGHT)])
    listed = [server_node(1, 1, q1_name, [(7, fire)]), server_node(2, 2, "Q2", [])] if servers else []
    return node("Halcyra Parameters", [users, node("Clients", []), node("QsmIIServer", listed)])


def link_actions(client, seconds, want=None):
    """The category-9 actions that reach the client within the time."""
    got = client.messages(seconds, want)
    return [m for cmd, _h, m in got if cmd == CMD_TAVIACTION and m is not None and m.type_id in CATEGORY_9]


def fields(message):
    message.at = 0
    if message.type_id == CONNECT_FAILED:
        return tuple(message.params("is"))
    return tuple(message.params(["i", "16s", "s"]))


def wanting(type_id, count=1):
    return lambda got: len(of(got, CMD_TAVIACTION, type_id)) >= count


def with_stand_in(folder):
    """A library folder with the server's own libraries and the stand-in."""
    libs = os.path.join(folder, "lib")
    os.makedirs(libs)
    for name in os.listdir(BIN):
        if name.endswith(".so"):
            os.symlink(os.path.join(BIN, name), os.path.join(libs, name))
    os.symlink(os.path.join(OUTSIDE, "libQsmDBI.so"), os.path.join(libs, "libQsmDBI.so"))
    down = os.path.join(folder, "down")
    with open(down, "w") as f:
        f.write("Q2\n")

    def prepare(env):
        env["HALCYRA_LIB_DIR"] = libs
        env["HALCYRA_QSMDBI_DOWN"] = down
        env["HALCYRA_QSMDBI_EVENTS"] = os.path.join(folder, "events")
        env["HALCYRA_QSMDBI_LOG"] = os.path.join(folder, "log")
    return prepare


def linked(server):
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream(servers=False)) == 0, "setup with operator A written")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with Q1 and Q2 written")
    written = time.monotonic()
    got = link_actions(a, 10, lambda got: len(of(got, CMD_TAVIACTION, CONNECTED)) >= 1
                       and len(of(got, CMD_TAVIACTION, CONNECT_FAILED)) >= 1)
    connected = [m for m in got if m.type_id == CONNECTED]
    failed = [m for m in got if m.type_id == CONNECT_FAILED]
    check(len(connected) == 1 and fields(connected[0]) == (1, hashlib.md5(b"Q1").digest(), "Q1"),
          "QsmServerConnected(1, MD5 of \"Q1\", \"Q1\")")
    check(bool(connected) and connected[0].arrived - written < 2.0,
          "within 2 s of the setup (%.2f s)" % ((connected[0].arrived - written) if connected else -1))
    check(len(failed) == 1 and fields(failed[0]) == (2, "Q2"), "QsmServerConnectFailed(2, \"Q2\") at once")
    first_failure = failed[0].arrived if failed else time.monotonic()

    got = link_actions(a, PROBE_PERIOD + 5, lambda got: len(of(got, CMD_TAVIACTION, CONNECT_FAILED)) >= 1)
    again = [m for m in got if m.type_id == CONNECT_FAILED]
    if check(len(again) == 1 and fields(again[0]) == (2, "Q2"), "QsmServerConnectFailed(2, \"Q2\") again"):
        after = again[0].arrived - first_failure
        print("     again after %.1f s" % after)
        check(PROBE_PERIOD - 1 <= after <= PROBE_PERIOD + 2, "about 30 s after the first")
    check(not [m for m in got if m.type_id != CONNECT_FAILED], "the probe of Q1 brings nothing")

    check(write_setup(setup.conn, setup_stream(fire="Feuer")) == 0, "event type 7 renamed")
    quiet = link_actions(a, 2)
    check(not [m for m in quiet if m.type_id in (CONNECTED, DISCONNECTED)],
          "renaming only an event type brings nothing for Q1 (%r)" % [m.type_id for m in quiet])

    check(write_setup(setup.conn, setup_stream(q1_name="Q1b", fire="Feuer")) == 0, "server 1 renamed to Q1b")
    got = link_actions(a, 10, lambda got: len(of(got, CMD_TAVIACTION, CONNECTED)) >= 1)
    order = [(m.type_id, fields(m)) for m in got if m.type_id in (CONNECTED, DISCONNECTED)]
    check(order[:2] == [(DISCONNECTED, (1, hashlib.md5(b"Q1").digest(), "Q1")),
                        (CONNECTED, (1, hashlib.md5(b"Q1b").digest(), "Q1b"))],
          "QsmServerDisconnected(1, ..., \"Q1\"), then QsmServerConnected(1, ..., \"Q1b\") (%r)" % order)
    a.close()
    setup.close()


def unlinked(server):
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream(servers=False)) == 0, "setup with operator A written")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with Q1 and Q2 written")
    check(not link_actions(a, 3), "no category-9 action without the library")
    check(server.text().count(b"QsmDBI.dll is missing!") == 1, "the missing library is reported once")
    a.close()
    setup.close()


def library_log(folder, want, seconds=10):
    """The stand-in's log lines once one starts with want (or the time is up)."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            with open(os.path.join(folder, "log")) as f:
                lines = f.read().splitlines()
        except FileNotFoundError:
            lines = []
        if any(line.startswith(want) for line in lines) or time.monotonic() > deadline:
            return lines
        time.sleep(0.05)


def event_report(message):
    """QsmServerID, QsmServerName, QsmEventRef and QsmEventName of QsmEventStarted / QsmEventStopped."""
    message.at = 0
    server_id, server_name, _guid, _event_id, _type, ref, name = message.params(["i", "s", "16s", "q", "i", "i", "s"])
    return server_id, server_name, ref, name


def requested(folder):
    def scenario(server):
        setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
        users = node("Users", [user_entry("A", 1, A, "pa", USER_PORT_RIGHT | SPECIAL_ACTIONS)])
        check(write_setup(setup.conn, node("Halcyra Parameters", [users, node("Clients", []),
                                                                   node("QsmIIServer", [])])) == 0,
              "setup with operator A written")
        a = log_in(USER_PORT, USER_BACK, "A", "pa")
        q3 = node("QsmIIServer", [server_node(1, 3, "Q3", [(7, "Fire")])])
        check(write_setup(setup.conn, node("Halcyra Parameters", [users, node("Clients", []), q3])) == 0,
              "setup with Q3 (event type 7 \"Fire\") written")
        got = link_actions(a, 10, wanting(CONNECTED))
        check([fields(m) for m in got if m.type_id == CONNECTED] == [(3, hashlib.md5(b"Q3").digest(), "Q3")],
              "QsmServerConnected(3, MD5 of \"Q3\", \"Q3\")")
        check("filter Q3 size=28 count=1" in library_log(folder, "filter"),
              "the library is handed one notification filter of size 28")

        requests = (
            ("StartQsmEvent", START, [("i", 0), ("q", 0), ("q", 0), ("s", "")], "QsmEventStarted", EVENT_STARTED,
             "start Q3 fIRE kind=0"),
            ("StopQsmEvent", STOP, [("?", False)], "QsmEventStopped", EVENT_STOPPED, "stop Q3 fIRE ignore=0"),
        )
        for name, type_id, rest, report_name, report_id, logged in requests:
            a.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, type_id,
                                                          [("i", 0), ("s", "Q3"), ("i", 0), ("s", "fIRE")] + rest))
            got = link_actions(a, 10, wanting(report_id))
            reports = [event_report(m) for m in got if m.type_id == report_id]
            check(reports == [(3, "Q3", 7, "fIRE")], "%s(0, \"Q3\", 0, \"fIRE\") comes back as %s for Q3, "
                  "reference 7 (%r)" % (name, report_name, reports))
            check(logged in library_log(folder, logged.split()[0]), "and the library is asked: %s" % logged)

        a.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, DISCONNECT, [
            ("i", 0), ("16s", bytes(16)), ("s", "Q3")]))
        got = link_actions(a, 10, wanting(DISCONNECTED))
        check([fields(m) for m in got if m.type_id == DISCONNECTED] == [(3, hashlib.md5(b"Q3").digest(), "Q3")],
              "QsmServerDisconnect(0, ..., \"Q3\") brings QsmServerDisconnected(3, MD5 of \"Q3\", \"Q3\")")
        check("disconnect Q3" in library_log(folder, "disconnect"), "and the library disconnects Q3")
        a.close()
        setup.close()
    return scenario


def body():
    with tempfile.TemporaryDirectory() as folder:
        result = run_server(requested(folder), with_stand_in(folder))
    with tempfile.TemporaryDirectory() as folder:
        result = run_server(linked, with_stand_in(folder)) or result
    return run_server(unlinked) or result


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
