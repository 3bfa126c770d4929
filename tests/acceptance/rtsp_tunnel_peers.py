"""Peers of the RTSP-over-HTTP tests, written from the tunnelling convention
(a GET whose body carries the answers and the interleaved media, and a POST
whose body carries the Base64-encoded requests, bound by one
"x-sessioncookie"):

- Relay: a TCP relay (plain, or TLS from the ssl module) in front of another
  server that passes the bytes on unchanged and keeps the head of each
  connection it carried;
- TunnelCamera: a scripted tunnel server; a script answers each request
  decoded from the POST bodies with chunks written to the GET body;
- RefusingServer: Python's http.server answering every GET with one status.
"""
import base64
import http.server
import os
import socket
import ssl
import struct
import subprocess
import threading
import time

TUNNELLED = "application/x-rtsp-tunnelled"


def self_signed_context(folder):
    """A TLS server context with a certificate made by the openssl command."""
    key = os.path.join(folder, "key.pem")
    certificate = os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", certificate,
                    "-days", "2", "-subj", "/CN=127.0.0.1"], check=True, capture_output=True, timeout=120)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificate, key)
    return context


def header_value(head, name):
    for line in head.split("\r\n")[1:]:
        if line.lower().startswith(name.lower() + ":"):
            return line.split(":", 1)[1].strip()
    return None


def decode_pieces(text):
    """The bytes of concatenated Base64 pieces, each padded on its own: every
    group of four characters is decoded by itself."""
    usable = len(text) - len(text) % 4
    return b"".join(base64.b64decode(text[at:at + 4]) for at in range(0, usable, 4)), text[usable:]


class Waiting:
    """A list that threads append to and tests wait on."""

    def __init__(self):
        self.items = []
        self.changed = threading.Condition()

    def add(self, item):
        with self.changed:
            self.items.append(item)
            self.changed.notify_all()

    def snapshot(self):
        with self.changed:
            return list(self.items)

    def wait(self, predicate, timeout=30, what="an item"):
        """The items once predicate(items) holds, within `timeout` s."""
        deadline = time.monotonic() + timeout
        with self.changed:
            while not predicate(self.items):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise AssertionError("no %s within %s s: %r" % (what, timeout, self.items))
                self.changed.wait(left)
            return list(self.items)


class Listener:
    """Accepts connections on 127.0.0.1 (TLS with a context) and runs
    `serve(sock)` for each on a thread of its own."""

    def __init__(self, serve, port=0, context=None):
        self.serve = serve
        self.context = context
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        threading.Thread(target=self.accept, daemon=True).start()

    def accept(self):
        while True:
            try:
                sock, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self.run, args=(sock,), daemon=True).start()

    def run(self, sock):
        try:
            if self.context:
                sock = self.context.wrap_socket(sock, server_side=True)
            with sock:
                self.serve(sock)
        except (OSError, ssl.SSLError):
            pass

    def close(self):
        # Wakes the accepting thread, so that the port is free at once.
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


class Relay:
    """Carries each connection to 127.0.0.1:target unchanged; `heads` gets
    the head (up to CR LF CR LF) of what each client sent."""

    def __init__(self, target, port=0, context=None):
        self.target = target
        self.heads = Waiting()
        self.lock = threading.Lock()
        self.sent = []
        self.listener = Listener(self.carry, port, context)
        self.port = self.listener.port

    def posted_methods(self):
        """The methods of the requests in the POST bodies, in order."""
        with self.lock:
            streams = [bytes(sent) for sent in self.sent]
        methods = []
        for sent in streams:
            if not sent.startswith(b"POST ") or b"\r\n\r\n" not in sent:
                continue
            decoded, _ = decode_pieces(sent.split(b"\r\n\r\n", 1)[1].decode("latin-1"))
            methods += [request.split(b" ", 1)[0].decode() for request in decoded.split(b"\r\n\r\n")[:-1]]
        return methods

    def carry(self, client):
        server = socket.create_connection(("127.0.0.1", self.target))
        back = threading.Thread(target=self.pump, args=(server, client), daemon=True)
        back.start()
        sent = bytearray()
        with self.lock:
            self.sent.append(sent)
        head = b""
        while True:
            data = client.recv(65536)
            if not data:
                break
            with self.lock:
                sent += data
            if head is not None:
                head += data
                if b"\r\n\r\n" in head:
                    self.heads.add(head.split(b"\r\n\r\n", 1)[0].decode("latin-1"))
                    head = None
            server.sendall(data)
        try:
            server.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        back.join(30)
        server.close()

    @staticmethod
    def pump(source, sink):
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                sink.sendall(data)
        except OSError:
            pass
        try:
            sink.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def close(self):
        self.listener.close()


def rtsp_answer(cseq, status="200 OK", headers="", body=""):
    length = "Content-Length: %d\r\n" % len(body) if body else ""
    return ("RTSP/1.0 %s\r\nCSeq: %s\r\n%s%s\r\n%s" % (status, cseq, headers, length, body)).encode("latin-1")


def sender_report_frame():
    report = struct.pack(">BBHIIIIII", 0x80, 200, 6, 0x12345678, 0xE0000000, 0, 0, 0, 0)
    return b"$\x01" + struct.pack(">H", len(report)) + report


class Request:
    def __init__(self, text, post):
        self.text = text
        self.post = post
        self.method = text.split(" ", 1)[0]
        self.cseq = header_value(text, "CSeq")
        self.at = time.monotonic()


class TunnelCamera:
    """A scripted tunnel server. `script(camera, request)` answers each
    request (method, cseq, text, the number of the POST connection that
    carried it) through camera.send; `requests` holds them in order,
    `heads` the GET and POST heads."""

    def __init__(self, script):
        self.script = script
        self.requests = Waiting()
        self.heads = Waiting()
        self.get = None
        self.get_ready = threading.Event()
        self.posts = []
        self.lock = threading.Lock()
        self.streaming = threading.Event()
        self.listener = Listener(self.serve)
        self.port = self.listener.port

    def url(self):
        return "http://127.0.0.1:%d/cam" % self.port

    def serve(self, sock):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = sock.recv(65536)
            if not chunk:
                return
            data += chunk
        head, rest = data.split(b"\r\n\r\n", 1)
        head = head.decode("latin-1")
        self.heads.add(head)
        if head.startswith("GET "):
            sock.sendall(("HTTP/1.0 200 OK\r\nContent-Type: %s\r\nCache-Control: no-store\r\n\r\n" % TUNNELLED)
                         .encode())
            with self.lock:
                self.get = sock
            self.get_ready.set()
            # The GET ends when the client leaves or the script closes it.
            while sock.recv(65536):
                pass
        elif head.startswith("POST "):
            with self.lock:
                self.posts.append(sock)
                number = len(self.posts)
            self.read_requests(sock, rest, number)

    def read_requests(self, sock, rest, number):
        text = ""
        decoded = b""
        pending = rest.decode("latin-1")
        while True:
            text += pending
            more, text = decode_pieces(text)
            decoded += more
            while b"\r\n\r\n" in decoded:
                request, decoded = decoded.split(b"\r\n\r\n", 1)
                entry = Request(request.decode("latin-1"), number)
                self.requests.add(entry)
                self.get_ready.wait(30)
                self.script(self, entry)
            try:
                chunk = sock.recv(65536)
            except OSError:
                return
            if not chunk:
                return
            pending = chunk.decode("latin-1")

    def send(self, data):
        """Writes one chunk of the GET body."""
        with self.lock:
            get = self.get
        if get is not None:
            try:
                get.sendall(data)
            except OSError:
                pass

    def close_post(self, number):
        with self.lock:
            sock = self.posts[number - 1]
        sock.shutdown(socket.SHUT_RDWR)

    def close_get(self):
        self.streaming.clear()
        with self.lock:
            get, self.get = self.get, None
        if get is not None:
            try:
                get.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def stream(self, interval=0.01):
        """Writes an interleaved RTCP sender report every `interval` s until the GET closes."""
        self.streaming.set()

        def run():
            while self.streaming.is_set():
                self.send(sender_report_frame())
                time.sleep(interval)
        threading.Thread(target=run, daemon=True).start()

    def methods(self):
        return [request.method for request in self.requests.snapshot()]

    def close(self):
        self.close_get()
        self.listener.close()


class RefusingServer:
    """Python's http.server answering every GET with `status`."""

    def __init__(self, status, headers=()):
        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def do_GET(self):
                self.send_response(status)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Content-Length", "0")
                self.end_headers()

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()
