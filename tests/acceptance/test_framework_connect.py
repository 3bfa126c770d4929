"""`zantor-probe connect` against `zantor-probe serve`: both ends are real
child processes on 127.0.0.1. The client runs the key exchange (unless the
algorithm is 1), sends serve's echo command with 26 letters, opens and closes
a channel for handler 12, and prints one line per step."""
import socket
import subprocess
import unittest

from test_framework_wire import PROBE, TIMEOUT, ServeChild

LETTERS = b"abcdefghijklmnopqrstuvwxyz"


def connect(target, algorithm):
    done = subprocess.run([PROBE, "connect", target, str(algorithm)], capture_output=True, timeout=TIMEOUT)
    return done.returncode, done.stdout.decode().splitlines()


class ConnectTest(ServeChild, unittest.TestCase):
    def test_every_algorithm_completes_all_steps(self):
        echo = "echo " + (b"\x01" + LETTERS).hex()
        cases = {0: ["key exchange 2 ok"], 1: [], 2: ["key exchange 2 ok"], 3: ["key exchange 3 ok"]}
        for algorithm, exchange in cases.items():
            with self.subTest(algorithm=algorithm):
                code, lines = connect("127.0.0.1:%d" % self.port, algorithm)
                self.assertEqual(lines, ["connected"] + exchange + [echo, "channel opened 1", "channel closed"])
                self.assertEqual(code, 0)

    def test_closed_port_reports_not_connected(self):
        with socket.socket() as sock:
            sock.bind(("127.0.0.1", 0))
            port = sock.getsockname()[1]
        self.assertEqual(connect("127.0.0.1:%d" % port, 2), (1, ["not connected"]))

    def test_bad_algorithm_is_a_usage_error(self):
        self.assertEqual(connect("127.0.0.1:%d" % self.port, 4), (2, []))


if __name__ == "__main__":
    unittest.main()
