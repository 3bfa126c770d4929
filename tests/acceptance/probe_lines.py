"""A running probe program whose TAB-separated output lines are read as they
arrive (a queue filled by a reader thread); standard error is collected."""
import queue
import subprocess
import threading

import zantor_crypto_peer as peer


class ProbeLines:
    def __init__(self, case, argv, env):
        self.case = case
        self.process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        env=env)
        self.lines = queue.Queue()
        self.seen = []
        self.err = []
        self.readers = [threading.Thread(target=self._read, daemon=True),
                        threading.Thread(target=lambda: self.err.append(self.process.stderr.read().decode()),
                                         daemon=True)]
        for reader in self.readers:
            reader.start()
        case.addCleanup(self._end)

    def _end(self):
        """Kills the probe if it still runs; its pipes are closed once their readers saw the end."""
        self.process.kill()
        self.process.wait(timeout=peer.TIMEOUT)
        for reader in self.readers:
            reader.join(timeout=peer.TIMEOUT)
        for pipe in (self.process.stdin, self.process.stdout, self.process.stderr):
            if not pipe.closed:
                pipe.close()

    def _read(self):
        for line in self.process.stdout:
            self.lines.put(line.decode().rstrip("\n").split("\t"))
        self.lines.put(None)

    def until(self, key, *values):
        """Reads up to the first line of that key (and leading values); returns that line."""
        while True:
            line = self.lines.get(timeout=peer.TIMEOUT * 2)
            if line is None:  # the message is built only then: a probe may print many lines
                self.case.fail("the probe ended before %s %s: %s" % (key, values, self.seen))
            self.seen.append(line)
            if line[0] == key and tuple(line[1:1 + len(values)]) == values:
                return line

    def send_line(self):
        self.process.stdin.write(b"go\n")
        self.process.stdin.flush()

    def finish(self):
        """Every line, once the probe ended with 0; standard error."""
        self.process.stdin.close()
        while (line := self.lines.get(timeout=peer.TIMEOUT * 2)) is not None:
            self.seen.append(line)
        self.case.assertEqual(self.process.wait(timeout=peer.TIMEOUT), 0)
        self.readers[1].join(timeout=peer.TIMEOUT)
        return self.seen, self.err[0] if self.err else ""

    def lines_of(self, key):
        """The values of every line seen with that key."""
        return [line[1:] for line in self.seen if line[0] == key]
