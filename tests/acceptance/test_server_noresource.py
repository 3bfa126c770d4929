#!/usr/bin/env python3
"""Actions without a resource on the real server, end to end: information to
operators, report texts, the dial-up server file and the error counter.
Operators A and C log in, B does not. Written from the layouts:

  InformUser        type 66: int64 from, string from name, int64 to, string to
                    name, string text
  InformUserMSG     type 68: int64 from, string from name, int64 to, string to
                    name, int32 message id, string message name, then the
                    context: int64 time, int64 alarm, int32 alarm type,
                    int64 event, int32 event type
  SystemError       type 61: int64 client, int32 code, int32 sub code, string text
  DataBaseReady     type 3: no parameters
  report text       "ReportTexts" entry: "TextID", "Name", "ReportText", "Enabled"
  pipe command 34   136 bytes; the nine 64-bit counters from offset 64, the
                    errors seventh (offset 112)
"""

import os
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from dispatch_helpers import (DEFAULT_DIGEST, KIND_ACTION, SETUP_BACK, SETUP_PORT, SPECIAL_ACTIONS,  # noqa: E402
                              USER_BACK, USER_PORT, USER_PORT_RIGHT, of, until)
from halcyra_client import (CMD_TAVIACTION, check, Client, encode_message, log_in, node, run_server,  # noqa: E402
                            user_entry, v_bool, v_int, v_text, write_setup)
from netns import run_isolated  # noqa: E402
from server_console import SERVER_KEY, registry  # noqa: E402
from test_server_admin_pipe import env_of_run, request  # noqa: E402
from test_server_sessions import find_node, parse_set, read_setup  # noqa: E402

A, B, C = 1001, 1002, 1003
DATABASE_READY, SYSTEM_ERROR, INFORM_USER, INFORM_USER_MSG = 3, 61, 66, 68
DIALUP_FILE = ("rec9;10.0.0.9;22;4;op;pw;x\n"
               "rec9,h2,22,4,op,pw,x\n"
               ";x;1;1;u;p;z\n"
               "rec8;h;1;2;;p;x\n")


def setup_stream():
    users = node("Users", [
        user_entry("A", 1, A, "pa", USER_PORT_RIGHT | SPECIAL_ACTIONS),
        user_entry("B", 1, B, "pb", USER_PORT_RIGHT | SPECIAL_ACTIONS),
        user_entry("C", 1, C, "pc", USER_PORT_RIGHT | SPECIAL_ACTIONS),
    ])
    texts = node("ReportTexts", [node("1", [v_int("TextID", 3), v_text("Name", "door"),
                                            v_text("ReportText", "Door %AN at %TH:%TM %%"),
                                            v_bool("Enabled", True)])])
    return node("Halcyra Parameters", [users, node("Clients", []), node("Ressources", [texts])])


def inform_user(to_name, text):
    return encode_message(KIND_ACTION, INFORM_USER, [("q", 0), ("s", ""), ("q", 0), ("s", to_name), ("s", text)])


def inform_user_msg(to_name, message_id, message_name):
    return encode_message(KIND_ACTION, INFORM_USER_MSG,
                          [("q", 0), ("s", ""), ("q", 0), ("s", to_name), ("i", message_id), ("s", message_name),
                           ("q", 0), ("q", 0), ("i", 0), ("q", 0), ("i", 0)])


def informs(client, seconds):
    got = client.messages(seconds, lambda t: any(c == CMD_TAVIACTION and m.type_id == INFORM_USER for c, _h, m in t))
    return [m.params("qsqss") for m in of(got, CMD_TAVIACTION, INFORM_USER)]


def messages_scenario(a, c):
    a.send_message(CMD_TAVIACTION, inform_user("C", "hello"))
    check(informs(c, 10) == [[A, "A", C, "C", "hello"]], "A's InformUser reaches C with names and ids filled in")
    a.send_message(CMD_TAVIACTION, inform_user("B", "lost"))
    before = time.localtime()
    a.send_message(CMD_TAVIACTION, inform_user_msg("C", 3, ""))
    got = informs(c, 10)
    # Taken once the text has arrived: the server may expand it in the next minute.
    after = time.localtime()
    texts = {"Door -alarm name- at %02d:%02d %%" % (t.tm_hour, t.tm_min) for t in (before, after)}
    check(len(got) == 1 and got[0][:4] == [A, "A", C, "C"] and got[0][4] in texts,
          "InformUserMSG reaches C as InformUser with the expanded text (%r)" % (got,))
    a.send_message(CMD_TAVIACTION, inform_user_msg("C", 0, "unknown"))
    a.send_message(CMD_TAVIACTION, inform_user("C", "last"))
    rest = c.messages(10, lambda t: any(c_ == CMD_TAVIACTION and m.type_id == INFORM_USER for c_, _h, m in t))
    check([m.params("qsqss")[4] for m in of(rest, CMD_TAVIACTION, INFORM_USER)] == ["last"]
          and not of(rest, CMD_TAVIACTION, INFORM_USER_MSG),
          "neither the InformUser to B nor the unknown report text nor the MSG action reaches C")


def errors_counter():
    answer = request(34)
    return struct.unpack_from("<Q", answer, 112)[0] if len(answer) == 136 else None


def counter_scenario(a):
    first = errors_counter()
    a.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, SYSTEM_ERROR, [("q", 0), ("i", 1), ("i", 2),
                                                                              ("s", "broken")]))
    check(first is not None and until(errors_counter, first + 1) == first + 1,
          "A's SystemError raises the errors counter of pipe command 34 by one")


def recorder_entries(setup):
    data = read_setup(setup.conn)
    servers = (find_node(parse_set(data)[1], "TaviMrvServer") or {}) if data else {}
    return {name: entry for name, entry in servers.items() if isinstance(entry, dict)}


def dialup_scenario(server, setup):
    with open(os.path.join(env_of_run["HALCYRA_DATA_DIR"], "dialup-servers.csv"), "w") as out:
        out.write(DIALUP_FILE)
    setup.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, DATABASE_READY, []))
    check(server.wait_for(b"ENTRY rec9 already found, modifying it", 30), "the second rec9 line modifies the entry")
    log = server.text()
    found = log.find(b"DIALUP server file found")
    inserted = log.find(b"ENTRY rec9 is inserted")
    check(0 <= found < inserted, "the file is found, then rec9 inserted")
    check(b"ENTRY rec8" not in log, "lines without name or user are skipped")
    value = registry(env_of_run, "get", SERVER_KEY, "ImportCPAList").strip()
    check(value in ("0", "0x00000000"), "ImportCPAList reads 0 (%r)" % value)
    entries = until(lambda: len(recorder_entries(setup)), 1, 30) and recorder_entries(setup)
    entry = (entries or {}).get("1") or {}
    check(len(entries or {}) == 1 and entry.get("Alias") == ("text", "rec9") and entry.get("Host") == ("text", "10.0.0.9"),
          "the setup on 7703 holds one entry rec9 at 10.0.0.9 (%r)" % (entries,))
    check(entry.get("Enabled") == ("bool", True) and entry.get("DialUpConnection") == ("bool", True)
          and entry.get("DialUpCPAConnection") == ("bool", True), "enabled, dial-up and call-back on")
    check(entry.get("DialUpCPATimeSettings") == ("int32", 0xC00003), "call-back hours 22, 23, 0, 1 (%r)"
          % (entry.get("DialUpCPATimeSettings"),))
    check(entry.get("Password") not in (None, ("text", "pw")), "the password is stored encoded")
    # The warning follows the import's last line.
    warned = server.wait_for(b"clear-text passwords", 10)
    check(b";pw;" not in server.text() and warned, "no password in the log, a warning to remove the file")
    setup.send_message(CMD_TAVIACTION, encode_message(KIND_ACTION, DATABASE_READY, []))
    deadline = time.monotonic() + 3
    while time.monotonic() < deadline and server.text().count(b"DIALUP server file found") == 1:
        time.sleep(0.1)
    check(server.text().count(b"DIALUP server file found") == 1, "a second DataBaseReady imports nothing")


def scenario(server):
    setup = Client(SETUP_PORT, SETUP_BACK, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup with A, B, C and report text 3 written")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    c = log_in(USER_PORT, USER_BACK, "C", "pc")
    messages_scenario(a, c)
    counter_scenario(a)
    dialup_scenario(server, setup)
    for client in (a, c, setup):
        client.close()


def body():
    def prepare(env):
        data = os.path.join(env["HALCYRA_RUN_DIR"], "..", "data")
        os.makedirs(data, exist_ok=True)
        env["HALCYRA_DATA_DIR"] = os.path.abspath(data) + "/"
        env_of_run.update(env)

    return run_server(scenario, prepare)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
