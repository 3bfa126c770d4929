// Command telegrams against exact bytes. The message telegrams are tested here
// over a small codec of their own (messages are opaque to this layer); the
// message model's codec has its own tests beside it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/command_telegrams.h"
#include "base/qsmii_buf.h"
#include "base/tests/telegram_test_util.h"

using namespace telegram_test;

namespace {

// A message of this test: the binary header (kind, sender, recipient) and a body.
struct TestMessage {
    int32_t kind = 1;
    int64_t sender = 0;
    int64_t recipient = 0;
    Bytes body;
    int64_t handle = -1;
    int refs = 1;
};

CTaviMessage* AsMessage(TestMessage* m) { return reinterpret_cast<CTaviMessage*>(m); }
TestMessage* AsTest(const CTaviMessage* m) { return reinterpret_cast<TestMessage*>(const_cast<CTaviMessage*>(m)); }

class TestCodec : public CTelegramMessageCodec {
public:
    int32_t Encode(const CTaviMessage& message, uint8_t* area, int32_t capacity) override
    {
        const TestMessage* m = AsTest(&message);
        const Bytes bytes = Concat({Le32(static_cast<uint32_t>(m->kind)), Le32(static_cast<uint32_t>(m->sender)),
                                    Le32(static_cast<uint32_t>(m->sender >> 32)),
                                    Le32(static_cast<uint32_t>(m->recipient)),
                                    Le32(static_cast<uint32_t>(m->recipient >> 32)), m->body});
        ++encodes;
        if (static_cast<int32_t>(bytes.size()) > capacity)
            return 0;
        std::memcpy(area, bytes.data(), bytes.size());
        return static_cast<int32_t>(bytes.size());
    }
    CTaviMessage* Decode(const uint8_t* data, int32_t length) override
    {
        if (length < 20)
            return nullptr;
        auto* m = new TestMessage();
        std::memcpy(&m->kind, data, 4);
        std::memcpy(&m->sender, data + 4, 8);
        std::memcpy(&m->recipient, data + 12, 8);
        m->body.assign(data + 20, data + length);
        ++decoded;
        return AsMessage(m);
    }
    int32_t Kind(const CTaviMessage& message) override { return AsTest(&message)->kind; }
    void SetQueryHandle(CTaviMessage& message, int64_t handle) override { AsTest(&message)->handle = handle; }
    void Release(CTaviMessage& message) override
    {
        TestMessage* m = AsTest(&message);
        if (--m->refs == 0) {
            delete m;
            ++released;
        }
    }
    std::atomic<int> encodes{0};
    std::atomic<int> decoded{0};
    std::atomic<int> released{0};
};

class TelegramCommand : public ::testing::Test {
protected:
    void SetUp() override { SetTelegramMessageCodec(&codec); }
    void TearDown() override { SetTelegramMessageCodec(nullptr); }

    // StartCommand, the command's fields; returns the payload.
    Bytes Written(CCMD_Base_Params& command, int32_t expected_status = 0)
    {
        buffer.StartCommand(command.GetId(), false);
        EXPECT_EQ(command.Write(buffer), expected_status);
        return Payload(buffer, buffer.GetLength());
    }
    // Loads a payload and reads it after its command id.
    int32_t ReadBack(CCMD_Base_Params& command, const Bytes& payload)
    {
        buffer.LoadPayload(payload.data(), static_cast<int32_t>(payload.size()));
        int32_t id = 0;
        buffer.ReadRawInt32(id);
        EXPECT_EQ(static_cast<uint32_t>(id), command.GetId());
        return command.Read(buffer);
    }

    TestCodec codec;
    CQSMIIBuf buffer;
};

}  // namespace

TEST_F(TelegramCommand, NotificationsAgainstExactBytes)
{
    CCMD_TaviSetupModified modified;
    EXPECT_EQ(Written(modified), Hex("10100000"));
    EXPECT_EQ(ReadBack(modified, Hex("10100000")), 0);
    EXPECT_EQ(ReadBack(modified, Hex("10100000 00")), 6);

    CCMD_TaviActivateServerPing ping(5000);
    EXPECT_EQ(Written(ping), Hex("20100000 88 88130000"));
    CCMD_TaviActivateServerPing ping_read;
    EXPECT_EQ(ReadBack(ping_read, Hex("20100000 88 88130000")), 0);
    EXPECT_EQ(ping_read.m_interval, 5000u);
    EXPECT_EQ(ReadBack(ping_read, Hex("20100000 89 88130000")), 1);
    EXPECT_EQ(ReadBack(ping_read, Hex("20100000 88 8813")), 3);

    CCMD_TaviServerWantsShutdown shutdown(10000);
    EXPECT_EQ(Written(shutdown), Hex("010003fe 8b 1027000000000000"));
    CCMD_TaviServerWantsShutdown shutdown_read;
    EXPECT_EQ(ReadBack(shutdown_read, Hex("010003fe 8b 1027000000000000")), 0);
    EXPECT_EQ(shutdown_read.m_milliseconds, 10000);
}

TEST_F(TelegramCommand, ActionWithRecipientOverride)
{
    TestMessage action;
    action.sender = 5;
    action.body = Hex("65000000 0102");
    const Bytes plain = Hex("01100000 94 1a000000 01000000 0500000000000000 0000000000000000 65000000 0102");

    CCMD_TaviAction as_is(AsMessage(&action));
    EXPECT_EQ(Written(as_is), plain);

    CCMD_TaviAction overridden(AsMessage(&action), 7);
    const Bytes with_override = Written(overridden);
    EXPECT_EQ(with_override,
              Hex("01100000 94 1a000000 01000000 0500000000000000 0700000000000000 65000000 0102"));
    EXPECT_EQ(action.recipient, 0) << "the message itself is left alone";

    CCMD_TaviAction read;
    EXPECT_EQ(ReadBack(read, with_override), 0);
    ASSERT_NE(read.GetMessage(), nullptr);
    EXPECT_EQ(AsTest(read.GetMessage())->recipient, 7);
    EXPECT_EQ(AsTest(read.GetMessage())->sender, 5);
    TestMessage* taken = AsTest(read.TakeMessage());
    EXPECT_EQ(read.GetMessage(), nullptr);
    codec.Release(*AsMessage(taken));
}

TEST_F(TelegramCommand, KindMustFitTheCommand)
{
    TestMessage activity;
    activity.kind = 2;
    CCMD_TaviActivity as_activity(AsMessage(&activity));
    const Bytes payload = Written(as_activity);

    Bytes as_action = payload;
    as_action[0] = 0x01;  // CMD_TAVIACTION with the same block
    CCMD_TaviAction action_read;
    EXPECT_EQ(ReadBack(action_read, as_action), 1);
    EXPECT_EQ(action_read.GetMessage(), nullptr);
    EXPECT_EQ(codec.released, 1) << "the built message is released";

    CCMD_TaviActivity activity_read;
    EXPECT_EQ(ReadBack(activity_read, payload), 0);
    EXPECT_NE(activity_read.GetMessage(), nullptr);
}

TEST_F(TelegramCommand, AReceivedMessageIsReleasedByTheCodecThatBuiltIt)
{
    TestMessage action;
    CCMD_TaviAction sent(AsMessage(&action));
    const Bytes payload = Written(sent);
    {
        CCMD_TaviAction read;
        EXPECT_EQ(ReadBack(read, payload), 0);
        ASSERT_NE(read.GetMessage(), nullptr);
        SetTelegramMessageCodec(nullptr);  // the process's codec goes away first
    }
    EXPECT_EQ(codec.released, 1) << "the message was not leaked";
}

TEST_F(TelegramCommand, QueriesCarryTheirHandle)
{
    TestMessage query;
    query.kind = 7;
    query.body = Hex("01000000");
    CCMD_TaviStateQuery command(AsMessage(&query), 0x1122334455667788ll);
    const Bytes payload = Written(command);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 13), Hex("03100000 8b 8877665544332211"));

    CCMD_TaviStateQuery read;
    EXPECT_EQ(ReadBack(read, payload), 0);
    EXPECT_EQ(read.GetQueryHandle(), 0x1122334455667788ll);
    EXPECT_EQ(AsTest(read.GetMessage())->handle, 0x1122334455667788ll);

    // A state answer under the state query command.
    TestMessage answer;
    answer.kind = 8;
    CCMD_TaviStateAnswer answer_command(AsMessage(&answer), 3);
    Bytes wrong = Written(answer_command);
    wrong[0] = 0x03;
    CCMD_TaviStateQuery wrong_read;
    EXPECT_EQ(ReadBack(wrong_read, wrong), 1);
    EXPECT_EQ(wrong_read.GetMessage(), nullptr);

    TestMessage db;
    db.kind = 3;
    CCMD_TaviDataBaseQuery db_command(AsMessage(&db), 9);
    CCMD_TaviDataBaseQuery db_read;
    EXPECT_EQ(ReadBack(db_read, Written(db_command)), 0);
    EXPECT_EQ(db_read.GetQueryHandle(), 9);
}

TEST_F(TelegramCommand, NamedActionNamesAreCutToAThousandCharacters)
{
    TestMessage action;
    const std::string name(1200, 'n');
    CCMD_TaviNamedAction command(AsMessage(&action), name.c_str());
    const Bytes payload = Written(command);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 9), Concat({Hex("05100000 91"), Le32(1200)}));

    CCMD_TaviNamedAction read;
    EXPECT_EQ(ReadBack(read, payload), 0);
    EXPECT_EQ(read.GetCommandName().Length(), 1000);
    EXPECT_NE(read.GetMessage(), nullptr);

    CCMD_TaviNamedActivity nameless(AsMessage(&action));
    EXPECT_TRUE(Written(nameless, 3) == Hex("06100000"));
}

TEST_F(TelegramCommand, BrokenMessageTelegramsTable)
{
    struct Case {
        const char* name;
        const char* payload;
        int32_t status;
    } cases[] = {
        {"bare id", "01100000", 3},
        {"block short", "01100000 94 20000000 01000000", 3},
        {"block negative", "01100000 94 ffffffff", 3},
        {"not a message", "01100000 94 02000000 0100", 1},
        {"wrong tag", "01100000 91 00000000 00", 1},
        {"left over", "01100000 94 14000000 01000000 0000000000000000 0000000000000000 00", 6},
    };
    for (const Case& c : cases) {
        CCMD_TaviAction read;
        EXPECT_EQ(ReadBack(read, Hex(c.payload)), c.status) << c.name;
        EXPECT_TRUE(buffer.IsEmpty()) << c.name;
    }
    CCMD_TaviStateAnswer answer;
    EXPECT_EQ(ReadBack(answer, Hex("04100000 8b 0100")), 3);
}

TEST_F(TelegramCommand, LargeMessagesUseALargerAreaUpToTheTelegramLimit)
{
    TestMessage big;
    big.body.assign(10001 - 20, 0x33);
    CCMD_TaviAction command(AsMessage(&big));
    const Bytes payload = Written(command);
    ASSERT_EQ(payload.size(), 4u + 5u + 10001u) << "not a bare command id";
    CCMD_TaviAction read;
    EXPECT_EQ(ReadBack(read, payload), 0);
    EXPECT_EQ(AsTest(read.GetMessage())->body.size(), 10001u - 20u);

    // Larger than a telegram can hold: refused, nothing written.
    TestMessage huge;
    huge.body.assign(static_cast<size_t>(telegram::kMaxPayload), 0x44);
    CCMD_TaviAction too_large(AsMessage(&huge));
    EXPECT_EQ(Written(too_large, 3), Hex("01100000"));

    // Without a message or a codec.
    CCMD_TaviAction empty;
    EXPECT_EQ(Written(empty, 3), Hex("01100000"));
    SetTelegramMessageCodec(nullptr);
    CCMD_TaviAction no_codec(AsMessage(&big));
    EXPECT_EQ(Written(no_codec, 3), Hex("01100000"));
}

TEST_F(TelegramCommand, ThreadsEncodingAtOnceEachGetTheirOwnBytes)
{
    // Sender threads encode without waiting for one another: no thread's
    // telegram may carry bytes of another's message.
    constexpr int kThreads = 4;
    constexpr int kRounds = 3000;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &wrong] {
            CQSMIIBuf own;
            TestMessage action;
            action.sender = t + 1;
            for (int round = 0; round < kRounds; ++round) {
                // Lengths vary, so a message encoded over another's shows.
                action.body.assign(static_cast<size_t>(1 + (round * 7 + t * 13) % 400),
                                   static_cast<uint8_t>(0x10 * (t + 1) + round % 16));
                const int64_t recipient = 1000 * (t + 1) + round;
                CCMD_TaviAction command(AsMessage(&action), recipient);
                own.StartCommand(command.GetId(), false);
                if (command.Write(own) != 0) {
                    ++wrong;
                    continue;
                }
                const Bytes expected = Concat(
                    {Hex("01100000 94"), Le32(static_cast<uint32_t>(20 + action.body.size())), Le32(1),
                     Le32(static_cast<uint32_t>(t + 1)), Le32(0), Le32(static_cast<uint32_t>(recipient)), Le32(0),
                     action.body});
                if (Payload(own, own.GetLength()) != expected)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(codec.encodes.load(), kThreads * kRounds);
}

TEST_F(TelegramCommand, SendCommandSendsOrRefuses)
{
    ConnectedPair<> pair(false, 0);
    ASSERT_TRUE(pair.ok());
    CCMD_TaviSetupModified modified;
    EXPECT_EQ(SendCommand(pair.connection, modified), 0);
    EXPECT_EQ(RecvFrame(pair.client), Frame(Hex("10100000")));

    CCMD_TaviAction empty;
    EXPECT_EQ(SendCommand(pair.connection, empty), 3);
    TestMessage action;
    CCMD_TaviAction real(AsMessage(&action), 0);
    EXPECT_EQ(SendCommand(pair.connection, real), 0);
    const Bytes frame = RecvFrame(pair.client);
    EXPECT_EQ(Bytes(frame.begin() + 8, frame.begin() + 12), Hex("01100000")) << "the refused one was not sent";
}

TEST_F(TelegramCommand, AppendedTelegramsAreTheBytesSendCommandSends)
{
    ConnectedPair<> pair(false, 0);
    ASSERT_TRUE(pair.ok());
    TestMessage action;
    action.recipient = 5;
    action.body = Hex("0102030405");
    CCMD_TaviSetupModified modified;
    CCMD_TaviAction override_recipient(AsMessage(&action), 77);
    CCMD_TaviAction empty;
    std::vector<uint8_t> batch;
    EXPECT_EQ(AppendCommand(pair.connection.GetSendBuffer(), modified, batch), 0);
    EXPECT_EQ(AppendCommand(pair.connection.GetSendBuffer(), empty, batch), 3);
    EXPECT_EQ(AppendCommand(pair.connection.GetSendBuffer(), override_recipient, batch), 0);
    pair.connection.SendFrames(batch.data(), static_cast<int32_t>(batch.size()));

    // The same two telegrams one by one, as a reference.
    EXPECT_EQ(SendCommand(pair.connection, modified), 0);
    EXPECT_EQ(SendCommand(pair.connection, override_recipient), 0);
    const Bytes first = RecvFrame(pair.client);
    const Bytes second = RecvFrame(pair.client);
    EXPECT_EQ(first, Frame(Hex("10100000")));
    EXPECT_EQ(RecvFrame(pair.client), first);
    EXPECT_EQ(RecvFrame(pair.client), second);
    EXPECT_EQ(batch.size(), first.size() + second.size()) << "the refused one was not appended";
    EXPECT_EQ(action.recipient, 5) << "the override is written into the telegram only";
}

TEST(TelegramCommandIds, Names)
{
    EXPECT_STREQ(CommandIdName(4097), "CMD_TAVIACTION");
    EXPECT_STREQ(CommandIdName(0xFE030001), "CMD_SERVER_WANTS_TO_SHUTDOWN");
    EXPECT_STREQ(CommandIdName(4168), "CMD_UDP_SESSIONGUID");
    EXPECT_EQ(CommandIdName(12345), nullptr);
    CCMD_TaviDataBaseAnswer answer;
    EXPECT_STREQ(answer.GetName(), "CMD_TAVIDBANSWER");
    EXPECT_EQ(answer.GetId(), 4104u);
}
