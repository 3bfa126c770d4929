"""A platform server for the database interface's tests, speaking the remote
command frame on the framework peer of zantor_crypto_peer (responder side,
algorithms 1 to 3).

Remote command frame, at the start of every request payload (little-endian):
  u8 0x66 | u32 id = group << 24 | command | u16 CRC-16 of the 4 id bytes
  (polynomial 0x1021, register 0, lowest byte first, no final XOR) | payload
Answer payload: u8 status 1 and the command's answer, or status 0 and the
error record: i32 error class | i32 error code | tag 11 text (class name) |
tag 12 text (message) | tag 11 text (info).

Handlers are registered by (group, command), or for a whole group, and return
an Answer, an Error, DROP (close without answering), Raw bytes or None (no
answer; answer() answers it later). A follow-up on a pending request carries
no frame: its handler is registered under (None, None). Every request the
server sees is kept in `requests`, in order, as a Request; logical channel
requests and info requests in `channel_requests`, connections that ended in
`closed`. The server may close a logical channel itself (a channel request
with operation 2 and the channel's number). An info request (the opening or
closing of a channel) carries the info list and the caller's request list;
both are kept in `channel_lists` with the channel and whether the request came
compressed, and the answer list is what on_channel_info's handler gives (by
default the request list itself).

Login (class Login): group 0 command 0 with the wide text "*" answers the
wide text R; command 2 carries the value list "login" and is answered with a
tagged ANSI text, tagged int32 code and second code and the list
"loginResult". A password text P is sent as D(P) = H(H(P) + H(R) + H(K)), H the
SHA-512 hex (lower case) of the UTF-16LE units, K the 32 hex characters of
"LoginDigestKey". User names and "tp" are scrambled: Base64 of the UTF-8 of
pairs (k, t + k mod 65536); the text is each second character minus the first.

PLC (class PLC): the client opens the logical channel kind 6 "PLCnotification";
the server pushes one-way packets on it whose payload is a frame of group 6
(command 1 an ANSI test text, 10 to 12 and 78 to 80 notifications) and its
payload. Group 6 requests are answered with an i32 result and the command's
answer bytes.

Live stream (class LiveStream): the client opens the logical channel kind 4
"LiveStreamChannel" with a request list and gets the scripted answer list; the
server pushes data and control packets on it as one-way packets whose payload
type is the packet's queue tag. Group 4 requests are answered with the bytes
scripted for their command; posted (one-way) group 4 commands are recorded.
"""
import base64
import collections
import hashlib
import os
import shutil
import socket
import struct
import subprocess
import tempfile
import threading
import unittest
import zlib

import zantor_crypto_peer as peer
from probe_case import REG
from test_framework_buffers import fixed, parse_vlis, text8, text16, vlis
from test_framework_encryption import split_lists

MARKER = 0x66
COMPRESSION_MAGIC = 0x334488FF

Request = collections.namedtuple("Request", "packet group command payload compressed connection", defaults=(None,))
Request.__doc__ = ("A request as it arrived: frame fields, the payload after the frame (decompressed) and the "
                   "connection it came on. A follow-up on a pending request has no frame: group and command None.")


def _table_entry(index):
    """index * x^16 reduced modulo 0x11021, most significant bit first."""
    value = index << 8
    for _ in range(8):
        value = (value << 1) ^ 0x1021 if value & 0x8000 else value << 1
        value &= 0xFFFF
    return value


CRC_TABLE = [_table_entry(i) for i in range(256)]


def crc16(data):
    """The remainder of the bytes themselves: register = (register << 8 | b) ^ T[register >> 8]."""
    register = 0
    for byte in data:
        register = ((register << 8 | byte) ^ CRC_TABLE[register >> 8]) & 0xFFFF
    return register


def frame(group, command):
    """The 7 frame bytes of a command."""
    ident = struct.pack("<I", (group & 0xFF) << 24 | (command & 0xFFFFFF))
    return bytes([MARKER]) + ident + struct.pack("<H", crc16(ident))


def parse_frame(data):
    """(group, command, payload) or None when the frame is not valid."""
    if len(data) < 7 or data[0] != MARKER:
        return None
    ident = data[1:5]
    if struct.unpack_from("<H", data, 5)[0] != crc16(ident):
        return None
    value = struct.unpack("<I", ident)[0]
    return value >> 24, value & 0xFFFFFF, data[7:]


def decompress(payload):
    """A compressed payload: zlib stream, u32 uncompressed length, u32 0x334488FF."""
    length, magic = struct.unpack_from("<II", payload, len(payload) - 8)
    assert magic == COMPRESSION_MAGIC, hex(magic)
    plain = zlib.decompress(payload[:-8])
    assert len(plain) == length
    return plain


class Answer(collections.namedtuple("Answer", "payload")):
    def bytes(self):
        return b"\x01" + self.payload


class Error(collections.namedtuple("Error", "error_class code class_name message info")):
    def bytes(self):
        return (b"\x00" + struct.pack("<ii", self.error_class, self.code) + text8(self.class_name)
                + text16(self.message) + text8(self.info))


class Raw(collections.namedtuple("Raw", "payload")):
    def bytes(self):
        return self.payload


DROP = object()

LOGIN_KEY_PATH = "HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI\\Secrets"
GUID_TAG = 18


def text_digest(text):
    """H: SHA-512 of the UTF-16LE units as 128 lower-case hex digits."""
    return hashlib.sha512(text.encode("utf-16-le")).hexdigest()


def login_digest(password_text, random, key):
    """D(P) = H(H(P) + H(R) + H(K))."""
    return text_digest(text_digest(password_text) + text_digest(random) + text_digest(key))


def unscramble(text):
    pairs = base64.b64decode(text).decode("utf-8")
    return "".join(chr((ord(value) - ord(key)) % 65536) for key, value in zip(pairs[0::2], pairs[1::2]))


def guid_value(data):
    return bytes([GUID_TAG]) + data


class Login:
    """Serves the login commands of a FakeServer. Each login list that arrives
    is kept in `lists` as its [(name, (tag, value))] entries; the answer is
    `code`, `second`, `text` and the "loginResult" entries (name, tagged bytes)."""

    def __init__(self, server, random="R-7f3a", code=0, entries=(), second=0, text="ok"):
        self.random, self.code, self.entries, self.second, self.text = random, code, list(entries), second, text
        self.lists = []
        self.challenges = []
        server.on(0, 0, self._challenge)
        server.on(0, 2, self._login)

    def _challenge(self, request):
        self.challenges.append(request.payload)
        return Answer(text16(self.random))

    def _login(self, request):
        name, entries = parse_vlis(request.payload)
        assert name == "login", name
        self.lists.append(entries)
        return Answer(text8(self.text) + fixed(7, self.code) + fixed(7, self.second)
                      + vlis("loginResult", self.entries))


PLC_GROUP = 6
PLC_CHANNEL_KIND = 6
PLC_CHANNEL_NAME = "PLCnotification"
CHANNEL_OPENED, CHANNEL_CLOSING = 1, 2


class PLC:
    """The PLC side of a FakeServer. Group 6 requests are kept in `requests` and
    answered with the i32 result and the bytes scripted for their command by
    `answer` (0 and nothing by default). Messages are pushed on the latest
    "PLCnotification" channel unless one is named as (connection, number)."""

    def __init__(self, server):
        self.server = server
        self.answers = {}
        self.requests = []
        server.on_group(PLC_GROUP, self._command)

    def answer(self, command, result=0, payload=b""):
        self.answers[command] = (result, payload)

    def _command(self, request):
        self.server._record(self.requests, request)
        result, payload = self.answers.get(request.command, (0, b""))
        return Answer(struct.pack("<i", result) + payload)

    def _channels(self, request_type):
        return [(connection, channel, entries.get("description"))
                for connection, channel, entries in self.server.channel_requests
                if entries.get("requesttype") == request_type and entries.get("handler") == PLC_CHANNEL_KIND]

    def opened(self):
        """(connection, channel number) of each notification channel the client opened, in order."""
        return [(connection, channel) for connection, channel, name in self._channels(CHANNEL_OPENED)
                if name == PLC_CHANNEL_NAME]

    def closed(self):
        """(connection, channel number) of each notification channel the client closed (its
        closing info request names no channel), in order."""
        return [(connection, channel) for connection, channel, _ in self._channels(CHANNEL_CLOSING)]

    def wait_opened(self, count=1):
        """The count-th notification channel once it is open."""
        return self.server.wait_for(lambda: len(self.opened()) >= count and self.opened()[count - 1])

    def push(self, command, payload=b"", group=PLC_GROUP, channel=None):
        """One message: the frame of the command and the payload."""
        self.push_raw(frame(group, command) + payload, channel=channel)

    def push_raw(self, *messages, channel=None):
        """The messages' bytes as they are, back to back."""
        connection, number = channel or self.opened()[-1]
        with self.server.send_lock:
            for message in messages:
                connection.send(peer.ONE_WAY, message, channel=number)

    def close_channel(self, channel=None):
        self.server.close_channel(*(channel or self.opened()[-1]))

    def drop(self, channel=None):
        """Ends the whole connection that carries the channel."""
        self.server.drop((channel or self.opened()[-1])[0])


LIVE_GROUP = 4
LIVE_CHANNEL_KIND = 4
LIVE_CHANNEL_NAME = "LiveStreamChannel"
BINARY_TAG = 13


def binary(data):
    """A tagged binary value."""
    return bytes([BINARY_TAG]) + struct.pack("<I", len(data)) + data


class LiveStream:
    """The live stream side of a FakeServer. `answer_entries` is the answer list of
    the channel open ([(name, tagged bytes)]); each open's request list is kept in
    `opens` as (connection, channel, entries). Awaited group 4 commands are kept in
    `requests` and answered with `answers[command]` (nothing by default, a Raw
    for a whole answer payload); posted ones are in `posted()`."""

    def __init__(self, server, answer_entries=()):
        self.server = server
        self.answer_entries = list(answer_entries)
        self.answers = {}
        self.requests = []
        self.opens = []
        server.close_after_oneway = False
        server.on_group(LIVE_GROUP, self._command)
        server.channel_answerers[LIVE_CHANNEL_KIND] = self._open

    def _open(self, connection, channel, info, request):
        if info.get("description") == LIVE_CHANNEL_NAME:
            self.server._record(self.opens, (connection, channel, request))
        return vlis("", self.answer_entries)

    def _command(self, request):
        self.server._record(self.requests, request)
        answer = self.answers.get(request.command, b"")
        return answer if isinstance(answer, Raw) else Answer(answer)

    def posted(self):
        """(command, payload) of each posted group 4 command, in order."""
        with self.server.changed:
            return [(r.command, r.payload) for r in self.server.oneway if r.group == LIVE_GROUP]

    def wait_posted(self, count):
        return self.server.wait_for(lambda: len(self.posted()) >= count and self.posted())

    def wait_opened(self):
        return self.server.wait_for(lambda: self.opens and self.opens[-1])

    def push(self, tag, payload, channel=None):
        """One packet on the latest live stream channel with its queue tag as payload type."""
        connection, number, _ = channel or self.opens[-1]
        self.server.send_oneway(connection, number, payload, payload_type=tag)

    def closed(self):
        """(connection, channel) of each live stream channel the client closed."""
        return [(connection, channel) for connection, channel, entries in self.server.channel_requests
                if entries.get("requesttype") == CHANNEL_CLOSING and entries.get("handler") == LIVE_CHANNEL_KIND]


def echo(request):
    return Answer(request.payload)


class FakeServer:
    """Listens on 127.0.0.1; each accepted connection is served on its own thread."""

    def __init__(self, pairs=None, port=0):
        self.pairs = pairs or (None, None)
        self.handlers = {}
        self.requests = []
        self.oneway = []
        self.channel_requests = []
        self.channel_lists = []
        self.channel_info_handler = None
        self.closed = []
        self.changed = threading.Condition()
        self.connections = []
        self.next_channel = 1
        self.close_after_oneway = True
        # An Event: after each one-way packet the reader waits for it (at most
        # the time-out) before it reads on, so what the client sends backs up.
        self.oneway_gate = None
        self.send_lock = threading.Lock()
        self.group_handlers = {}
        self.channel_answerers = {}
        self.channel_answers = []
        self.listener = socket.create_server(("127.0.0.1", port))
        self.port = self.listener.getsockname()[1]
        self.stopping = False
        self.acceptor = threading.Thread(target=self._accept, daemon=True)
        self.acceptor.start()

    def on(self, group, command, handler):
        self.handlers[(group, command)] = handler

    def on_channel_info(self, handler):
        """handler(info, request) gives the bytes of the answer list: info the
        info list's entries as a dict, request the request list's entries as
        [(name, (tag, value))]."""
        self.channel_info_handler = handler

    def on_group(self, group, handler):
        """The handler of the group's commands that have none of their own."""
        self.group_handlers[group] = handler

    def close(self):
        self.stopping = True
        try:
            self.listener.shutdown(socket.SHUT_RDWR)  # ends the acceptor's accept
        except OSError:
            pass
        self.listener.close()
        for connection in list(self.connections):
            connection.close()

    def drop(self, connection):
        """Ends a connection from the server's side."""
        try:
            connection.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass

    def wait_for(self, predicate, timeout=peer.TIMEOUT):
        """Waits until predicate() holds; returns its value."""
        with self.changed:
            assert self.changed.wait_for(predicate, timeout), "the fake server did not see it in time"
            return predicate()

    def answer(self, request, result):
        """Answers a request whose handler returned None, from any thread."""
        kind = peer.ASYNC_ANSWER if request.packet.type == peer.ASYNC_REQUEST else peer.ANSWER
        with self.send_lock:
            request.connection.send(kind, result.bytes(), request_id=request.packet.request_id,
                                    channel=request.packet.channel)

    def send_oneway(self, connection, channel, payload, payload_type=-1):
        """A one-way packet on a logical channel."""
        with self.send_lock:
            connection.send(peer.ONE_WAY, payload, channel=channel, payload_type=payload_type)

    def close_channel(self, connection, channel, request_id=0x7000):
        """Closes a logical channel from the server's side."""
        entries = [("operation", fixed(7, 2)), ("logicalChannel", fixed(7, channel))]
        with self.send_lock:
            connection.send(peer.CHANNEL_REQUEST, vlis("logicalChannelrequest", entries), request_id=request_id)

    def _accept(self):
        while not self.stopping:
            try:
                sock, _ = self.listener.accept()
            except OSError:
                return
            connection = peer.PeerConnection(sock, *self.pairs)
            self.connections.append(connection)
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _serve(self, connection):
        try:
            first = True
            while True:
                packet = connection.receive()
                if first and packet.flags & peer.FLAG_KEY_EXCHANGE:
                    connection.respond(packet)
                elif not self._handle(connection, packet):
                    break
                first = False
        except (EOFError, OSError, peer.KeyExchangeRefused):
            pass
        finally:
            connection.close()
            self._record(self.closed, connection)

    def _record(self, kind, item):
        with self.changed:
            kind.append(item)
            self.changed.notify_all()

    def _handle(self, connection, packet):
        """False when the connection is to be closed."""
        reply = dict(request_id=packet.request_id, channel=packet.channel)
        if packet.type == peer.CHANNEL_ANSWER:
            self._record(self.channel_answers, (connection, _entries(packet.payload)))
            return True
        if packet.type == peer.CHANNEL_REQUEST:
            if not peer.is_acknowledgement(packet):
                self._record(self.channel_requests, (connection, packet.channel, _entries(packet.payload)))
                self._channel_request(connection, packet)
            return True
        if packet.type == peer.CHANNEL_INFO_REQUEST:
            compressed = bool(packet.flags & peer.FLAG_COMPRESSED)
            info, request = split_lists(decompress(packet.payload) if compressed else packet.payload)
            info_entries = _entries(info)
            request_entries = parse_vlis(request)[1]
            self._record(self.channel_requests, (connection, packet.channel, info_entries))
            self._record(self.channel_lists, (connection, packet.channel, info_entries, request_entries, compressed))
            answerer = self.channel_answerers.get(info_entries.get("handler"))
            handler = self.channel_info_handler
            if answerer and info_entries.get("requesttype") == CHANNEL_OPENED:
                answer = answerer(connection, packet.channel, info_entries, request_entries)
            else:
                answer = handler(info_entries, request_entries) if handler else request
            with self.send_lock:
                connection.send(peer.ANSWER, b"\x01" + vlis("", []) + answer, **reply)
            return True
        compressed = bool(packet.flags & peer.FLAG_COMPRESSED)
        payload = decompress(packet.payload) if compressed else packet.payload
        parsed = parse_frame(payload)
        group, command, body = parsed if parsed else (None, None, payload)
        request = Request(packet, group, command, body, compressed, connection)
        if packet.type == peer.ONE_WAY:
            self._record(self.oneway, request)
            if self.oneway_gate is not None:
                self.oneway_gate.wait(peer.TIMEOUT)
            return not self.close_after_oneway
        self._record(self.requests, request)
        handler = self.handlers.get((group, command)) or self.group_handlers.get(group)
        result = handler(request) if handler else Error(3, 8, "Zantor::CommandResultException",
                                                         "Unknown command", "")
        if result is DROP:
            return False
        if result is not None:
            self.answer(request, result)
        return True

    def _channel_request(self, connection, packet):
        entries = _entries(packet.payload)
        answer = []
        if entries.get("operation") == 1:
            answer = [("logicalChannel", fixed(7, self.next_channel))]
            self.next_channel += 1
        with self.send_lock:
            connection.send(peer.CHANNEL_ANSWER, vlis("logicalChannelrequestanswer", answer),
                            request_id=packet.request_id)


class ServerCase(unittest.TestCase):
    """A FakeServer for each test; for the class a private registry holding the peer's signing pairs."""
    folder_prefix = "halcyra-plxdbi-"

    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix=cls.folder_prefix)
        cls.env = dict(os.environ, HALCYRA_REGISTRY=os.path.join(cls.folder, "registry"))
        cls.pairs = peer.new_signing_pairs()
        peer.install_signing_pairs(REG, cls.env, *cls.pairs)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, True)

    def setUp(self):
        self.server = FakeServer(self.pairs)
        self.addCleanup(self.server.close)


class UnencryptedCase(ServerCase):
    """A ServerCase whose clients connect without encryption ("TcpCryptAlgorithm" 1),
    for tests that are not about the session."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        subprocess.run([REG, "set", "HKLM\\SOFTWARE\\Quandrel\\Plx\\DBI", "TcpCryptAlgorithm", "dword", "1"],
                       check=True, env=cls.env, timeout=60)


def _entries(payload):
    """The entries of a value list as a dict of values."""
    return {name: value for name, (_, value) in parse_vlis(payload)[1]}
