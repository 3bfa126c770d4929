// Frames over real loopback sockets: reassembly, coded payloads, corrupt and
// truncated frames, time limits, and UDP datagrams.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "base/exception.h"
#include "base/ip_connection.h"
#include "base/tests/telegram_test_util.h"

using namespace telegram_test;

namespace {

// Sends bytes in the given piece sizes (the last piece takes the rest), with a
// short pause between the pieces so that they arrive as separate reads.
void SendInPieces(int fd, const Bytes& bytes, std::vector<size_t> pieces)
{
    size_t at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
        const size_t n = i < pieces.size() ? std::min(pieces[i], bytes.size() - at) : bytes.size() - at;
        SendAll(fd, Bytes(bytes.begin() + at, bytes.begin() + at + n));
        at += n;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace

TEST(TelegramFrame, SendWritesTheWholeFrame)
{
    ConnectedPair<> pair(false, 0);
    ASSERT_TRUE(pair.ok());
    CQSMIIBuf& buffer = pair.connection.GetSendBuffer();
    buffer.StartCommand(4097, false);
    buffer.WriteInt32(7);
    pair.connection.Send();
    EXPECT_EQ(RecvFrame(pair.client), Frame(Hex("01100000 89 07000000")));
    EXPECT_TRUE(buffer.IsEmpty()) << "Send resets the buffer";

    // Kept for a second send.
    buffer.StartCommand(4112, false);
    pair.connection.SendBuffer(buffer, false);
    pair.connection.SendBuffer(buffer, true);
    EXPECT_EQ(RecvFrame(pair.client), Frame(Hex("10100000")));
    EXPECT_EQ(RecvFrame(pair.client), Frame(Hex("10100000")));
    EXPECT_GT(pair.connection.GetBytesSent(), 0u);
}

TEST(TelegramFrame, ReassemblesATelegramFromAnySplit)
{
    const Bytes payload = Hex("01100000 94 05000000 0102030405 91 03000000 41424300");
    const Bytes frame = Frame(payload);
    std::vector<std::vector<size_t>> splits = {
        {frame.size()},
        {3, 5},                                               // header in two pieces, payload whole
        {3, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // then one byte at a time
        {1, 1, 1, 1, 1, 1, 1, 1, frame.size()},
        {10, 7},
    };
    for (const auto& split : splits) {
        ConnectedPair<> pair(false, 0);
        ASSERT_TRUE(pair.ok());
        std::thread sender([&] { SendInPieces(pair.client, frame, split); });
        pair.connection.Receive();
        sender.join();
        CQSMIIBuf& buffer = pair.connection.GetReceiveBuffer();
        EXPECT_EQ(buffer.GetLength(), static_cast<int32_t>(payload.size()));
        EXPECT_EQ(Payload(buffer, buffer.GetLength()), payload);
    }
}

TEST(TelegramFrame, InvertedPayloadReadsAsThePlainPayload)
{
    ConnectedPair<> pair(false, 0);
    ASSERT_TRUE(pair.ok());
    ASSERT_TRUE(SendAll(pair.client, Frame(Hex("76effeff"), 0x53454301)));
    pair.connection.Receive();
    int32_t id = 0;
    EXPECT_EQ(pair.connection.GetReceiveBuffer().ReadRawInt32(id), 0);
    EXPECT_EQ(id, 0x00011089);
}

TEST(TelegramFrame, TelegramOfExactlyTheLimitIsReceived)
{
    ConnectedPair<> pair(false, 0);
    ASSERT_TRUE(pair.ok());
    Bytes payload(static_cast<size_t>(telegram::kMaxPayload), 0x5A);
    const Bytes frame = Frame(payload);
    std::thread sender([&] { SendAll(pair.client, frame); });
    pair.connection.Receive();
    sender.join();
    EXPECT_EQ(pair.connection.GetReceiveBuffer().GetLength(), telegram::kMaxPayload);
    EXPECT_EQ(pair.connection.GetReceiveBuffer().TotalLength(), telegram::kMaxTelegram);
}

// Every refused frame closes only its connection with 10054 and never grows
// the storage for a length it did not accept.
TEST(TelegramFrame, CorruptAndTruncatedFramesCloseTheConnection)
{
    for (const CorruptFrame& c : CorruptFrames())
        ExpectRefused(c, [](CIPConnection& connection) { connection.Receive(); });
}

TEST(TelegramFrame, ABadFrameLeavesOtherConnectionsAlone)
{
    ConnectedPair<> bad(false, 0);
    ConnectedPair<> good(false, 0);
    ASSERT_TRUE(bad.ok() && good.ok());
    SendAll(bad.client, Frame(Hex("01100000"), 0xDEADBEEF));
    EXPECT_THROW(bad.connection.Receive(), CIPConnectionException);
    SendAll(good.client, Frame(Hex("02100000")));
    good.connection.Receive();
    EXPECT_TRUE(good.connection.GetReceiveBuffer().ExpectInt32(4098));
}

TEST(TelegramFrame, TimedReceive)
{
    // Nothing at all: a quiet time-out, the connection stays.
    {
        ConnectedPair<> pair(false, 0);
        ASSERT_TRUE(pair.ok());
        bool timed_out = false;
        pair.connection.ReceiveTimeout(0, timed_out);
        EXPECT_TRUE(timed_out);
        EXPECT_TRUE(pair.connection.IsConnected());
        SendAll(pair.client, Frame(Hex("10100000")));
        pair.connection.ReceiveTimeout(5, timed_out);
        EXPECT_FALSE(timed_out);
        EXPECT_TRUE(pair.connection.GetReceiveBuffer().ExpectInt32(4112));
    }
    // Part of a telegram, then silence: the connection is closed, not reported as a time-out.
    for (size_t part : {size_t{3}, size_t{10}}) {
        ConnectedPair<> pair(false, 0);
        ASSERT_TRUE(pair.ok());
        const Bytes frame = Frame(Hex("01100000 89 07000000"));
        SendAll(pair.client, Bytes(frame.begin(), frame.begin() + part));
        bool timed_out = false;
        try {
            pair.connection.ReceiveTimeout(1, timed_out);
            ADD_FAILURE() << part << " bytes: reported as success";
        } catch (const CIPConnectionException& e) {
            EXPECT_EQ(e.Error(), 10060) << part;
        }
        EXPECT_FALSE(pair.connection.IsConnected()) << part;
        EXPECT_TRUE(pair.connection.GetReceiveBuffer().IsEmpty()) << part;
    }
}

TEST(TelegramFrame, PeerCloseAndUnconnectedSends)
{
    ConnectedPair<> pair(false, 0);
    ASSERT_TRUE(pair.ok());
    std::thread closer([&] { pair.CloseClient(); });
    try {
        pair.connection.Receive();
        ADD_FAILURE() << "no exception";
    } catch (const CIPConnectionException& e) {
        EXPECT_EQ(e.Error(), 10054);
        EXPECT_EQ(e.Direction(), CONNECTION_DIRECTION_RECEIVE);
        EXPECT_STREQ(e.Message(), "WSOCK RECEIVE DATA FAILED : WSAECONNRESET");
        EXPECT_EQ(e.Connection(), &pair.connection);
    }
    closer.join();
    EXPECT_FALSE(pair.connection.IsConnected());

    pair.connection.GetSendBuffer().StartCommand(4097, false);
    try {
        pair.connection.Send();
        ADD_FAILURE() << "sent on a closed connection";
    } catch (const CIPConnectionException& e) {
        EXPECT_EQ(e.Error(), 10057);
        EXPECT_EQ(e.Direction(), CONNECTION_DIRECTION_SEND);
        EXPECT_STREQ(e.Message(), "WSOCK SEND DATA FAILED : WSAENOTCONN");
    }
}

TEST(TelegramFrame, SendRawFramesTheCallersImage)
{
    ConnectedPair<> pair(false, 0);
    ASSERT_TRUE(pair.ok());
    Bytes image = Concat({Hex("0000000000000000"), Hex("03100000 8b 0500000000000000"), Hex("00000000")});
    pair.connection.SendRaw(image.data(), static_cast<int32_t>(image.size()));
    EXPECT_EQ(RecvFrame(pair.client), Frame(Hex("03100000 8b 0500000000000000")));
}

namespace {

int UdpSocket(int& port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t size = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size);
    port = ntohs(a.sin_port);
    return fd;
}

void SendDatagram(int fd, int port, const Bytes& bytes)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

}  // namespace

TEST(TelegramFrame, UdpDatagrams)
{
    CIPConnection receiver(false, 0);
    ASSERT_TRUE(receiver.BindUdp(0));
    const int port = receiver.GetLocalPort();
    int client_port = 0;
    const int client = UdpSocket(client_port);

    struct Case {
        const char* name;
        Bytes datagram;
        bool accepted;
    } cases[] = {
        {"whole frame", Frame(Hex("41100000 89 01000000")), true},
        {"inverted", Frame(Hex("be efffff"), 0x53454301), true},
        {"eleven bytes", Hex("4e464f53 0c000000 424646"), false},
        {"empty", {}, false},
        {"bad signature", Concat({Hex("00000000 10000000"), Hex("01100000"), Hex("42464f45")}), false},
        {"foreign trailer", Frame(Hex("01100000"), 0x01020304), false},
        {"longer than 1024", Frame(Bytes(1100, 0x11)), false},
    };
    for (const Case& c : cases) {
        SendDatagram(client, port, c.datagram);
        try {
            receiver.UdpReceive(port);
            EXPECT_TRUE(c.accepted) << c.name;
            EXPECT_STREQ(receiver.GetPeerAddressText(), "127.0.0.1") << c.name;
        } catch (const CUDPException& e) {
            EXPECT_FALSE(c.accepted) << c.name;
            EXPECT_EQ(e.Port(), port);
            EXPECT_STREQ(e.Message(), "UDP RECV FAILURE : WSAECONNRESET") << c.name;
        }
    }

    // Our own UDP send is a whole frame.
    receiver.GetSendBuffer().StartCommand(4160, false);
    receiver.UdpSend("127.0.0.1", client_port);
    uint8_t area[64];
    const ssize_t n = recv(client, area, sizeof area, 0);
    EXPECT_EQ(Bytes(area, area + std::max<ssize_t>(n, 0)), Frame(Hex("40100000")));
    close(client);
}

TEST(TelegramFrame, UdpSendToAnUnknownHostIsRefusedNotBroadcast)
{
    CIPConnection sender(false, 0);
    ASSERT_TRUE(sender.BindUdp(0));
    try {
        // Switches the socket to broadcasting, wherever the datagram goes.
        sender.GetSendBuffer().StartCommand(4160, false);
        sender.BroadcastSend(0x7F000001, 9);
    } catch (const CUDPException&) {
    }
    const uint64_t sent_before = sender.GetBytesSent();
    sender.GetSendBuffer().StartCommand(4160, false);
    try {
        sender.UdpSend("no-such-host.invalid", 7700);
        ADD_FAILURE() << "sent to an unknown host";
    } catch (const CUDPException& e) {
        EXPECT_EQ(e.Error(), 11001);
        EXPECT_STREQ(e.Message(), "UDP SEND FAILURE : WSAHOST_NOT_FOUND");
        EXPECT_EQ(e.Direction(), CONNECTION_DIRECTION_SEND);
    }
    EXPECT_EQ(sender.GetBytesSent(), sent_before) << "nothing left the socket";
}
