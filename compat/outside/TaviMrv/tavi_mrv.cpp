// Stand-in of the bridge to the recording product's servers: one thread per
// server of the direct list keeps its TCP connection and reads its frames.
#include "tavi_mrv.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// Serves twice: as the pause between attempts and as the limit of a single attempt. A server that
// does not answer is thus tried about every ten seconds.
constexpr auto kRetryInterval = std::chrono::seconds(5);
// Holds in both directions: TaviMrv_DistributeAction drops longer buffers, and ReadFrames ends the
// connection on a longer frame.
constexpr uint32_t kMaxFrame = 1024 * 1024;
// An array and not a pointer, so that sizeof minus 1 gives the prefix length, 3, in
// TaviMrvTest_RevealPassword.
constexpr const char kStoredPrefix[] = "M1:";

// ---- stored password form ----

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Standard Base64: three bytes form a 24-bit value that is cut into four 6-bit indexes. "Ma" gives
// 0x4D6100, the indexes 19, 22 and 4, and so "TWE=".
std::string Encode64(const std::string& in) {
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        // The cast to uint8_t keeps a negative char from spreading its sign bits over the rest of
        // the value.
        uint32_t v = static_cast<uint8_t>(in[i]) << 16;
        if (i + 1 < in.size()) v |= static_cast<uint8_t>(in[i + 1]) << 8;
        if (i + 2 < in.size()) v |= static_cast<uint8_t>(in[i + 2]);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += i + 2 < in.size() ? kAlphabet[v & 63] : '=';
    }
    return out;
}

// Strict inverse of Encode64: a length that is no multiple of four, a foreign character or
// misplaced padding fails. On failure out may hold the groups decoded so far. An empty text
// decodes to an empty one.
bool Decode64(const std::string& in, std::string& out) {
    if (in.size() % 4 != 0) return false;
    out.clear();
    for (size_t i = 0; i < in.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (size_t k = 0; k < 4; ++k) {
            const char c = in[i + k];
            // strchr would find the terminating zero of the alphabet for '\0' and yield index 64,
            // hence the separate test.
            const char* at = c != '\0' ? std::strchr(kAlphabet, c) : nullptr;
            // Padding counts just in the last two places of the last group. It shifts in six zero
            // bits so that the bytes end up in their usual position: "TWE=" has one pad and gives
            // two bytes.
            if (c == '=' && i + 4 == in.size() && k >= 2) {
                ++pad;
                v <<= 6;
                continue;
            }
            if (at == nullptr || pad > 0) return false;
            v = (v << 6) | static_cast<uint32_t>(at - kAlphabet);
        }
        out += static_cast<char>((v >> 16) & 0xFF);
        if (pad < 2) out += static_cast<char>((v >> 8) & 0xFF);
        if (pad < 1) out += static_cast<char>(v & 0xFF);
    }
    return true;
}

// ---- registered callbacks and what the tests read back ----

struct Callbacks {
    // Each callback is paired with the context it gets as its first argument. Both are set and
    // fetched under g_lock, so a pair is never mixed.
    void* ConnectionContext = nullptr;
    TaviMrvConnectionCallback Connection = nullptr;
    void* ActionContext = nullptr;
    TaviMrvActionCallback Action = nullptr;
    void* EventStateContext = nullptr;
    TaviMrvEventStateCallback EventState = nullptr;
    void* WarningContext = nullptr;
    TaviMrvMessageCallback Warning = nullptr;
    void* ErrorContext = nullptr;
    TaviMrvMessageCallback Error = nullptr;
};

// An own copy of a caller's record, so the caller may release its texts after the call.
struct ServerEntry {
    std::string Alias, Host, User, Password;
    int32_t Words[11] = {};  // record words 4 to 14

    // Decides in ReplaceServers whether a running connection is kept. A change in any field, even
    // one the connection does not use, such as the password, ends it and starts a new one.
    bool operator==(const ServerEntry& o) const {
        return Alias == o.Alias && Host == o.Host && User == o.User && Password == o.Password &&
               std::equal(std::begin(Words), std::end(Words), std::begin(o.Words));
    }
};

ServerEntry EntryOf(const TaviMrvServerRecord& r) {
    // Null texts become empty ones, since a std::string cannot be built from null.
    auto text = [](const char* s) { return std::string(s != nullptr ? s : ""); };
    ServerEntry e{text(r.Alias), text(r.Host), text(r.User), text(r.Password), {}};
    const int32_t words[11] = {r.DeactivateLiveCheck,  r.DeactivateEcho,          r.Reserved,
                               r.DialUpConnection,     r.DialUpBroadcastAware,    r.DialUpKeepAlive,
                               r.DialUpKeepAliveTime,  r.DialUpKeepAliveRetrigger, r.DialUpCPATimeSettings,
                               r.DialUpCPAConnection, r.DialUpCPAConnectionInterval};
    std::copy(std::begin(words), std::end(words), std::begin(e.Words));
    return e;
}

std::string EntryText(const ServerEntry& e) {
    std::string line = e.Alias + "|" + e.Host + "|" + e.User + "|" + e.Password;
    // Gives alias, host, user, password and the eleven words, separated by bars, on one line.
    for (int32_t w : e.Words) line += "|" + std::to_string(w);
    return line + "\n";
}

class Connection;

// Not recursive, and not to be held while a callback runs or a connection is stopped: connection
// threads take it in Raise, and Stop waits for those threads.
std::mutex g_lock;  // everything below
Callbacks g_callbacks;
// Shared pointers let a call go on using a connection that is taken off the list meanwhile.
std::vector<std::shared_ptr<Connection>> g_connections;  // the direct list in order
std::string g_dialUpText;
bool g_failoverActive = false;
std::vector<std::string> g_calls;
std::vector<std::pair<std::string, std::string>> g_distributed;

// The caller holds g_lock.
void Called(const std::string& what) { g_calls.push_back(what); }

// Calls the callback of a slot with its context, outside the lock.
template <class Callback, class... Args>
void Raise(void* Callbacks::*context_slot, Callback Callbacks::*callback_slot, Args... args) {
    // Copied together under the lock and called after it, so a callback may itself call functions
    // that take g_lock. A callback that was just replaced can therefore still be entered with its
    // old context, which has to stay valid for that long.
    void* context;
    Callback callback;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        context = g_callbacks.*context_slot;
        callback = g_callbacks.*callback_slot;
    }
    if (callback != nullptr) callback(context, args...);
}

// Run reports 2 when connected, 1 after a failed attempt and 0 when a connection has ended.
void RaiseConnection(const char* server, int32_t state) {
    Raise(&Callbacks::ConnectionContext, &Callbacks::Connection, server, state);
}

void RaiseMessage(bool error, int32_t code, const char* text) {
    if (error) {
        Raise(&Callbacks::ErrorContext, &Callbacks::Error, code, text);
    } else {
        Raise(&Callbacks::WarningContext, &Callbacks::Warning, code, text);
    }
}

// The buffer is passed on without a copy and, for received frames, is freed after the callback
// returns.
void RaiseAction(const char* server, const void* buffer, int32_t length, int32_t flag) {
    Raise(&Callbacks::ActionContext, &Callbacks::Action, server, buffer, length, flag);
}

// "address:port" into a socket address; false for any other host text.
bool ParseHost(const std::string& host, sockaddr_in& address) {
    // The last colon separates the port, and both sides must be non-empty: "box:7000" passes,
    // "box", ":7000" and "box:" do not.
    const size_t colon = host.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= host.size()) return false;
    const std::string port_text = host.substr(colon + 1);
    // Digits only and at most five of them, so std::stoi below can neither throw nor overflow.
    // 70000 gets through here and is refused by the range test.
    if (port_text.find_first_not_of("0123456789") != std::string::npos || port_text.size() > 5) return false;
    const int port = std::stoi(port_text);
    if (port <= 0 || port > 65535) return false;
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    const std::string name = host.substr(0, colon);
    // A numeric address needs no lookup; other names are resolved, and the first IPv4 result is
    // taken.
    if (inet_pton(AF_INET, name.c_str(), &address.sin_addr) == 1) return true;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
    address.sin_addr = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

// One server's connection and its thread.
class Connection {
public:
    // The thread starts in the body, when Entry and all members with their initial values are in
    // place for Run.
    explicit Connection(ServerEntry entry) : Entry(std::move(entry)) {
        m_thread = std::thread([this] { Run(); });
    }
    ~Connection() { Stop(); }

    // Ends the thread; a connected server reports 0 when report is set.
    void Stop(bool report = false) {
        {
            // Setting the flag and shutting the socket down under one lock leaves no gap in which
            // Run could publish a socket unnoticed.
            std::lock_guard<std::mutex> lock(m_stateLock);
            // A second call returns at once, without waiting for the thread and without changing
            // the report choice of the first.
            if (m_stopping) return;
            m_stopping = true;
            m_reportOnStop = report;
            // Shutdown wakes a blocked recv but keeps the descriptor; the thread closes it itself,
            // so the number cannot be reused while it is still reading.
            if (m_fd >= 0) ::shutdown(m_fd, SHUT_RDWR);
        }
        m_wake.notify_all();
        // Joined without m_stateLock, which Run needs on its way out. Stop must not run on the
        // connection's own thread, so a callback raised there must not remove its server from the
        // list.
        if (m_thread.joinable()) m_thread.join();
    }

    bool IsConnected() {
        std::lock_guard<std::mutex> lock(m_stateLock);
        return m_connected;
    }

    // Until the first attempt to connect has been reported (or the thread stops).
    void WaitFirstAttempt() {
        std::unique_lock<std::mutex> lock(m_stateLock);
        // Attempted comes after the callbacks, so on return the first result has been delivered,
        // be it a success or a failure.
        m_wake.wait(lock, [this] { return m_attempted || m_stopping; });
    }

    bool Send(const void* data, int32_t length) {
        // Held for the whole frame, so that frames of two senders do not mix. Run also takes it
        // before closing, which keeps fd valid during the loop below.
        std::lock_guard<std::mutex> send(m_sendLock);
        int fd;
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            if (!m_connected) return false;
            fd = m_fd;
        }
        std::string frame(4, '\0');
        const uint32_t n = static_cast<uint32_t>(length);
        // Length first, four bytes little-endian: 300 is sent as 2C 01 00 00. ReadFrames expects
        // the same form.
        for (int i = 0; i < 4; ++i) frame[i] = static_cast<char>((n >> (8 * i)) & 0xFF);
        frame.append(static_cast<const char*>(data), static_cast<size_t>(length));
        size_t at = 0;
        while (at < frame.size()) {
            // send may take just a part, hence the loop. MSG_NOSIGNAL makes a closed peer an error
            // return in place of a SIGPIPE that would end the process.
            const ssize_t put = ::send(fd, frame.data() + at, frame.size() - at, MSG_NOSIGNAL);
            if (put <= 0) {
                ::shutdown(fd, SHUT_RDWR);  // the reader reports the loss
                return false;
            }
            at += static_cast<size_t>(put);
        }
        return true;
    }

    // Constant after construction, so other threads read it without a lock.
    const ServerEntry Entry;

private:
    // The thread's loop: connect, report, read until the connection ends, report, pause, start
    // again. It leaves when m_stopping is seen.
    void Run() {
        for (;;) {
            if (Stopping()) return;
            const int fd = Connect();
            if (fd < 0) {
                // An attempt cut short by Stop is not a failure of the server and is not reported.
                if (Stopping()) return;
                RaiseConnection(Entry.Alias.c_str(), 1);
                const std::string text = "connect to " + Entry.Alias + " failed";
                RaiseMessage(false, 1, text.c_str());
                Attempted();
            } else {
                bool stopped = false;
                {
                    std::lock_guard<std::mutex> lock(m_stateLock);
                    // Stop may have run after Connect gave up m_fd, when it had no socket to shut
                    // down. Checking under the same lock that publishes the socket catches that
                    // case; otherwise ReadFrames could block and Stop would wait for it.
                    stopped = m_stopping;
                    if (!stopped) {
                        m_fd = fd;
                        m_connected = true;
                    }
                }
                if (stopped) {
                    ::close(fd);
                    return;
                }
                RaiseConnection(Entry.Alias.c_str(), 2);
                Attempted();
                ReadFrames(fd);
                bool report;
                {
                    // Waits for a Send in progress before the descriptor is closed. The order,
                    // send lock and then state lock, is the same as in Send and must stay so, or
                    // the two could deadlock.
                    std::lock_guard<std::mutex> send(m_sendLock);
                    std::lock_guard<std::mutex> lock(m_stateLock);
                    m_connected = false;
                    m_fd = -1;
                    ::close(fd);
                    // A loss is always reported; an end through Stop just when it was asked for.
                    // The callback runs after both locks are released.
                    report = !m_stopping || m_reportOnStop;
                }
                if (report) RaiseConnection(Entry.Alias.c_str(), 0);
            }
            std::unique_lock<std::mutex> lock(m_stateLock);
            // The pause also follows a lost connection, and Stop cuts it short.
            if (m_wake.wait_for(lock, kRetryInterval, [this] { return m_stopping; })) return;
        }
    }

    bool Stopping() {
        std::lock_guard<std::mutex> lock(m_stateLock);
        return m_stopping;
    }

    void Attempted() {
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            // Stays set, so later attempts change nothing for WaitFirstAttempt.
            m_attempted = true;
        }
        m_wake.notify_all();
    }

    // Gives a connected, blocking socket that the caller must close, or -1 with nothing left open.
    int Connect() {
        sockaddr_in address;
        if (!ParseHost(Entry.Host, address)) return -1;
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            m_fd = fd;  // Stop() may interrupt the attempt
            // Stop may have come before m_fd was set and so missed this socket.
            if (m_stopping) {
                m_fd = -1;
                ::close(fd);
                return -1;
            }
        }
        // Non-blocking, so that Stop() is seen while the peer does not answer.
        const int flags = ::fcntl(fd, F_GETFL, 0);
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
        bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        // EINPROGRESS is the normal answer of a non-blocking connect; any other error ends the
        // attempt.
        if (!ok && errno == EINPROGRESS) {
            const auto deadline = std::chrono::steady_clock::now() + kRetryInterval;
            while (!Stopping() && std::chrono::steady_clock::now() < deadline) {
                pollfd p{fd, POLLOUT, 0};
                // Waits in slices of 200 ms, so that a stop is noticed within about that time. A
                // slice without a result or an interrupted one goes round again.
                const int ready = ::poll(&p, 1, 200);
                if (ready < 0 && errno != EINTR) break;
                if (ready > 0) {
                    int error = 0;
                    socklen_t size = sizeof error;
                    // Writable just means that the attempt is over; SO_ERROR tells whether it
                    // succeeded.
                    ok = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
                    break;
                }
            }
        }
        ::fcntl(fd, F_SETFL, flags);
        std::lock_guard<std::mutex> lock(m_stateLock);
        // Takes the socket out of Stop's reach before it is closed or handed to Run, which
        // publishes it again as connected.
        m_fd = -1;
        if (!ok || m_stopping) {
            ::close(fd);
            return -1;
        }
        // Without Nagle's delay a small frame is sent at once and not held back to be joined with
        // the next.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return fd;
    }

    static bool ReadExactly(int fd, void* data, size_t size) {
        size_t at = 0;
        while (at < size) {
            const ssize_t got = ::recv(fd, static_cast<char*>(data) + at, size - at, 0);
            // 0 means that the peer closed, a negative value an error or the shutdown by Stop;
            // both end the connection.
            if (got <= 0) return false;
            at += static_cast<size_t>(got);
        }
        return true;
    }

    void ReadFrames(int fd) {
        for (;;) {
            uint8_t head[4];
            if (!ReadExactly(fd, head, sizeof head)) return;
            // The top byte is widened before the shift, because 128 or more shifted by 24 does not
            // fit an int. 2C 01 00 00 gives 300.
            const uint32_t length = head[0] | (head[1] << 8) | (head[2] << 16) | (static_cast<uint32_t>(head[3]) << 24);
            if (length == 0 || length > kMaxFrame) return;  // not a frame of ours: drop the connection
            std::string data(length, '\0');
            if (!ReadExactly(fd, data.data(), length)) return;
            RaiseAction(Entry.Alias.c_str(), data.data(), static_cast<int32_t>(length), 0);
        }
    }

    // Guards the flags and m_fd. Where both locks are needed, m_sendLock is taken first.
    std::mutex m_stateLock;
    std::mutex m_sendLock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    bool m_reportOnStop = false;
    bool m_connected = false;
    bool m_attempted = false;
    // -1 whenever there is no socket that Stop may shut down.
    int m_fd = -1;
    std::thread m_thread;
};

// Returns the full length, not the copied one, so a caller can see that its buffer was too small:
// "server" into 4 bytes gives "ser" and 6. A null buffer just asks for the length.
int32_t CopyText(const std::string& text, char* buffer, int32_t capacity) {
    if (buffer != nullptr && capacity > 0) {
        const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    return static_cast<int32_t>(text.size());
}

void CopyField(char (&field)[64], const std::string& text) { CopyText(text, field, sizeof field); }

// Replaces the direct list; the connections that end are stopped outside the lock.
void ReplaceServers(std::vector<ServerEntry> entries, bool report) {
    std::vector<std::shared_ptr<Connection>> ending;
    std::vector<std::shared_ptr<Connection>> added;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        std::vector<std::shared_ptr<Connection>> kept;
        std::vector<std::shared_ptr<Connection>> old = std::move(g_connections);
        for (ServerEntry& entry : entries) {
            // Equal entries keep their running connection: from A, B to B, C, B goes on, C is
            // started and A ends.
            auto same = std::find_if(old.begin(), old.end(),
                                     [&](const std::shared_ptr<Connection>& c) { return c && c->Entry == entry; });
            if (same != old.end()) {
                kept.push_back(std::move(*same));
                // Taken out of the old list, so each old connection serves one entry; a duplicate
                // entry gets a connection of its own.
                old.erase(same);
            } else {
                kept.push_back(std::make_shared<Connection>(std::move(entry)));
                added.push_back(kept.back());
            }
        }
        g_connections = std::move(kept);
        ending = std::move(old);
    }
    // Under g_lock this could deadlock, since the thread being joined may be waiting for that lock
    // in Raise. As Stop joins, the last reports have been delivered when this loop ends.
    for (auto& connection : ending) connection->Stop(report);
    const char* wait = std::getenv("HALCYRA_TAVIMRV_WAIT_FIRST_ATTEMPT");
    if (wait != nullptr && std::strcmp(wait, "1") == 0) {
        // Waits for the new connections alone; the kept ones have their first attempt behind them
        // or under way.
        for (auto& connection : added) connection->WaitFirstAttempt();
    }
}

template <class Context, class Callback>
void Register(const char* what, Context& slot, Callback& callback_slot, void* context, Callback callback) {
    // One lock for context, callback and log entry; a null callback switches the reports off.
    std::lock_guard<std::mutex> lock(g_lock);
    slot = context;
    callback_slot = callback;
    Called(std::string(what) + (callback != nullptr ? " set" : " none"));
}

}  // namespace

extern "C" {

void TaviMrv_DistributeAction(const char* server, const void* buffer, int32_t length) {
    if (buffer == nullptr || length <= 0 || static_cast<uint32_t>(length) > kMaxFrame) return;
    const std::string name = server != nullptr ? server : "";
    std::vector<std::shared_ptr<Connection>> targets;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Recorded whether or not a server matches or is connected.
        g_distributed.emplace_back(name, std::string(static_cast<const char*>(buffer), static_cast<size_t>(length)));
        for (auto& c : g_connections) {
            // No name means every server; otherwise each entry whose alias matches, ignoring case.
            if (name.empty() || strcasecmp(c->Entry.Alias.c_str(), name.c_str()) == 0) targets.push_back(c);
        }
    }
    // Sent outside g_lock, as send can block. A server that is not connected misses the action;
    // nothing is queued for it.
    for (auto& c : targets) c->Send(buffer, length);
}

bool TaviMrv_PasswordToStoredForm(const char* password, char* stored) {
    if (stored == nullptr) return false;
    const std::string form = kStoredPrefix + Encode64(password != nullptr ? password : "");
    // The caller's buffer must hold 64 bytes. With prefix and terminator 60 characters of Base64
    // remain, so 45 bytes of password fit and 46 do not.
    if (form.size() + 1 > 64) {
        stored[0] = '\0';
        return false;
    }
    std::memcpy(stored, form.c_str(), form.size() + 1);
    return true;
}

bool TaviMrv_GetFailoverInfo(int32_t index, TaviMrvFailoverRecord* record) {
    if (record == nullptr || index < 0) return false;
    std::shared_ptr<Connection> server;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // The index follows the order of the list last set, so it can mean another server after a
        // change.
        if (static_cast<size_t>(index) >= g_connections.size()) return false;
        server = g_connections[static_cast<size_t>(index)];
    }
    std::memset(record, 0, sizeof *record);
    const bool connected = server->IsConnected();
    record->Index = index;
    CopyField(record->PrimaryDVR, server->Entry.Alias);
    record->PrimaryValue = connected ? 1 : 0;
    record->PrimaryChannel = index + 1;
    // Cuts the port off at the last colon; a host without a colon is copied whole. CopyField keeps
    // at most 63 characters.
    CopyField(record->PrimaryIP, server->Entry.Host.substr(0, server->Entry.Host.rfind(':')));
    record->Flag = connected ? 1 : 0;
    return true;
}

void TaviMrv_SetActionCallback(void* context, TaviMrvActionCallback callback) {
    Register("SetActionCallback", g_callbacks.ActionContext, g_callbacks.Action, context, callback);
}

void TaviMrv_SetConnectionCallback(void* context, TaviMrvConnectionCallback callback) {
    Register("SetConnectionCallback", g_callbacks.ConnectionContext, g_callbacks.Connection, context, callback);
}

void TaviMrv_SetErrorCallback(void* context, TaviMrvMessageCallback callback) {
    Register("SetErrorCallback", g_callbacks.ErrorContext, g_callbacks.Error, context, callback);
}

void TaviMrv_SetEventStateCallback(void* context, TaviMrvEventStateCallback callback) {
    Register("SetEventStateCallback", g_callbacks.EventStateContext, g_callbacks.EventState, context, callback);
}

void TaviMrv_SetWarningCallback(void* context, TaviMrvMessageCallback callback) {
    Register("SetWarningCallback", g_callbacks.WarningContext, g_callbacks.Warning, context, callback);
}

void TaviMrv_SetServerList(const TaviMrvServerRecord* servers, int32_t count) {
    std::vector<ServerEntry> entries;
    // A null list or a count below one gives an empty list, which ends all connections.
    for (int32_t i = 0; servers != nullptr && i < count; ++i) entries.push_back(EntryOf(servers[i]));
    {
        std::lock_guard<std::mutex> lock(g_lock);
        Called("SetServerList " + std::to_string(entries.size()));
    }
    // With reporting on, each connected server that drops out raises state 0 before this returns.
    ReplaceServers(std::move(entries), true);
}

void TaviMrv_SetDialUpSettings(const TaviMrvDialUpSettings* settings, const TaviMrvServerRecord* servers,
                               int32_t count) {
    // The settings are just kept as text for TaviMrvTest_Settings; no connection is made for
    // dial-up servers. Action codes 5 and 7 begin the line as "codes 5,7 | 2", where 2 is
    // ActionCount.
    std::string text = "codes";
    if (settings != nullptr) {
        for (int32_t i = 0; settings->Actions != nullptr && i < settings->ActionCount; ++i) {
            text += (i == 0 ? " " : ",") + std::to_string(settings->Actions[i]);
        }
        text += " |";
        const int32_t words[] = {settings->ActionCount,      settings->WorkerThreads, settings->LimitActionCount,
                                 settings->LimitTimeDepth,   settings->CPAResponseWindow,
                                 settings->CPAThreshold};
        for (int32_t w : words) text += " " + std::to_string(w);
        for (int32_t d : settings->CPADays) text += " " + std::to_string(d);
        text += " " + std::to_string(settings->Reserved);
    }
    text += "\n";
    for (int32_t i = 0; servers != nullptr && i < count; ++i) text += "dial-up " + EntryText(EntryOf(servers[i]));
    std::lock_guard<std::mutex> lock(g_lock);
    g_dialUpText = text;
    Called("SetDialUpSettings " + std::to_string(servers != nullptr ? count : 0));
}

void TaviMrv_SetFailoverActive(bool active) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Kept for TaviMrvTest_Settings; connections and TaviMrv_GetFailoverInfo do not depend on it.
    g_failoverActive = active;
    Called(std::string("SetFailoverActive ") + (active ? "1" : "0"));
}

void TaviMrv_Shutdown(void) {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        Called("Shutdown");
        g_dialUpText.clear();
    }
    // Ends all connections without state 0 reports. Callbacks, recorded calls and the failover
    // flag stay, and a new server list can be set afterwards.
    ReplaceServers({}, false);
}

void TaviMrvTest_RaiseConnection(const char* server, int32_t state) { RaiseConnection(server, state); }

// Goes the way of a received frame, but the callback runs on the caller's thread.
void TaviMrvTest_RaiseAction(const char* server, const void* buffer, int32_t length, int32_t flag) {
    RaiseAction(server, buffer, length, flag);
}

void TaviMrvTest_RaiseEventStates(int32_t count, const void* states) {
    Raise(&Callbacks::EventStateContext, &Callbacks::EventState, count, states);
}

void TaviMrvTest_RaiseWarning(int32_t code, const char* text) { RaiseMessage(false, code, text); }

void TaviMrvTest_RaiseError(int32_t code, const char* text) { RaiseMessage(true, code, text); }

int32_t TaviMrvTest_Calls(char* buffer, int32_t capacity) {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        for (const std::string& call : g_calls) text += call + "\n";
    }
    return CopyText(text, buffer, capacity);
}

void TaviMrvTest_Clear(void) {
    std::lock_guard<std::mutex> lock(g_lock);
    // Indexes of TaviMrvTest_Distributed start at 0 again; settings and connections are untouched.
    g_calls.clear();
    g_distributed.clear();
}

int32_t TaviMrvTest_Settings(char* buffer, int32_t capacity) {
    std::string text;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        for (auto& c : g_connections) text += EntryText(c->Entry);
        // Empty means never set or cleared by TaviMrv_Shutdown; a set text has at least the
        // "codes" line.
        text += "dial-up settings " + (g_dialUpText.empty() ? std::string("none\n") : g_dialUpText);
        text += std::string("failover ") + (g_failoverActive ? "1" : "0") + "\n";
    }
    return CopyText(text, buffer, capacity);
}

int32_t TaviMrvTest_Distributed(int32_t index, char* server, int32_t server_capacity, void* buffer,
                                int32_t capacity) {
    std::lock_guard<std::mutex> lock(g_lock);
    // -1 tells the end of the list, so a caller can count up from 0 until it appears.
    if (index < 0 || static_cast<size_t>(index) >= g_distributed.size()) return -1;
    const auto& [name, bytes] = g_distributed[static_cast<size_t>(index)];
    CopyText(name, server, server_capacity);
    if (buffer != nullptr && capacity > 0) {
        // Raw bytes without a terminating zero, cut to the capacity; the return value is the full
        // length.
        std::memcpy(buffer, bytes.data(), std::min(bytes.size(), static_cast<size_t>(capacity)));
    }
    return static_cast<int32_t>(bytes.size());
}

bool TaviMrvTest_RevealPassword(const char* stored, char* password, int32_t capacity) {
    if (stored == nullptr || std::strncmp(stored, kStoredPrefix, sizeof kStoredPrefix - 1) != 0) return false;
    std::string plain;
    // On a bad form the password buffer is left as it was. A password cut by the capacity still
    // returns true.
    if (!Decode64(stored + sizeof kStoredPrefix - 1, plain)) return false;
    CopyText(plain, password, capacity);
    return true;
}

}  // extern "C"
