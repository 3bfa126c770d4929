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

Data sets (class TypedResult): group 2 command 100 opens a statement (i32
mode, tagged ANSI statement) and is answered with i32 cursor handle, u32 field
count and per field tagged ANSI table and field, i32 type, i32 (unused), i32
attribute; 101 closes (i32 handle); 102 fetches and is answered with the rows
(i32 status, i32 count, per record a bookmark, u16 field index and value per
present field, u16 0xFFFF). The result has one column per field type (1 Bool
... 13 Int64Vector) and three rows, the last with every value null. Values:
Bool and UInt8 1 byte, UInt16 and Int16 2, UInt32, Int32 and Float 4, Int64,
Double and DateTime 8 (u32 + u16 of 48-bit UTC milliseconds since 1601, i16
bias), String i32 count + UTF-16 units + a zero unit, Blob and Int64Vector u32
count and u32 absolute position of the data in the answer (after the status
byte's position 0), the data right after.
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
        server.close_after_oneway = False  # a one-way PLC command leaves the connection open
        server.on_group(PLC_GROUP, self._command)

    def answer(self, command, result=0, payload=b""):
        self.answers[command] = (result, payload)

    def script(self, table):
        """Answers for several commands: {command: (result, payload)}."""
        self.answers.update(table)

    def silent(self, command):
        """The command gets no answer."""
        self.answers[command] = None

    def oneway(self):
        """The group 6 one-way packets (the action sent without answer)."""
        return [r for r in self.server.oneway if r.group == PLC_GROUP]

    def _command(self, request):
        self.server._record(self.requests, request)
        scripted = self.answers.get(request.command, (0, b""))
        if scripted is None:
            return None
        result, payload = scripted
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


# The PLC records as the server writes them (all integers little-endian; an
# optional value is a present byte 0 or 1 and the value when present).
PLC_EVENT, PLC_EVENT_INFO, PLC_EVENT_VALUES = 194, 48, 130
PLC_BLOCKING_FILTER, PLC_TOUR, PLC_TIMER, PLC_EVENT_RESULT = 32, 36, 28, 24


def plc_optional(value, pack):
    """None: absent (0); else 1 and the packed value."""
    return b"\x00" if value is None else b"\x01" + pack(value)


def _i64(value):
    return struct.pack("<q", value)


def plc_event_info(event_id, type_id, name=None, start=0, prehist=None, stop=None, stop_hint=None):
    return (struct.pack("<iqq", PLC_EVENT_INFO, event_id, type_id) + plc_optional(name, text16) + _i64(start)
            + b"".join(plc_optional(v, _i64) for v in (prehist, stop, stop_hint)))


def plc_event_values(head=(0, 0, 0), kind=0, int32s=(None,) * 4, eights=(None,) * 8, texts=(None,) * 8, data=b""):
    """eights: Int64 A..D, Double A, B (floats), Time A, B; texts: EventString A..D, FirstUser, SecondUser,
    WindowsUser, WindowsHost."""
    out = struct.pack("<iqqqi", PLC_EVENT_VALUES, *head, kind)
    out += b"".join(plc_optional(v, lambda x: struct.pack("<i", x)) for v in int32s)
    for index, value in enumerate(eights):
        out += plc_optional(value, (lambda x: struct.pack("<d", x)) if index in (4, 5) else _i64)
    out += b"".join(plc_optional(v, text16) for v in texts)
    return out + struct.pack("<i", len(data)) + data


NO_KEY = object()


def plc_event(state, info, values=None, foreign_key=NO_KEY):
    """The event record; foreign_key NO_KEY ends the record right after the values."""
    out = struct.pack("<i", PLC_EVENT) + struct.pack("<i", state) + info
    out += b"\x00" if values is None else b"\x01" + values
    return out if foreign_key is NO_KEY else out + plc_optional(foreign_key, _i64)


def plc_blocking_filter(name, ident, state):
    return struct.pack("<i", PLC_BLOCKING_FILTER) + text16(name) + ident + bytes([state])


def plc_tour(name, ident, flag, value1, value2, value3):
    """Also the cycle record."""
    return struct.pack("<i", PLC_TOUR) + text16(name) + struct.pack("<iBiii", ident, flag, value1, value2, value3)


def plc_timer(name, ident, flag):
    return struct.pack("<i", PLC_TIMER) + text16(name) + struct.pack("<iB", ident, flag)


def plc_event_result(event_id, type_id):
    return struct.pack("<iqq", PLC_EVENT_RESULT, event_id, type_id)


def plc_records(*records):
    """An enumeration answer: the int32 count and the records."""
    return struct.pack("<i", len(records)) + b"".join(records)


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

    def drop(self, connection, graceful=False):
        """Ends a connection from the server's side. Graceful: only the
        server's sending side closes, so what it sent reaches the client in
        every case and the connection ends with the client's close (a drop
        with unread bytes from the client resets the connection, which
        discards what the client has not read yet)."""
        try:
            connection.sock.shutdown(socket.SHUT_WR if graceful else socket.SHUT_RDWR)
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

    def adopt(self, sock):
        """Serves a connection made elsewhere (a calling server's socket after
        a listener attached it)."""
        connection = peer.PeerConnection(sock, *self.pairs)
        self.connections.append(connection)
        threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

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


TYPE_NAMES = ["Bool", "UInt8", "UInt16", "UInt32", "Int16", "Int32", "Int64", "Float", "Double", "String",
              "DateTime", "Blob", "Int64Vector"]
TYPED_TABLE = "Typen"
_FIXED = {1: "<B", 2: "<B", 3: "<H", 4: "<I", 5: "<h", 6: "<i", 7: "<q", 8: "<f", 9: "<d"}


def typed_fields():
    """The field list of the typed result: table "Typen", each field named by its type, attribute 10 * type."""
    out = struct.pack("<I", len(TYPE_NAMES))
    for number, name in enumerate(TYPE_NAMES, 1):
        out += text8(TYPED_TABLE) + text8(name) + struct.pack("<iii", number, 99, 10 * number)
    return out


def typed_bookmark(row):
    """One table: the row in the session word, record id 1000 + row."""
    return struct.pack("<6i", 1, row, 5, 6, -1, -1) + struct.pack("<qi", 1000 + row, 0)


def _value(type_code, value, offset):
    """A value's bytes; `offset` is where they start in the answer."""
    if type_code in _FIXED:
        return struct.pack(_FIXED[type_code], value)
    if type_code == 10:
        units = value.encode("utf-16-le")
        return struct.pack("<i", len(units) // 2) + units + b"\0\0"
    if type_code == 11:
        milliseconds, bias = value
        return struct.pack("<IHh", milliseconds & 0xFFFFFFFF, milliseconds >> 32, bias)
    data = value if type_code == 12 else b"".join(struct.pack("<q", v) for v in value)
    count = len(value)
    return struct.pack("<II", count, offset + 8 if count else 0) + data


class TypedResult:
    """Serves group 2 commands 100, 101 and 102 with the typed result. `rows`
    are lists of 13 values (None for null); with hold=True fetches stay
    pending until answer_pending()."""

    HANDLE = 23
    MILLISECONDS = 13350398400000  # 2024-01-22 12:00:00 UTC
    ROWS = [
        [1, 200, 60000, 4000000000, -2, -70000, -5000000000, 1.5, 3.9, "Z\u00e4hler \u00c4", (MILLISECONDS, 60),
         b"\x01\x02\x03", [1000000000 + i for i in range(40)]],
        [0, 0, 1, 2, 3, 4, 5, float("nan"), 1e300, "", (MILLISECONDS + 1, -120), b"", [-1, 1 << 40]],
        [None] * 13,
    ]

    def __init__(self, server, hold=False):
        self.server, self.hold = server, hold
        self.fetches = []
        server.on(2, 100, lambda request: Answer(struct.pack("<i", self.HANDLE) + typed_fields()))
        server.on(2, 101, lambda request: Answer(b""))
        server.on(2, 102, self._fetch)

    @classmethod
    def rows(cls, status=2):
        out = struct.pack("<ii", status, len(cls.ROWS))
        for number, row in enumerate(cls.ROWS):
            out += typed_bookmark(number)
            for index, value in enumerate(row):
                if value is not None:
                    out += struct.pack("<H", index)
                    # The answer's status byte comes first.
                    out += _value(index + 1, value, 1 + len(out))
            out += b"\xff\xff"
        return out

    def _fetch(self, request):
        self.fetches.append(request)
        return None if self.hold else Answer(self.rows())

    def answer_pending(self, result=None):
        self.server.answer(self.fetches[-1], result or Answer(self.rows()))

