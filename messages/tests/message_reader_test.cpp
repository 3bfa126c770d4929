#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/exception.h"
#include "messages/action_registry.h"
#include "messages/bin_transfer_buffer.h"
#include "messages/tavi_message.h"
#include "mrv_actions.h"
#include "probe_action.h"

using namespace TaviAPI_Namespace;
using probe::CActProbe;
using probe::CAtyProbe;

namespace {

class MessageReader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(probe::RegisterProbe()); }
    void TearDown() override {
        EXPECT_EQ(probe::g_alive.load(), 0) << "a message was leaked";
        EXPECT_EQ(MrvActTest_OpenHandles(), 0) << "a foreign handle was leaked";
    }
};

// Little-endian byte builder.
struct LeBytes {
    std::vector<uint8_t> data;
    LeBytes& i32(int32_t v) {
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    LeBytes& i64(int64_t v) {
        for (int i = 0; i < 8; ++i) data.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
        return *this;
    }
    LeBytes& u8(uint8_t v) {
        data.push_back(v);
        return *this;
    }
    LeBytes& str(const std::string& s) {
        i32(static_cast<int32_t>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    LeBytes& header(int32_t kind, int64_t sender = 0, int64_t recipient = 0) { return i32(kind).i64(sender).i64(recipient); }
};

// The probe's parameters: video input, string, bool, time stamp, user id.
LeBytes& ProbeParams(LeBytes& b, const std::string& text = "x") {
    return b.i32(7).str(text).u8(1).i32(1000).i32(738000).i64(-5);
}

const char kProbeText[] = "Probe(7,\"x\",true,\"2022/08/01 00:00:01,000\",-5)";

struct Outcome {
    CTaviMessage* message;
    int32_t error;
    int32_t used;
};

Outcome ReadText(const std::string& text) {
    Outcome o{nullptr, -1, -1};
    o.message = CTaviMessage::CreateFromText(text.data(), static_cast<int32_t>(text.size()), o.error, o.used);
    return o;
}

Outcome ReadBinary(const std::vector<uint8_t>& bytes) {
    Outcome o{nullptr, -1, -1};
    o.message = CTaviMessage::CreateFromBinary(bytes.data(), static_cast<int32_t>(bytes.size()), o.error, o.used);
    return o;
}

}  // namespace

TEST_F(MessageReader, TextErrorCodes) {
    const std::string long99(99, 'A');
    const std::string long100(100, 'A');
    struct Case {
        std::string text;
        int32_t error;
    } cases[] = {
        {"", 1},
        {"   ", 1},
        {"5abc(1)", 1},
        {"(1)", 1},
        {"Foo(1)", 5},
        {"@Foo(1)", 6},
        {"@(1)", 6},
        {"Foo 1", 4},                 // unknown name without "(": the parenthesis is tested first
        {long99 + " 1", 4},           // a name of 99 characters is read
        {long100 + "(1)", 5},         // one of 100 is not
        {"Probe 7", 4},
        {"Probe()", 4},
        {"Probe(7,\"x\",maybe,\"2022/08/01 00:00:01,000\",-5)", 4},
        {"Probe(7,\"x\",true,\"2022/08/01 00:00:01,000\",-5", 4},  // built, then released
        {"Probe(7,\"x\",true,\"2022/08/01 00:00:01,000\",-5,6)", 4},
        {"@Probe(7,\"x\",true,\"2022/08/01 00:00:01,000\"", 4},
        {"@MrvAction(\"srv\",ViewerConnectLive(12,3))", 6},
        {"MrvAction(\"srv\",NoSuchAction(12,3))", 4},
        {"MrvAction(\"srv\")", 4},
        {"PlavikAction(\"srv\",Anything(1))", 4},  // the platform library is not there
        {"?GetNoSuchThing(1)", 7},
        {"??CreateNoSuchQuery()", 7},
        {"?#NoSuchFilter()", 7},
        {"!NoSuchAnswer()", 8},
        {"!!NoSuchAnswer()", 8},
    };
    for (const Case& c : cases) {
        Outcome o = ReadText(c.text);
        EXPECT_EQ(o.message, nullptr) << c.text;
        EXPECT_EQ(o.error, c.error) << c.text;
        EXPECT_EQ(o.used, 0) << c.text;
        if (o.message != nullptr) o.message->Release();
    }
}

TEST_F(MessageReader, BinaryErrorCodes) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int32_t error;
    };
    std::vector<Case> cases = {
        {"short header", LeBytes().i32(1).i64(0).data, 1},
        {"kind 5", LeBytes().header(5).i32(10).data, 1},
        {"kind 0", LeBytes().header(0).i32(10).data, 1},
        {"header only", LeBytes().header(1).data, 5},
        {"activity header only", LeBytes().header(2).data, 5},
        {"type 0", LeBytes().header(1).i32(0).data, 5},
        {"type 739", LeBytes().header(1).i32(739).data, 5},
        {"type 4095", LeBytes().header(1).i32(4095).data, 5},
        {"type -1", LeBytes().header(1).i32(-1).data, 5},
        {"activity type 0", LeBytes().header(2).i32(0).data, 6},
        {"activity type 739", LeBytes().header(2).i32(739).data, 6},
        {"activity type -1", LeBytes().header(2).i32(-1).data, 6},
        {"activity type 4096", LeBytes().header(2).i32(4096).data, 6},
        {"activity type 8192", LeBytes().header(2).i32(8192).data, 6},
        {"probe cut short", LeBytes().header(1).i32(10).i32(7).str("x").data, 4},
        {"probe string of 512", ProbeParams(LeBytes().header(1).i32(10), std::string(512, 's')).data, 4},
        {"probe negative string length", LeBytes().header(1).i32(10).i32(7).i32(-1).data, 4},
        {"wrapper without foreign action", LeBytes().header(1).i32(4096).str("srv").data, 4},
        {"wrapper with bad foreign action", LeBytes().header(1).i32(4096).str("srv").i32(25).i32(9).i32(2).data, 4},
        {"platform wrapper", LeBytes().header(1).i32(8192).str("srv").i32(1).i32(1).i32(0).data, 4},
        {"platform wrapper 100000", LeBytes().header(1).i32(100000).str("srv").data, 4},
        {"state query type 9", LeBytes().header(7).i32(9).data, 7},
        {"database query", LeBytes().header(3).i32(1).data, 7},
        {"state answer", LeBytes().header(8).i32(1).data, 8},
        {"database answer type 6", LeBytes().header(4).i32(6).data, 8},
    };
    for (const Case& c : cases) {
        Outcome o = ReadBinary(c.bytes);
        EXPECT_EQ(o.message, nullptr) << c.what;
        EXPECT_EQ(o.error, c.error) << c.what;
        EXPECT_EQ(o.used, 0) << c.what;
        if (o.message != nullptr) o.message->Release();
    }
}

TEST_F(MessageReader, UsedLengthEndsAtTheClosingParenthesis) {
    const std::string text = kProbeText;
    for (const std::string& tail : {std::string(), std::string("garbage("), std::string(" Probe(")}) {
        Outcome o = ReadText(text + tail);
        ASSERT_NE(o.message, nullptr) << tail;
        EXPECT_EQ(o.used, static_cast<int32_t>(text.size()));
        o.message->Release();
    }
    // Blanks before the name and between the elements count as read.
    Outcome spaced = ReadText("  Probe ( 7 , \"x\" , true , \"2022/08/01 00:00:01,000\" , -5 ) ;");
    ASSERT_NE(spaced.message, nullptr);
    EXPECT_EQ(spaced.used, 59);
    spaced.message->Release();

    LeBytes bytes;
    ProbeParams(bytes.header(1, 3, 4).i32(10));
    const int32_t length = static_cast<int32_t>(bytes.data.size());
    EXPECT_EQ(length, 20 + 4 + 4 + 5 + 1 + 8 + 8);
    bytes.u8(0xEE).u8(0xEE);
    Outcome o = ReadBinary(bytes.data);
    ASSERT_NE(o.message, nullptr);
    EXPECT_EQ(o.used, length);
    EXPECT_EQ(o.message->GetSender(), 3);
    EXPECT_EQ(o.message->GetRecipient(), 4);
    o.message->Release();
}

TEST_F(MessageReader, NamesInAnyLetterCaseBuildTheRightKind) {
    for (const char* name : {"Probe", "PROBE", "probe", "pRoBe"}) {
        std::string text = std::string(name) + (kProbeText + 5);
        Outcome action = ReadText(text);
        ASSERT_NE(action.message, nullptr) << text;
        EXPECT_EQ(action.message->GetKind(), TAVI_KIND_ACTION);
        EXPECT_NE(dynamic_cast<CActProbe*>(action.message), nullptr);
        action.message->Release();

        Outcome activity = ReadText("@" + text);
        ASSERT_NE(activity.message, nullptr) << text;
        EXPECT_EQ(activity.message->GetKind(), TAVI_KIND_ACTIVITY);
        EXPECT_NE(dynamic_cast<CAtyProbe*>(activity.message), nullptr);
        activity.message->Release();
    }
}

TEST_F(MessageReader, ActionTravelsBothEncodings) {
    probe::ProbeValues v;
    v.VideoInput = -1;
    v.Text = "with \"quotes\" and \\ backslash";
    v.Flag = true;
    v.StampMs = 3723004;
    v.StampDay = 738000;
    v.UserId = 0x123456789ALL;
    CActProbe* action = new CActProbe(v);
    action->SetSender(77);
    action->SetRecipient(-3);

    uint8_t area[512];
    int32_t error = 0, used = 0;
    ASSERT_TRUE(CTaviMessage::WriteBinary(action, area, sizeof area, error, used));
    Outcome bin = ReadBinary(std::vector<uint8_t>(area, area + used));
    ASSERT_NE(bin.message, nullptr);
    EXPECT_EQ(bin.used, used);
    auto* back = dynamic_cast<CActProbe*>(bin.message);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSender(), 77);
    EXPECT_EQ(back->GetRecipient(), -3);
    EXPECT_TRUE(back->IsDirect());
    EXPECT_EQ(back->GetTypeId(), probe::kProbeTypeId);
    EXPECT_EQ(back->Values().VideoInput, -1);
    EXPECT_EQ(back->Values().Text, v.Text);
    EXPECT_TRUE(back->Values().Flag);
    EXPECT_EQ(back->Values().StampMs, v.StampMs);
    EXPECT_EQ(back->Values().StampDay, v.StampDay);
    EXPECT_EQ(back->Values().UserId, v.UserId);
    bin.message->Release();

    char text[512];
    ASSERT_TRUE(CTaviMessage::WriteText(action, text, sizeof text, error, used));
    const std::string expected = "Probe(-1,\"with \\\"quotes\\\" and \\\\ backslash\",true,\"2021/07/29 01:02:03,004\",78187493530)";
    EXPECT_EQ(std::string(text), expected);
    EXPECT_EQ(used, static_cast<int32_t>(expected.size()) + 1);
    Outcome txt = ReadText(text);
    ASSERT_NE(txt.message, nullptr);
    back = dynamic_cast<CActProbe*>(txt.message);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSender(), 0);
    EXPECT_EQ(back->GetRecipient(), 0);
    EXPECT_EQ(back->Values().Text, v.Text);
    EXPECT_EQ(back->Values().StampDay, v.StampDay);
    EXPECT_EQ(back->Values().UserId, v.UserId);
    txt.message->Release();
    action->Release();
}

TEST_F(MessageReader, WriteIntoTooSmallAreaGivesErrorFour) {
    probe::ProbeValues v;
    CActProbe* action = new CActProbe(v);
    uint8_t area[128];
    int32_t error = 0, used = 0;
    ASSERT_TRUE(CTaviMessage::WriteBinary(action, area, sizeof area, error, used));
    const int32_t exact = used;
    // Exactly large enough, then one byte short.
    ASSERT_TRUE(CTaviMessage::WriteBinary(action, area, exact, error, used));
    EXPECT_EQ(used, exact);
    used = -7;
    EXPECT_FALSE(CTaviMessage::WriteBinary(action, area, exact - 1, error, used));
    EXPECT_EQ(error, 4);
    EXPECT_EQ(used, -7);

    char text[128];
    ASSERT_TRUE(CTaviMessage::WriteText(action, text, sizeof text, error, used));
    const int32_t exact_text = used;
    EXPECT_FALSE(CTaviMessage::WriteText(action, text, exact_text - 1, error, used));
    EXPECT_EQ(error, 4);
    action->Release();
}

TEST_F(MessageReader, KindFactoriesPlugIn) {
    static int calls = 0;
    calls = 0;
    ASSERT_TRUE(SetMessageKindFactory(TAVI_KIND_STATE_QUERY,
                                      [](CTaviTransferBuffer&, int32_t& error, int32_t&) -> CTaviMessage* {
                                          ++calls;
                                          error = TAVI_ERR_QUERY_TYPE;
                                          return nullptr;
                                      }));
    EXPECT_FALSE(SetMessageKindFactory(TAVI_KIND_ACTION, nullptr));
    EXPECT_FALSE(SetMessageKindFactory(TAVI_KIND_COMMAND, nullptr));
    Outcome o = ReadText("?GetVideoInput(1)");
    EXPECT_EQ(o.message, nullptr);
    EXPECT_EQ(o.error, 7);
    EXPECT_EQ(calls, 1);

    // An exception inside a factory is caught by the reader; the error keeps its value.
    ASSERT_TRUE(SetMessageKindFactory(TAVI_KIND_STATE_ANSWER,
                                      [](CTaviTransferBuffer&, int32_t&, int32_t&) -> CTaviMessage* {
                                          throw EException("broken");
                                      }));
    o = ReadText("!Nothing()");
    EXPECT_EQ(o.message, nullptr);
    EXPECT_EQ(o.error, 1);
    EXPECT_EQ(o.used, 0);

    ASSERT_TRUE(SetMessageKindFactory(TAVI_KIND_STATE_QUERY, nullptr));
    ASSERT_TRUE(SetMessageKindFactory(TAVI_KIND_STATE_ANSWER, nullptr));
    EXPECT_EQ(calls, 1);
}

TEST_F(MessageReader, ExceptionInAWriteGivesErrorThree) {
    class CThrowing : public CTaviMessage {
    public:
        CThrowing() : CTaviMessage(TAVI_KIND_ACTION) {}
        bool Write(CTaviTransferBuffer& buffer, int32_t&, int32_t&) override {
            buffer.WriteName("Throwing");  // not allowed in binary
            return true;
        }
    };
    CThrowing* message = new CThrowing();
    uint8_t area[64];
    int32_t error = 0, used = 5;
    EXPECT_FALSE(CTaviMessage::WriteBinary(message, area, sizeof area, error, used));
    EXPECT_EQ(error, 3);
    EXPECT_EQ(used, 0);
    message->Release();
}

TEST(ActionNames, TypeAndNameLookups) {
    ASSERT_TRUE(probe::RegisterProbe());
    EXPECT_STREQ(ActionNameFromType(probe::kProbeTypeId), "@Probe");
    for (int32_t id : {0, -1, 739, 4096, 8192, 4121}) EXPECT_STREQ(ActionNameFromType(id), "@UnknownAction") << id;
    EXPECT_EQ(ActionTypeFromName("PROBE"), probe::kProbeTypeId);
    EXPECT_EQ(ActionTypeFromName("@Probe"), 0);
    EXPECT_EQ(ActionTypeFromName("Prob"), 0);
    EXPECT_EQ(ActionTypeFromName("Probes"), 0);
    EXPECT_EQ(ActionTypeFromName(" Probe"), 0);
    EXPECT_EQ(ActionTypeFromName("mrvaction"), 4096);
    EXPECT_EQ(ActionTypeFromName("PlavikAction"), 8192);
    EXPECT_EQ(ActionTypeFromName(""), 0);
    EXPECT_EQ(ActionTypeFromName(nullptr), 0);
}

TEST(ActionNames, RegistrationRefusesClashes) {
    ASSERT_TRUE(probe::RegisterProbe());
    static const TActionTypeInfo same_id = {probe::kProbeTypeId, 1, "@Other", nullptr, nullptr};
    static const TActionTypeInfo same_name = {11, 1, "@PROBE", nullptr, nullptr};
    static const TActionTypeInfo wrapper_name = {12, 1, "@MrvAction", nullptr, nullptr};
    static const TActionTypeInfo no_prefix = {13, 1, "Plain", nullptr, nullptr};
    static const TActionTypeInfo out_of_range = {739, 1, "@TooHigh", nullptr, nullptr};
    for (const TActionTypeInfo* info : {&same_id, &same_name, &wrapper_name, &no_prefix, &out_of_range}) {
        EXPECT_FALSE(RegisterActionType(info)) << info->Name;
    }
    EXPECT_EQ(FindActionType(11), nullptr);
}

TEST(ActionCatalogue, NamesAndLengthsOfACatalogueType) {
    ASSERT_NE(FindActionType(100), nullptr);
    EXPECT_STREQ(ActionNameFromType(100), "@CrossSwitch");
    EXPECT_EQ(ActionTypeFromName("CROSSSWITCH"), 100);
    EXPECT_EQ(ActionTypeFromName("@CrossSwitch"), 0);

    for (const char* text : {"crossswitch(1,2,0)", "CROSSSWITCH(1,2,0)tail", "CrossSwitch(1,2,0) CrossSwitch(3"}) {
        int32_t error = 0, used = 0;
        CTaviMessage* m = CTaviMessage::CreateFromText(text, static_cast<int32_t>(std::strlen(text)), error, used);
        ASSERT_NE(m, nullptr) << text;
        EXPECT_EQ(used, 18) << text;
        auto* action = dynamic_cast<CAction*>(m);
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->GetTypeId(), 100);
        EXPECT_EQ(action->GetCategory(), 4);
        char back[64];
        ASSERT_TRUE(CTaviMessage::WriteText(m, back, sizeof back, error, used));
        EXPECT_STREQ(back, "CrossSwitch(1,2,0)");
        EXPECT_EQ(used, 19);
        uint8_t binary[64];
        ASSERT_TRUE(CTaviMessage::WriteBinary(m, binary, sizeof binary, error, used));
        EXPECT_EQ(used, 36);
        m->Release();
    }
    int32_t error = 0, used = 0;
    CTaviMessage* activity = CTaviMessage::CreateFromText("@CrossSwitch(12,3,0)", 20, error, used);
    ASSERT_NE(activity, nullptr);
    EXPECT_EQ(activity->GetKind(), TAVI_KIND_ACTIVITY);
    activity->Release();
}
