"""The framework's HTTP client through `zantor-probe http-stream` and
`zantor-probe http-post`, against HTTP servers of Python's standard library on
127.0.0.1 (plain and TLS with a self-signed certificate made by openssl) and
against `zantor-probe serve` for NTLM."""
import base64
import hashlib
import http.server
import os
import queue
import re
import shutil
import socket
import ssl
import subprocess
import threading
import unittest

from probe_case import PROBE, ProbeCase

TIMEOUT = 30
AGENT = "QuandrelGmbH_HTTPAgent"
REALM = "halcyra"
NONCE = "0a4f113b9c2e"
CHUNKS = [b"first chunk", b"second\r\nchunk", b"third \x00\xff chunk"]
SOCKET_KEY = r"HKLM\Software\Quandrel\Zantor\Socket"
DEFAULT_PAGE = b"ZANTOR DEFAULT HANDLER - HTTP PROTOCOL NOT SUPPORTED"


def unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        c = text[i]
        if c != "\\":
            out += c.encode()
            i += 1
            continue
        code = text[i + 1]
        if code == "x":
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        else:
            out += {"r": b"\r", "n": b"\n", "t": b"\t", "\\": b"\\"}[code]
            i += 2
    return bytes(out)


def digest_answer(method, uri, user, password, fields):
    ha1 = hashlib.md5(("%s:%s:%s" % (user, REALM, password)).encode()).hexdigest()
    ha2 = hashlib.md5(("%s:%s" % (method, uri)).encode()).hexdigest()
    return hashlib.md5(("%s:%s:%s:%s:%s:%s" % (ha1, fields["nonce"], fields["nc"], fields["cnonce"],
                                                fields["qop"], ha2)).encode()).hexdigest()


def digest_fields(header):
    return {k: v1 or v2 for k, v1, v2 in re.findall(r'(\w+)=(?:"([^"]*)"|([^\s,]*))', header)}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, headers=(), body=b""):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)
        self.wfile.flush()

    def do_GET(self):
        peer = self.server.peer
        peer.requests.append((self.requestline, dict(self.headers.items()), self.headers.get_all("Authorization") or []))
        mode = peer.mode
        if mode == "chunks":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for index, chunk in enumerate(CHUNKS):
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
                self.wfile.flush()
                # The next chunk goes only after the client reported this one.
                if index + 1 < len(CHUNKS) and not peer.gates[index].wait(TIMEOUT):
                    return
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        elif mode == "page":
            self.answer(200, [("Content-Type", "text/plain")], b"the page")
        elif mode == "digest":
            authorization = self.headers.get("Authorization", "")
            if authorization.startswith("Digest "):
                fields = digest_fields(authorization[7:])
                peer.digest_fields = fields
                expected = digest_answer("GET", fields.get("uri", ""), "alice", "wonder land", fields)
                if fields.get("username") == "alice" and fields.get("response") == expected:
                    self.answer(200, [], b"digest ok")
                    return
            self.answer(401, [("WWW-Authenticate", 'Basic realm="%s"' % REALM),
                              ("WWW-Authenticate", 'Digest realm="%s", nonce="%s", qop="auth"' % (REALM, NONCE))])
        elif mode == "unknown-scheme":
            self.answer(401, [("WWW-Authenticate", 'Bogus realm="%s"' % REALM)])
        elif mode == "redirect":
            self.answer(302, [("Location", "http://127.0.0.1:%d/elsewhere" % peer.target_port)])
        elif mode == "404":
            self.answer(404, [("X-Missing", "yes")], b"missing")
        elif mode == "400":
            self.answer(400, [], b"bad")

    def do_POST(self):
        peer = self.server.peer
        peer.requests.append((self.requestline, dict(self.headers.items()), []))
        peer.connection_ids.append(id(self.connection))
        for _ in range(2):
            peer.posted.append(self.rfile.read(2))
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)
        peer.closed.set()


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # clients that give up (a refused certificate, a closed POST) are part of the tests


class Peer:
    def __init__(self, mode, context=None):
        self.mode = mode
        self.requests = []
        self.posted = []
        self.connection_ids = []
        self.closed = threading.Event()
        self.gates = [threading.Event() for _ in CHUNKS]
        self.digest_fields = None
        self.target_port = 0
        self.server = QuietServer(("127.0.0.1", 0), Handler)
        self.server.peer = self
        if context:
            self.server.socket = context.wrap_socket(self.server.socket, server_side=True)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, args=(0.05,), daemon=True)
        self.thread.start()

    def stop(self):
        for gate in self.gates:
            gate.set()
        self.server.shutdown()
        self.server.server_close()


class Events:
    """Runs a probe command and collects its event lines as (code, size, data)."""

    def __init__(self, case, args, on_line=None):
        self.process = subprocess.Popen([PROBE, *map(str, args)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, env=case.env)
        self.lines = queue.Queue()
        self.on_line = on_line
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()

    def read(self):
        for raw in self.process.stdout:
            line = raw.decode().rstrip("\n")
            if self.on_line:
                self.on_line(line)
            self.lines.put(line)
        self.lines.put(None)

    def finish(self):
        self.process.stdin.close()
        self.process.wait(timeout=TIMEOUT)
        self.reader.join(TIMEOUT)
        result = []
        while True:
            line = self.lines.get(timeout=TIMEOUT)
            if line is None:
                break
            result.append(line)
        self.stderr = self.process.stderr.read().decode()
        self.process.stderr.close()
        self.process.stdout.close()
        return result


def parse_events(lines):
    events = []
    for line in lines:
        parts = line.split("\t")
        if parts[0] != "event":
            continue
        data = unescape(parts[3]) if len(parts) > 3 else None
        events.append((int(parts[1]), int(parts[2]), data))
    return events


class HttpClientTest(ProbeCase):
    folder_prefix = "halcyra-http-client-"

    def peer(self, mode, context=None):
        peer = Peer(mode, context)
        self.addCleanup(peer.stop)
        return peer

    def stream(self, port, *options, path="/path", on_line=None):
        run = Events(self, ["http-stream", "127.0.0.1", port, path, "--no-reconnect", *options], on_line)
        lines = run.finish()
        self.assertEqual(run.process.returncode, 0, run.stderr)
        return parse_events(lines)

    def codes(self, events):
        return [code for code, _, _ in events]

    def test_chunked_body_gives_one_event_per_chunk(self):
        peer = self.peer("chunks")
        seen = []

        def on_line(line):
            parts = line.split("\t")
            if parts[:2] == ["event", "6"]:
                seen.append(line)
                peer.gates[len(seen) - 1].set()

        events = self.stream(peer.port, "--cookie", "c00kie", "--accept", "application/x-rtsp-tunnelled",
                             on_line=on_line)
        self.assertEqual(self.codes(events), [0, 3, 5, 6, 6, 6, 2, 7, 8])
        self.assertTrue(events[2][2].startswith(b"HTTP/1.1 200"), events[2][2])
        self.assertTrue(events[2][2].endswith(b"\r\n\r\n"))
        self.assertEqual([data for code, _, data in events if code == 6], CHUNKS)
        self.assertEqual([size for code, size, _ in events if code == 6], [len(c) for c in CHUNKS])
        requestline, headers, _ = peer.requests[0]
        self.assertEqual(requestline, "GET /path HTTP/1.1")
        self.assertEqual(headers.get("User-Agent"), AGENT)
        self.assertEqual(headers.get("x-sessioncookie"), "c00kie")
        self.assertEqual(headers.get("Accept"), "application/x-rtsp-tunnelled")

    def test_headers_not_given_are_not_sent(self):
        peer = self.peer("page")
        events = self.stream(peer.port)
        self.assertEqual(self.codes(events), [0, 3, 5, 6, 2, 7, 8])
        headers = peer.requests[0][1]
        self.assertNotIn("x-sessioncookie", headers)
        self.assertNotIn("Accept", headers)
        self.assertEqual(headers.get("User-Agent"), AGENT)

    def test_delimited_reads_and_stop_after(self):
        peer = self.peer("chunks")
        for gate in peer.gates:
            gate.set()
        events = self.stream(peer.port, "--delimiter", "0d0a")
        pieces = [data for code, _, data in events if code == 6]
        self.assertEqual(b"".join(pieces), b"first chunksecondchunkthird \x00\xff chunk")
        self.assertEqual(pieces[-1], b"chunkthird \x00\xff chunk")
        events = self.stream(peer.port, "--stop-after", "1")
        self.assertEqual(self.codes(events), [0, 3, 5, 6, 7, 8])

    def test_closed_port(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        self.assertEqual(self.codes(self.stream(port)), [0, 2, 8])

    def test_digest_answer_after_401(self):
        peer = self.peer("digest")
        events = self.stream(peer.port, "--user", "alice", "--password", "wonder land")
        self.assertEqual(self.codes(events), [0, 3, 5, 6, 2, 7, 8])
        self.assertEqual(events[3][2], b"digest ok")
        fields = peer.digest_fields
        self.assertEqual((fields["username"], fields["realm"], fields["nonce"], fields["uri"], fields["qop"]),
                         ("alice", REALM, NONCE, "/path", "auth"))
        # Basic first: the 401 picks Digest, the request goes again and succeeds.
        before = len(peer.requests)
        events = self.stream(peer.port, "--user", "alice", "--password", "wonder land", "--basic-first")
        self.assertEqual(self.codes(events), [0, 3, 5, 6, 2, 7, 8])
        answers = [authorization for _, _, authorization in peer.requests[before:]]
        self.assertEqual(answers[0], ["Basic " + base64.b64encode(b"alice:wonder land").decode()])
        self.assertTrue(answers[-1][0].startswith('Digest username="alice"'), answers)

    def test_wrong_digest_password_gives_event_1(self):
        peer = self.peer("digest")
        events = self.stream(peer.port, "--user", "alice", "--password", "wrong")
        self.assertEqual(self.codes(events), [0, 3, 1, 8])
        self.assertTrue(events[2][2].startswith(b"HTTP/1.1 401"))
        self.assertIn(b'WWW-Authenticate: Digest realm="halcyra"', events[2][2])

    def test_unknown_scheme_resends_with_basic_then_event_1(self):
        peer = self.peer("unknown-scheme")
        events = self.stream(peer.port, "--user", "bob", "--password", "pw")
        self.assertEqual(self.codes(events), [0, 3, 1, 8])
        self.assertIn(b"Bogus", events[2][2])
        self.assertEqual(len(peer.requests), 2)
        self.assertEqual(peer.requests[0][2], [])
        self.assertEqual(peer.requests[1][2], ["Basic " + base64.b64encode(b"bob:pw").decode()])

    def test_redirect(self):
        target = self.peer("page")
        peer = self.peer("redirect")
        peer.target_port = target.port
        events = self.stream(peer.port, "--follow")
        # The followed request reports the body and its end, not a 5.
        self.assertEqual(self.codes(events), [0, 3, 6, 2, 7, 8])
        self.assertEqual(events[2][2], b"the page")
        self.assertEqual(target.requests[0][0], "GET /path HTTP/1.1")
        self.assertEqual(self.codes(self.stream(peer.port)), [0, 3, 8])
        self.assertEqual(len(target.requests), 1)

    def test_404_and_400(self):
        events = self.stream(self.peer("404").port)
        self.assertEqual(self.codes(events), [0, 3, 9, 8])
        self.assertTrue(events[2][2].startswith(b"HTTP/1.1 404"))
        self.assertIn(b"X-Missing: yes\r\n", events[2][2])
        self.assertEqual(self.codes(self.stream(self.peer("400").port)), [0, 3, 2, 8])

    def test_https_with_self_signed_certificate(self):
        key = os.path.join(self.folder, "key.pem")
        certificate = os.path.join(self.folder, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                        certificate, "-days", "2", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True,
                       timeout=TIMEOUT)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(certificate, key)
        peer = self.peer("page", context)
        events = self.stream(peer.port, "--https")
        self.assertEqual(self.codes(events), [0, 3, 5, 6, 2, 7, 8])
        self.assertEqual(events[3][2], b"the page")
        self.assertEqual(self.codes(self.stream(peer.port, "--https", "--check-certificate")), [0, 2, 8])

    def test_post_pieces_into_one_request(self):
        peer = self.peer("post")
        run = Events(self, ["http-post", "127.0.0.1", peer.port, "/tunnel", "ab", "cd", "-", "ef"])
        self.assertTrue(peer.closed.wait(TIMEOUT))
        run.process.stdin.write(b"go\n")
        run.process.stdin.flush()
        lines = run.finish()
        self.assertEqual(run.process.returncode, 0, run.stderr)
        results = [line.split("\t") for line in lines]
        self.assertEqual([r[:2] for r in results], [["post", "ab"], ["post", "cd"], ["post", "ef"]])
        self.assertEqual([r[2] for r in results[:2]], ["0", "0"])
        self.assertNotEqual(results[2][2], "0")
        self.assertEqual(len(peer.requests), 1)
        requestline, headers, _ = peer.requests[0]
        self.assertEqual(requestline, "POST /tunnel HTTP/1.1")
        self.assertEqual(headers.get("Content-Length"), "32767")
        self.assertEqual(headers.get("User-Agent"), AGENT)
        self.assertNotIn("Content-Type", headers)
        self.assertEqual(peer.posted, [b"ab", b"cd"])

    @unittest.skipUnless(any(os.path.exists(os.path.join(folder, "gssntlmssp.so")) for folder in (
        "/usr/lib/x86_64-linux-gnu/gssntlmssp", "/usr/lib/aarch64-linux-gnu/gssntlmssp", "/usr/lib/gssntlmssp")),
        "gss-ntlmssp not installed")
    def test_ntlm_against_the_framework_server(self):
        users = os.path.join(self.folder, "ntlm-users")
        with open(users, "w") as f:
            f.write("HALCYRA:root:secret\n")
        self.reg("set", SOCKET_KEY, "NtlmUserFile", "string", users)
        server = subprocess.Popen([PROBE, "serve", "0"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, env=self.env)

        def stop():
            server.stdin.close()
            server.wait(timeout=TIMEOUT)
            server.stdout.close()
        self.addCleanup(stop)
        words = server.stdout.readline().decode().split()
        self.assertEqual(words[:1], ["listening"])
        events = self.stream(int(words[1]), "--user", "root", "--password", "secret", path="/")
        self.assertEqual(self.codes(events)[:3], [0, 3, 5])
        self.assertIn(DEFAULT_PAGE, b"".join(data for code, _, data in events if code == 6))


if __name__ == "__main__":
    unittest.main()
