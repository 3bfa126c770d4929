#!/usr/bin/env python3
"""The answers a back channel waits for, all at once on the sender threads: the
ping's (the typed int32 0; another value, a broken frame or none within 10 s
ends the back channel and its session) and the disconnect's (the raw int32 0; a
wrong one or none within 10 s is reported; the connection is closed in every
case). A client that answers nothing holds back none of the others."""

import socket
import struct
import sys
import threading
import time

from halcyra_client import (CMD_ALIVE, CMD_TAVIACTION, REQUEST, SIGNATURE, TRAILER, Client, check, f_i32, f_u32,
                            log_in, node, run_server, user_entry, wait_until, write_setup)
from netns import run_isolated
from test_dispatcher import DEFAULT_DIGEST, SETUP_PORT, USER_BACK, USER_PORT, USER_PORT_RIGHT, custom

CMD_PING = 4128
CMD_DISCONNECT = 0xFF0005
CMD_SETUP_MODIFIED = 4112
FIRST_USER = 5000
ANSWER_LIMIT = 10      # seconds the server waits for an answer


def frame(payload):
    total = len(payload) + 12
    return struct.pack("<II", total ^ SIGNATURE, total) + payload + TRAILER


def users(names):
    return node("Users", [user_entry(name, 1, FIRST_USER + n, "p" + name, USER_PORT_RIGHT)
                          for n, name in enumerate(names)])


class Watch(threading.Thread):
    """Reads one back channel until it closes; answers the first request whose
    command word is word (the ping or the disconnect) with answer (None: never)
    and notes when it came and when the channel closed."""

    def __init__(self, client, word, answer):
        super().__init__(daemon=True)
        self.client, self.word, self.answer = client, word, answer
        self.asked = self.closed = None
        self.actions = 0

    def run(self):
        sock = self.client.back.sock
        sock.settimeout(30)
        try:
            while True:
                fields = self.client.back.receive()
                word = fields.raw_u32()
                if word == self.word | REQUEST and self.asked is None:
                    self.asked = time.monotonic()
                    if self.answer is not None:
                        sock.sendall(self.answer)
                elif word & 0xFFFFFF == CMD_TAVIACTION:
                    self.actions += 1
        except (ConnectionError, OSError, AssertionError, struct.error):
            self.closed = time.monotonic()


def scenario(server):
    pings = {"P1": frame(struct.pack("<I", 0) + f_i32(1)),          # another value
             "P2": b"XXXXXXXXXXXXXXXXXXXXXXXX",                       # no frame at all
             "P3": None}                                              # no answer
    disconnects = {"D1": frame(struct.pack("<I", 0)),                # acknowledged
                   "D2": frame(struct.pack("<I", 9)),                # another word
                   "D3": None}                                       # no answer
    keeper = "K"
    everyone = list(pings) + list(disconnects) + [keeper]
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    check(write_setup(setup.conn, node("Halcyra Parameters", [users(everyone), node("Clients", [])])) == 0,
          "setup with seven operators written")
    clients = {name: log_in(USER_PORT, USER_BACK, name, "p" + name) for name in everyone}

    watches = {name: Watch(clients[name], CMD_ALIVE, answer) for name, answer in pings.items()}
    watches.update({name: Watch(clients[name], CMD_DISCONNECT, answer) for name, answer in disconnects.items()})
    for watch in watches.values():
        watch.start()
    keep = clients[keeper]
    keep.back.sock.settimeout(5)
    for name in pings:
        clients[name].conn.send(CMD_PING, f_u32(100))
    # The setup without the three disconnects them.
    start = time.monotonic()
    check(write_setup(setup.conn, node("Halcyra Parameters",
                                       [users(list(pings) + [keeper]), node("Clients", [])])) == 0,
          "a setup without D1, D2 and D3 written")

    # Meanwhile the keeper's own actions come back to it at once. The keeper
    # comes fourth in the new setup and so has another user id there (D1's
    # before): its login and its session carry over by name. It sends once the
    # setup-changed notice says that the new setup is in force.
    deadline = time.monotonic() + ANSWER_LIMIT - 2
    got = keep.messages(ANSWER_LIMIT - 2, lambda got: any(c == CMD_SETUP_MODIFIED for c, _, _m in got))
    check(any(c == CMD_SETUP_MODIFIED for c, _, _m in got), "the keeper is told of the new setup")
    keep.send_message(CMD_TAVIACTION, custom(7, "kept"))
    got = keep.messages(max(0.1, deadline - time.monotonic()),
                        lambda got: any(c == CMD_TAVIACTION and m.type_id == 401 for c, _, m in got))
    check(any(c == CMD_TAVIACTION and m.type_id == 401 for c, _, m in got),
          "the keeper gets its action while two answers are still awaited")

    for watch in watches.values():
        watch.join(ANSWER_LIMIT + 20)
    for name in everyone[:-1]:
        check(watches[name].asked is not None, "%s was asked" % name)
        check(watches[name].closed is not None, "%s's back channel was closed" % name)
    quick = [name for name in ("P1", "P2", "D1", "D2")
             if watches[name].closed is not None and watches[name].asked is not None
             and watches[name].closed - watches[name].asked < ANSWER_LIMIT / 2]
    check(quick == ["P1", "P2", "D1", "D2"], "a wrong or broken answer closes at once (%s)" % quick)
    late = [name for name in ("P3", "D3")
            if watches[name].closed is not None and watches[name].asked is not None
            and watches[name].closed - watches[name].asked >= ANSWER_LIMIT - 1]
    check(late == ["P3", "D3"], "a missing answer closes after %d s (%s)" % (ANSWER_LIMIT, late))
    check(time.monotonic() - start < ANSWER_LIMIT + 15, "the waits ran side by side")

    for name in pings:
        check(clients[name].conn.closed_within(10), "%s's session ended with its back channel" % name)
    # The lines may follow the closes they come with.
    reports = {b"PING FAILED": 2, b"WRONG BUFFER BEGIN SIGNATURE": 1, b"SENDING DISCONNECT SIGNAL FAILED TO CLIENT": 2}
    wait_until(lambda: all(server.text().count(line) >= n for line, n in reports.items()), 10)
    counts = {line.decode(): server.text().count(line) for line in reports}
    check(counts == {line.decode(): n for line, n in reports.items()},
          "each wrong, broken or missing answer is reported once (%s)" % counts)
    check(not keep.conn.closed_within(0.2), "the keeper's session stands")

    for client in clients.values():
        client.close()
    setup.close()


def body():
    return run_server(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
