"""An independent framework peer with connection encryption, usable as the
connecting side (initiator, key set 1) and as the accepting side (responder,
key set 0). P-384 ECDH, ECDSA and AES-256-CBC come from the `openssl` command,
Salsa20/20 is computed here, SHA-256/384/512 come from hashlib.

Packet header (20 bytes, little-endian):
  u8 protocol 3 | u8 packet type | u8 flags (1 always, 2 compressed, 4 key exchange)
  u8 request id bits 32-39 | u16 logical channel | u8 reserved | u8 encryption
  u32 payload length | u32 request id bits 0-31 | i32 payload type (-1: none)

Key exchange message (423 bytes), sent as a one-way packet with flags 05 on
channel 0, payload type -1, encryption byte 0:
  i32 algorithm | value list "ExPara" with the 8-bit texts "key" (the 104-byte
  public blob 0x334B4345, 48, X, Y as 208 upper-case hex digits) and "salt"
  (32 bytes as 64 hex digits) | 96-byte ECDSA P-384 signature (r, s big-endian)
  over the SHA-384 of everything before it.

Key set 1 signs with pair A and verifies with pair B; key set 0 the other way
round. Once both messages are processed: salt = own XOR peer's; the two keys
are SHA-256(label UTF-16LE | shared X, 48 bytes big-endian | algorithm text
UTF-16LE) for the labels below; IV = SHA-512(salt | initiator's sending key |
initiator's receiving key)[:16]. One cipher per direction, chained across
packets: AES-256-CBC with the IV (payload padded with zeros to 16 bytes,
encryption byte 0x80 | pad count) or Salsa20/20 with IV bytes 0-7 as nonce
(encryption byte 0x80).
"""
import collections
import hashlib
import os
import socket
import struct
import subprocess
import tempfile

from test_framework_buffers import fixed, parse_value, text8, vlis

HEADER = struct.Struct("<BBBBHBBIIi")
FLAG_ALWAYS, FLAG_COMPRESSED, FLAG_KEY_EXCHANGE = 1, 2, 4
ONE_WAY, REQUEST, ANSWER, ASYNC_REQUEST, ASYNC_ANSWER = 0, 1, 2, 3, 4
CHANNEL_REQUEST, CHANNEL_ANSWER, CHANNEL_INFO_REQUEST = 7, 8, 9

DEFAULT, NONE, AES256, SALSA20 = 0, 1, 2, 3
ALGORITHM_TEXT = {AES256: "WinAES256", SALSA20: "Salsa20/20"}
LABEL_INITIATOR_SENDS = "ZantorKeyInitToRsp"
LABEL_RESPONDER_SENDS = "ZantorKeyRspToInit"
INITIATOR_KEY_SET, RESPONDER_KEY_SET = 1, 0

MESSAGE_LENGTH = 423
SIGNED_LENGTH = MESSAGE_LENGTH - 96
ECDH_PUBLIC_MAGIC = 0x334B4345
SIGNING_KEY_PATH = "HKLM\\SOFTWARE\\Quandrel\\Zantor\\Crypto"
TIMEOUT = 30

# DER around P-384 points: SubjectPublicKeyInfo and the SEC1 private key.
_SPKI_PREFIX = bytes.fromhex("3076301006072a8648ce3d020106052b81040022036200") + b"\x04"
_SEC1_HEAD = bytes.fromhex("3081a40201010430")
_SEC1_MIDDLE = bytes.fromhex("a00706052b81040022a16403620004")


class OpensslError(Exception):
    pass


class KeyExchangeRefused(Exception):
    pass


def openssl(*args, files=None, data=None):
    """stdout of one `openssl` run in a private folder holding `files`."""
    with tempfile.TemporaryDirectory(prefix="zantor-peer-") as folder:
        for name, content in (files or {}).items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(content)
        done = subprocess.run(["openssl", *args], input=data, cwd=folder, capture_output=True, timeout=TIMEOUT)
    if done.returncode != 0:
        raise OpensslError("openssl %s: %s" % (args[0], done.stderr.decode(errors="replace").strip()))
    return done.stdout


# -- P-384 keys -------------------------------------------------------------

class EcKey(collections.namedtuple("EcKey", "x y d")):
    """A P-384 key pair: X, Y and d, 48 bytes each, big-endian."""

    @classmethod
    def generate(cls):
        der = openssl("ecparam", "-name", "secp384r1", "-genkey", "-noout", "-outform", "DER")
        key = cls(der[-96:-48], der[-48:], der[8:56])
        if key.private_der() != der:
            raise OpensslError("unexpected private key layout: " + der.hex())
        return key

    @classmethod
    def from_blob(cls, blob):
        """From the 144 bytes X, Y, d of a signing pair."""
        if len(blob) != 144:
            raise ValueError("a signing pair has 144 bytes, not %d" % len(blob))
        return cls(blob[:48], blob[48:96], blob[96:])

    def blob(self):
        return self.x + self.y + self.d

    def private_der(self):
        return _SEC1_HEAD + self.d + _SEC1_MIDDLE + self.x + self.y

    def public_der(self):
        return public_der(self.x, self.y)


def public_der(x, y):
    return _SPKI_PREFIX + x + y


def _der_integer(value):
    value = value.lstrip(b"\0") or b"\0"
    if value[0] & 0x80:
        value = b"\0" + value
    return b"\x02" + bytes([len(value)]) + value


def _der_length(data, at):
    length = data[at]
    if length < 0x80:
        return length, at + 1
    count = length & 0x7F
    return int.from_bytes(data[at + 1:at + 1 + count], "big"), at + 1 + count


def signature_from_der(der):
    """r and s, 48 bytes each, from an ECDSA-Sig-Value."""
    if der[0] != 0x30:
        raise OpensslError("not a signature: " + der.hex())
    _, at = _der_length(der, 1)
    out = b""
    for _ in range(2):
        if der[at] != 0x02:
            raise OpensslError("not a signature: " + der.hex())
        length, at = _der_length(der, at + 1)
        out += der[at:at + length].lstrip(b"\0").rjust(48, b"\0")
        at += length
    return out


def signature_to_der(signature):
    body = _der_integer(signature[:48]) + _der_integer(signature[48:])
    return b"\x30" + bytes([len(body)]) + body


def ecdsa_sign(key, data):
    """The 96-byte P-384 signature r, s over the SHA-384 digest of data."""
    der = openssl("pkeyutl", "-sign", "-inkey", "key", "-keyform", "DER", "-in", "digest",
                  files={"key": key.private_der(), "digest": hashlib.sha384(data).digest()})
    return signature_from_der(der)


def ecdsa_verify(x, y, signature, data):
    if len(signature) != 96:
        return False
    try:
        openssl("pkeyutl", "-verify", "-pubin", "-inkey", "key", "-keyform", "DER", "-in", "digest",
                "-sigfile", "signature",
                files={"key": public_der(x, y), "digest": hashlib.sha384(data).digest(),
                       "signature": signature_to_der(signature)})
    except OpensslError:
        return False
    return True


def ecdh_public_blob(key):
    return struct.pack("<II", ECDH_PUBLIC_MAGIC, 48) + key.x + key.y


def ecdh_shared_x(key, peer_blob):
    """The 48-byte X of the shared point, big-endian; OpensslError for a bad blob."""
    magic, length = struct.unpack_from("<II", peer_blob)
    if len(peer_blob) != 104 or magic != ECDH_PUBLIC_MAGIC or length != 48:
        raise OpensslError("not a P-384 public blob")
    return openssl("pkeyutl", "-derive", "-inkey", "key", "-keyform", "DER", "-peerkey", "peer",
                   "-peerform", "DER",
                   files={"key": key.private_der(), "peer": public_der(peer_blob[8:56], peer_blob[56:])})


def derive_key(label, shared_x, algorithm):
    return hashlib.sha256(label.encode("utf-16-le") + shared_x
                          + ALGORITHM_TEXT.get(algorithm, "").encode("utf-16-le")).digest()


# -- signing pairs in the registry -------------------------------------------

def new_signing_pairs():
    """Two fresh pairs (A, B)."""
    return EcKey.generate(), EcKey.generate()


def install_signing_pairs(reg_tool, env, pair_a, pair_b):
    """Writes the pairs as "SigningKeyPairA"/"B" with the halcyra-reg program."""
    for name, pair in (("SigningKeyPairA", pair_a), ("SigningKeyPairB", pair_b)):
        subprocess.run([reg_tool, "set", SIGNING_KEY_PATH, name, "binary", pair.blob().hex()],
                       check=True, env=env, timeout=TIMEOUT)


# -- ciphers ----------------------------------------------------------------

def _rotate(value, count):
    return (value << count | value >> (32 - count)) & 0xFFFFFFFF


class Salsa20:
    """Salsa20/20, 32-byte key, 8-byte nonce, counter from 0; one continuing stream."""

    def __init__(self, key, nonce):
        k = struct.unpack("<8I", key)
        n = struct.unpack("<2I", nonce)
        c = struct.unpack("<4I", b"expand 32-byte k")
        self.state = [c[0], *k[:4], c[1], *n, 0, 0, c[2], *k[4:], c[3]]
        self.stream = b""

    def _block(self):
        x = list(self.state)
        for _ in range(10):
            for a, b, c, d in ((0, 4, 8, 12), (5, 9, 13, 1), (10, 14, 2, 6), (15, 3, 7, 11),
                               (0, 1, 2, 3), (5, 6, 7, 4), (10, 11, 8, 9), (15, 12, 13, 14)):
                x[b] ^= _rotate((x[a] + x[d]) & 0xFFFFFFFF, 7)
                x[c] ^= _rotate((x[b] + x[a]) & 0xFFFFFFFF, 9)
                x[d] ^= _rotate((x[c] + x[b]) & 0xFFFFFFFF, 13)
                x[a] ^= _rotate((x[d] + x[c]) & 0xFFFFFFFF, 18)
        block = struct.pack("<16I", *((a + b) & 0xFFFFFFFF for a, b in zip(x, self.state)))
        counter = (self.state[8] | self.state[9] << 32) + 1
        self.state[8], self.state[9] = counter & 0xFFFFFFFF, counter >> 32 & 0xFFFFFFFF
        return block

    def crypt(self, data):
        while len(self.stream) < len(data):
            self.stream += self._block()
        stream, self.stream = self.stream[:len(data)], self.stream[len(data):]
        return bytes(a ^ b for a, b in zip(data, stream))


class AesCbc:
    """AES-256-CBC without padding; the IV runs on from call to call."""

    def __init__(self, key, iv, decrypt):
        self.key, self.iv, self.decrypt = key, iv, decrypt

    def crypt(self, data):
        if len(data) % 16:
            raise ValueError("AES takes whole blocks, not %d bytes" % len(data))
        if not data:
            return b""
        out = openssl("enc", "-aes-256-cbc", "-nopad", *(("-d",) if self.decrypt else ()),
                      "-K", self.key.hex(), "-iv", self.iv.hex(), data=data)
        self.iv = (data if self.decrypt else out)[-16:]
        return out


# -- the key exchange -------------------------------------------------------

def key_exchange_message(algorithm, public_blob, salt, signing_pair):
    body = struct.pack("<i", algorithm) + vlis("ExPara", [("key", text8(public_blob.hex().upper())),
                                                          ("salt", text8(salt.hex().upper()))])
    return body + ecdsa_sign(signing_pair, body)


def parse_key_exchange_message(message, verifying_pair):
    """(algorithm, public blob, salt); KeyExchangeRefused when it is malformed or its signature fails."""
    try:
        (algorithm,) = struct.unpack_from("<i", message)
        if message[4:8] != b"VLIS":
            raise KeyExchangeRefused("wrong value list identifier")
        _, at = parse_value(message, 8)
        (count,) = struct.unpack_from("<I", message, at)
        at += 4
        entries = {}
        for _ in range(count):
            (_, name), at = parse_value(message, at)
            (tag, value), at = parse_value(message, at)
            entries[name] = value
    except (struct.error, IndexError, AssertionError, UnicodeDecodeError) as error:
        raise KeyExchangeRefused("malformed message: %s" % error) from None
    if not ecdsa_verify(verifying_pair.x, verifying_pair.y, message[at:at + 96], message[:at]):
        raise KeyExchangeRefused("signature does not verify")
    fields = []
    for name, size in (("key", 104), ("salt", 32)):
        text = entries.get(name)
        if not isinstance(text, str) or len(text) != 2 * size:
            raise KeyExchangeRefused("bad %s" % name)
        try:
            fields.append(bytes.fromhex(text))
        except ValueError:
            raise KeyExchangeRefused("bad %s" % name) from None
    return algorithm, fields[0], fields[1]


def responder_algorithm(message):
    """The algorithm a responder takes from an initiator's message: 2 or 3, else 1."""
    if len(message) >= 4:
        (algorithm,) = struct.unpack_from("<i", message)
        if algorithm in (AES256, SALSA20):
            return algorithm
    return NONE


class CryptSession:
    """One end's half of an exchange and, once it completed, its two ciphers."""

    def __init__(self, algorithm, key_set, pair_a, pair_b):
        if key_set not in (0, 1):
            raise ValueError("key set %r" % key_set)
        self.algorithm = algorithm
        self.initiator = key_set == INITIATOR_KEY_SET
        self.signer, self.verifier = (pair_a, pair_b) if key_set == 1 else (pair_b, pair_a)
        self.ephemeral = EcKey.generate()
        self.salt = os.urandom(32)
        self.sender = self.receiver = None
        self.peer_message = None

    @property
    def established(self):
        return self.sender is not None

    def message(self, algorithm=None):
        """This end's 423-byte message; `algorithm` names another code than the session's."""
        return key_exchange_message(self.algorithm if algorithm is None else algorithm,
                                    ecdh_public_blob(self.ephemeral), self.salt, self.signer)

    def process(self, message):
        """Takes the peer's message and sets up the ciphers; KeyExchangeRefused on failure."""
        algorithm, blob, peer_salt = parse_key_exchange_message(message, self.verifier)
        if algorithm != self.algorithm:
            raise KeyExchangeRefused("peer algorithm %d, ours %d" % (algorithm, self.algorithm))
        if algorithm not in ALGORITHM_TEXT:
            raise KeyExchangeRefused("algorithm %d has no cipher" % algorithm)
        try:
            shared = ecdh_shared_x(self.ephemeral, blob)
        except OpensslError as error:
            raise KeyExchangeRefused(str(error)) from None
        salt = bytes(a ^ b for a, b in zip(self.salt, peer_salt))
        init_sends = derive_key(LABEL_INITIATOR_SENDS, shared, algorithm)
        rsp_sends = derive_key(LABEL_RESPONDER_SENDS, shared, algorithm)
        iv = hashlib.sha512(salt + init_sends + rsp_sends).digest()[:16]
        out_key, in_key = (init_sends, rsp_sends) if self.initiator else (rsp_sends, init_sends)
        if algorithm == AES256:
            self.sender, self.receiver = AesCbc(out_key, iv, False), AesCbc(in_key, iv, True)
        else:
            self.sender, self.receiver = Salsa20(out_key, iv[:8]), Salsa20(in_key, iv[:8])
        self.peer_message = message

    def encrypt(self, payload):
        """(encrypted bytes, encryption byte)."""
        if self.algorithm == AES256:
            pad = -len(payload) % 16
            return self.sender.crypt(payload + b"\0" * pad), 0x80 | pad
        return self.sender.crypt(payload), 0x80

    def decrypt(self, payload, encryption):
        plain = self.receiver.crypt(payload)
        if self.algorithm == AES256 and encryption & 0x0F:
            plain = plain[:-(encryption & 0x0F)]
        return plain


# -- packets and connections ------------------------------------------------

Packet = collections.namedtuple("Packet", "type flags request_id channel encryption payload_type payload wire")
Packet.__doc__ = "A received packet; payload decrypted, wire = header and payload as they arrived."


def packet_bytes(packet_type, payload, request_id=0, channel=0, payload_type=-1, flags=FLAG_ALWAYS,
                 encryption=0, protocol=3):
    return HEADER.pack(protocol, packet_type, flags, request_id >> 32 & 0xFF, channel, 0, encryption,
                       len(payload), request_id & 0xFFFFFFFF, payload_type) + payload


def read_exactly(sock, count):
    data = b""
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            raise EOFError("connection closed after %d of %d bytes" % (len(data), count))
        data += chunk
    return data


def peer_closed(sock):
    """True when the other end closes the connection without sending (within the time-out)."""
    try:
        return sock.recv(1) == b""
    except ConnectionResetError:
        return True


def start_serve(probe, env=None):
    """(process, port) of `zantor-probe serve` on a free port."""
    server = subprocess.Popen([probe, "serve", "0"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=env)
    words = server.stdout.readline().decode().split()
    assert words and words[0] == "listening", words
    return server, int(words[1])


def stop_serve(server):
    """Ends the input of a `serve` process; it must print "stopped" and exit with 0."""
    server.stdin.close()
    line = server.stdout.readline().decode().strip()
    server.wait(timeout=TIMEOUT)
    server.stdout.close()
    assert line == "stopped", line
    assert server.returncode == 0, server.returncode


class PeerConnection:
    """A framework connection over a socket; `crypt` is the session once the exchange ran."""

    def __init__(self, sock, pair_a, pair_b):
        self.sock = sock
        self.sock.settimeout(TIMEOUT)
        self.pairs = (pair_a, pair_b)
        self.crypt = None
        self.last_sent = None

    @classmethod
    def connect(cls, port, pair_a, pair_b, host="127.0.0.1"):
        return cls(socket.create_connection((host, port), timeout=TIMEOUT), pair_a, pair_b)

    def close(self):
        self.sock.close()

    def send_raw(self, data):
        self.sock.sendall(data)

    def send(self, packet_type, payload, encrypt=True, **fields):
        """Sends one packet, encrypted once the exchange completed; returns the bytes sent."""
        encryption = 0
        if encrypt and self.crypt is not None and self.crypt.established:
            payload, encryption = self.crypt.encrypt(payload)
        data = packet_bytes(packet_type, payload, encryption=encryption, **fields)
        self.sock.sendall(data)
        self.last_sent = data
        return data

    def read(self, count):
        return read_exactly(self.sock, count)

    def receive(self):
        head = self.read(HEADER.size)
        (_, packet_type, flags, id_high, channel, _, encryption, length, id_low,
         payload_type) = HEADER.unpack(head)
        payload = self.read(length)
        wire = head + payload
        if encryption & 0x80:
            if self.crypt is None or not self.crypt.established:
                raise KeyExchangeRefused("encrypted packet before the exchange")
            payload = self.crypt.decrypt(payload, encryption)
        return Packet(packet_type, flags, id_high << 32 | id_low, channel, encryption, payload_type, payload, wire)

    def receive_skipping_acknowledgements(self):
        while True:
            packet = self.receive()
            if not is_acknowledgement(packet):
                return packet

    def request(self, payload, request_id, **fields):
        """Sends a type 1 request and returns the answer packet."""
        self.send(REQUEST, payload, request_id=request_id, **fields)
        return self.receive_skipping_acknowledgements()

    def send_key_exchange(self, message):
        return self.send(ONE_WAY, message, encrypt=False, flags=FLAG_ALWAYS | FLAG_KEY_EXCHANGE)

    def initiate(self, algorithm=AES256, message_algorithm=None):
        """Runs the exchange as the connecting side (key set 1); returns the reply packet."""
        self.crypt = CryptSession(algorithm, INITIATOR_KEY_SET, *self.pairs)
        self.send_key_exchange(self.crypt.message(message_algorithm))
        reply = self.receive()
        if not reply.flags & FLAG_KEY_EXCHANGE:
            raise KeyExchangeRefused("expected the key exchange reply, got packet type %d" % reply.type)
        self.crypt.process(reply.payload)
        return reply

    def respond(self, first=None):
        """Runs the exchange as the accepting side (key set 0) on the peer's message (read when not
        given). On refusal the connection is closed without a reply and KeyExchangeRefused raised."""
        packet = first or self.receive()
        if not packet.flags & FLAG_KEY_EXCHANGE:
            raise KeyExchangeRefused("expected a key exchange message, got packet type %d" % packet.type)
        session = CryptSession(responder_algorithm(packet.payload), RESPONDER_KEY_SET, *self.pairs)
        reply = session.message()
        try:
            session.process(packet.payload)
        except KeyExchangeRefused:
            self.close()
            raise
        self.send_key_exchange(reply)
        self.crypt = session
        return packet

    def ended(self):
        """True when the other end closes the connection (within the time-out)."""
        return peer_closed(self.sock)


ACKNOWLEDGEMENT = vlis("logicalChannelrequest", [("operation", fixed(6, 3))])


def is_acknowledgement(packet):
    """A transport acknowledgement: type 7, list "logicalChannelrequest" with operation 3 alone."""
    return packet.type == CHANNEL_REQUEST and packet.payload == ACKNOWLEDGEMENT
