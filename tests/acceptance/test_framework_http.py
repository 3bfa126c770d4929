"""HTTP on a framework packet port: `zantor-probe serve` admits only
administrators, authenticated with NTLM, and answers them with the default page."""
import os
import shutil
import socket
import subprocess
import unittest

from probe_case import PROBE, ProbeCase

SOCKET_KEY = r"HKLM\Software\Quandrel\Zantor\Socket"
TIMEOUT = 30
CHALLENGE = (b"HTTP/1.1 401 Unauthorized\r\n"
             b"Cache-Control: private, max-age=0, no-cache\r\n"
             b"Content-Length: 0\r\n"
             b"Content-Type: text/html\r\n"
             b"Connection: Keep-Alive\r\n"
             b"WWW-Authenticate: NTLM\r\n"
             b"\r\n")
DEFAULT_PAGE = b"ZANTOR DEFAULT HANDLER - HTTP PROTOCOL NOT SUPPORTED"
DENIED_PAGE = b"HTTP ACCESS DENIED DUE TO USER PRIVILEGES"


def mechanism_installed():
    return any(os.path.exists(os.path.join(folder, "gssntlmssp.so"))
               for folder in ("/usr/lib/x86_64-linux-gnu/gssntlmssp", "/usr/lib/aarch64-linux-gnu/gssntlmssp",
                              "/usr/lib/gssntlmssp"))


class HttpTest(ProbeCase):
    folder_prefix = "halcyra-http-"

    def setUp(self):
        super().setUp()
        users = os.path.join(self.folder, "ntlm-users")
        with open(users, "w") as f:
            f.write("HALCYRA:root:secret\nHALCYRA:nobody:secret\n")
        self.reg("set", SOCKET_KEY, "NtlmUserFile", "string", users)
        self.server = subprocess.Popen([PROBE, "serve", "0"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       stderr=subprocess.DEVNULL, env=self.env)
        self.addCleanup(self.stop)
        words = self.server.stdout.readline().decode().split()
        self.assertEqual(words[:1], ["listening"])
        self.port = int(words[1])

    def stop(self):
        self.server.stdin.close()
        self.server.wait(timeout=TIMEOUT)
        self.server.stdout.close()

    def curl(self, user):
        done = subprocess.run(["curl", "-s", "--ntlm", "-u", user, "-w", "\n%{http_code}",
                               "http://127.0.0.1:%d/" % self.port], capture_output=True, timeout=TIMEOUT)
        body, _, code = done.stdout.rpartition(b"\n")
        return int(code), body

    def test_a_request_without_authorization_gets_the_challenge(self):
        with socket.create_connection(("127.0.0.1", self.port), timeout=TIMEOUT) as peer:
            for _ in range(2):  # the state stays: every token-less request is challenged again
                peer.sendall(b"GET / HTTP/1.1\r\n\r\n")
                answer = b""
                while len(answer) < len(CHALLENGE):
                    chunk = peer.recv(4096)
                    self.assertTrue(chunk, answer)
                    answer += chunk
                self.assertEqual(answer, CHALLENGE)

    @unittest.skipUnless(mechanism_installed() and shutil.which("curl"), "gss-ntlmssp or curl not installed")
    def test_curl_with_ntlm(self):
        cases = [
            ("HALCYRA\\root:secret", 200, DEFAULT_PAGE),
            ("HALCYRA\\nobody:secret", 401, DENIED_PAGE),
            ("HALCYRA\\root:wrong", 401, DENIED_PAGE),
        ]
        for user, status, page in cases:
            with self.subTest(user):
                code, body = self.curl(user)
                self.assertEqual(code, status, body)
                self.assertIn(page, body)


if __name__ == "__main__":
    unittest.main()
