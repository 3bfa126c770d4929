// Message telegrams carrying real messages of the message model.
#include <gtest/gtest.h>

#include <string>

#include "base/command_telegrams.h"
#include "base/qsmii_buf.h"
#include "base/tests/telegram_test_util.h"
#include "messages/actions/actions.h"
#include "messages/message_telegram_codec.h"

using namespace TaviAPI_Namespace;
using namespace telegram_test;

namespace {

class MessageTelegrams : public ::testing::Test {
protected:
    void SetUp() override { InstallMessageTelegramCodec(); }

    Bytes Written(CCMD_Base_Params& command)
    {
        buffer.StartCommand(command.GetId(), false);
        EXPECT_EQ(command.Write(buffer), 0);
        return Payload(buffer, buffer.GetLength());
    }
    int32_t ReadBack(CCMD_Base_Params& command, const Bytes& payload)
    {
        buffer.LoadPayload(payload.data(), static_cast<int32_t>(payload.size()));
        int32_t id = 0;
        buffer.ReadRawInt32(id);
        return command.Read(buffer);
    }
    static Bytes Binary(CTaviMessage* message)
    {
        uint8_t area[20000];
        int32_t error = 0;
        int32_t used = 0;
        EXPECT_TRUE(CTaviMessage::WriteBinary(message, area, sizeof area, error, used));
        return Bytes(area, area + used);
    }

    CQSMIIBuf buffer;
};

template <class T>
struct Released {
    T* p;
    ~Released()
    {
        if (p != nullptr)
            p->Release();
    }
};

}  // namespace

TEST_F(MessageTelegrams, CrossSwitchTravelsAsItsBinaryForm)
{
    Released<CActCrossSwitch> action{new CActCrossSwitch(3, 7, 0)};
    action.p->SetSender(5);
    const Bytes binary = Binary(action.p);
    EXPECT_EQ(Bytes(binary.begin(), binary.begin() + 24),
              Hex("01000000 0500000000000000 0000000000000000 64000000"));

    CCMD_TaviAction command(action.p);
    EXPECT_EQ(Written(command), Concat({Hex("01100000 94"), Le32(static_cast<uint32_t>(binary.size())), binary}));

    CCMD_TaviAction read;
    EXPECT_EQ(ReadBack(read, Written(command)), 0);
    auto* switched = dynamic_cast<CActCrossSwitch*>(read.GetMessage());
    ASSERT_NE(switched, nullptr);
    EXPECT_EQ(switched->VideoInput(), 3);
    EXPECT_EQ(switched->VideoOutput(), 7);
    EXPECT_EQ(switched->GetSender(), 5);
    EXPECT_EQ(switched->GetRecipient(), 0);
}

TEST_F(MessageTelegrams, RecipientOverride)
{
    Released<CActCrossSwitch> action{new CActCrossSwitch(1, 2, 0)};
    for (int64_t override_value : {int64_t{7}, int64_t{0}}) {
        action.p->SetRecipient(override_value == 0 ? 11 : 0);
        CCMD_TaviAction command(action.p, override_value);
        CCMD_TaviAction read;
        EXPECT_EQ(ReadBack(read, Written(command)), 0);
        ASSERT_NE(read.GetMessage(), nullptr);
        EXPECT_EQ(read.GetMessage()->GetRecipient(), override_value == 0 ? 11 : 7);
        EXPECT_EQ(action.p->GetRecipient(), override_value == 0 ? 11 : 0) << "the sender's message is unchanged";
    }
}

TEST_F(MessageTelegrams, ActivityOnlyUnderTheActivityCommand)
{
    Released<CAtyCrossSwitch> activity{new CAtyCrossSwitch(12, 3, 2)};
    CCMD_TaviActivity command(activity.p);
    const Bytes payload = Written(command);

    Bytes as_action = payload;
    as_action[0] = 0x01;
    CCMD_TaviAction action_read;
    EXPECT_EQ(ReadBack(action_read, as_action), 1);
    EXPECT_EQ(action_read.GetMessage(), nullptr);

    CCMD_TaviActivity activity_read;
    EXPECT_EQ(ReadBack(activity_read, payload), 0);
    EXPECT_NE(dynamic_cast<CAtyCrossSwitch*>(activity_read.GetMessage()), nullptr);

    // An action under the state query command.
    Released<CActCrossSwitch> action{new CActCrossSwitch(1, 2, 0)};
    CCMD_TaviAction action_command(action.p);
    Bytes as_query = Written(action_command);
    CCMD_TaviStateQuery query_read;
    as_query = Concat({Hex("03100000 8b 0100000000000000"), Bytes(as_query.begin() + 4, as_query.end())});
    EXPECT_EQ(ReadBack(query_read, as_query), 1);
    EXPECT_EQ(query_read.GetMessage(), nullptr);
}

TEST_F(MessageTelegrams, NamedAction)
{
    Released<CActCrossSwitch> action{new CActCrossSwitch(4, 5, 0)};
    CCMD_TaviNamedAction command(action.p, "Entrance");
    const Bytes payload = Written(command);
    EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 18), Hex("05100000 91 08000000 456e7472616e636500"));
    CCMD_TaviNamedAction read;
    EXPECT_EQ(ReadBack(read, payload), 0);
    EXPECT_STREQ(read.GetCommandName().Text(), "Entrance");
    EXPECT_NE(dynamic_cast<CActCrossSwitch*>(read.GetMessage()), nullptr);
}

TEST_F(MessageTelegrams, OverALoopbackConnection)
{
    ConnectedPair<> sender(false, 0);
    ASSERT_TRUE(sender.ok());
    Released<CActCrossSwitch> action{new CActCrossSwitch(9, 8, 0)};
    CCMD_TaviAction command(action.p, 42);
    ASSERT_EQ(SendCommand(sender.connection, command), 0);
    const Bytes frame = RecvFrame(sender.client);
    ASSERT_GE(frame.size(), 12u);
    CCMD_TaviAction read;
    EXPECT_EQ(ReadBack(read, Bytes(frame.begin() + 8, frame.end() - 4)), 0);
    ASSERT_NE(read.GetMessage(), nullptr);
    EXPECT_EQ(read.GetMessage()->GetRecipient(), 42);
    CTaviMessage* taken = read.TakeMessage();
    taken->Release();
}
