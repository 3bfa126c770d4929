// Helpers of the telegram tests: byte strings from hex, a connected pair of a
// real loopback TCP connection (our CIPConnection on one end, a plain socket on
// the other), and raw reads with a deadline.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/exception.h"
#include "base/ip_connection.h"
#include "base/socket.h"
#include "base/telegram_frame.h"

namespace telegram_test {

using Bytes = std::vector<uint8_t>;

// "52464f53 10000000": hex digits, spaces ignored.
inline Bytes Hex(const std::string& text)
{
    Bytes out;
    int high = -1;
    for (char c : text) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            continue;
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes Le32(uint32_t v)
{
    return Bytes{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                 static_cast<uint8_t>(v >> 24)};
}

// A whole frame around a payload with the given trailer.
inline Bytes Frame(const Bytes& payload, uint32_t trailer = telegram::kPlainTrailer)
{
    const uint32_t total = static_cast<uint32_t>(payload.size() + 12);
    return Concat({Le32(total ^ telegram::kBeginSignature), Le32(total), payload, Le32(trailer)});
}

// Streams a receive refuses: the bytes (then the peer's close when close_after),
// the error of the CIPConnectionException, or the text of the EException.
struct CorruptFrame {
    const char* name;
    Bytes bytes;
    bool close_after;
    int32_t error;
    const char* message;
};

inline std::vector<CorruptFrame> CorruptFrames()
{
    const Bytes good = Frame(Concat({Le32(4097)}));
    auto with_header = [](uint32_t word0, uint32_t word1, const Bytes& rest) {
        return Concat({Le32(word0), Le32(word1), rest});
    };
    return {
        {"bad signature", with_header(0x12345678, 16, Concat({Le32(4097), Le32(telegram::kPlainTrailer)})), false,
         10054, nullptr},
        {"length 8", with_header(8 ^ 0x534F4642, 8, {}), false, 10054, nullptr},
        {"length 11", with_header(11 ^ 0x534F4642, 11, Bytes(3)), false, 10054, nullptr},
        {"length zero", with_header(0x534F4642, 0, {}), false, 10054, nullptr},
        {"length negative", with_header(0x80000000u ^ 0x534F4642, 0x80000000u, {}), false, 10054, nullptr},
        {"length over 1 MiB", with_header(0x100001 ^ 0x534F4642, 0x100001, Bytes(1)), false, 10054, nullptr},
        {"foreign trailer", Frame(Le32(4097), 0x11223344), false, 10054, nullptr},
        {"trailer code 2", Frame(Le32(4097), 0x53454302), false, 0, "UNKNOWN CODE"},
        {"trailer code 0", Frame(Le32(4097), 0x53454300), false, 0, "UNKNOWN CODE"},
        {"closed in the header", Bytes(good.begin(), good.begin() + 5), true, 10054, nullptr},
        {"closed in the payload", Bytes(good.begin(), good.end() - 3), true, 10054, nullptr},
        {"closed before anything", {}, true, 10054, nullptr},
    };
}

inline Bytes Payload(const CTCPBuffer& buffer, int32_t length)
{
    const uint8_t* p = buffer.FrameData() + telegram::kHeaderSize;
    return Bytes(p, p + length);
}

// Writes all bytes to a plain socket.
inline bool SendAll(int fd, const Bytes& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads exactly count bytes within timeout_ms; fewer when the peer closed or time ran out.
inline Bytes RecvExactly(int fd, size_t count, int timeout_ms = 5000)
{
    Bytes out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            break;
        uint8_t chunk[4096];
        const ssize_t n = recv(fd, chunk, std::min(sizeof chunk, count - out.size()), 0);
        if (n <= 0)
            break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

// One whole frame: the header, then the rest by its length.
inline Bytes RecvFrame(int fd, int timeout_ms = 5000)
{
    Bytes header = RecvExactly(fd, 8, timeout_ms);
    if (header.size() < 8)
        return header;
    uint32_t total;
    std::memcpy(&total, header.data() + 4, 4);
    Bytes rest = RecvExactly(fd, total - 8, timeout_ms);
    header.insert(header.end(), rest.begin(), rest.end());
    return header;
}

// True when the peer closed the connection within timeout_ms (reads and drops data).
inline bool WaitForClose(int fd, int timeout_ms = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left)) <= 0)
            return false;
        uint8_t chunk[256];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n <= 0)
            return true;
    }
}

inline int ConnectLoopback(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    // A connect to a free loopback port can land on itself (source port equal
    // to the target port); that is no listener.
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 && local.sin_port == a.sin_port) {
        close(fd);
        return -1;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

// A connection of ours (any CIPConnection type) attached to an accepted
// loopback socket, and the plain client socket at the other end.
template <class Connection = CIPConnection>
struct ConnectedPair {
    Connection connection;
    int client = -1;

    template <class... Args>
    explicit ConnectedPair(Args&&... args) : connection(std::forward<Args>(args)...)
    {
        CSocket listener(false, 0);
        if (!listener.Listen(0))
            return;
        client = ConnectLoopback(listener.GetLocalPort());
        TAcceptedSocket accepted;
        if (client >= 0 && listener.ListenAccept(0, 5) && listener.TakeAccepted(accepted))
            connection.Attach(accepted);
    }
    ~ConnectedPair()
    {
        if (client >= 0)
            close(client);
    }
    bool ok() const { return client >= 0 && connection.IsConnected(); }
    void CloseClient()
    {
        if (client >= 0)
            close(client);
        client = -1;
    }
};

// A fresh pair whose peer sent the case's bytes (and closed, when the case
// says so): receive(connection) must refuse them with the case's exception,
// close the connection and grow nothing for a length it refused.
template <class Receive>
void ExpectRefused(const CorruptFrame& c, Receive receive)
{
    ConnectedPair<> pair(false, 0);
    ASSERT_TRUE(pair.ok());
    ASSERT_TRUE(SendAll(pair.client, c.bytes)) << c.name;
    if (c.close_after)
        shutdown(pair.client, SHUT_WR);
    try {
        receive(pair.connection);
        ADD_FAILURE() << c.name << ": accepted";
    } catch (const CIPConnectionException& e) {
        EXPECT_EQ(e.Error(), c.error) << c.name;
        EXPECT_EQ(e.Direction(), CONNECTION_DIRECTION_RECEIVE) << c.name;
        EXPECT_STREQ(e.Message(), "WSOCK RECEIVE DATA FAILED : WSAECONNRESET") << c.name;
    } catch (const EException& e) {
        ASSERT_NE(c.message, nullptr) << c.name << ": " << e.Message();
        EXPECT_STREQ(e.Message(), c.message) << c.name;
    }
    EXPECT_FALSE(pair.connection.IsConnected()) << c.name;
    EXPECT_TRUE(pair.connection.GetReceiveBuffer().IsEmpty()) << c.name;
    EXPECT_LE(pair.connection.GetReceiveBuffer().CommittedSize(), 4096u) << c.name;
    EXPECT_TRUE(WaitForClose(pair.client)) << c.name << ": the peer sees the close";
}

}  // namespace telegram_test
