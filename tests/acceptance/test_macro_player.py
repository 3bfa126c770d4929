#!/usr/bin/env python3
"""The macro player of the real server end to end: a macro file in the data
folder with macro [M] started by CustomAction(1, "m") and two steps, "late" at
500 ms and "early" at 100 ms. After a setup write, A's CustomAction(1, "m")
makes B receive "early" 100 ms and "late" 500 ms after it; a second "m" while
the macro runs changes nothing (no Retrigger); with the file deleted, the next
setup write removes the macro.
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from halcyra_client import CMD_TAVIACTION, check, Client, log_in, node, run_server, timely, write_setup  # noqa: E402
from netns import run_isolated  # noqa: E402
from test_dispatcher import (A, B, DEFAULT_DIGEST, DIRECT_ACTIONS, SETUP_PORT, USER_BACK, USER_PORT,  # noqa: E402
                             USER_PORT_RIGHT, custom, of, user_entry)

CUSTOM_ACTION, SETUP_CHANGED = 401, 4112
TOLERANCE = 0.060
MACRO = ('[M]\nStartBy=CustomAction(1,"m")\nAction1=500;CustomAction(2,"late")\n'
         'Action2=100;CustomAction(3,"early")\n')
data_dir = tempfile.mkdtemp(prefix="halcyra-macro-")
macro_file = os.path.join(data_dir, "qmakroplayer.ini")


def setup_stream():
    users = node("Users", [user_entry("A", 1, A, "pa", USER_PORT_RIGHT | DIRECT_ACTIONS),
                           user_entry("B", 1, B, "pb", USER_PORT_RIGHT | DIRECT_ACTIONS)])
    return node("Halcyra Parameters", [users, node("Clients", [])])


def customs(client, count, seconds):
    got = client.messages(seconds, lambda got: len(of(got, CMD_TAVIACTION, CUSTOM_ACTION)) >= count)
    result = []
    for message in of(got, CMD_TAVIACTION, CUSTOM_ACTION):
        message.at = 0
        result.append((message.params("is")[1], message.arrived))
    return result


def scenario(server):
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup written with the macro file in place")
    a = log_in(USER_PORT, USER_BACK, "A", "pa")
    b = log_in(USER_PORT, USER_BACK, "B", "pb")
    b.messages(0.3)

    for attempt in range(3):
        # Stamped before the send: a late stamp would make a step look early.
        sent = time.monotonic()
        a.send_message(CMD_TAVIACTION, custom(1, "m"))
        got = customs(b, 2, 3)
        base = dict(got).get("m")
        a.send_message(CMD_TAVIACTION, custom(1, "m"))  # running: no restart
        got += customs(b, 3, 3)
        texts = [text for text, _ in got]
        # B receives in the dispatcher's order: the second "m" before "late"
        # was dispatched while the macro still ran. A loaded machine may send it
        # later; then the macro is played again after it has ended.
        seconds = [i for i, text in enumerate(texts) if text == "m"][1:2]
        if not seconds or "late" not in texts or seconds[0] < texts.index("late") or attempt == 2:
            break
        print("     the second m came after the macro had ended: played again")
        b.messages(1.5)
    check(texts.count("early") == 1 and texts.count("late") == 1,
          "B receives early and late once, a second m changes nothing (%r)" % texts)
    if base is not None and "early" in texts and "late" in texts:
        first = [dict(got, m=base)]

        def steps():
            # The macro starts after A sent "m" and before B receives it: the send
            # bounds a step from below, the arrival of "m" from above. A late try
            # plays the macro again.
            if first:
                when, start = first.pop(), sent
            else:
                b.messages(0.3)
                start = time.monotonic()
                a.send_message(CMD_TAVIACTION, custom(1, "m"))
                when = dict(customs(b, 3, 3))
            if not all(t in when for t in ("m", "early", "late")):
                return True, False
            at = {t: when[t] - when["m"] for t in ("early", "late")}
            print("     early %.0f ms, late %.0f ms after m" % (at["early"] * 1000, at["late"] * 1000))
            return (when["early"] - start >= 0.1 - 0.005 and when["late"] - start >= 0.5 - 0.005,
                    at["early"] <= 0.1 + TOLERANCE and at["late"] <= 0.5 + TOLERANCE)

        never_early, in_time = timely(steps)
        check(never_early and in_time, "early 100 ms and late 500 ms after m (never earlier, within 60 ms)")

    os.remove(macro_file)
    check(write_setup(setup.conn, setup_stream()) == 0, "setup written again without the macro file")
    changed = b.messages(10, lambda got: any(cmd == SETUP_CHANGED for cmd, _h, _m in got))
    check(any(cmd == SETUP_CHANGED for cmd, _h, _m in changed), "B is told of the new setup")
    a.send_message(CMD_TAVIACTION, custom(1, "m"))
    texts = [text for text, _ in customs(b, 3, 1.5)]
    check("m" in texts and "early" not in texts and "late" not in texts, "the macro is gone (%r)" % texts)
    for client in (a, b, setup):
        client.close()


def prepare(env):
    with open(macro_file, "w") as out:
        out.write(MACRO)
    env["HALCYRA_DATA_DIR"] = data_dir


def body():
    return run_server(scenario, prepare)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
