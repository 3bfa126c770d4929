#!/usr/bin/env python3
"""One sender, ten receivers, one of which never reads its back channel: the
nine that read get every action in order, while the queue of the one that does
not is emptied by the 5000-message rule and reported with its name and count,
and the console's queue statistics show the count per session."""

import re
import select
import socket
import struct
import sys
import time

from halcyra_client import (CMD_ALIVE, CMD_TAVIACTION, REQUEST, SIGNATURE, TRAILER, Client, check, f_i32, node,
                            run_server, write_setup)
from netns import run_isolated
from test_dispatcher import (CUSTOM_ACTION, DEFAULT_DIGEST, SETUP_PORT, USER_BACK, USER_PORT, USER_PORT_RIGHT,
                             custom, log_in, user_entry)

READERS = 9
TOTAL = 30000          # more than the stalled connection's socket buffers and its queue can hold
WINDOW = 500           # in flight at most, so only the stalled queue can grow
TEXT = "x" * 200
VALUE_AT = 8 + 4 + 5 + 24    # frame header, command word, block tag and length, message header
SENDER_AT = 8 + 4 + 5 + 4    # the message's sender and recipient (int64 each)
FIRST_USER = 3000
ALIVE_ANSWER = (lambda payload: struct.pack("<II", (len(payload) + 12) ^ SIGNATURE, len(payload) + 12)
                + payload + TRAILER)(f_i32(0))


class Reader:
    """The CustomAction values that arrive on one back channel, in order."""

    def __init__(self, client, user, text=TEXT, senders=(FIRST_USER,)):
        self.client = client
        self.user = user
        self.senders = senders
        self.text = text.encode()
        self.frame = 8 + 4 + 5 + len(custom(0, text)) + 4
        self.damaged = 0  # actions not from the sender, not naming this reader, or with another text
        self.sock = client.back.sock
        self.sock.setblocking(False)
        self.buffer = b""
        self.values = []
        self.from_senders = []  # the sender of each value

    def feed(self):
        try:
            chunk = self.sock.recv(1 << 20)
        except BlockingIOError:
            return
        if not chunk:
            raise ConnectionError("a reading receiver's back channel closed")
        data, at = self.buffer + chunk, 0
        while len(data) - at >= 8:
            total = struct.unpack_from("<I", data, at + 4)[0]
            if len(data) - at < total:
                break
            word = struct.unpack_from("<I", data, at + 8)[0]
            if word == CMD_ALIVE | REQUEST:
                self.sock.sendall(ALIVE_ANSWER)
            elif word & 0xFFFFFF == CMD_TAVIACTION and struct.unpack_from("<i", data, at + 37)[0] == CUSTOM_ACTION:
                self.values.append(struct.unpack_from("<i", data, at + VALUE_AT)[0])
                sender, recipient = struct.unpack_from("<qq", data, at + SENDER_AT)
                self.from_senders.append(sender)
                length = struct.unpack_from("<i", data, at + VALUE_AT + 4)[0]
                text = data[at + VALUE_AT + 8:at + VALUE_AT + 8 + length]
                if sender not in self.senders or recipient != self.user or text != self.text or total != self.frame:
                    self.damaged += 1
            at += total
        self.buffer = data[at:]


def read_until(readers, count, seconds):
    deadline = time.monotonic() + seconds
    while min(len(r.values) for r in readers) < count and time.monotonic() < deadline:
        ready, _, _ = select.select([r.sock for r in readers], [], [], 0.5)
        for reader in readers:
            if reader.sock in ready:
                reader.feed()
    return min(len(r.values) for r in readers) >= count


def write_operators(count, what):
    """A setup of the operators R0 .. R<count - 1> (ids from FIRST_USER), written as the administrator."""
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    users = [user_entry("R%d" % n, 1, FIRST_USER + n, "pR%d" % n, USER_PORT_RIGHT) for n in range(count)]
    check(write_setup(setup.conn, node("Halcyra Parameters", [node("Users", users), node("Clients", [])])) == 0,
          what)
    setup.close()


def scenario(server):
    write_operators(READERS + 2, "setup with a sender and ten receivers written")
    sender = log_in(USER_PORT, USER_BACK, "R0", "pR0")
    readers = [Reader(log_in(USER_PORT, USER_BACK, "R%d" % n, "pR%d" % n), FIRST_USER + n)
               for n in range(1, READERS + 1)]
    stalled = log_in(USER_PORT, USER_BACK, "R%d" % (READERS + 1), "pR%d" % (READERS + 1))
    stalled.back.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
    own = Reader(sender, FIRST_USER)  # the sender gets its own actions too; read along so it never stalls

    sent, complete = 0, True
    while sent < TOTAL and complete:
        batch = min(WINDOW, TOTAL - sent)
        for value in range(sent, sent + batch):
            sender.send_message(CMD_TAVIACTION, custom(value, TEXT))
        sent += batch
        complete = read_until(readers + [own], sent, 60)
    check(complete, "every reading receiver got all %d actions (%s)"
          % (TOTAL, [len(r.values) for r in readers]))
    check(all(r.values == list(range(TOTAL)) for r in readers), "in the order they were sent, none twice")
    check(all(r.damaged == 0 for r in readers + [own]),
          "each from the sender, naming its own receiver, with its text intact (%s)" % [r.damaged for r in readers])

    name = "R%d [127.0.0.1]" % (READERS + 1)
    check(server.wait_for(("queue '%s' is above 5000, ALL MESSAGES THERE ARE TRASHED!" % name).encode(), 30),
          "the stalled receiver's queue is trashed by the 5000 rule")
    counts = [int(n) for n in re.findall(rb"queue '" + re.escape(name.encode()) + rb"': (\d+) messages trashed",
                                         server.text())]
    check(counts and all(n >= 5000 for n in counts), "and the count thrown away is reported (%s)" % counts)
    others = re.findall(rb"queue 'R[0-9] \[[^']*' is above 5000", server.text())
    check(not others, "no reading receiver's queue was trashed (%s)" % others)

    # The console's queue statistics: the count per session, the stalled one's
    # at least what was reported, the readers' none.
    server.keys(b"t")
    check(server.wait_for(b"all sessions:   ", 30), "the console prints the queue statistics")
    table = server.text()[server.text().rfind(b"QUEUE STATISTICS"):]
    rows = {name.decode(): int(trashed) for name, trashed in
            re.findall(rb"session \d+ '([^']*)': \d+ queued, (\d+) trashed", table)}
    check(rows.get(name, 0) >= sum(counts), "the stalled session's trash count (%s)" % rows)
    readers_rows = [rows.get("R%d [127.0.0.1]" % n) for n in range(1, READERS + 1)]
    check(readers_rows == [0] * READERS, "the reading sessions trashed nothing (%s)" % readers_rows)

    for client in [sender, stalled] + [r.client for r in readers]:
        client.close()


def body():
    return run_server(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
