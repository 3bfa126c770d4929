// CSocket: one IPv4 TCP or UDP socket with the listening, accepting, sending and
// receiving primitives under the telegram buffers, its byte counters, and the
// process-wide register of sockets through which another thread can break a
// connection whose owner is blocked (KillSocket).
//
// Addresses are IPv4 in host byte order. The primitives return the byte count
// or -1 like the system calls they wrap; LastError() then holds the Winsock
// number of the failure (compat/socket_errors.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct iovec;

// Modes.
constexpr int32_t SOCKET_MODE_NONE = 0;
constexpr int32_t SOCKET_MODE_LISTENING = 1;
constexpr int32_t SOCKET_MODE_UDP = 2;
constexpr int32_t SOCKET_MODE_CONNECTED = 3;

// What the socket's owner is blocked in.
constexpr int32_t SOCKET_CALL_NONE = 0;
constexpr int32_t SOCKET_CALL_RECEIVE = 1;
constexpr int32_t SOCKET_CALL_SEND = 2;
constexpr int32_t SOCKET_CALL_RECEIVE_DATAGRAM = 3;
constexpr int32_t SOCKET_CALL_SEND_DATAGRAM = 4;
constexpr int32_t SOCKET_CALL_ACCEPT = 5;

// Where ListenAccept failed.
constexpr int32_t LISTEN_FAILED_NONE = 0;
constexpr int32_t LISTEN_FAILED_BIND = 1;    // socket, bind or listen
constexpr int32_t LISTEN_FAILED_WAIT = 2;    // time limit ran out
constexpr int32_t LISTEN_FAILED_ACCEPT = 3;  // accept itself

constexpr int32_t SOCKET_ADDRESS_TEXT_SIZE = 16;
constexpr int32_t INVALID_SOCKET_HANDLE = -1;

// Keep-alive values of accepted sockets: probes after 20 minutes of silence,
// then every 500 ms (Linux counts whole seconds: 1 s), 10 probes.
constexpr int32_t SOCKET_KEEPALIVE_IDLE_MS = 1200000;
constexpr int32_t SOCKET_KEEPALIVE_INTERVAL_MS = 500;
constexpr int32_t SOCKET_KEEPALIVE_PROBES = 10;

// An accepted connection handed from a listening socket to its new owner.
struct TAcceptedSocket {
    int32_t socket = INVALID_SOCKET_HANDLE;
    int32_t peerPort = 0;
    char peerAddress[SOCKET_ADDRESS_TEXT_SIZE] = {};
};

class CSocket {
public:
    CSocket(bool keep_alive, int32_t owner_id);
    virtual ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // Called by KillSocket.
    virtual void OnKilled() {}

    bool BindTcp(int32_t port);
    bool BindUdp(int32_t port);
    // UDP on a port the system chooses.
    bool BindUdpAny();

    // Binds (when not bound yet) and listens; ListenAccept's first steps.
    bool Listen(int32_t port);
    // Waits for one client (timeout in seconds, -1: no limit) and keeps its
    // socket pending; a pending one nobody took is closed first.
    bool ListenAccept(int32_t port, int32_t timeout_seconds);
    bool TakeAccepted(TAcceptedSocket& accepted);
    // Makes this socket the connected end of an accepted connection. Throws
    // EException "KEEP ALIVE FAILED" when keep-alive cannot be switched on.
    void Attach(const TAcceptedSocket& accepted);

    void Close();
    int32_t TcpDisconnect();
    // Connects to host ("localhost", a dotted address or a host name) and port:
    // 0 or the Winsock number of the failure (11001 for a name that does not
    // resolve, 10058 for a killed socket). A kill from another thread ends a
    // connect under way.
    int32_t TcpConnect(const char* host, int32_t port);
    // Lets a killed socket connect again (its owner starts a new attempt).
    void ClearKilled() { m_killed.store(false); }
    // From another thread: breaks whatever the owner is blocked in. The owner
    // closes the descriptor itself, so its number is never reused under it.
    bool KillSocket();

    int32_t SendStream(const void* data, int32_t length);
    // One send without blocking (and without SendStream's closing empty
    // send): the bytes the socket took (0 when it had no room), or -1 on an
    // error, which is left to the next blocking send to report.
    int32_t TrySendStream(const void* data, int32_t length);
    // The same for pieces gathered in one call (at most IOV_MAX of them): the
    // bytes the socket took of them, 0 when it had no room, -1 on an error.
    int64_t TrySendGather(const struct iovec* pieces, int32_t count);
    int32_t ReceiveStream(void* area, int32_t length);
    // One receive without blocking: the bytes read (0 when none were there,
    // with closed set when the peer has closed), or -1 on an error.
    int32_t TryReceiveStream(void* area, int32_t length, bool& closed);
    // With a size: a stream read shorter than it takes whatever the connection
    // holds, up to size bytes, in one call, and later reads are served from
    // that first (WaitReadable counts it as readable). 0 switches it off.
    void SetReadAhead(int32_t size);
    // True when the read-ahead area holds the whole next telegram frame, so the
    // next command is read without asking the system.
    bool HasWholeFrameAhead() const;
    int32_t SendDatagram(const void* data, int32_t length, uint32_t address, int32_t port);
    int32_t SendBroadcastDatagram(const void* data, int32_t length, uint32_t address, int32_t port);
    int32_t ReceiveDatagram(int32_t port, void* area, int32_t length);

    // 1 when the socket is readable (or has an error or hang-up) within
    // timeout_ms (-1: no limit), 0 on time-out, -1 on failure.
    int32_t WaitReadable(int32_t timeout_ms);
    // A time limit in seconds as milliseconds for WaitReadable: -1 stays -1,
    // limits beyond what int32 milliseconds hold become the largest one.
    static int32_t SecondsToWaitMs(int32_t seconds);

    // A dotted address, else the first IPv4 address of the host name, else 0xFFFFFFFF.
    static uint32_t ResolveHost(const char* text);

    int32_t GetPeerPort() const;
    const char* GetPeerAddressText() const { return m_peerAddress; }
    uint32_t GetPeerAddress() const { return m_peerAddressValue; }
    int32_t GetMode() const { return m_mode; }
    bool IsConnected() const { return m_connected; }
    int32_t GetHandle() const { return m_handle.load(); }
    int32_t GetBoundPort() const { return m_boundPort; }
    // The port the socket is bound to as the system reports it (0 when none).
    int32_t GetLocalPort() const;
    int32_t GetOwnerId() const { return m_ownerId; }
    int32_t GetCurrentCall() const { return m_currentCall.load(); }
    uint64_t GetBytesSent() const { return m_bytesSent; }
    uint64_t GetBytesReceived() const { return m_bytesReceived; }
    bool IsKilled() const { return m_killed.load(); }
    bool HasPendingAccept() const { return m_acceptPending; }
    // Winsock number of the last failed primitive, and where ListenAccept failed.
    int32_t GetLastError() const { return m_lastError; }
    int32_t GetListenFailure() const { return m_listenFailure; }

    // Sockets alive in the process.
    static int32_t LiveSocketCount();
    // Calls KillSocket on every registered socket of an owner; returns how many.
    // Takes the register's lock.
    static int32_t KillSocketsOfOwner(int32_t owner_id);

protected:
    // Leaves the register (once; later calls do nothing). Every class below
    // CSocket calls it first in its destructor: a register walk on another
    // thread must not call into a socket whose destruction has begun.
    void Unregister();

private:
    void ClearPeer();
    void Fail();
    bool CreateAndBind(int type, int32_t port);
    int32_t SendTo(const void* data, int32_t length, uint32_t address, int32_t port);

    int32_t m_mode;
    uint32_t m_peerAddressValue;
    int32_t m_boundPort;
    bool m_acceptPending;
    int32_t m_acceptedSocket;
    int32_t m_peerPort;
    char m_peerAddress[SOCKET_ADDRESS_TEXT_SIZE];
    int32_t m_ownerId;
    std::atomic<int32_t> m_currentCall;
    uint64_t m_bytesSent;
    uint64_t m_bytesReceived;
    std::unique_ptr<uint8_t[]> m_readAhead;
    size_t m_readAheadSize = 0;
    size_t m_aheadAt = 0;
    size_t m_aheadEnd = 0;
    std::atomic<int32_t> m_handle;
    std::mutex m_handleLock;  // close and shutdown of the descriptors
    bool m_keepAlive;
    bool m_connected;
    std::atomic<bool> m_killed;
    int32_t m_lastError;
    int32_t m_listenFailure;
};

// ResolveHost as a test: false for an unknown name.
bool ResolveHostName(const char* text, uint32_t& address);
// The host's name resolved to its first IPv4 address, dotted.
class CBasicString;
bool GetLocalAddressText(CBasicString& text);
// Dotted text of a host-order address into a 16-byte area.
void FormatIPv4(uint32_t address, char (&text)[SOCKET_ADDRESS_TEXT_SIZE]);
