// The server time offset: the regression over ten samples against the scripted
// peer, the freshness rule and the clock setting on a test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>

#include "compat/clock.h"
#include "compat/registry.h"
#include "compat/system_time.h"
#include "procapi/custom_medium.h"
#include "procapi/internet_client.h"
#include "procapi/server_time.h"
#include "test_connection.h"
#include "test_support.h"
#include "base/tests/test_support.h"

using namespace std::chrono_literals;

namespace {

// A main channel logged in at the peer.
void LogIn(FakeServer& fake, CInternetClient& main)
{
    auto login = std::async(std::launch::async, [&] {
        return main.ConnectAndLogin("127.0.0.1", fake.MainPort(), CStringXXX<32>("Sysadmin"),
                                    CStringXXX<32>(kDefaultDigest), 1, 0);
    });
    ASSERT_EQ(ServeLogin(fake, 1).size(), 2u);
    ASSERT_TRUE(login.get());
}

std::chrono::system_clock::time_point Utc(int year, int month, int day, int hour, int minute)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

// The process clock replaced for a test.
class TestClock {
public:
    explicit TestClock(std::chrono::system_clock::time_point now) : m_clock(1000000, now)
    {
        m_previous = compat::SetClock(&m_clock);
    }
    ~TestClock() { compat::SetClock(m_previous); }
    compat::ManualClock& operator*() { return m_clock; }

private:
    compat::ManualClock m_clock;
    compat::Clock* m_previous;
};

// A process clock that reads step_ms later at every look at the wall clock.
class StepClock : public compat::Clock {
public:
    StepClock(std::chrono::system_clock::time_point base, int64_t step_ms) : m_base(base), m_step(step_ms)
    {
        m_previous = compat::SetClock(this);
    }
    ~StepClock() override { compat::SetClock(m_previous); }
    uint64_t TickCount64() override { return 1000000; }
    std::chrono::system_clock::time_point Now() override
    {
        return m_base + std::chrono::milliseconds(m_step * ++m_reads);
    }
    int64_t Reads() const { return m_reads.load(); }

private:
    std::chrono::system_clock::time_point m_base;
    int64_t m_step;
    std::atomic<int64_t> m_reads{0};
    compat::Clock* m_previous;
};

// Records the clock settings asked for.
struct ClockRequests {
    ClockRequests() { compat::SetSystemTimeSetter(&ClockRequests::Record, this); }
    ~ClockRequests() { compat::SetSystemTimeSetter(nullptr, nullptr); }
    static bool Record(const compat::CalendarTime& utc, void* self)
    {
        auto* requests = static_cast<ClockRequests*>(self);
        requests->times.push_back(utc);
        return requests->succeed;
    }
    std::vector<compat::CalendarTime> times;
    bool succeed = true;
};

// A registry folder of the test's own, with or without the clock opt-in.
void UseRegistry(bool allow_set)
{
    static const std::string folder = test_support::ProcessFolder("procapi-registry");
    setenv("HALCYRA_REGISTRY", folder.c_str(), 1);
    compat::RegistryKey key;
    ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine,
                                          "SOFTWARE\\Quandrel\\Halcyra\\TaviProcAPI", &key),
              compat::RegistryStatus::kOk);
    if (allow_set)
        key.WriteDword("AllowSetSystemTime", 1);
    else
        key.DeleteValue("AllowSetSystemTime");
}

}  // namespace

TEST(ServerTime, StampArithmetic)
{
    const TQsmNativeDateTime stamp{1800000, 739000};  // 00:30
    const struct {
        int64_t shift;
        TQsmNativeDateTime expected;
    } cases[] = {
        {-90000000, {84600000, 738998}},  // 25 hours back: 23:30 two days earlier
        {-1800000, {0, 739000}},
        {-1800001, {86399999, 738999}},
        {86400000, {1800000, 739001}},
        {84600000, {0, 739001}},
        {0, {1800000, 739000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        EXPECT_EQ(AddMilliseconds(stamp, c.shift), c.expected);
    }
    EXPECT_EQ(StampMilliseconds({5, 1}), 5);
    EXPECT_EQ(StampMilliseconds({0, 2}), 86400000);
}

// A client clock that reads 20 ms later at every look: each sample's round trip
// takes 40 ms, 20 each way, and the peer answers 5000 ms ahead of its middle.
TEST(ServerTime, FiveSecondsAheadWithTwentyMillisecondsEachWay)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    CInternetClient main;
    LogIn(fake, main);
    const auto base = Utc(2026, 3, 10, 10, 0);
    StepClock clock(base, 20);
    const int64_t base_ms = 10 * 3600000;
    const int32_t day = DayNumber(2026, 3, 10);
    auto served = std::async(std::launch::async, [&] {
        return fake.Ask("steps main " + std::to_string(base_ms) + " " + std::to_string(day) + " 20 5000");
    });
    int64_t offset = 0;
    EXPECT_EQ(MeasureOffset(main, offset), 0);
    EXPECT_EQ(served.get(), "ok 10");
    EXPECT_EQ(clock.Reads(), 20);
    EXPECT_NEAR(static_cast<double>(offset), 5000.0, 2.0);
}

// The same on the real clocks of both sides, with the peer's stamp at the
// middle of its 40 ms hold-back.
TEST(ServerTime, FiveSecondsAheadOnRealClocks)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    CInternetClient main;
    LogIn(fake, main);
    auto served = std::async(std::launch::async, [&] { return fake.Ask("sync main 5000 20 0"); });
    int64_t offset = 0;
    EXPECT_EQ(MeasureOffset(main, offset), 0);
    EXPECT_EQ(served.get(), "ok 10");
    // Scheduling on a loaded machine moves single samples by a few ms.
    EXPECT_NEAR(static_cast<double>(offset), 5000.0, 25.0);
}

TEST(ServerTime, SilentSeventhSampleKeepsTheStoredOffset)
{
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    CInternetClient main;
    LogIn(fake, main);
    TTimeSyncRecord record;
    record.synced = true;
    record.counterStamp = 42;
    record.SetOffset(1234);
    auto served = std::async(std::launch::async, [&] { return fake.Ask("sync main 0 0 7"); });
    EXPECT_EQ(MeasureAndStoreOffset(record, main), OFFSET_FAILED);
    EXPECT_EQ(served.get(), "stopped 7");
    EXPECT_EQ(record.Offset(), 1234);
    EXPECT_EQ(record.counterStamp, 42);
}

TEST(ServerTime, FreshWithinTheRefreshInterval)
{
    TestClock clock(std::chrono::system_clock::now());
    FakeServer fake;
    ASSERT_TRUE(fake.Started());
    CInternetClient main;
    LogIn(fake, main);
    TTimeSyncRecord record;
    auto served = std::async(std::launch::async, [&] { return fake.Ask("sync main 0 0 0"); });
    EXPECT_EQ(RefreshOffset(record, main), OFFSET_STORED);
    EXPECT_EQ(served.get(), "ok 10");
    EXPECT_TRUE(record.synced);

    (*clock).Advance(3589999);
    EXPECT_EQ(RefreshOffset(record, main), OFFSET_FRESH);
    EXPECT_EQ(fake.Recv("main", 1), "timeout");

    (*clock).Advance(1);
    served = std::async(std::launch::async, [&] { return fake.Ask("sync main 0 0 0"); });
    EXPECT_EQ(RefreshOffset(record, main), OFFSET_STORED);
    EXPECT_EQ(served.get(), "ok 10");

    record.enabled = false;
    EXPECT_EQ(RefreshOffset(record, main), OFFSET_NOT_ENABLED);
    EXPECT_EQ(MeasureAndStoreOffset(record, main), OFFSET_NOT_ENABLED);
}

TEST(ServerTime, ServerTimeNow)
{
    TestClock clock(Utc(2026, 3, 10, 0, 30));
    TTimeSyncRecord record;
    const TQsmNativeDateTime now = GetCurrentTimeStampUtc();
    EXPECT_EQ(ServerTimeNow(record), now);
    record.synced = true;
    record.SetOffset(-90000000);
    EXPECT_EQ(ServerTimeNow(record), (TQsmNativeDateTime{84600000, now.Date - 2}));
}

TEST(ServerTime, ClockIsSetOnlyWhenAllowed)
{
    TestClock clock(Utc(2026, 3, 10, 0, 30));
    ClockRequests requests;
    CInternetClient unconnected;  // a fresh record asks nothing of the channel
    const auto fresh_record = [](TTimeSyncRecord& record, int64_t offset) {
        record.synced = true;
        record.counterStamp = OffsetCounterNow();
        record.SetOffset(offset);
    };

    UseRegistry(false);
    TTimeSyncRecord refused;
    fresh_record(refused, -90000000);
    EXPECT_FALSE(SynchronizeTime(unconnected, refused, false));
    EXPECT_TRUE(requests.times.empty());
    EXPECT_EQ(refused.Offset(), -90000000);
    EXPECT_TRUE(LogCapture::Instance().WaitFor("Setting the local time is not allowed"));

    UseRegistry(true);
    TTimeSyncRecord applied;
    fresh_record(applied, -90000000);
    EXPECT_TRUE(SynchronizeTime(unconnected, applied, false));
    ASSERT_EQ(requests.times.size(), 1u);
    const compat::CalendarTime& set = requests.times[0];
    EXPECT_EQ(set.year, 2026);
    EXPECT_EQ(set.month, 3);
    EXPECT_EQ(set.day, 8);
    EXPECT_EQ(set.hour, 23);
    EXPECT_EQ(set.minute, 30);
    EXPECT_EQ(set.second, 0);
    EXPECT_EQ(applied.Offset(), 0);

    // An offset of 0 touches nothing; a refused setting keeps the offset.
    EXPECT_TRUE(SynchronizeTime(unconnected, applied, false));
    EXPECT_EQ(requests.times.size(), 1u);
    requests.succeed = false;
    TTimeSyncRecord failing;
    fresh_record(failing, 5000);
    EXPECT_FALSE(SynchronizeTime(unconnected, failing, false));
    EXPECT_EQ(failing.Offset(), 5000);
    EXPECT_TRUE(LogCapture::Instance().WaitFor("Cannot set local time\n"));

    // A failed measurement: logged, false, no raise.
    TTimeSyncRecord stale;
    EXPECT_FALSE(SynchronizeTime(unconnected, stale, true));
    EXPECT_TRUE(LogCapture::Instance().WaitFor("Cannot sync time with server\n"));
    UseRegistry(false);
}
