// Message telegram bodies and the pending-query table: exact bytes, refused
// blocks, request ids, answers matched by id, termination.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <vector>

#include "base/qsmii_buf.h"
#include "procapi/client_errors.h"
#include "procapi/command_buffers.h"
#include "procapi/event_buffer_queue.h"
#include "procapi/pending_query.h"
#include "procapi/server_time.h"
#include "test_connection.h"
#include "test_support.h"

using namespace std::chrono_literals;

namespace {

std::string BufferHex(CQSMIIBuf& buffer)
{
    std::string bytes(static_cast<size_t>(buffer.GetLength()), '\0');
    buffer.Rewind();
    buffer.ReadBytes(bytes.data(), static_cast<int32_t>(bytes.size()));
    return Hex(bytes);
}

// A message of kind with the 20-byte header and tail bytes.
std::vector<uint8_t> Message(int32_t kind, std::vector<uint8_t> tail = {})
{
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<uint8_t>(kind >> (8 * i)));
    bytes.resize(20, 0);
    for (uint8_t b : tail)
        bytes.push_back(b);
    return bytes;
}

std::string BytesHex(const std::vector<uint8_t>& bytes) { return Hex(std::string(bytes.begin(), bytes.end())); }

// A buffer holding a received payload given in hex.
void Load(CQSMIIBuf& buffer, const std::string& hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    buffer.LoadPayload(bytes.data(), static_cast<int32_t>(bytes.size()));
}

}  // namespace

TEST(MessageTelegrams, WrittenFields)
{
    const std::vector<uint8_t> action = Message(1, {0xAA});
    CQSMIIBuf buffer;
    CCMD_TaviActionBuffer plain;
    plain.Refer(action.data(), static_cast<uint32_t>(action.size()));
    buffer.Clear();
    plain.Write(buffer);
    EXPECT_EQ(BufferHex(buffer), "94" "15000000" + BytesHex(action));

    CCMD_TaviNamedActionBuffer named;
    named.ReferName("Go");
    named.Refer(action.data(), static_cast<uint32_t>(action.size()));
    buffer.Clear();
    named.Write(buffer);
    EXPECT_EQ(BufferHex(buffer), "91" "02000000" "476f00" "94" "15000000" + BytesHex(action));

    const std::vector<uint8_t> query = Message(7);
    CCMD_TaviStateQueryBuffer state;
    state.SetRequestId(0x0102030405060708);
    state.Refer(query.data(), static_cast<uint32_t>(query.size()));
    buffer.Clear();
    state.Write(buffer);
    EXPECT_EQ(BufferHex(buffer), "8b" "0807060504030201" "94" "14000000" + BytesHex(query));
    EXPECT_EQ(state.GetId(), 4099u);
    EXPECT_STREQ(state.GetName(), "CMD_TAVISTATEQUERY");
}

TEST(MessageTelegrams, ReadAcceptsOnlyItsKind)
{
    const struct {
        const char* what;
        std::string payload;
        int32_t status;
    } cases[] = {
        {"state answer", "8b0500000000000000" "9404000000" "08000000", 0},
        {"database answer kind", "8b0500000000000000" "9404000000" "04000000", 1},
        {"three bytes", "8b0500000000000000" "9403000000" "080000", 1},
        {"empty block", "8b0500000000000000" "9400000000", 1},
        {"no block", "8b0500000000000000", 3},
        {"bytes left", "8b0500000000000000" "9404000000" "08000000" "00", 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CQSMIIBuf buffer;
        Load(buffer, c.payload);
        CCMD_TaviStateAnswerBuffer answer;
        EXPECT_EQ(answer.Read(buffer), c.status);
        if (c.status == 0) {
            EXPECT_EQ(answer.RequestId(), 5);
            ASSERT_EQ(answer.Count(), 4u);
            uint8_t* bytes = answer.TakeBytes();
            EXPECT_EQ(bytes[0], 8);
            delete[] bytes;
        } else {
            EXPECT_EQ(answer.Bytes(), nullptr);
            EXPECT_EQ(answer.Count(), 0u);
        }
    }
}

TEST(MessageTelegrams, LongNameIsCutTo1000)
{
    const std::string name(1200, 'x');
    CQSMIIBuf buffer;
    buffer.Clear();
    buffer.WriteText(name.c_str());
    const std::vector<uint8_t> activity = Message(2);
    buffer.WriteBlock(activity.data(), static_cast<int32_t>(activity.size()));
    buffer.Rewind();
    CCMD_TaviNamedActivityBuffer named;
    ASSERT_EQ(named.Read(buffer), 0);
    EXPECT_EQ(std::string(named.Name()), name.substr(0, 1000));
    EXPECT_EQ(named.Count(), 20u);
}

TEST(PendingQueries, TerminateOnAnEmptyTableIsImmediate)
{
    TEventBufferQueue queue;
    const auto start = std::chrono::steady_clock::now();
    queue.TerminateQueue();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10ms);
    TEventBufferEntry entry(queue);
    EXPECT_FALSE(entry.Wait(20));  // the terminate event is not left set
}

TEST(PendingQueries, LateAnswerBeforeLeavingCounts)
{
    TEventBufferQueue queue;
    TEventBufferEntry entry(queue);
    EXPECT_TRUE(queue.DeliverAnswer(entry.RequestId(), new uint8_t[4]{8, 0, 0, 0}, 4));
    EXPECT_TRUE(entry.Wait(0));
    EXPECT_EQ(entry.AnswerCount(), 4);
    EXPECT_FALSE(queue.DeliverAnswer(entry.RequestId(), nullptr, 0));
}

// Queries over a connection logged in at the peer.
class Queries : public LoggedInTest {
protected:
    std::future<std::vector<uint8_t>> Query(const std::vector<uint8_t>& bytes, int32_t timeout_ms)
    {
        return std::async(std::launch::async, [this, bytes, timeout_ms] {
            int32_t count = 0;
            uint8_t* answer = RunQuery(*medium, medium->connection.MainChannel(), medium->connection.queue,
                                       bytes.data(), static_cast<int32_t>(bytes.size()), timeout_ms, count);
            std::vector<uint8_t> out(answer, answer + count);
            delete[] answer;
            return out;
        });
    }

    // The request id of a state query telegram seen by the peer.
    static int64_t RequestIdOf(const std::string& hex)
    {
        EXPECT_EQ(hex.substr(0, 10), "031000008b");
        int64_t id = 0;
        for (int i = 7; i >= 0; --i)
            id = id * 256 + std::stoi(hex.substr(10 + 2 * static_cast<size_t>(i), 2), nullptr, 16);
        return id;
    }

};

TEST_F(Queries, AnswersFindTheirQueriesInAnyOrder)
{
    const bool fresh_process = TEventBufferQueue::PeekNextRequestId() == 0;
    const int64_t first_id = TEventBufferQueue::PeekNextRequestId();
    auto first = Query(Message(7, {1}), 10000);
    const std::string first_telegram = fake.Recv("main");
    auto second = Query(Message(7, {2}), 10000);
    const std::string second_telegram = fake.Recv("main");
    EXPECT_EQ(first_telegram, "03100000" "8b" + Hex(std::string(reinterpret_cast<const char*>(&first_id), 8)) +
                                  "9415000000" + BytesHex(Message(7, {1})));
    EXPECT_EQ(RequestIdOf(first_telegram), first_id);
    EXPECT_EQ(RequestIdOf(second_telegram), first_id + 1);
    if (fresh_process) {
        EXPECT_EQ(first_id, 0);
    }

    const std::vector<uint8_t> answer1 = Message(8, {0x11});
    const std::vector<uint8_t> answer2 = Message(8, {0x22, 0x22});
    fake.Ask("send back w:00001004 l:" + std::to_string(first_id + 1) + " b:" + BytesHex(answer2));
    fake.Ask("send back w:00001004 l:" + std::to_string(first_id) + " b:" + BytesHex(answer1));
    EXPECT_EQ(first.get(), answer1);
    EXPECT_EQ(second.get(), answer2);

    // An answer nobody waits for any more is logged and dropped.
    fake.Ask("send back w:00001004 l:" + std::to_string(first_id) + " b:" + BytesHex(answer1));
    EXPECT_TRUE(LogCapture::Instance().WaitFor("cannot dispatch answer, query is already dequeued\n"));
}

TEST_F(Queries, AnswerOfAnotherKindIsRefused)
{
    auto query = Query(Message(7), 1500);
    const int64_t id = RequestIdOf(fake.Recv("main"));
    fake.Ask("send back w:01001004 l:" + std::to_string(id) + " b:" + BytesHex(Message(4)));
    EXPECT_EQ(fake.Recv("back"), "03000000");
    try {
        query.get();
        ADD_FAILURE() << "the query got an answer";
    } catch (const ETimeoutException& error) {
        EXPECT_STREQ(error.Message(), "Timeout occured.");
    }
}

TEST_F(Queries, RefusedBeforeSending)
{
    const struct {
        std::vector<uint8_t> bytes;
    } cases[] = {{std::vector<uint8_t>(19, 7)}, {Message(1)}, {Message(8)}};
    for (const auto& c : cases) {
        try {
            Query(c.bytes, 1000).get();
            ADD_FAILURE() << "sent";
        } catch (const ECmdAborted& error) {
            EXPECT_STREQ(error.Message(), "Command aborted.");
        }
    }
    EXPECT_EQ(fake.Recv("main", 1), "timeout");
}

TEST_F(Queries, TerminateEndsEveryWaitingQuery)
{
    std::vector<std::future<std::vector<uint8_t>>> waiting;
    for (int i = 0; i < 3; ++i) {
        waiting.push_back(Query(Message(3), -1));
        fake.Recv("main");
    }
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (medium->connection.queue.PendingCount() < 3 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    medium->connection.queue.TerminateQueue();
    for (auto& query : waiting) {
        ASSERT_EQ(query.wait_for(5s), std::future_status::ready);
        try {
            query.get();
            ADD_FAILURE() << "answered";
        } catch (const ECmdAborted& error) {
            EXPECT_STREQ(error.Message(), "Command aborted.");
        }
    }
    EXPECT_FALSE(LogCapture::Instance().Contains("not all pending requests are dequeued"));

    // A later database query waits for its answer as usual.
    auto later = Query(Message(3), 10000);
    const std::string telegram = fake.Recv("main");
    EXPECT_EQ(telegram.substr(0, 10), "071000008b");
    std::string id_hex = telegram.substr(10, 16);
    int64_t id = 0;
    for (int i = 7; i >= 0; --i)
        id = id * 256 + std::stoi(id_hex.substr(2 * static_cast<size_t>(i), 2), nullptr, 16);
    EXPECT_EQ(later.wait_for(300ms), std::future_status::timeout);
    fake.Ask("send back w:00001008 l:" + std::to_string(id) + " b:" + BytesHex(Message(4, {9})));
    EXPECT_EQ(later.get(), Message(4, {9}));
}

TEST_F(Queries, DisconnectedQueryMustBeConnected)
{
    auto bye = std::async(std::launch::async, [&] { medium->DisconnectIfConnected(); });
    EXPECT_EQ(fake.Recv("main"), "0500ff01");
    fake.Ask("send main w:0");
    bye.wait();
    EXPECT_EQ(medium->disconnects.load(), 1);
    medium->DisconnectIfConnected();  // not connected: nothing
    EXPECT_EQ(medium->disconnects.load(), 1);
    try {
        Query(Message(7), 1000).get();
        ADD_FAILURE() << "sent";
    } catch (const EException& error) {
        EXPECT_STREQ(error.Message(), "Must be connected for this operation!");
        EXPECT_EQ(error.Code(), 800);
        EXPECT_EQ(error.Category(), 100);
    }
}

TEST_F(Queries, CloseInBackgroundDisconnectsOnAThreadOfItsOwn)
{
    medium->CloseInBackground();
    EXPECT_EQ(fake.Recv("main"), "0500ff01");
    fake.Ask("send main w:0");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((medium->IsConnected() || medium->RefCount() != 1) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(2ms);
    EXPECT_FALSE(medium->IsConnected());
    EXPECT_EQ(medium->RefCount(), 1);
    EXPECT_EQ(medium->disconnects.load(), 1);
}

// The server's time: the measured offset on top of this computer's UTC time.
TEST_F(Queries, DateTimeOfTheServer)
{
    auto served = std::async(std::launch::async, [&] { return fake.Ask("sync main 5000 0 0"); });
    TQsmNativeDateTime utc;
    TQsmNativeDateTime local;
    medium->GetDateTime(utc, local);
    EXPECT_EQ(served.get(), "ok 10");
    const int64_t ahead = StampMilliseconds(utc) - StampMilliseconds(GetCurrentTimeStampUtc());
    EXPECT_NEAR(static_cast<double>(ahead), 5000.0, 1000.0);
    const int64_t local_ahead = StampMilliseconds(local) - StampMilliseconds(GetCurrentTimeStamp());
    EXPECT_NEAR(static_cast<double>(local_ahead), 5000.0, 1000.0);
    int64_t offset = 0;
    medium->GetDifferenceToServerTime(offset);
    EXPECT_NEAR(static_cast<double>(offset), 5000.0, 50.0);
}
