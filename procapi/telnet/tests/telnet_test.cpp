#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "procapi/telnet/telnet_client.h"

namespace TaviTelnet {
namespace {

TEST(ByteTrace, FormsOfBytes)
{
    const uint8_t sent[] = {'A', 'B', '\r', '\n'};
    EXPECT_EQ(ByteTraceLine(false, "h:7707", sent, 4), "Send@port[h:7707] AB<0x0d><0x0a>");
    const uint8_t mixed[] = {' ', '!', 0xE4, 0x7F};
    EXPECT_EQ(ByteTraceLine(true, "p", mixed, 4), "Recv@port[p] <0x20>!<0xe4>\x7f");
}

TEST(ByteTrace, LineIsCutAtItsBuffer)
{
    // Room for name + 6 per byte + 21: all-hexadecimal bytes overflow it.
    const std::vector<uint8_t> bytes(40, 0x01);
    const std::string line = ByteTraceLine(true, "x", bytes.data(), 40);
    EXPECT_LT(line.size(), 1 + 6 * 40 + 21u);
    EXPECT_EQ(line.substr(line.size() - 6), "<0x01>");
}

TEST(Address, HostAndPort)
{
    const struct {
        const char* address;
        const char* host;
        int32_t port;
    } cases[] = {{"server", "server", 7707},        {"server:8000", "server", 8000}, {"server:", "server", 7707},
                 {"server:0", "server", 7707},      {"server:x1", "server", 7707},   {"a:12:34", "a", 12},
                 {"10.0.0.1:8000abc", "10.0.0.1", 8000}};
    for (const auto& c : cases) {
        std::string host;
        int32_t port = -1;
        SplitAddress(c.address, host, port);
        EXPECT_EQ(host, c.host) << c.address;
        EXPECT_EQ(port, c.port) << c.address;
    }
}

// A reader thread that is never started: its line reader and buffer handling.
class ProbeThread : public TelnetThread {
public:
    ProbeThread() : TelnetThread("127.0.0.1", 1) {}
    using SerialThread::Buffered;
    using SerialThread::Deliver;
    using SerialThread::ReceiveBuffer;
    int32_t DataReceived(char* buffer, int32_t count) override
    {
        ++calls;
        return consume ? TelnetThread::DataReceived(buffer, count) : 0;
    }
    int calls = 0;
    bool consume = true;
};

struct Seen {
    std::vector<std::pair<int32_t, std::vector<uint8_t>>> calls;
    static void Callback(void* user, int32_t code, intptr_t value)
    {
        auto* seen = static_cast<Seen*>(user);
        std::vector<uint8_t> bytes;
        if (code == 12) {
            const auto* record = reinterpret_cast<const std::pair<const uint8_t*, int32_t>*>(value);
            bytes.assign(record->first, record->first + record->second);
        }
        seen->calls.emplace_back(code, bytes);
    }
};

class LineReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        thread = new ProbeThread();
        thread->SetCallback(&Seen::Callback, &seen);
    }
    void TearDown() override
    {
        thread->Release();
        thread->Release();
    }
    int32_t Feed(const std::string& bytes)
    {
        std::memcpy(thread->ReceiveBuffer() + thread->Buffered(), bytes.data(), bytes.size());
        thread->Deliver(static_cast<int32_t>(bytes.size()));
        return thread->Buffered();
    }
    ProbeThread* thread = nullptr;
    Seen seen;
};

TEST_F(LineReader, MessageLinesOnly)
{
    EXPECT_EQ(thread->ReadLines(":x\r\nplain\r\n:ab\r\n", 16), 16);
    EXPECT_EQ(seen.calls.size(), 0u) << "a colon and two characters are read but give no message";
    const std::string line = ":CrossSwitch(1,2,0)\r\n:CrossSwitch(3";
    EXPECT_EQ(thread->ReadLines(line.data(), static_cast<int32_t>(line.size())), 21) << "the unfinished line stays";
    ASSERT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(seen.calls[0].first, 12);
    EXPECT_EQ(seen.calls[0].second.size(), 36u);
}

TEST_F(LineReader, BufferKeepsRestAndDropsOverlongLines)
{
    EXPECT_EQ(Feed(":CrossSwitch(4,"), 15);
    EXPECT_EQ(Feed("1,0)\r\n:Cross"), 6);
    EXPECT_EQ(seen.calls.size(), 1u);
    EXPECT_EQ(Feed(std::string(1995, 'A')), 0) << "more than 2000 bytes without a line end are dropped";
    thread->consume = false;
    EXPECT_EQ(Feed(std::string(2000, 'B')), 2000);
    EXPECT_EQ(thread->NextReadSize(), 48);
    EXPECT_EQ(Feed(std::string(48, 'C')), 0) << "a full buffer that nothing consumed is emptied";
}

TEST_F(LineReader, CallbackDoesNotReenter)
{
    struct Reentering {
        TelnetThread* thread;
        int calls = 0;
        static void Callback(void* user, int32_t code, intptr_t)
        {
            auto* self = static_cast<Reentering*>(user);
            ++self->calls;
            self->thread->Notify(code, 0);
        }
    } reentering{thread};
    thread->SetCallback(&Reentering::Callback, &reentering);
    thread->Notify(10, 0);
    EXPECT_EQ(reentering.calls, 1);
    thread->SetCallback([](void*, int32_t, intptr_t) { throw 1; }, nullptr);
    thread->Notify(10, 0);
    thread->SetCallback(&Reentering::Callback, &reentering);
    thread->Notify(10, 0);
    EXPECT_EQ(reentering.calls, 2) << "a throwing callback clears the guard";
}

}  // namespace
}  // namespace TaviTelnet
