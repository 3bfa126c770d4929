// The back-channel thread against the scripted peer: control telegrams are
// answered on the way, the asynchronous-command telegram, the peer's disconnect.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "procapi/buffer_pool.h"
#include "procapi/client_errors.h"
#include "test_connection.h"
#include "test_support.h"

using namespace std::chrono_literals;

namespace {

const std::string kSyncParamError =
    "ffffffff" + Int32Field(0) + Int32Field(0) + StringField("SYNC PARAM ERROR");

// A connection logged in on both channels of the peer.
class BackChannel : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fake.Started());
        connection = std::make_unique<TTestConnection>(fake.MainPort(), fake.BackPort());
        int32_t kind = 0;
        auto connect =
            std::async(std::launch::async, [&] { return connection->Connect(SysadminParams(), kind, false); });
        ASSERT_EQ(ServeLogin(fake, 21, true).size(), 3u);
        ASSERT_EQ(connect.get(), CONNECT_OUTCOME_CONNECTED);
        ASSERT_NE(connection->Back(), nullptr);
    }

    // Closes the connection, confirming its disconnect when it is still open.
    void TearDown() override
    {
        auto gone = std::async(std::launch::async, [&] { connection.reset(); });
        if (gone.wait_for(300ms) != std::future_status::ready) {
            fake.Recv("main", 2);
            fake.Ask("send main w:0");
        }
        gone.wait();
    }

    // Sends on the back channel and returns the client's reply payload.
    std::string Exchange(const std::string& fields)
    {
        EXPECT_EQ(fake.Ask("send back " + fields), "ok");
        return fake.Recv("back", 10);
    }

    FakeServer fake;
    std::unique_ptr<TTestConnection> connection;
};

}  // namespace

TEST_F(BackChannel, InquiryAndPingAreAnswered)
{
    std::string inquiry = "00000000" + StringField("Quandrel GmbH") + StringField("Quasmere II") + StringField("") +
                          StringField("");
    for (int32_t value : {0, 6, 0, 5, 1, 0, 0, 0, 0, 0, 0, 0, 0})
        inquiry += Int32Field(value);
    EXPECT_EQ(Exchange("w:01ff0001"), inquiry);
    EXPECT_EQ(Exchange("w:01ff0020"), Int32Field(0));
}

TEST_F(BackChannel, TimeSampleRequests)
{
    EXPECT_EQ(Exchange("w:fe000006 i:0"), kSyncParamError);
    EXPECT_EQ(Exchange("w:fe000006 i:51"), kSyncParamError);
    EXPECT_TRUE(LogCapture::Instance().WaitFor("RESYNCHRONISATION ERROR"));
    // A count followed by more bytes is refused as well.
    EXPECT_EQ(Exchange("w:fe000006 i:1 i:1"), kSyncParamError);

    for (int32_t count : {1, 50}) {
        SCOPED_TRACE(count);
        EXPECT_EQ(fake.Ask("send back w:fe000006 i:" + std::to_string(count)), "ok");
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const int64_t today = std::chrono::duration_cast<std::chrono::hours>(now).count() / 24 + 719163;
        for (int32_t sample = 0; sample < count; ++sample) {
            const std::string reply = Exchange("w:ff000005");
            ASSERT_EQ(reply.size(), 26u) << reply;
            EXPECT_EQ(reply.substr(0, 10), "000000008c");
            const uint32_t day = static_cast<uint32_t>(std::stoul(reply.substr(24, 2) + reply.substr(22, 2) +
                                                                   reply.substr(20, 2) + reply.substr(18, 2),
                                                               nullptr, 16));
            EXPECT_NEAR(static_cast<double>(day), static_cast<double>(today), 1.0);
        }
    }
    // The channel still serves afterwards.
    EXPECT_EQ(Exchange("w:01ff0020"), Int32Field(0));
}

TEST_F(BackChannel, AsyncCommandTelegram)
{
    LogCapture& log = LogCapture::Instance();
    // An unknown qualifier fails and is answered as failed.
    EXPECT_EQ(Exchange("w:01ff0014 q:5 w:01ff0019"), "03000000");
    EXPECT_TRUE(log.WaitFor("UNKNOWN ASYNC CMD QUALIFIER\n"));
    EXPECT_TRUE(log.WaitFor("PROCESS ASYNC COMMAND FAILED:   CMD: ff0014\n"));
    // An answer for no registered command changes nothing; a cancel reaches its handler.
    EXPECT_EQ(fake.Ask("send back w:00ff0014 q:9 w:00ff0016"), "ok");
    EXPECT_EQ(fake.Ask("send back w:00ff0014 q:4660 w:01ff0017"), "ok");
    EXPECT_TRUE(log.WaitFor("CANCEL ASYNC COMMAND PROCESSING NOT AVAILABLE FOR CMD: [4660]\n"));
    EXPECT_EQ(fake.Ask("send back w:00ff0014 q:1 w:00ff0015 w:00001234"), "ok");
    EXPECT_TRUE(log.WaitFor("ASYNC COMMAND PROCESSING NOT AVAILABLE FOR CMD: [4660]\n"));
    // A truncated one fails.
    EXPECT_EQ(Exchange("w:01ff0014 x:0102"), "03000000");
    EXPECT_EQ(Exchange("w:01ff0020"), Int32Field(0));
}

TEST_F(BackChannel, OtherCommandsGoToTheSubclass)
{
    // Not handled by the plain thread: answered as failed when an answer is wanted.
    EXPECT_EQ(Exchange("w:01001234 i:1"), "03000000");
    EXPECT_TRUE(LogCapture::Instance().WaitFor("SYNC COMMAND PROCESSING NOT AVAILABLE FOR CMD: [4660]\n"));
    EXPECT_TRUE(LogCapture::Instance().WaitFor("PROCESS COMMAND FAILED:   CMD: 1234\n"));
}

TEST_F(BackChannel, PeerDisconnectEndsTheThreadOnce)
{
    TTestBackThread* back = connection->Back();
    EXPECT_EQ(Exchange("w:01ff0005"), "00000000");
    ASSERT_TRUE(back->GetEndedEvent().Wait(5000));
    EXPECT_EQ(back->disconnects.load(), 1);
    EXPECT_TRUE(LogCapture::Instance().WaitFor(">>> MESSAGE CLIENT DISCONNECTED <<<"));
    EXPECT_EQ(fake.Recv("back", 5), "closed");
}

// The peer closing the back channel is an ordinary end and logged as the
// disconnect; a reset stays an exception.
TEST_F(BackChannel, PeerCloseIsLoggedAsDisconnectAndAResetAsException)
{
    struct Case {
        const char* how;
        const char* logged;
        const char* not_logged;
    };
    for (const Case& c : {Case{"close", ">>> MESSAGE CLIENT DISCONNECTED <<<", "EXCEPTION IN MESSAGE THREAD"},
                          Case{"reset", "EXCEPTION IN MESSAGE THREAD: WSOCK RECEIVE DATA FAILED",
                               ">>> MESSAGE CLIENT DISCONNECTED <<<"}}) {
        SCOPED_TRACE(c.how);
        if (connection == nullptr) SetUp();
        LogCapture::Instance().Clear();
        TTestBackThread* back = connection->Back();
        ASSERT_EQ(fake.Ask(std::string(c.how) + " back"), "ok");
        ASSERT_TRUE(back->GetEndedEvent().Wait(5000));
        EXPECT_EQ(back->disconnects.load(), 1);
        EXPECT_TRUE(LogCapture::Instance().WaitFor(c.logged));
        EXPECT_FALSE(LogCapture::Instance().Contains(c.not_logged));
        TearDown();
        connection.reset();
    }
}

// Disconnect: the back thread ends, the main channel sends its disconnect.
TEST_F(BackChannel, DisconnectStopsTheBackThread)
{
    auto bye = std::async(std::launch::async, [&] { connection->Disconnect(); });
    EXPECT_EQ(fake.Recv("main"), "0500ff01");
    fake.Ask("send main w:0");
    ASSERT_EQ(bye.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(connection->BackThread(), nullptr);
    EXPECT_FALSE(connection->Connected());
    EXPECT_EQ(fake.Recv("back", 5), "closed");
    EXPECT_FALSE(LogCapture::Instance().Contains("TERMINATION OF ASYNC BACKCH FAILED"));
}

// A second connect first disconnects the first one.
TEST_F(BackChannel, SecondConnectDisconnectsFirst)
{
    int32_t kind = 0;
    auto again = std::async(std::launch::async, [&] { return connection->Connect(SysadminParams(), kind, false); });
    EXPECT_EQ(fake.Recv("main"), "0500ff01");
    fake.Ask("send main w:0");
    ASSERT_EQ(fake.Ask("accept main"), "ok");
    EXPECT_EQ(fake.Recv("main").substr(0, 8), "0200ff01");
    fake.Ask("close main");
    EXPECT_EQ(again.get(), CONNECT_OUTCOME_FAILED);
}

TEST(BufferPool, ReusesReturnedBuffersInOrder)
{
    CQsmBufferPool pool;
    CPoolBuffer* first = pool.Get();
    CPoolBuffer* second = pool.Get();
    EXPECT_EQ(pool.HandedOut(), 2);
    pool.Release(second);
    pool.Release(first);
    pool.Release(nullptr);
    EXPECT_EQ(pool.HandedOut(), 0);
    EXPECT_EQ(pool.Get(), second);
    EXPECT_EQ(pool.Get(), first);
    pool.Release(first);
    pool.Release(second);
}

TEST(BufferPool, ReportsBuffersStillOutAtItsEnd)
{
    CPoolBuffer* kept = nullptr;
    {
        CQsmBufferPool pool;
        kept = pool.Get();
    }
    EXPECT_TRUE(LogCapture::Instance().WaitFor("NOT ALL ASYNC BUFFERS RELEASED --- 1 BUFFERS LEFT\n"));
    kept->Release();
}
