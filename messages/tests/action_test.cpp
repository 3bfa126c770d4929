/*
 * Checks actions and activities through two probe types: the fields after construction, the
 * defaults of the base, the translation of an activity into an action, and the text form, alone
 * and embedded in another text. Messages start with one reference and the tests release them by
 * hand. The counter probe::g_alive shows whether an object was really destroyed.
 */
#include "messages/action.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

#include "base/exception.h"
#include "base/time_stamp.h"
#include "messages/action_registry.h"
#include "messages/ascii_transfer_buffer.h"
#include "messages/bin_transfer_buffer.h"
#include "probe_action.h"

using namespace TaviAPI_Namespace;
using probe::CActProbe;
using probe::CAtyProbe;

namespace {

// Translator that adds 100 to video inputs and refuses the input 13.
class CPlus100 : public TConvertToGlobal {
public:
    // The translations that the probe does not need throw, so a CreateAction that asked for one
    // would not give the action expected below.
    int32_t ToGlobalOutputContact(int32_t, int32_t) override { throw std::runtime_error("not supported"); }
    int32_t ToGlobalInputContact(int32_t, int32_t) override { throw std::runtime_error("not supported"); }
    int32_t ToGlobalVideoOutput(int32_t) override { throw std::runtime_error("not supported"); }
    int32_t ToGlobalVideoInput(int32_t number) override {
        // Stands for a number the translator does not know; CreateAction has to turn this
        // exception into null.
        if (number == 13) throw EException("not found");
        return number + 100;
    }
    int32_t ToGlobalVideoSensor(int32_t, int32_t) override { throw std::runtime_error("not supported"); }
};

// Members not set here keep their defaults, which appear in the text form as false, "00:00:00,000"
// and 0.
probe::ProbeValues Values(int32_t camera, const char* text) {
    probe::ProbeValues v;
    v.VideoInput = camera;
    v.Text = text;
    return v;
}

}  // namespace

TEST(Action, HeaderFieldsAndReferenceCount) {
    TQsmNativeDateTime before = GetCurrentTimeStamp();
    auto* action = new CActProbe(Values(1, ""));
    TQsmNativeDateTime after = GetCurrentTimeStamp();
    EXPECT_EQ(action->GetKind(), TAVI_KIND_ACTION);
    EXPECT_EQ(action->GetCategory(), 1);
    EXPECT_EQ(action->GetTypeId(), probe::kProbeTypeId);
    EXPECT_EQ(action->GetAlarmContext(), 0);
    EXPECT_EQ(action->GetDepth(), 0);
    EXPECT_EQ(action->GetInfoBlock(), nullptr);
    TQsmNativeDateTime stamp{action->GetTimeStampMilliseconds(), action->GetTimeStampDay()};
    // The constructor stamps the message, so its time must lie between the two clock readings.
    // Both checks allow equality, since all three may fall into the same millisecond.
    EXPECT_FALSE(stamp < before);
    EXPECT_FALSE(after < stamp);

    // The low 32 bits of 0x100000000 are zero, so a test for a recipient that looked at 32 bits
    // only would fail here.
    for (int64_t recipient : {0LL, 1LL, -1LL, 0x100000000LL}) {
        action->SetRecipient(recipient);
        EXPECT_EQ(action->IsDirect(), recipient != 0) << recipient;
    }
    // Taken while the action is alive, so the count must stay the same until the last reference
    // goes and then drop by one.
    const int alive = probe::g_alive.load();
    EXPECT_EQ(action->AddRef(), 2);
    EXPECT_EQ(action->Release(), 1);
    EXPECT_EQ(probe::g_alive.load(), alive);
    EXPECT_EQ(action->Release(), 0);
    EXPECT_EQ(probe::g_alive.load(), alive - 1);
}

TEST(Action, DefaultsOfTheBase) {
    // Several tests register the probe, and each needs true, so registering it again must succeed.
    // That lets the tests run alone or in any order.
    ASSERT_TRUE(probe::RegisterProbe());
    auto* action = new CActProbe(Values(4, ""));
    int32_t kind = -1;
    EXPECT_FALSE(action->GetResourceKind(kind));
    EXPECT_EQ(action->GetVideoOutput(), 0);
    // The base accepts the call and drops the value: the output still reads 0 afterwards.
    action->SetVideoOutput(5);
    EXPECT_EQ(action->GetVideoOutput(), 0);
    EXPECT_FALSE(action->IsCommand());
    EXPECT_FALSE(action->IsConsumedByServer());
    EXPECT_FALSE(action->IsPlainSwitch());
    EXPECT_FALSE(action->ChangesVideoOutput());
    EXPECT_FALSE(action->NeedsSpecialRight());
    EXPECT_FALSE(action->NeedsSpecialRightUnlessInterface());
    EXPECT_EQ(action->GetID64(), 0);
    EXPECT_EQ(action->GetDataBlock(), nullptr);
    EXPECT_EQ(action->GetText(), nullptr);
    EXPECT_STREQ(action->GetName(), "Probe");
    TActionDispatchInfo* dispatch = action->GetDispatchInfo();
    ASSERT_NE(dispatch, nullptr);
    EXPECT_TRUE(dispatch->ToEventHandler && dispatch->ToAlarmHandler && dispatch->ToMappingRules);
    action->Release();
}

TEST(Action, LogInfoOfATypeWithoutRecordIsFixed) {
    // a type registered at run time has no settings record: the setup changes nothing
    auto* action = new CActProbe(Values(4, ""));
    // Two of the three flags are passed as false, so a setup that took effect would show in the
    // check below.
    SetActionLogInfo(probe::kProbeTypeId, TActionLogInfo{false, true, false});
    TActionLogInfo info = action->GetLogInfo();
    EXPECT_TRUE(info.DB && info.User && info.Com);
    action->Release();
}

TEST(Activity, CreateActionTranslatesOrGivesNothing) {
    ASSERT_TRUE(probe::RegisterProbe());
    auto* activity = new CAtyProbe(Values(5, "text"));
    activity->SetSender(44);
    activity->SetRecipient(55);
    EXPECT_STREQ(activity->GetName(), "@Probe");
    EXPECT_EQ(activity->GetKind(), TAVI_KIND_ACTIVITY);
    CPlus100 translator;
    CAction* action = activity->CreateAction(translator);
    ASSERT_NE(action, nullptr);
    auto* probe_action = dynamic_cast<CActProbe*>(action);
    ASSERT_NE(probe_action, nullptr);
    // The translator made 105 from 5, which shows that the number went through it and was not just
    // copied.
    EXPECT_EQ(probe_action->Values().VideoInput, 105);
    EXPECT_EQ(action->GetSender(), 44);
    EXPECT_EQ(action->GetRecipient(), 55);
    EXPECT_EQ(activity->Values().VideoInput, 5);  // the activity is not changed
    activity->Release();
    EXPECT_EQ(probe_action->Values().Text, "text");  // the action's own copy
    action->Release();

    const int alive = probe::g_alive.load();
    auto* refused = new CAtyProbe(Values(13, ""));
    EXPECT_EQ(refused->CreateAction(translator), nullptr);
    // The one extra object is the refused activity itself, still held by this test.
    EXPECT_EQ(probe::g_alive.load(), alive + 1);  // nothing built survives
    refused->Release();
}

TEST(Activity, TextFormCarriesThePrefix) {
    ASSERT_TRUE(probe::RegisterProbe());
    auto* activity = new CAtyProbe(Values(5, "t"));
    char text[128];
    int32_t error = 0, used = 0;
    ASSERT_TRUE(CTaviMessage::WriteText(activity, text, sizeof text, error, used));
    EXPECT_EQ(std::string(text), "@Probe(5,\"t\",false,\"00:00:00,000\",0)");
    // Here used is both the length and the output. That works because the length is passed by
    // value, before the reader resets used to 0.
    CTaviMessage* back = CTaviMessage::CreateFromText(text, used, error, used);
    ASSERT_NE(back, nullptr);
    EXPECT_NE(dynamic_cast<CAtyProbe*>(back), nullptr);
    back->Release();
    activity->Release();
}

TEST(EmbeddedMessage, TextFormHoldsTheMessageAsAQuotedText) {
    ASSERT_TRUE(probe::RegisterProbe());
    auto* action = new CActProbe(Values(3, "say \"hi\""));
    uint8_t binary[256];
    int32_t error = 0, used = 0;
    ASSERT_TRUE(CTaviMessage::WriteBinary(action, binary, sizeof binary, error, used));
    action->Release();
    TTaviDataBlock block;
    block.Refer(binary, used);

    char text[512];
    CTaviASCIITransferBuffer w(text, sizeof text);
    ASSERT_TRUE(w.WriteMessageParam(block));
    const std::string written(text, static_cast<size_t>(w.Position()));
    // The text is escaped twice. As a parameter of Probe, the quote before hi becomes \". Quoting
    // the whole message then escapes the backslash and the quote again, which gives \\\", three
    // backslashes and a quote.
    EXPECT_EQ(written, "\"Probe(3,\\\"say \\\\\\\"hi\\\\\\\"\\\",false,\\\"00:00:00,000\\\",0)\"");

    CTaviASCIITransferBuffer r(text, w.Position());
    TTaviDataBlock back;
    ASSERT_TRUE(r.ReadMessageParam(back));
    ASSERT_EQ(back.Size(), used);
    // The bytes can match in full because the action was given no sender or recipient. The text
    // form carries neither, so other values would be lost on the way.
    EXPECT_EQ(std::memcmp(back.Data(), binary, static_cast<size_t>(used)), 0);

    // A quoted text that is no message raises "DontUnderstand".
    char bad[] = "\"NoSuchAction(1)\"";
    // The length leaves out the terminating NUL of the array.
    CTaviASCIITransferBuffer rb(bad, sizeof bad - 1);
    EXPECT_THROW(rb.ReadMessageParam(back), EException);
    TTaviDataBlock junk;
    // Three bytes cannot hold the 20-byte header, so no message can be read from this block.
    const uint8_t bytes[] = {9, 9, 9};
    junk.Refer(bytes, sizeof bytes);
    CTaviASCIITransferBuffer wb(text, sizeof text);
    EXPECT_THROW(wb.WriteMessageParam(junk), EException);
}
