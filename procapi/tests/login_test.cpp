// The login of the main and back channel against the scripted peer: exact
// request bytes, failure kinds and connect results, the stop and the retry loop.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>

#include "base/md5.h"
#include "base/static_string.h"
#include "procapi/client_errors.h"
#include "procapi/internet_client.h"
#include "test_connection.h"
#include "test_support.h"

using namespace std::chrono_literals;

namespace {

std::string Md5(const std::string& text)
{
    TMD5Result result;
    return MD5Text(result, text.data(), text.size());
}

}  // namespace

TEST(Login, OneUserAndBackChannelBytes)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    CInternetClient main;
    auto login = std::async(std::launch::async, [&] {
        return main.ConnectAndLogin("127.0.0.1", fake.MainPort(), CStringXXX<32>("Sysadmin"),
                                    CStringXXX<32>(kDefaultDigest), 1, 0);
    });
    const auto seen = ServeLogin(fake, 7);
    ASSERT_EQ(seen.size(), 2u);
    const std::string& request = seen[0];
    const std::string& connect = seen[1];
    EXPECT_EQ(request, "0200ff01" + StringField("Sysadmin") + Int32Field(1) + Int32Field(0));
    EXPECT_EQ(connect, "0300ff01" + StringField("15bd7c1b7831283b076c4a8a62dff38e"));
    ASSERT_TRUE(login.get());
    EXPECT_EQ(main.ChannelId(), 7);
    EXPECT_STREQ(main.BackChannelKey().Text(), "95f735229f0a7cd36e82f5d9d30dbb21");

    CInternetClient back;
    auto open = std::async(std::launch::async,
                           [&] { return back.ConnectBackChannel("127.0.0.1", fake.BackPort(), main); });
    ASSERT_EQ(fake.Ask("accept back"), "ok");
    EXPECT_EQ(fake.Recv("back"), "0400ff01" + StringField("95f735229f0a7cd36e82f5d9d30dbb21") + Int32Field(7));
    EXPECT_EQ(fake.Ask("send back w:0"), "ok");
    EXPECT_TRUE(open.get());
    EXPECT_TRUE(back.IsBackChannel());

    // The main channel's disconnect is confirmed; a back channel is only closed.
    auto bye = std::async(std::launch::async, [&] { return main.Disconnect(); });
    EXPECT_EQ(fake.Recv("main"), "0500ff01");
    EXPECT_EQ(fake.Ask("send main w:0"), "ok");
    EXPECT_TRUE(bye.get());
    EXPECT_FALSE(back.Disconnect());
    EXPECT_EQ(fake.Recv("back", 5), "closed");
}

TEST(Login, LongUserNameAndLongChallenge)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    const std::string name(40, 'n');
    const std::string challenge = std::string(kChallenge) + "ABCDEFGHIJ";  // 42 characters
    CInternetClient main;
    auto login = std::async(std::launch::async, [&] {
        return main.ConnectAndLogin("127.0.0.1", fake.MainPort(), CStringXXX<64>(name.c_str()),
                                    CStringXXX<32>(kDefaultDigest), 1, 0);
    });
    const auto seen = ServeLogin(fake, 3, false, challenge);
    ASSERT_EQ(seen.size(), 2u);
    const std::string& request = seen[0];
    const std::string& connect = seen[1];
    EXPECT_EQ(request, "0200ff01" + StringField(name.substr(0, 32)) + Int32Field(1) + Int32Field(0));
    const std::string response = Md5((Md5(kDefaultDigest) + challenge).substr(0, 64));
    EXPECT_EQ(connect, "0300ff01" + StringField(response));
    EXPECT_TRUE(login.get());
}

TEST(Login, TwoUsersUseTheWholeChallenge)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    const std::string challenge = std::string(kChallenge) + kChallenge;  // 64 characters
    const std::string second_digest = Md5("second");
    CInternetClient main;
    auto login = std::async(std::launch::async, [&] {
        return main.ConnectAndLoginTwoUsers("127.0.0.1", fake.MainPort(), CStringXXX<32>("Alpha"),
                                            CStringXXX<32>(kDefaultDigest), CStringXXX<32>("Beta"),
                                            CStringXXX<32>(second_digest.c_str()), 1, 0);
    });
    ASSERT_EQ(fake.Ask("accept main"), "ok");
    EXPECT_EQ(fake.Recv("main"),
              "3000ff01" + Int32Field(2) + StringField("Alpha") + StringField("Beta") + Int32Field(1) + Int32Field(0));
    EXPECT_EQ(fake.Ask("send main w:0 s:" + challenge), "ok");
    const std::string first = Md5(Md5(kDefaultDigest) + challenge);
    const std::string second = Md5(Md5(second_digest) + challenge);
    EXPECT_EQ(fake.Recv("main"), "3100ff01" + StringField(first) + StringField(second));
    EXPECT_EQ(fake.Ask("send main w:0 i:9"), "ok");
    ASSERT_TRUE(login.get());
    EXPECT_EQ(main.ChannelId(), 9);
    EXPECT_EQ(std::string(main.BackChannelKey().Text()), Md5(first));
}

// Error types of the login answers become failure kinds and connect results.
TEST(Login, ErrorTypesGiveConnectResults)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    const struct {
        int32_t type;
        bool atConnect;  // refused at the second step
        int32_t kind;
        int32_t result;
    } cases[] = {
        {10, true, FAILURE_WRONG_PASSWORD, 302}, {6, false, FAILURE_NO_ANSWER, 302},
        {1, false, FAILURE_TYPE_1, 303},         {2, false, FAILURE_CLIENT_OLDER, 304},
        {3, false, FAILURE_SERVER_OLDER, 305},   {4, false, FAILURE_SECOND_USER, 306},
        {13, false, FAILURE_TYPE_13, 307},       {0, true, FAILURE_NO_ANSWER, 302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("error type " + std::to_string(c.type));
        TTestConnection connection(fake.MainPort(), fake.BackPort());
        int32_t kind = 0;
        auto connect = std::async(std::launch::async,
                                  [&] { return connection.Connect(SysadminParams(), kind, false); });
        ASSERT_EQ(fake.Ask("accept main"), "ok");
        fake.Recv("main");
        if (c.atConnect) {
            fake.Ask(std::string("send main w:0 s:") + kChallenge);
            fake.Recv("main");
        }
        fake.Ask("send main w:ffffffff i:77 i:" + std::to_string(c.type) + " s:refused%20here");
        const int32_t outcome = connect.get();
        EXPECT_EQ(outcome, CONNECT_OUTCOME_FAILED);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(ConnectResult(outcome, kind), c.result);
        EXPECT_FALSE(connection.Connected());
    }
    EXPECT_TRUE(LogCapture::Instance().WaitFor("CONNECT_REQ ERROR: refused here"));
}

TEST(Login, ClosedPortGives301)
{
    TTestConnection connection(ClosedPort(), ClosedPort());
    int32_t kind = 0;
    const int32_t outcome = connection.Connect(SysadminParams(), kind, false);
    EXPECT_EQ(kind, FAILURE_NO_TCP);
    EXPECT_EQ(ConnectResult(outcome, kind), 301);
}

TEST(Login, NoAnswerWithinTenSecondsGives302)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    TTestConnection connection(fake.MainPort(), fake.BackPort());
    int32_t kind = 0;
    const auto start = std::chrono::steady_clock::now();
    auto connect = std::async(std::launch::async, [&] { return connection.Connect(SysadminParams(), kind, false); });
    ASSERT_EQ(fake.Ask("accept main"), "ok");
    fake.Recv("main");
    const int32_t outcome = connect.get();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 9500ms);
    EXPECT_EQ(kind, FAILURE_NO_ANSWER);
    EXPECT_EQ(ConnectResult(outcome, kind), 302);
}

TEST(Login, StopAtTheFirstPollGives100)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    TTestConnection connection(fake.MainPort(), fake.BackPort());
    std::chrono::steady_clock::time_point stopped{};
    int32_t polls = 0;
    connection.progress = [&](int32_t) {
        ++polls;
        stopped = std::chrono::steady_clock::now();
        return false;
    };
    int32_t kind = 0;
    const auto start = std::chrono::steady_clock::now();
    // The peer takes the connection and never answers the login.
    const int32_t outcome = connection.Connect(SysadminParams(), kind, false);
    const auto end = std::chrono::steady_clock::now();
    EXPECT_EQ(polls, 1);
    EXPECT_EQ(ConnectResult(outcome, kind), 100);
    EXPECT_LT(end - stopped, 200ms);
    EXPECT_LT(end - start, 2000ms);
}

TEST(Login, RefusedBackChannelLeavesNothingOpen)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    TTestConnection connection(fake.MainPort(), fake.BackPort());
    int32_t kind = 0;
    auto connect = std::async(std::launch::async, [&] { return connection.Connect(SysadminParams(), kind, false); });
    ServeLogin(fake, 11);
    ASSERT_EQ(fake.Ask("accept back"), "ok");
    fake.Recv("back");
    fake.Ask("send back w:ffffffff i:0 i:0 s:wrong%20key");
    EXPECT_EQ(fake.Recv("main"), "0500ff01");
    fake.Ask("send main w:0");
    EXPECT_EQ(connect.get(), CONNECT_OUTCOME_FAILED);
    EXPECT_EQ(kind, FAILURE_NO_ANSWER);
    EXPECT_FALSE(connection.Connected());
    EXPECT_EQ(fake.Recv("back", 5), "closed");
    EXPECT_EQ(fake.Recv("main", 5), "closed");
    EXPECT_TRUE(LogCapture::Instance().WaitFor(" LOGIN BACKCHANNEL FAILED: [wrong key]"));
}

TEST(Login, BackChannelWithoutChannelIdTouchesNoNetwork)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    CInternetClient main;
    CInternetClient back;
    EXPECT_FALSE(back.ConnectBackChannel("127.0.0.1", fake.BackPort(), main));
    EXPECT_EQ(fake.Ask("accept back 0.3"), "timeout");
    EXPECT_TRUE(LogCapture::Instance().WaitFor("### WRONG MAINCHANNEL-THREAD ID ###"));
}

TEST(Login, RetryCountsDownAndAbortEndsIt)
{
    LogCapture& log = LogCapture::Instance();
    CInternetClient main;
    const int32_t port = ClosedPort();
    const auto start = std::chrono::steady_clock::now();
    auto retry = std::async(std::launch::async, [&] {
        return main.ConnectWithRetry("127.0.0.1", port, CStringXXX<32>("Sysadmin"), CStringXXX<32>(kDefaultDigest),
                                     1, 0, false);
    });
    ASSERT_TRUE(log.WaitFor("SLEEPING 00 MINUTE(S) 30 SECOND(S) ... UNTIL NEXT CONNECTION ATTEMPT\r", 10000));
    // Two 10 ms pauses come before the countdown, and no 30 s one.
    const auto first = log.TimeOf("RETRY CONNECTION TO 127.0.0.1 #1");
    const auto second = log.TimeOf("RETRY CONNECTION TO 127.0.0.1 #2");
    const auto countdown = log.TimeOf("SLEEPING 00 MINUTE(S) 30 SECOND(S)");
    ASSERT_TRUE(first && second && countdown);
    EXPECT_LE(*first, *second);
    EXPECT_GE(*countdown - start, 20ms);
    EXPECT_LT(*countdown - start, 5000ms);
    EXPECT_FALSE(log.Contains("RETRY CONNECTION TO 127.0.0.1 #4"));
    const auto abort = std::chrono::steady_clock::now();
    main.AbortRetry();
    ASSERT_EQ(retry.wait_for(5s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - abort, 1000ms);
    EXPECT_FALSE(retry.get());
}

// An abort before the loop starts is cleared by the loop's own start.
TEST(Login, RetryClearsAnEarlierAbort)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    CInternetClient main;
    main.AbortRetry();
    auto retry = std::async(std::launch::async, [&] {
        return main.ConnectWithRetry("127.0.0.1", fake.MainPort(), CStringXXX<32>("Sysadmin"),
                                     CStringXXX<32>(kDefaultDigest), 1, 0, false);
    });
    ServeLogin(fake, 5);
    EXPECT_TRUE(retry.get());
}
