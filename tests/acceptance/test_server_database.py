#!/usr/bin/env python3
"""The server's database link end to end. A server whose database folder is
empty runs without its database until the console creates one; then actions
sent by a client are logged and an action query walks them newest first, also
after a restart. Refused queries are answered with one error each (an unknown
query handle, a stopped engine, a missing engine library).
"""

import os
import struct
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import CMD_TAVIACTION, Client, check, encode_message, failures  # noqa: E402
from netns import run_isolated  # noqa: E402
from server_console import (SERVER_KEY, Console, mark_first_housekeeping_pass, registry, server_env,  # noqa: E402
                            wait_first_housekeeping_pass)

DEFAULT_DIGEST = "7f31c0e95b2d8a4617c3e0b9d5a28f14"
USER_PORT, USER_BACK = 7700, 7800
CMD_TAVIDBQUERY, CMD_TAVIDBANSWER = 4103, 4104
KIND_ACTION, KIND_DB_QUERY, KIND_DB_ANSWER = 1, 3, 4
DATABASE_READY, CUSTOM_ACTION = 3, 401
# Database queries and answers by type id.
CREATE_ACTION_QUERY, GET_FIRST, GET_LAST, GET_PREV, TYPE_ID_FILTER = 12, 22, 23, 25, 45
DB_ERROR, DB_OK, NOTHING, QUERY_HANDLE, ACTION_ENTRY = 3, 2, 5, 15, 32


def sysadmin():
    """Sysadmin logged in on the user port, once its back channel carries telegrams
    (the server registers the channel's queue only after the login reply)."""
    client = Client(USER_PORT, USER_BACK, "Sysadmin", DEFAULT_DIGEST)
    client.messages(10, lambda got: len(got) > 0)
    return client


def query(type_id, fields=b""):
    return encode_message(KIND_DB_QUERY, type_id, []) + fields


def answers(client, request_id, seconds, count=1):
    """The database answers to one request id within the time (stops after count)."""
    got = client.messages(seconds, lambda got: len([t for t in got if t[0] == CMD_TAVIDBANSWER and
                                                    t[1] == request_id]) >= count)
    return [m for c, h, m in got if c == CMD_TAVIDBANSWER and h == request_id]


def ask(client, request_id, message, seconds=10):
    """Sends one query; its single answer (or None)."""
    client.send_message(CMD_TAVIDBQUERY, message, request_id)
    got = answers(client, request_id, seconds)
    return got[0] if got else None


def action_entry(answer):
    """(key, custom int, custom text, sender name) of an !!ActionEntry answer."""
    body = answer.body
    at = 0
    (key,) = struct.unpack_from("<q", body, at)
    at += 8 + 16  # local and UTC time stamps
    (length,) = struct.unpack_from("<i", body, at)
    at += 4
    action = body[at:at + length]
    at += length
    (name_length,) = struct.unpack_from("<i", body, at)
    sender = body[at + 4:at + 4 + name_length].decode("latin-1")
    kind, _sender, _recipient, type_id = struct.unpack_from("<iqqi", action, 0)
    value, text_length = struct.unpack_from("<ii", action, 24)
    text = action[32:32 + text_length].decode("latin-1")
    return key, (kind, type_id, value, text), sender


def logged_customs(client, request_id):
    """The CustomActions of the database, newest first, through a new action query."""
    created = ask(client, request_id, query(CREATE_ACTION_QUERY, struct.pack("<q", 0)))
    if created is None or created.type_id != QUERY_HANDLE:
        return None, "no query handle (%s)" % (created and created.type_id)
    (handle,) = struct.unpack_from("<q", created.body, 0)
    filtered = ask(client, request_id, query(TYPE_ID_FILTER, struct.pack("<qii", handle, CUSTOM_ACTION,
                                                                        CUSTOM_ACTION)))
    if filtered is None or filtered.type_id != DB_OK:
        return None, "filter refused"
    entries = []
    answer = ask(client, request_id, query(GET_LAST, struct.pack("<q", handle)))
    while answer is not None and answer.type_id == ACTION_ENTRY:
        key, action, sender = action_entry(answer)
        entries.append((action, sender))
        answer = ask(client, request_id, query(GET_PREV, struct.pack("<qq", handle, 0)))
    return entries, "ended with %s" % (answer and answer.type_id)


def wait_for_customs(client, request_id, want, seconds=15):
    deadline = time.monotonic() + seconds
    while True:
        entries, how = logged_customs(client, request_id)
        if entries == want or time.monotonic() > deadline:
            return entries, how
        time.sleep(0.1)


def single_error(client, request_id, message, seconds=10, more=1.0):
    """The first answer to the query (waited for up to seconds) and any other
    that follows within more seconds; the time the first one took."""
    started = time.monotonic()
    client.send_message(CMD_TAVIDBQUERY, message, request_id)
    got = answers(client, request_id, seconds)
    took = time.monotonic() - started
    if got:
        got += answers(client, request_id, more)
    return got, took


def error_code(answer):
    return struct.unpack_from("<i", answer.body, 0)[0] if answer.type_id == DB_ERROR else None


def body():
    expected = [((KIND_ACTION, CUSTOM_ACTION, 7, text), "Sysadmin") for text in ("three", "two", "one")]
    with tempfile.TemporaryDirectory() as folder:
        env = server_env(folder, database=False)
        empty = os.path.join(folder, "empty")
        os.makedirs(empty)
        registry(env, "set", SERVER_KEY, "DatabaseFile", "string", empty)
        mark_first_housekeeping_pass(env)

        # An empty database folder: the server runs without its database.
        server = Console(env)
        try:
            check(server.wait_started(60), "server started")
            check(server.wait_for(b"CANNOT START THE DBE (reason: ", 5), "the engine does not start on an empty folder")
            client = sysadmin()
            server.keys(b"C" + empty.encode() + b"\n64\n")
            check(server.wait_for(b"Creating new database: Ok!", 60), "database created on the console")
            check(server.wait_for(b"Starting the DBE: Ok!", 60), "the engine started")
            ready = [m for c, _h, m in client.messages(10, lambda got: any(
                c == CMD_TAVIACTION and m.type_id == DATABASE_READY for c, _h, m in got))
                if c == CMD_TAVIACTION and m.type_id == DATABASE_READY]
            check(len(ready) == 1, "the client heard DataBaseReady")
            check(registry(env, "get", SERVER_KEY, "DatabaseFile").strip() == empty, "DatabaseFile names the folder")
            check(registry(env, "get", SERVER_KEY, "DatabaseSize").strip() == "64", "DatabaseSize is 64")

            for text in ("one", "two", "three"):
                client.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, CUSTOM_ACTION, [("i", 7), ("s", text)]))
            first = ask(client, 42, query(CREATE_ACTION_QUERY, struct.pack("<q", 0)))
            check(first is not None and first.kind == KIND_DB_ANSWER and first.type_id == QUERY_HANDLE,
                  "request 42 answered with its query handle")
            entries, how = wait_for_customs(client, 43, expected)
            check(entries == expected, "three CustomActions newest first from Sysadmin (%s, %s)" % (entries, how))

            got, took = single_error(client, 44, query(GET_FIRST, struct.pack("<q", 999)))
            check([error_code(m) for m in got] == [503], "unknown handle: exactly one DBError 503 (%s)" %
                  [(m.type_id, error_code(m)) for m in got])
            print("     the answer came after %.3f s" % took)
            client.close()
        finally:
            check(server.stop() == 0, "first run stops with code 0")

        # After a restart the entries are still there; a stopped engine answers 952.
        server = Console(env)
        try:
            check(server.wait_started(60), "server started again")
            check(b"Starting the DBE: Ok!" in server.text(), "the engine started with the server")
            client = sysadmin()
            entries, how = wait_for_customs(client, 45, expected, seconds=5)
            check(entries == expected, "the same entries after the restart (%s, %s)" % (entries, how))
            check(wait_first_housekeeping_pass(server), "the housekeeping pass that starts a stopped engine is over")
            server.keys(b"Sy")
            check(server.wait_for(b"Stopping the DBE: Ok!", 60), "the engine stopped on the console")
            got, _took = single_error(client, 46, query(CREATE_ACTION_QUERY, struct.pack("<q", 0)))
            check([error_code(m) for m in got] == [952], "stopped engine: exactly one DBError 952 (%s)" %
                  [(m.type_id, error_code(m)) for m in got])
            client.close()
        finally:
            check(server.stop() == 0, "second run stops with code 0")

        # Without the engine library the server runs and answers queries with 20.
        libs = os.path.join(folder, "libs")
        os.makedirs(libs)
        server = Console(dict(env, HALCYRA_LIB_DIR=libs))
        try:
            check(server.wait_started(60), "server started without its engine")
            text = server.text()
            check(("Load of '%s/libTaviDB.so' failed!" % libs).encode() in text, "the load failure is reported")
            check(text.count(b"TAVIDB.DLL: cannot find function '") == 23, "one line per missing function")
            client = sysadmin()
            got, _took = single_error(client, 47, query(CREATE_ACTION_QUERY, struct.pack("<q", 0)))
            check([error_code(m) for m in got] == [20], "no engine: exactly one DBError 20 (%s)" %
                  [(m.type_id, error_code(m)) for m in got])
            client.close()
        finally:
            check(server.stop() == 0, "third run stops with code 0")
        if failures:
            print(server.text().decode("latin-1", "replace")[-12000:])
    print("%d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
