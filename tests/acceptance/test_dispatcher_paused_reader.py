#!/usr/bin/env python3
"""A receiver that stops reading for a while and then reads on gets every
action once and in order, like a receiver that reads all the time, and no
queue is trashed: what its socket could not take waits for it on the
server."""

import socket
import sys
import time

from halcyra_client import CMD_TAVIACTION, Client, check, node, run_server, write_setup
from netns import run_isolated
from test_dispatcher import DEFAULT_DIGEST, SETUP_PORT, USER_BACK, USER_PORT, USER_PORT_RIGHT, custom, log_in, user_entry
from test_dispatcher_stalled_reader import FIRST_USER, Reader, read_until

TEXT = "y" * 200
PAUSED = 4000      # sent while one receiver does not read; less than 5000
TOTAL = 5000
BATCH = 50         # sent at once; small batches keep the receivers' queues short


def send(sender, start, count, readers):
    for first in range(start, start + count, BATCH):
        for value in range(first, min(first + BATCH, start + count)):
            sender.send_message(CMD_TAVIACTION, custom(value, TEXT))
        check(read_until(readers, min(first + BATCH, start + count), 60), "the reading receivers keep up")


def scenario(server):
    setup = Client(SETUP_PORT, 7803, "Sysadmin", DEFAULT_DIGEST)
    users = [user_entry("R%d" % n, 1, FIRST_USER + n, "pR%d" % n, USER_PORT_RIGHT) for n in range(3)]
    check(write_setup(setup.conn, node("Halcyra Parameters", [node("Users", users), node("Clients", [])])) == 0,
          "setup with a sender and two receivers written")
    setup.close()
    sender = log_in(USER_PORT, USER_BACK, "R0", "pR0")
    steady = Reader(log_in(USER_PORT, USER_BACK, "R1", "pR1"), FIRST_USER + 1, TEXT)
    paused = Reader(log_in(USER_PORT, USER_BACK, "R2", "pR2"), FIRST_USER + 2, TEXT)
    paused.sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 32768)
    own = Reader(sender, FIRST_USER, TEXT)

    send(sender, 0, PAUSED, [steady, own])
    time.sleep(0.5)
    check(len(paused.values) == 0, "the paused receiver has read nothing yet")
    send(sender, PAUSED, TOTAL - PAUSED, [steady, own, paused])
    check(read_until([paused], TOTAL, 60), "the paused receiver gets all %d actions (%d)" % (TOTAL, len(paused.values)))
    for name, reader in (("steady", steady), ("paused", paused), ("sender's own", own)):
        check(reader.values == list(range(TOTAL)), "the %s receiver: in the order sent, none twice" % name)
        check(reader.damaged == 0, "the %s receiver: every action intact (%d)" % (name, reader.damaged))
    check(b"ALL MESSAGES THERE ARE TRASHED" not in server.text(), "no queue was trashed")
    for client in (sender, steady.client, paused.client):
        client.close()


def body():
    return run_server(scenario)


if __name__ == "__main__":
    sys.exit(run_isolated(body, __file__))
