// CSocket on real loopback sockets: accepting, socket options, breaking a
// blocked call from another thread.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

#include "base/exception.h"
#include "base/ip_connection.h"
#include "base/socket.h"
#include "base/telegram_frame.h"
#include "base/tests/telegram_test_util.h"

using namespace telegram_test;

namespace {

// Reads one integer option. If getsockopt fails, value stays -1, which matches none of the values
// expected below.
int IntOption(int fd, int level, int name)
{
    int value = -1;
    socklen_t size = sizeof value;
    getsockopt(fd, level, name, &value, &size);
    return value;
}

}  // namespace

TEST(TelegramSocket, NewSocketState)
{
    CSocket socket(false, 17);
    EXPECT_STREQ(socket.GetPeerAddressText(), "SERVER");
    EXPECT_EQ(socket.GetMode(), SOCKET_MODE_NONE);
    EXPECT_FALSE(socket.IsConnected());
    EXPECT_EQ(socket.GetPeerPort(), 0);
    // The second constructor argument is the owner id, the key by which KillSocketsOfOwner finds
    // sockets.
    EXPECT_EQ(socket.GetOwnerId(), 17);
    EXPECT_EQ(socket.GetCurrentCall(), SOCKET_CALL_NONE);
}

TEST(TelegramSocket, ListenAcceptTimeOutKeepsListening)
{
    CSocket listener(false, 0);
    const auto start = std::chrono::steady_clock::now();
    // No Listen came before, so this call makes the listening socket itself. Port 0 lets the
    // system pick a free port, which GetLocalPort then tells.
    EXPECT_FALSE(listener.ListenAccept(0, 1));
    // The limit is in seconds; 900 ms leaves some slack below the full second.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    EXPECT_EQ(listener.GetListenFailure(), LISTEN_FAILED_WAIT);
    EXPECT_EQ(listener.GetMode(), SOCKET_MODE_LISTENING);
    const int client = ConnectLoopback(listener.GetLocalPort());
    ASSERT_GE(client, 0);
    // The client connected to the port of the first call, so this succeeds only if the timed-out
    // listener was kept and its queue is served.
    EXPECT_TRUE(listener.ListenAccept(0, 5));
    close(client);
}

TEST(TelegramSocket, AcceptedSocketsGetNoDelayAndKeepAlive)
{
    CSocket listener(false, 0);
    ASSERT_TRUE(listener.Listen(0));
    // The kernel completes the handshake from the listen queue, so connecting before the accept
    // does not block and one thread can play both ends.
    const int client = ConnectLoopback(listener.GetLocalPort());
    ASSERT_TRUE(listener.ListenAccept(0, 5));
    TAcceptedSocket accepted;
    ASSERT_TRUE(listener.TakeAccepted(accepted));
    EXPECT_FALSE(listener.HasPendingAccept());
    // The options are read from the raw descriptor before Attach, so they must have been set on
    // the accepting side.
    EXPECT_EQ(IntOption(accepted.socket, IPPROTO_TCP, TCP_NODELAY), 1);
    EXPECT_EQ(IntOption(accepted.socket, SOL_SOCKET, SO_KEEPALIVE), 1);
    // These are seconds and a count: after 1200 s of silence come probes 1 s apart, and 10
    // unanswered ones end the connection, about 1210 s in all.
    EXPECT_EQ(IntOption(accepted.socket, IPPROTO_TCP, TCP_KEEPIDLE), 1200);
    EXPECT_EQ(IntOption(accepted.socket, IPPROTO_TCP, TCP_KEEPINTVL), 1);
    EXPECT_EQ(IntOption(accepted.socket, IPPROTO_TCP, TCP_KEEPCNT), 10);

    CIPConnection connection(true, 0);
    // From here the connection owns the accepted descriptor; the test closes just its own client
    // end.
    connection.Attach(accepted);
    EXPECT_TRUE(connection.IsConnected());
    EXPECT_EQ(connection.GetMode(), SOCKET_MODE_CONNECTED);
    EXPECT_STREQ(connection.GetPeerAddressText(), "127.0.0.1");
    EXPECT_GT(connection.GetPeerPort(), 0);
    EXPECT_EQ(connection.TcpDisconnect(), 0);
    EXPECT_EQ(connection.GetPeerPort(), 0);
    close(client);
}

TEST(TelegramSocket, ASecondListenAcceptClosesTheUntakenClient)
{
    CSocket listener(false, 0);
    ASSERT_TRUE(listener.Listen(0));
    const int first = ConnectLoopback(listener.GetLocalPort());
    // The accepted client stays parked in the listener until TakeAccepted fetches it; here nobody
    // does before the next accept.
    ASSERT_TRUE(listener.ListenAccept(0, 5));
    const int second = ConnectLoopback(listener.GetLocalPort());
    ASSERT_TRUE(listener.ListenAccept(0, 5));
    EXPECT_TRUE(WaitForClose(first)) << "the first, never taken, was closed";
    TAcceptedSocket accepted;
    ASSERT_TRUE(listener.TakeAccepted(accepted));
    // A byte sent by the second client must come out of the taken descriptor, which proves that
    // the right one was kept.
    SendAll(second, Hex("01"));
    uint8_t byte = 0;
    EXPECT_EQ(recv(accepted.socket, &byte, 1, 0), 1);
    // This descriptor was never attached to a connection, so the test has to close it.
    close(accepted.socket);
    close(first);
    close(second);
}

TEST(TelegramSocket, KillSocketBreaksABlockedReceive)
{
    ConnectedPair<> pair(false, 4242);
    ASSERT_TRUE(pair.ok());
    std::thread killer([&] {
        // Waits until the main thread has entered the receive; an earlier kill would not test
        // breaking a call in progress.
        while (pair.connection.GetCurrentCall() != SOCKET_CALL_RECEIVE)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The return value is the number of sockets killed; one socket here carries owner id 4242.
        EXPECT_EQ(CSocket::KillSocketsOfOwner(4242), 1);
    });
    EXPECT_THROW(pair.connection.Receive(), CIPConnectionException);
    killer.join();
    EXPECT_TRUE(pair.connection.IsKilled());
    EXPECT_FALSE(pair.connection.IsConnected());
}

// Kills land at every moment of a listen that still has to make its socket; each
// must end the listen, none may leave it blocked in accept.
TEST(TelegramSocket, KillSocketEndsAListenWhereverItLands)
{
    for (int round = 0; round < 300; ++round) {
        CSocket socket(false, 0);
        std::promise<bool> result;
        std::future<bool> done = result.get_future();
        // -1 means no time limit and no client connects, so the kill is what must end this call.
        // The promise lets the main thread wait with a deadline, which join cannot do.
        std::thread listener([&] { result.set_value(socket.ListenAccept(0, -1)); });
        // Shifts the kill by 0 to 980 yields in steps of 20: rounds 7 and 57 both yield 140 times.
        // With 0 yields the kill may come before ListenAccept has begun, and it must still count.
        for (int spin = 0; spin < (round % 50) * 20; ++spin)
            std::this_thread::yield();
        socket.KillSocket();
        const bool ended = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
        if (!ended) {
            // Release the blocked accept so that the test can end.
            const int client = ConnectLoopback(socket.GetLocalPort());
            // FAIL returns from the test, and destroying a thread that is still joinable would
            // terminate the process.
            listener.join();
            close(client);
            FAIL() << "round " << round << ": the listen went on after the kill";
        }
        listener.join();
        EXPECT_FALSE(done.get()) << round;
    }
}

TEST(TelegramSocket, TimeLimitsInSecondsNeverOverflow)
{
    // Negative seconds become -1, no limit. 2147483 s is the last value whose milliseconds fit in
    // 32 bits; from 2147484 on the result is capped. 4294968 s would be 4294968000 ms, which wraps
    // to 704 in 32 bits, a plausible but far too short wait.
    const struct {
        int32_t seconds;
        int32_t ms;
    } cases[] = {{-1, -1}, {-7, -1}, {0, 0}, {2, 2000}, {2147483, 2147483000}, {2147484, INT32_MAX},
                 {4294968, INT32_MAX}, {INT32_MAX, INT32_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(CSocket::SecondsToWaitMs(c.seconds), c.ms) << c.seconds;

    // The longest limits wait like any other for what is already there.
    CSocket listener(false, 0);
    ASSERT_TRUE(listener.Listen(0));
    const int client = ConnectLoopback(listener.GetLocalPort());
    EXPECT_TRUE(listener.ListenAccept(0, INT32_MAX));
    TAcceptedSocket accepted;
    ASSERT_TRUE(listener.TakeAccepted(accepted));
    CIPConnection connection(false, 0);
    connection.Attach(accepted);
    // The payload is little endian: 01 10 00 00 is 0x1001, or 4097.
    ASSERT_TRUE(SendAll(client, Frame(Hex("01100000"))));
    bool timed_out = true;
    connection.ReceiveTimeout(INT32_MAX, timed_out);
    EXPECT_FALSE(timed_out);
    EXPECT_TRUE(connection.GetReceiveBuffer().ExpectInt32(4097));
    close(client);
}

TEST(TelegramSocket, ByteCountersAndLiveCount)
{
    // Compared as a difference, because the count covers the whole process.
    const int32_t before = CSocket::LiveSocketCount();
    {
        ConnectedPair<> pair(false, 0);
        ASSERT_TRUE(pair.ok());
        // Just one more: the listener inside ConnectedPair's constructor is gone by now, and the
        // client end is a plain descriptor.
        EXPECT_EQ(CSocket::LiveSocketCount(), before + 1);
        pair.connection.GetSendBuffer().StartCommand(4097, false);
        pair.connection.Send();
        // 8 bytes of header, 4 of command and 4 of trailer.
        EXPECT_EQ(pair.connection.GetBytesSent(), 16u);
        SendAll(pair.client, Frame(Hex("0102")));
        pair.connection.Receive();
        // Two payload bytes plus the 12 of header and trailer.
        EXPECT_EQ(pair.connection.GetBytesReceived(), 14u);
    }
    EXPECT_EQ(CSocket::LiveSocketCount(), before);
}

// The send of a thread that must not block: what the socket takes, 0 when it
// is full, -1 once the peer is gone; the counter counts what went out.
TEST(TelegramSocket, TrySendStreamNeverBlocks)
{
    ConnectedPair<> pair(false, 0);
    ASSERT_TRUE(pair.ok());
    // Small buffers on both ends let the socket fill after few chunks, as the peer reads nothing
    // during the loop.
    int small = 4096;
    setsockopt(pair.connection.GetHandle(), SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
    setsockopt(pair.client, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    const Bytes chunk(64 * 1024, 0x5A);
    uint64_t taken = 0;
    int32_t last = 1;
    for (int i = 0; i < 1000 && last != 0; ++i) {
        // May take just part of the chunk, so the sum of the results, not the number of calls,
        // tells what the peer will get.
        last = pair.connection.TrySendStream(chunk.data(), static_cast<int32_t>(chunk.size()));
        ASSERT_GE(last, 0);
        EXPECT_LE(last, static_cast<int32_t>(chunk.size()));
        taken += static_cast<uint64_t>(last);
    }
    EXPECT_EQ(last, 0) << "a full socket takes nothing and does not block";
    EXPECT_GT(taken, 0u);
    EXPECT_EQ(pair.connection.GetBytesSent(), taken);
    // The peer reads everything that was taken, byte for byte.
    std::vector<uint8_t> got(taken);
    size_t at = 0;
    // recv returns whatever has arrived, so the loop goes on until the taken amount is complete;
    // asking for more would block.
    while (at < got.size()) {
        const ssize_t n = recv(pair.client, got.data() + at, got.size() - at, 0);
        ASSERT_GT(n, 0);
        at += static_cast<size_t>(n);
    }
    EXPECT_EQ(std::count(got.begin(), got.end(), 0x5A), static_cast<std::ptrdiff_t>(taken));
    pair.CloseClient();
    int32_t after = 0;
    // The first sends after the close can still succeed, since the failure shows once the peer's
    // reset has come back. The loop allows about half a second for that.
    for (int i = 0; i < 100 && after >= 0; ++i) {
        after = pair.connection.TrySendStream(chunk.data(), 100);
        if (after >= 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(after, -1) << "a connection the peer closed fails";
}

TEST(TelegramSocket, ReadAheadServesTelegramsSentBackToBack)
{
    ConnectedPair<> pair(false, 0);
    ASSERT_TRUE(pair.ok());
    pair.connection.SetReadAhead(64);
    // Three telegrams in one write, the last one larger than the read-ahead area.
    const Bytes wire = Concat({Frame(Hex("01100000")), Frame(Hex("02100000")),
                               Frame(Concat({Hex("03100000"), Bytes(100, 7)}))});
    // The frames are 16, 16 and 116 bytes, 148 together, so the third cannot fit in 64 bytes and
    // must be put together from the area and the socket.
    ASSERT_TRUE(SendAll(pair.client, wire));
    for (int32_t command : {4097, 4098, 4099}) {
        // Starts as true so that the check below proves the call cleared it.
        bool timed_out = true;
        pair.connection.ReceiveTimeout(5, timed_out);
        ASSERT_FALSE(timed_out) << command;
        EXPECT_TRUE(pair.connection.GetReceiveBuffer().ExpectInt32(command));
    }
    EXPECT_EQ(pair.connection.GetBytesReceived(), wire.size());
    // What was read ahead counts as readable although the socket holds nothing.
    ASSERT_TRUE(SendAll(pair.client, Concat({Frame(Hex("04100000")), Frame(Hex("05100000"))})));
    // Both frames make 32 bytes and fit in the area, so this one receive can fetch the second
    // frame too.
    pair.connection.Receive();
    EXPECT_TRUE(pair.connection.GetReceiveBuffer().ExpectInt32(4100));
    EXPECT_EQ(pair.connection.WaitReadable(0), 1);
    EXPECT_TRUE(pair.connection.HasWholeFrameAhead());
    pair.connection.Receive();
    EXPECT_TRUE(pair.connection.GetReceiveBuffer().ExpectInt32(4101));
    // The area is used up and the socket is empty, so a wait of 0 reports nothing to read.
    EXPECT_EQ(pair.connection.WaitReadable(0), 0);
    EXPECT_FALSE(pair.connection.HasWholeFrameAhead());
    // Switched off, a read goes to the socket again; a closed peer ends it.
    pair.connection.SetReadAhead(0);
    pair.CloseClient();
    bool timed_out = false;
    // The close must show as an exception, not as a timeout.
    EXPECT_THROW(pair.connection.ReceiveTimeout(5, timed_out), CIPConnectionException);
}

TEST(TelegramSocket, WholeFrameIsToldByTheLengthWord)
{
    const Bytes frame = Frame(Hex("01100000"));  // 16 bytes
    struct Case {
        // Below 8 bytes the length word is incomplete, from 8 to 15 the frame is, and 17 still
        // starts with a whole frame of 16.
        size_t size;
        bool whole;
    } const cases[] = {{0, false}, {7, false}, {8, false}, {15, false}, {16, true}, {17, true}};
    for (const Case& c : cases) {
        // Copies at most the frame's 16 bytes; the resize then pads size 17 with a zero byte.
        Bytes data(frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(std::min(c.size, frame.size())));
        data.resize(c.size, 0);
        EXPECT_EQ(telegram::StartsWithWholeFrame(data.data(), data.size()), c.whole) << c.size;
    }
    Bytes bogus = frame;
    // Byte 4 is the low byte of the little-endian length, so 16 becomes 11. All 16 bytes are
    // present, so having enough data must not be sufficient.
    bogus[4] = 11;  // shorter than a frame can be
    EXPECT_FALSE(telegram::StartsWithWholeFrame(bogus.data(), bogus.size()));
}
