// The command connection and the handshake records, against a plain socket peer
// that speaks the bytes.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/handshake_records.h"
#include "base/qsmii_komm.h"
#include "base/tests/telegram_test_util.h"
#include "base/time_stamp.h"

using namespace telegram_test;

namespace {

class TestKomm : public CQSMIIKomm {
public:
    TestKomm() : CQSMIIKomm(true, 0) {}
    void FillInquiry(CCMD_Inquiry_Result& inquiry) override
    {
        inquiry.m_makerName = "Quandrel GmbH";
        inquiry.m_productName = "Halcyra";
        const int32_t values[9] = {0, 6, 0, 5, 1, -1, -1, -1, 0};
        for (int i = 0; i < 9; ++i)
            inquiry.m_values[i] = values[i];
        ++inquiries;
    }
    int inquiries = 0;
};

using KommPair = ConnectedPair<TestKomm>;

Bytes TextField(const std::string& text)
{
    Bytes out = Concat({Hex("91"), Le32(static_cast<uint32_t>(text.size()))});
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
    return out;
}

Bytes Int32Field(int32_t v) { return Concat({Hex("89"), Le32(static_cast<uint32_t>(v))}); }

// The payload of one frame read from the peer socket.
Bytes ReadPayload(int fd)
{
    const Bytes frame = RecvFrame(fd);
    if (frame.size() < 12)
        return {};
    return Bytes(frame.begin() + 8, frame.end() - 4);
}

}  // namespace

TEST(TelegramKomm, AnswersTheInquiryAndGoesOnWaiting)
{
    KommPair pair;
    ASSERT_TRUE(pair.ok());
    SendAll(pair.client, Hex("52464f53 10000000 0100ff01 42464f45"));
    SendAll(pair.client, Frame(Hex("01100000")));
    uint32_t id = 0;
    bool request = true;
    EXPECT_EQ(pair.connection.WaitForCommand(id, request, 5), WAIT_COMMAND_OK);
    EXPECT_EQ(id, 4097u);
    EXPECT_FALSE(request);
    EXPECT_EQ(pair.connection.inquiries, 1);

    Bytes expected = Concat({Hex("00000000"), TextField("Quandrel GmbH"), TextField("Halcyra"), TextField(""),
                             TextField("")});
    for (int32_t v : {0, 6, 0, 5, 1, -1, -1, -1, 0, 0, 0, 0, 0})
        expected = Concat({expected, Int32Field(v)});
    EXPECT_EQ(ReadPayload(pair.client), expected);
}

TEST(TelegramKomm, AliveCheckIsAnsweredWithABareInt32)
{
    KommPair pair;
    ASSERT_TRUE(pair.ok());
    SendAll(pair.client, Frame(Hex("2000ff01")));
    SendAll(pair.client, Frame(Hex("0200ff01")));
    uint32_t id = 0;
    bool request = false;
    EXPECT_EQ(pair.connection.WaitForCommand(id, request, 5), WAIT_COMMAND_OK);
    EXPECT_EQ(id, CMD_CONNECT_REQ);
    EXPECT_TRUE(request);
    EXPECT_EQ(RecvFrame(pair.client), Hex("53464f53 11000000 8900000000 42464f45"));
}

TEST(TelegramKomm, TimeSynchronisation)
{
    const TQsmNativeDateTime before = GetCurrentTimeStampUtc();
    struct Case {
        const char* name;
        Bytes start;
        int rounds_sent;
        int stamps_expected;
        bool error_reply;
    } cases[] = {
        {"three rounds", Frame(Hex("060000fe 89 03000000")), 3, 3, false},
        {"fifty rounds", Frame(Hex("060000fe 89 32000000")), 50, 50, false},
        {"zero rounds", Frame(Hex("060000fe 89 00000000")), 0, 0, true},
        {"fifty-one rounds", Frame(Hex("060000fe 89 33000000")), 0, 0, true},
        {"no count", Frame(Hex("060000fe")), 0, 0, true},
        {"count and more", Frame(Hex("060000fe 89 01000000 00")), 0, 0, true},
    };
    for (const Case& c : cases) {
        KommPair pair;
        ASSERT_TRUE(pair.ok());
        SendAll(pair.client, c.start);
        for (int i = 0; i < c.rounds_sent; ++i)
            SendAll(pair.client, Frame(Hex("050000ff")));
        SendAll(pair.client, Frame(Hex("01100000")));
        uint32_t id = 0;
        bool request = false;
        EXPECT_EQ(pair.connection.WaitForCommand(id, request, 5), WAIT_COMMAND_OK) << c.name;
        EXPECT_EQ(id, 4097u) << c.name;
        for (int i = 0; i < c.stamps_expected; ++i) {
            const Bytes payload = ReadPayload(pair.client);
            ASSERT_EQ(payload.size(), 13u) << c.name << " round " << i;
            EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 5), Hex("00000000 8c")) << c.name;
            int32_t day;
            std::memcpy(&day, payload.data() + 9, 4);
            EXPECT_GE(day, before.Date) << c.name;
            EXPECT_LE(day, before.Date + 1) << c.name;
        }
        if (c.error_reply) {
            EXPECT_EQ(ReadPayload(pair.client), Concat({Hex("ffffffff"), Int32Field(0), Int32Field(0),
                                                        TextField("SYNC PARAM ERROR")}))
                << c.name;
        }
    }
}

TEST(TelegramKomm, SynchronisationsNestOnlySoDeep)
{
    KommPair pair;
    ASSERT_TRUE(pair.ok());
    // One start more than may nest, each asking for one round.
    for (int i = 0; i <= SYNC_MAX_NESTING; ++i)
        SendAll(pair.client, Frame(Hex("060000fe 89 01000000")));
    for (int i = 0; i < SYNC_MAX_NESTING; ++i)
        SendAll(pair.client, Frame(Hex("050000ff")));
    SendAll(pair.client, Frame(Hex("01100000")));
    uint32_t id = 0;
    bool request = false;
    EXPECT_EQ(pair.connection.WaitForCommand(id, request, 5), WAIT_COMMAND_OK);
    EXPECT_EQ(id, 4097u);
    EXPECT_EQ(ReadPayload(pair.client),
              Concat({Hex("ffffffff"), Int32Field(0), Int32Field(0), TextField("SYNC PARAM ERROR")}))
        << "the start too deep is refused";
    for (int i = 0; i < SYNC_MAX_NESTING; ++i) {
        const Bytes payload = ReadPayload(pair.client);
        ASSERT_EQ(payload.size(), 13u) << "round " << i;
        EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 5), Hex("00000000 8c"));
    }
    EXPECT_TRUE(pair.connection.IsConnected());
}

TEST(TelegramKomm, RoundWithoutRequestFlagEndsTheSynchronisationQuietly)
{
    KommPair pair;
    ASSERT_TRUE(pair.ok());
    SendAll(pair.client, Frame(Hex("060000fe 89 02000000")));
    SendAll(pair.client, Frame(Hex("050000fe")));  // no request flag
    SendAll(pair.client, Frame(Hex("2000ff01")));   // served as usual afterwards
    SendAll(pair.client, Frame(Hex("03100000")));
    uint32_t id = 0;
    bool request = false;
    EXPECT_EQ(pair.connection.WaitForCommand(id, request, 5), WAIT_COMMAND_OK);
    EXPECT_EQ(id, 4099u);
    EXPECT_EQ(ReadPayload(pair.client), Hex("8900000000")) << "no time stamp, only the alive reply";
    EXPECT_TRUE(pair.connection.IsConnected());
}

TEST(TelegramKomm, DisconnectIsAcknowledgedAndCloses)
{
    KommPair pair;
    ASSERT_TRUE(pair.ok());
    SendAll(pair.client, Frame(Hex("0500ff01")));
    uint32_t id = 0;
    bool request = false;
    EXPECT_EQ(pair.connection.WaitForCommand(id, request, 5), WAIT_COMMAND_DISCONNECTED);
    EXPECT_EQ(RecvFrame(pair.client), Frame(Hex("00000000")));
    EXPECT_TRUE(WaitForClose(pair.client));
    EXPECT_FALSE(pair.connection.IsConnected());
}

TEST(TelegramKomm, TimeOutAndPeerClose)
{
    KommPair pair;
    ASSERT_TRUE(pair.ok());
    uint32_t id = 0;
    bool request = false;
    EXPECT_EQ(pair.connection.WaitForCommand(id, request, 0), WAIT_COMMAND_TIMEOUT);
    pair.CloseClient();
    EXPECT_THROW(pair.connection.WaitForCommand(id, request, 5), CIPConnectionException);
}

TEST(TelegramKomm, RequesterSideOfDisconnectAndAliveCheck)
{
    struct Case {
        const char* name;
        bool disconnect;
        Bytes reply;  // empty: the peer closes instead
        int32_t result;
    } cases[] = {
        {"disconnect acknowledged", true, Frame(Hex("00000000")), 0},
        {"disconnect refused", true, Frame(Hex("03000000")), 3},
        {"disconnect peer gone", true, {}, 3},
        {"alive", false, Frame(Hex("8900000000")), 0},
        {"alive wrong value", false, Frame(Hex("8901000000")), 1},
        {"alive extra bytes", false, Frame(Hex("890000000000")), 1},
        {"alive wrong field", false, Frame(Hex("00000000")), 1},
    };
    for (const Case& c : cases) {
        KommPair pair;
        ASSERT_TRUE(pair.ok());
        std::thread peer([&] {
            const Bytes request = ReadPayload(pair.client);
            EXPECT_EQ(request, c.disconnect ? Hex("0500ff01") : Hex("2000ff01")) << c.name;
            if (c.reply.empty())
                pair.CloseClient();
            else
                SendAll(pair.client, c.reply);
        });
        const int32_t result = c.disconnect ? SendDisconnect(pair.connection) : CheckAlive(pair.connection);
        peer.join();
        EXPECT_EQ(result, c.result) << c.name;
        if (c.disconnect) {
            EXPECT_FALSE(pair.connection.IsConnected()) << c.name;
        }
    }
}

TEST(TelegramKomm, ReplyWriters)
{
    KommPair pair;
    ASSERT_TRUE(pair.ok());
    TestKomm& c = pair.connection;
    ReplyConnectReq(c, "challenge");
    EXPECT_EQ(ReadPayload(pair.client), Concat({Hex("00000000"), TextField("challenge")}));
    ReplyConnect(c, 17);
    EXPECT_EQ(ReadPayload(pair.client), Concat({Hex("00000000"), Int32Field(17)}));
    ReplyBackChannelLogin(c);
    EXPECT_EQ(ReadPayload(pair.client), Hex("00000000"));
    SendErrorReply(c, 0, 5, "BACKCHANNEL LOGIN FAILED");
    EXPECT_EQ(ReadPayload(pair.client), Concat({Hex("ffffffff"), Int32Field(0), Int32Field(5),
                                                TextField("BACKCHANNEL LOGIN FAILED")}));
    EXPECT_FALSE(ReplyCommandFailed(c, false));
    EXPECT_TRUE(ReplyCommandFailed(c, true));
    EXPECT_EQ(ReadPayload(pair.client), Hex("03000000"));
}

TEST(TelegramKomm, ResultRecordsReadReplies)
{
    struct Case {
        const char* name;
        Bytes reply;
        int32_t status;
        int32_t session;
        int32_t code;
    } cases[] = {
        {"success", Frame(Hex("00000000 89 07000000")), 0, 7, 0},
        {"error record", Frame(Concat({Hex("ffffffff"), Int32Field(0), Int32Field(8), TextField("nope")})),
         RESULT_ERROR_REPLY, 0, 8},
        {"command failed", Frame(Hex("03000000")), 3, 0, 0},
        {"missing field", Frame(Hex("00000000")), 3, 0, 0},
        {"extra bytes", Frame(Hex("00000000 89 07000000 00")), 6, 7, 0},
    };
    for (const Case& c : cases) {
        KommPair pair;
        ASSERT_TRUE(pair.ok());
        SendAll(pair.client, c.reply);
        pair.connection.Receive();
        CCMD_Connect_Result result;
        EXPECT_EQ(result.Read(pair.connection), c.status) << c.name;
        EXPECT_EQ(result.m_sessionNumber, c.session) << c.name;
        EXPECT_EQ(result.m_errorCode, c.code) << c.name;
    }
}

TEST(TelegramKomm, ParameterRecords)
{
    CQSMIIBuf buffer;
    // A 40-character user name is read cut to 32.
    buffer.WriteText(std::string(40, 'u').c_str());
    buffer.WriteInt32(3);
    buffer.WriteInt32(9);
    buffer.Rewind();
    CCMD_ConnectReq_Params connect_req;
    EXPECT_EQ(ReadConnectReqParams(buffer, connect_req), 0);
    EXPECT_EQ(std::string(connect_req.m_userName.Text()), std::string(32, 'u'));
    EXPECT_EQ(connect_req.m_interfaceVersion, 3);
    EXPECT_EQ(connect_req.m_clientValue, 9);

    // A response followed by a second string.
    buffer.Clear();
    buffer.WriteText("response");
    buffer.WriteText("more");
    buffer.Rewind();
    CCMD_Connect_Params connect;
    EXPECT_EQ(ReadConnectParams(buffer, connect), 6);
    EXPECT_TRUE(buffer.IsEmpty());

    // Writers and readers agree.
    CCMD_MultiConnectReq_Params multi;
    multi.m_userName1 = "first";
    multi.m_userName2 = "second";
    multi.m_interfaceVersion = 4;
    multi.m_clientValue = 1;
    buffer.Clear();
    multi.Write(buffer);
    EXPECT_EQ(Payload(buffer, buffer.GetLength()),
              Concat({Int32Field(2), TextField("first"), TextField("second"), Int32Field(4), Int32Field(1)}));
    buffer.Rewind();
    CCMD_MultiConnectReq_Params read;
    EXPECT_EQ(ReadMultiConnectReqParams(buffer, read), 0);
    EXPECT_STREQ(read.m_userName2.Text(), "second");

    CCMD_BackChannelLogin_Params login;
    login.m_sessionDigest = "0123456789abcdef0123456789abcdef";
    login.m_sessionNumber = 12;
    buffer.Clear();
    login.Write(buffer);
    buffer.Rewind();
    CCMD_BackChannelLogin_Params login_read;
    EXPECT_EQ(ReadBackChannelLogin(buffer, login_read), 0);
    EXPECT_STREQ(login_read.m_sessionDigest.Text(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(login_read.m_sessionNumber, 12);

    // Wrong field type.
    buffer.Clear();
    buffer.WriteInt32(1);
    buffer.Rewind();
    EXPECT_EQ(ReadConnectParams(buffer, connect), 1);
}

TEST(TelegramKomm, LoginFailureReasons)
{
    const int32_t table[][2] = {{0, 0}, {1, 20}, {2, 20}, {3, 6},  {4, 7},  {5, 1},   {6, 3},
                                {7, 8}, {8, 2},  {9, 4},  {10, 9}, {11, 10}, {12, 20}, {-1, 20}};
    for (const auto& row : table)
        EXPECT_EQ(LoginFailureReason(row[0]), row[1]) << row[0];
}
