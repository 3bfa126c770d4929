// Listen threads and the register of socket threads, on real loopback sockets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/exception.h"
#include "base/listen_thread.h"
#include "base/socket_list_thread.h"
#include "base/tests/telegram_test_util.h"

using namespace telegram_test;

namespace {

bool WaitUntil(const std::function<bool()>& condition, int timeout_ms = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Keeps every accepted socket and counts them.
class RecordingOwner : public CWaitThreadOwner {
public:
    ~RecordingOwner() override
    {
        for (const TAcceptedSocket& s : accepted)
            close(s.socket);
    }
    void CreateSessionThread(int32_t port_kind, const TAcceptedSocket& socket) override
    {
        std::lock_guard<std::mutex> guard(mutex);
        kinds.push_back(port_kind);
        accepted.push_back(socket);
        states_seen.push_back(GetWaitThreadState(port_kind).state.load());
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> guard(mutex);
        return accepted.size();
    }
    std::mutex mutex;
    std::vector<int32_t> kinds;
    std::vector<TAcceptedSocket> accepted;
    std::vector<int32_t> states_seen;
};

// A session-like thread that waits for its stop request.
class TestSessionThread : public CSocketListThread {
public:
    TestSessionThread() : CSocketListThread(true) {}
    const char* GetTypeName() const override { return "TestSessionThread"; }
    void OnFirstLink() override { ++first_links; }
    void OnLastUnlink() override { ++last_unlinks; }
    void OnStopRequest() override { ++stop_requests; }
    std::atomic<int> first_links{0};
    std::atomic<int> last_unlinks{0};
    std::atomic<int> stop_requests{0};
    // A connection owned by this thread (its number is the owner id).
    std::unique_ptr<ConnectedPair<>> pair;

protected:
    void Execute() override { GetStopEvent().Wait(compat::kInfinite); }
};

TestSessionThread* StartSession()
{
    auto* thread = new TestSessionThread();
    thread->StartThread(false, true);
    EXPECT_TRUE(WaitUntil([&] { return FindSocketThread(thread->GetNumber()) >= 0; }));
    return thread;
}

void StopAndRelease(CSocketListThread* thread)
{
    EXPECT_TRUE(thread->TerminateAndWaitForEnd(5000));
    thread->Release();
}

}  // namespace

TEST(TelegramListen, AcceptsClientsOneAfterTheOther)
{
    RecordingOwner owner;
    CGeneralWaitThread* thread = StartWaitThread(WAIT_PORT_USER, 0, &owner, true);
    ASSERT_NE(thread, nullptr);
    EXPECT_STREQ(thread->GetTypeName(), "CUserPortWaitThread");
    EXPECT_STREQ(thread->GetPortName(), "UserPort");
    EXPECT_STREQ(thread->DisplayName().Text(), "SVR: USERPORT");
    ASSERT_TRUE(owner.GetWaitThreadState(WAIT_PORT_USER).event.Wait(5000));
    ASSERT_TRUE(WaitUntil([&] { return thread->GetListeningPort() != 0; }));
    const int port = thread->GetListeningPort();

    const int first = ConnectLoopback(port);
    const int second = ConnectLoopback(port);
    ASSERT_TRUE(first >= 0 && second >= 0);
    ASSERT_TRUE(WaitUntil([&] { return owner.Count() == 2; }));
    EXPECT_TRUE(WaitUntil([&] { return owner.GetWaitThreadState(WAIT_PORT_USER).state.load() == WAIT_STATE_WAITING; }));
    {
        std::lock_guard<std::mutex> guard(owner.mutex);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(owner.kinds[i], WAIT_PORT_USER);
            EXPECT_EQ(owner.states_seen[i], WAIT_STATE_ACCEPTED);
            EXPECT_STREQ(owner.accepted[i].peerAddress, "127.0.0.1");
            EXPECT_GT(owner.accepted[i].peerPort, 0);
        }
    }
    // The handed-over socket is a live connection.
    SendAll(first, Hex("41"));
    uint8_t byte = 0;
    EXPECT_EQ(recv(owner.accepted[0].socket, &byte, 1, 0), 1);

    EXPECT_TRUE(StopSocketThreadAndSockets(thread->GetNumber()));
    EXPECT_TRUE(thread->GetEndedEvent().Wait(5000));
    EXPECT_EQ(owner.GetWaitThreadState(WAIT_PORT_USER).state.load(), WAIT_STATE_STOPPED);
    StopAndRelease(thread);
    close(first);
    close(second);
}

TEST(TelegramListen, TerminateAloneWakesABlockedAccept)
{
    RecordingOwner owner;
    CGeneralWaitThread* thread = StartWaitThread(WAIT_PORT_SETUP, 0, &owner, true);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return owner.GetWaitThreadState(WAIT_PORT_SETUP).state.load() == WAIT_STATE_WAITING; }));
    StopAndRelease(thread);
}

TEST(TelegramListen, PortInUseEndsAPortThreadButNotAMessagePortThread)
{
    CSocket blocker(false, 0);
    ASSERT_TRUE(blocker.Listen(0));
    const int port = blocker.GetLocalPort();

    RecordingOwner owner;
    CGeneralWaitThread* user = StartWaitThread(WAIT_PORT_USER, port, &owner, true);
    CGeneralWaitThread* message = StartWaitThread(WAIT_PORT_USER_MESSAGE, port, &owner, true);
    ASSERT_TRUE(user != nullptr && message != nullptr);
    EXPECT_STREQ(message->GetPortName(), "UserMessagePort");
    EXPECT_TRUE(message->GetRetry());

    EXPECT_TRUE(user->GetEndedEvent().Wait(5000)) << "one attempt only";
    EXPECT_EQ(owner.GetWaitThreadState(WAIT_PORT_USER).state.load(), WAIT_STATE_WAITING);
    EXPECT_FALSE(message->GetEndedEvent().Wait(200)) << "keeps trying";

    // Once the port is free the message port thread listens there (it tries
    // again every 5 seconds).
    blocker.Close();
    ASSERT_TRUE(WaitUntil([&] { return message->GetListeningPort() == port; }, 12000));
    const int client = ConnectLoopback(port);
    ASSERT_GE(client, 0);
    EXPECT_TRUE(WaitUntil([&] { return owner.Count() == 1; }));
    close(client);
    StopAndRelease(message);
    user->Release();
}

// Out of descriptors, accept fails; the listen thread waits and goes on.
TEST(TelegramListen, AcceptFailingForWantOfDescriptorsIsNotTheEnd)
{
    RecordingOwner owner;
    CGeneralWaitThread* thread = StartWaitThread(WAIT_PORT_DEVICE, 0, &owner, true);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return thread->GetListeningPort() != 0; }));
    const int port = thread->GetListeningPort();

    // Two clients made before the table is full; a blocked accept may already
    // hold the number the first one gets.
    int clients[2];
    for (int& c : clients)
        ASSERT_GE(c = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0), 0);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    std::vector<int> fillers;
    rlimit low = saved;
    low.rlim_cur = static_cast<rlim_t>(clients[1] + 16);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    for (;;) {
        const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            break;
        fillers.push_back(fd);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(port));
    int connected = 0;
    for (int c : clients)
        connected += connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? 1 : 0;
    const bool failed = WaitUntil([&] { return thread->GetAcceptFailures() > 0; });
    for (int fd : fillers)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);
    ASSERT_EQ(connected, 2);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(thread->GetEndedEvent().IsSet());
    EXPECT_TRUE(WaitUntil([&] { return owner.Count() == 2; }));
    for (int c : clients)
        close(c);
    StopAndRelease(thread);
}

TEST(TelegramListen, StopSocketThreadRefusesUnknownNumbers)
{
    EXPECT_FALSE(StopSocketThread(0, true));
    EXPECT_FALSE(StopSocketThread(987654, true));
    EXPECT_EQ(FindSocketThread(987654), -1);
    CSocketListThread* thread = nullptr;
    EXPECT_FALSE(GetSocketThread(987654, thread));
    EXPECT_EQ(thread, nullptr);
}

TEST(TelegramListen, LinkAndUnlinkBackChannels)
{
    TestSessionThread* main = StartSession();
    TestSessionThread* back = StartSession();
    main->IdentityText() = "0123456789abcdef0123456789abcdef";
    EXPECT_TRUE(CheckThreadIdentity(main->GetNumber(), "0123456789abcdef0123456789abcdef"));
    EXPECT_FALSE(CheckThreadIdentity(main->GetNumber(), "0123456789abcdef0123456789abcdeF"));
    EXPECT_FALSE(CheckThreadIdentity(back->GetNumber() + 1000, ""));

    EXPECT_TRUE(LinkBackChannel(back, main->GetNumber()));
    EXPECT_TRUE(LinkBackChannel(back, main->GetNumber()));
    EXPECT_EQ(main->GetLinkCount(), 2);
    EXPECT_EQ(main->first_links.load(), 1);
    EXPECT_TRUE(main->GetLinkEvent().IsSet());
    EXPECT_EQ(main->GetLinkedBackChannel(), back->GetNumber());
    EXPECT_TRUE(back->IsLinked());

    CSocketListThread* found = nullptr;
    ASSERT_TRUE(GetSocketThread(main->GetNumber(), found));
    EXPECT_EQ(found, main);
    found->Release();

    // Unknown main thread: false, the back channel's fields stay.
    back->SetMainThreadNumber(main->GetNumber());
    EXPECT_FALSE(UnlinkBackChannel(back, 987654));
    EXPECT_TRUE(back->IsLinked());
    EXPECT_EQ(back->GetMainThreadNumber(), main->GetNumber());

    StopAndRelease(back);
    StopAndRelease(main);
}

TEST(TelegramListen, UnlinkStopsTheMainThreadAndClosesItsSockets)
{
    TestSessionThread* main = StartSession();
    TestSessionThread* back = StartSession();
    main->pair = std::make_unique<ConnectedPair<>>(false, main->GetNumber());
    ASSERT_TRUE(main->pair->ok());
    ASSERT_TRUE(LinkBackChannel(back, main->GetNumber()));
    back->SetMainThreadNumber(main->GetNumber());

    EXPECT_TRUE(UnlinkBackChannel(back, main->GetNumber()));
    EXPECT_EQ(main->last_unlinks.load(), 1);
    EXPECT_EQ(main->stop_requests.load(), 1);
    EXPECT_TRUE(main->GetEndedEvent().Wait(5000));
    EXPECT_TRUE(main->SocketsKilled());
    EXPECT_TRUE(WaitForClose(main->pair->client)) << "the main thread's socket was closed";
    EXPECT_FALSE(back->IsLinked());
    EXPECT_EQ(back->GetMainThreadNumber(), 0);
    EXPECT_FALSE(back->GetEndedEvent().IsSet());
    StopAndRelease(back);
    StopAndRelease(main);
}

TEST(TelegramListen, TheEndOfAMainThreadStopsItsBackChannel)
{
    TestSessionThread* main = StartSession();
    TestSessionThread* back = StartSession();
    ASSERT_TRUE(LinkBackChannel(back, main->GetNumber()));
    EXPECT_TRUE(main->TerminateAndWaitForEnd(5000));
    EXPECT_EQ(main->last_unlinks.load(), 1);
    EXPECT_TRUE(back->GetEndedEvent().Wait(5000));
    main->Release();
    back->Release();
}

TEST(TelegramListen, ShutdownStopsEveryThreadAndHoldsListenersBack)
{
    RecordingOwner owner;
    CGeneralWaitThread* listener = StartWaitThread(WAIT_PORT_SETUP_MESSAGE, 0, &owner, true);
    TestSessionThread* session = StartSession();
    ASSERT_TRUE(WaitUntil([&] { return listener->GetListeningPort() != 0; }));
    EXPECT_GE(GetRunningSocketThreadCount(), 2);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(ShutdownSocketThreads(true));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_TRUE(SocketThreadsShuttingDown());
    EXPECT_EQ(GetRunningSocketThreadCount(), 0);
    EXPECT_TRUE(ShutdownSocketThreads(true)) << "nothing left to stop";
    ClearSocketThreadsShuttingDown();
    StopAndRelease(listener);
    StopAndRelease(session);
}

namespace {

// A session thread whose own start-up fails before it enters the register.
class FailingStartThread : public CSocketListThread {
public:
    FailingStartThread() : CSocketListThread(true) {}
    const char* GetTypeName() const override { return "FailingStartThread"; }

protected:
    void Init() override { throw EException("no session"); }
    void Execute() override {}
};

}  // namespace

TEST(TelegramListen, AThreadThatNeverEnteredTheRegisterLeavesTheCountAlone)
{
    TestSessionThread* session = StartSession();
    const int32_t before = GetRunningSocketThreadCount();
    auto* failing = new FailingStartThread();
    ASSERT_TRUE(failing->StartThread(false, true));
    ASSERT_TRUE(failing->GetEndedEvent().Wait(5000));
    failing->Release();
    EXPECT_EQ(GetRunningSocketThreadCount(), before);
    StopAndRelease(session);
    EXPECT_EQ(GetRunningSocketThreadCount(), before - 1);
}

TEST(TelegramListen, SessionThreadCounter)
{
    const int32_t before = GetSessionThreadCount();
    IncrementSessionThreadCount();
    IncrementSessionThreadCount();
    DecrementSessionThreadCount();
    EXPECT_EQ(GetSessionThreadCount(), before + 1);
    DecrementSessionThreadCount();
}
