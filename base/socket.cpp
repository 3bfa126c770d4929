#include "base/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/uio.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/basic_string.h"
#include "base/debug_out.h"
#include "base/exception.h"
#include "base/ptr_vector.h"
#include "base/telegram_frame.h"
#include "compat/socket_errors.h"

namespace {

struct stSockList {
    CSocket* socket;
    int32_t ownerId;
};

using CSockList = CTPtrVector<stSockList, 64, 64>;

CSockList& SockList()
{
    static CSockList* list = new CSockList();  // lives to the end of the process
    return *list;
}

// Holds the lock of the socket register for a scope.
class CAutoLockSockList : public CAutoLock<CSockList> {
public:
    CAutoLockSockList() : CAutoLock<CSockList>(SockList()) {}
};

std::atomic<int32_t> g_liveSockets{0};

sockaddr_in MakeAddress(uint32_t address, int32_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    a.sin_port = htons(static_cast<uint16_t>(port));
    return a;
}

void SetNoDelay(int fd)
{
    const int on = 1;
    if (setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0)
        DebugOutError("\n\n\n ####  NAGLE FAILED ####\n\n");
}

bool SetKeepAliveValues(int fd)
{
    const int on = 1;
    const int idle = SOCKET_KEEPALIVE_IDLE_MS / 1000;
    const int interval = SOCKET_KEEPALIVE_INTERVAL_MS < 1000 ? 1 : SOCKET_KEEPALIVE_INTERVAL_MS / 1000;
    const int probes = SOCKET_KEEPALIVE_PROBES;
    return setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
           setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
           setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 &&
           setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0;
}

void CloseDescriptor(int fd)
{
    if (fd < 0)
        return;
    shutdown(fd, SHUT_RDWR);
    close(fd);
}

}  // namespace

void FormatIPv4(uint32_t address, char (&text)[SOCKET_ADDRESS_TEXT_SIZE])
{
    in_addr a{};
    a.s_addr = htonl(address);
    if (inet_ntop(AF_INET, &a, text, SOCKET_ADDRESS_TEXT_SIZE) == nullptr)
        text[0] = 0;
}

CSocket::CSocket(bool keep_alive, int32_t owner_id)
    : m_mode(SOCKET_MODE_NONE),
      m_peerAddressValue(0),
      m_boundPort(0),
      m_acceptPending(false),
      m_acceptedSocket(INVALID_SOCKET_HANDLE),
      m_peerPort(0),
      m_peerAddress{},
      m_ownerId(owner_id),
      m_currentCall(SOCKET_CALL_NONE),
      m_bytesSent(0),
      m_bytesReceived(0),
      m_handle(INVALID_SOCKET_HANDLE),
      m_keepAlive(keep_alive),
      m_connected(false),
      m_killed(false),
      m_lastError(0),
      m_listenFailure(LISTEN_FAILED_NONE)
{
    std::strcpy(m_peerAddress, "SERVER");
    CAutoLockSockList lock;
    g_liveSockets.fetch_add(1);
    SockList().Add(new stSockList{this, owner_id});
}

void CSocket::Unregister()
{
    CAutoLockSockList lock;
    CSockList& list = SockList();
    for (int32_t slot = list.First(), n = list.Count(); n > 0 && slot >= 0; --n) {
        stSockList* entry = list.Get(slot);
        if (entry != nullptr && entry->socket == this) {
            list.Remove(slot);
            delete entry;
            break;
        }
        slot = list.Next(slot);
    }
}

CSocket::~CSocket()
{
    try {
        CAutoLockSockList lock;
        Unregister();
        Close();
        g_liveSockets.fetch_sub(1);
    } catch (...) {
        DebugOutError("UNHANDLED EXCEPTION ~CSocket");
    }
}

int32_t CSocket::LiveSocketCount() { return g_liveSockets.load(); }

void CSocket::Fail() { m_lastError = compat::LastSocketError(); }

void CSocket::ClearPeer()
{
    m_peerAddressValue = 0;
    m_peerPort = 0;
    std::memset(m_peerAddress, 0, sizeof m_peerAddress);
}

bool CSocket::CreateAndBind(int type, int32_t port)
{
    const int fd = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Fail();
        return false;
    }
    // TCP and UDP ports alike (a UDP port is then shared with sockets bound to
    // one address of the host, as the redundancy peers on one machine need).
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in a = MakeAddress(INADDR_ANY, port);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
        Fail();
        close(fd);
        return false;
    }
    m_handle.store(fd);
    m_boundPort = port;
    return true;
}

bool CSocket::BindTcp(int32_t port)
{
    Close();
    if (!CreateAndBind(SOCK_STREAM, port))
        return false;
    m_mode = SOCKET_MODE_LISTENING;
    SetNoDelay(m_handle.load());
    return true;
}

bool CSocket::BindUdp(int32_t port)
{
    ClearPeer();
    Close();
    if (!CreateAndBind(SOCK_DGRAM, port))
        return false;
    m_mode = SOCKET_MODE_UDP;
    return true;
}

bool CSocket::BindUdpAny()
{
    Close();
    if (!CreateAndBind(SOCK_DGRAM, 0))
        return false;
    m_mode = SOCKET_MODE_UDP;
    return true;
}

int32_t CSocket::GetLocalPort() const
{
    const int fd = m_handle.load();
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    socklen_t size = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0)
        return 0;
    return ntohs(a.sin_port);
}

bool CSocket::ListenAccept(int32_t port, int32_t timeout_seconds)
{
    m_listenFailure = LISTEN_FAILED_NONE;
    if (m_acceptPending) {
        std::lock_guard<std::mutex> guard(m_handleLock);
        CloseDescriptor(m_acceptedSocket);
        m_acceptedSocket = INVALID_SOCKET_HANDLE;
        m_acceptPending = false;
    }
    // A killed socket stays dead: listening again would undo the kill.
    if (m_killed.load()) {
        m_lastError = compat::kWsaENotConn;
        m_listenFailure = LISTEN_FAILED_ACCEPT;
        return false;
    }
    if (!Listen(port))
        return false;
    // A kill that came while the socket was being made found no descriptor to
    // shut down; once the descriptor is there, a later kill shuts it down.
    if (m_killed.load()) {
        m_lastError = compat::kWsaENotConn;
        m_listenFailure = LISTEN_FAILED_ACCEPT;
        return false;
    }
    const int fd = m_handle.load();
    m_currentCall = SOCKET_CALL_ACCEPT;
    if (timeout_seconds != -1) {
        const int32_t ready = WaitReadable(SecondsToWaitMs(timeout_seconds));
        if (ready <= 0) {
            m_currentCall = SOCKET_CALL_NONE;
            m_listenFailure = LISTEN_FAILED_WAIT;
            return false;
        }
    }
    sockaddr_in peer{};
    socklen_t size = sizeof peer;
    int accepted;
    do {
        accepted = accept4(fd, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
    } while (accepted < 0 && errno == EINTR && !m_killed.load());
    m_currentCall = SOCKET_CALL_NONE;
    if (accepted < 0) {
        Fail();
        m_listenFailure = LISTEN_FAILED_ACCEPT;
        return false;
    }
    m_peerAddressValue = ntohl(peer.sin_addr.s_addr);
    FormatIPv4(m_peerAddressValue, m_peerAddress);
    m_peerPort = ntohs(peer.sin_port);
    {
        // KillSocket reads the pending socket from another thread.
        std::lock_guard<std::mutex> guard(m_handleLock);
        m_acceptedSocket = accepted;
        m_acceptPending = true;
    }
    SetNoDelay(accepted);
    SetKeepAliveValues(accepted);
    return true;
}

bool CSocket::Listen(int32_t port)
{
    if (m_mode == SOCKET_MODE_NONE && !BindTcp(port)) {
        m_listenFailure = LISTEN_FAILED_BIND;
        return false;
    }
    if (listen(m_handle.load(), SOMAXCONN) != 0) {
        Fail();
        m_listenFailure = LISTEN_FAILED_BIND;
        return false;
    }
    return true;
}

bool CSocket::TakeAccepted(TAcceptedSocket& accepted)
{
    accepted.socket = m_acceptedSocket;
    accepted.peerPort = m_peerPort;
    std::memcpy(accepted.peerAddress, m_peerAddress, sizeof accepted.peerAddress);
    accepted.peerAddress[SOCKET_ADDRESS_TEXT_SIZE - 1] = 0;
    std::lock_guard<std::mutex> guard(m_handleLock);
    const bool had = m_acceptPending;
    m_acceptedSocket = INVALID_SOCKET_HANDLE;
    m_acceptPending = false;
    return had;
}

void CSocket::Attach(const TAcceptedSocket& accepted)
{
    Close();
    m_handle.store(accepted.socket);
    m_peerPort = accepted.peerPort;
    std::memcpy(m_peerAddress, accepted.peerAddress, sizeof m_peerAddress);
    m_peerAddress[SOCKET_ADDRESS_TEXT_SIZE - 1] = 0;
    in_addr a{};
    m_peerAddressValue = inet_pton(AF_INET, m_peerAddress, &a) == 1 ? ntohl(a.s_addr) : 0;
    m_connected = true;
    if (m_keepAlive) {
        const int on = 1;
        if (setsockopt(accepted.socket, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0)
            throw EException("KEEP ALIVE FAILED");
    }
    m_mode = SOCKET_MODE_CONNECTED;
}

void CSocket::Close()
{
    std::lock_guard<std::mutex> guard(m_handleLock);
    if (m_mode == SOCKET_MODE_LISTENING && m_acceptPending) {
        DebugOutNotice("\n>>>> DEST: WARNING CLOSING UNUSED SOCKET <<<<\n\n");
        CloseDescriptor(m_acceptedSocket);
        m_acceptedSocket = INVALID_SOCKET_HANDLE;
        m_acceptPending = false;
    }
    m_mode = SOCKET_MODE_NONE;
    m_connected = false;
    m_aheadAt = m_aheadEnd = 0;
    const int fd = m_handle.exchange(INVALID_SOCKET_HANDLE);
    CloseDescriptor(fd);
}

int32_t CSocket::TcpDisconnect()
{
    try {
        if (m_mode == SOCKET_MODE_NONE && !m_connected)
            return 0;
        {
            std::lock_guard<std::mutex> guard(m_handleLock);
            CloseDescriptor(m_handle.exchange(INVALID_SOCKET_HANDLE));
        }
        m_mode = SOCKET_MODE_NONE;
        m_connected = false;
        ClearPeer();
    } catch (...) {
        DebugOutError("EXCEPTION CSocket::TcpDisconnect\n");
        DebugOutError("m_hSocket = %d\n", m_handle.load());
    }
    return 0;
}

int32_t CSocket::TcpConnect(const char* host, int32_t port)
{
    Close();
    ClearPeer();
    if (m_killed.load())
        return m_lastError = compat::kWsaEShutdown;
    uint32_t address = 0;
    if (host != nullptr && strcasecmp(host, "localhost") == 0)
        address = INADDR_LOOPBACK;
    else if (!ResolveHostName(host, address))
        return m_lastError = compat::kWsaHostNotFound;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        Fail();
        return m_lastError;
    }
    {
        std::lock_guard<std::mutex> guard(m_handleLock);
        m_handle.store(fd);
    }
    // A kill that came before the descriptor was published found nothing to shut down.
    if (m_killed.load()) {
        Close();
        return m_lastError = compat::kWsaEShutdown;
    }
    const sockaddr_in to = MakeAddress(address, port);
    int error = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        error = errno;
        while (error == EINPROGRESS || error == EINTR) {
            if (m_killed.load()) {
                error = ESHUTDOWN;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            const int r = poll(&p, 1, 100);
            if (r < 0 && errno != EINTR) {
                error = errno;
                break;
            }
            if (r > 0) {
                socklen_t size = sizeof error;
                if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
                    error = errno;
                if (m_killed.load())
                    error = ESHUTDOWN;
                break;
            }
        }
    }
    if (error != 0) {
        Close();
        m_lastError = compat::WinsockErrorFromErrno(error);
        return m_lastError;
    }
    const int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    SetNoDelay(fd);
    if (m_keepAlive && !SetKeepAliveValues(fd)) {
        Fail();
        Close();
        return m_lastError;
    }
    m_peerAddressValue = address;
    FormatIPv4(address, m_peerAddress);
    m_peerPort = port;
    m_mode = SOCKET_MODE_CONNECTED;
    m_connected = true;
    return 0;
}

bool CSocket::KillSocket()
{
    m_killed.store(true);
    try {
        CAutoLockSockList lock;
        std::lock_guard<std::mutex> guard(m_handleLock);
        const int fd = m_handle.load();
        if (fd >= 0)
            shutdown(fd, SHUT_RDWR);
        if (m_acceptPending && m_acceptedSocket >= 0)
            shutdown(m_acceptedSocket, SHUT_RDWR);
    } catch (...) {
        DebugOutError("EXCEPTION IN KILLSOCKET\n");
    }
    try {
        OnKilled();
    } catch (...) {
        DebugOutError("EXCEPTION IN KILLSOCKET\n");
    }
    return true;
}

int32_t CSocket::KillSocketsOfOwner(int32_t owner_id)
{
    CAutoLockSockList lock;
    CSockList& list = SockList();
    int32_t killed = 0;
    list.ForEach([&](stSockList* entry) {
        if (entry != nullptr && entry->ownerId == owner_id) {
            entry->socket->KillSocket();
            ++killed;
        }
    });
    return killed;
}

int32_t CSocket::SendStream(const void* data, int32_t length)
{
    m_currentCall = SOCKET_CALL_SEND;
    ssize_t sent;
    do {
        sent = send(m_handle.load(), data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        Fail();
    } else {
        m_bytesSent += static_cast<uint64_t>(length);
        if (send(m_handle.load(), data, 0, MSG_NOSIGNAL) < 0) {
            Fail();
            sent = -1;
        }
    }
    m_currentCall = SOCKET_CALL_NONE;
    return static_cast<int32_t>(sent);
}

int32_t CSocket::TrySendStream(const void* data, int32_t length)
{
    ssize_t sent;
    do {
        sent = send(m_handle.load(), data, static_cast<size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    m_bytesSent += static_cast<uint64_t>(sent);
    return static_cast<int32_t>(sent);
}

int64_t CSocket::TrySendGather(const iovec* pieces, int32_t count)
{
    msghdr header{};
    header.msg_iov = const_cast<iovec*>(pieces);
    header.msg_iovlen = static_cast<size_t>(count);
    ssize_t sent;
    do {
        sent = sendmsg(m_handle.load(), &header, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    m_bytesSent += static_cast<uint64_t>(sent);
    return sent;
}

int32_t CSocket::TryReceiveStream(void* area, int32_t length, bool& closed)
{
    closed = false;
    ssize_t got;
    do {
        got = recv(m_handle.load(), area, static_cast<size_t>(length), MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return 0;
        Fail();
        return -1;
    }
    closed = got == 0;
    m_bytesReceived += static_cast<uint64_t>(got);
    return static_cast<int32_t>(got);
}

int32_t CSocket::ReceiveStream(void* area, int32_t length)
{
    if (length <= 0)
        return 0;
    if (m_aheadEnd > m_aheadAt) {
        const size_t n = std::min(static_cast<size_t>(length), m_aheadEnd - m_aheadAt);
        std::memcpy(area, m_readAhead.get() + m_aheadAt, n);
        m_aheadAt += n;
        return static_cast<int32_t>(n);
    }
    // A short read takes what is there into the read-ahead area instead.
    const bool ahead = static_cast<size_t>(length) < m_readAheadSize;
    void* into = ahead ? static_cast<void*>(m_readAhead.get()) : area;
    const size_t size = ahead ? m_readAheadSize : static_cast<size_t>(length);
    m_currentCall = SOCKET_CALL_RECEIVE;
    ssize_t got;
    do {
        got = recv(m_handle.load(), into, size, 0);
    } while (got < 0 && errno == EINTR && !m_killed.load());
    m_currentCall = SOCKET_CALL_NONE;
    if (got < 0) {
        Fail();
        return -1;
    }
    m_bytesReceived += static_cast<uint64_t>(got);
    if (!ahead || got == 0)
        return static_cast<int32_t>(got);
    m_aheadAt = 0;
    m_aheadEnd = static_cast<size_t>(got);
    return ReceiveStream(area, length);
}

bool CSocket::HasWholeFrameAhead() const
{
    return telegram::StartsWithWholeFrame(m_readAhead.get() + m_aheadAt, m_aheadEnd - m_aheadAt);
}

void CSocket::SetReadAhead(int32_t size)
{
    // What was read ahead already stays readable.
    const size_t kept = m_aheadEnd - m_aheadAt;
    const size_t length = std::max(static_cast<size_t>(size > 0 ? size : 0), kept);
    // Not cleared: only what a read brings is ever touched, so an idle
    // connection's area costs no memory.
    std::unique_ptr<uint8_t[]> area(length > 0 ? new uint8_t[length] : nullptr);
    if (kept > 0)
        std::memcpy(area.get(), m_readAhead.get() + m_aheadAt, kept);
    m_readAhead = std::move(area);
    m_readAheadSize = length;
    m_aheadAt = 0;
    m_aheadEnd = kept;
}

int32_t CSocket::SendDatagram(const void* data, int32_t length, uint32_t address, int32_t port)
{
    if (m_mode == SOCKET_MODE_NONE && !BindUdpAny())
        return -1;
    m_bytesSent += static_cast<uint64_t>(length);
    return SendTo(data, length, address, port);
}

int32_t CSocket::SendBroadcastDatagram(const void* data, int32_t length, uint32_t address, int32_t port)
{
    if (m_mode == SOCKET_MODE_NONE && !BindUdpAny())
        return -1;
    if (m_mode == SOCKET_MODE_UDP) {
        const int on = 1;
        if (setsockopt(m_handle.load(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
            DebugOutError("ACTIVATE BROADCASTING FAILED\n");
    }
    return SendTo(data, length, address, port);
}

int32_t CSocket::SendTo(const void* data, int32_t length, uint32_t address, int32_t port)
{
    m_currentCall = SOCKET_CALL_SEND_DATAGRAM;
    const sockaddr_in to = MakeAddress(address, port);
    const ssize_t sent = sendto(m_handle.load(), data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&to), sizeof to);
    m_currentCall = SOCKET_CALL_NONE;
    if (sent < 0)
        Fail();
    return static_cast<int32_t>(sent);
}

int32_t CSocket::ReceiveDatagram(int32_t port, void* area, int32_t length)
{
    if (m_mode == SOCKET_MODE_NONE && !BindUdp(port))
        return 0;
    m_currentCall = SOCKET_CALL_RECEIVE_DATAGRAM;
    sockaddr_in from{};
    socklen_t size = sizeof from;
    ssize_t got;
    do {
        got = recvfrom(m_handle.load(), area, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&from),
                       &size);
    } while (got < 0 && errno == EINTR && !m_killed.load());
    m_currentCall = SOCKET_CALL_NONE;
    if (got < 0) {
        Fail();
        ClearPeer();
        return -1;
    }
    m_bytesReceived += static_cast<uint64_t>(got);
    m_peerAddressValue = ntohl(from.sin_addr.s_addr);
    FormatIPv4(m_peerAddressValue, m_peerAddress);
    m_peerPort = ntohs(from.sin_port);
    return static_cast<int32_t>(got);
}

int32_t CSocket::WaitReadable(int32_t timeout_ms)
{
    if (m_aheadEnd > m_aheadAt)
        return 1;
    const int fd = m_handle.load();
    if (fd < 0) {
        m_lastError = compat::kWsaENotConn;
        return -1;
    }
    pollfd p{fd, POLLIN, 0};
    int r;
    do {
        r = poll(&p, 1, timeout_ms);
    } while (r < 0 && errno == EINTR && !m_killed.load());
    if (r < 0) {
        Fail();
        return -1;
    }
    return r > 0 ? 1 : 0;
}

int32_t CSocket::SecondsToWaitMs(int32_t seconds)
{
    if (seconds < 0)
        return -1;
    const int64_t ms = static_cast<int64_t>(seconds) * 1000;
    return ms > INT32_MAX ? INT32_MAX : static_cast<int32_t>(ms);
}

int32_t CSocket::GetPeerPort() const { return m_connected ? m_peerPort : 0; }

uint32_t CSocket::ResolveHost(const char* text)
{
    uint32_t address = 0;
    return ResolveHostName(text, address) ? address : 0xFFFFFFFFu;
}

bool ResolveHostName(const char* text, uint32_t& address)
{
    if (text == nullptr || *text == 0)
        return false;
    in_addr a{};
    if (inet_pton(AF_INET, text, &a) == 1) {
        address = ntohl(a.s_addr);
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &result) != 0 || result == nullptr)
        return false;
    address = ntohl(reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr);
    freeaddrinfo(result);
    return true;
}

bool GetLocalAddressText(CBasicString& text)
{
    char host[257] = {};
    if (gethostname(host, sizeof host - 1) != 0)
        return false;
    uint32_t address = 0;
    if (!ResolveHostName(host, address))
        return false;
    char dotted[SOCKET_ADDRESS_TEXT_SIZE];
    FormatIPv4(address, dotted);
    text = dotted;
    return true;
}
