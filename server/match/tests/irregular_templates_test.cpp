// The templates that depart from the common rules: the foreign viewer text and
// custom actions, StartQsmEvent, the data block of the MSG templates and the
// start value of MeasureTime.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "messages/actions/actions.h"
#include "messages/foreign_actions.h"
#include "mrv_actions.h"
#include "server/match/foreign_match_actions.h"
#include "server/match/match_factory.h"
#include "server/match/match_templates.h"
#include "tests/match_test_util.h"

using namespace TaviAPI_Namespace;
using namespace matchtest;

namespace {

using IrregularTemplates = ForeignHandleTest;

Ref<CAction> MrvCustom(int64_t number, const char16_t* text) {
    return Hold<CAction>(new CActMrvAction("rec", MrvAct_CreateCustomAction(&number, text), false));
}

Ref<CAction> MrvViewerText(int32_t viewer, const char16_t* text) {
    const MrvResourceRecord record{0, u"", viewer};
    return Hold<CAction>(new CActMrvAction("rec", MrvAct_CreateViewerTextOutput(&record, text), false));
}

template <class T>
T* As(const Ref<CAction>& action) {
    auto* typed = dynamic_cast<T*>(action.get());
    EXPECT_NE(typed, nullptr);
    return typed;
}

void SetAll(CParamMatchAction& match, bool fixed) {
    for (int32_t i = 0; i < match.ParamCount(); ++i) match.SetFixed(i, fixed);
}

}  // namespace

TEST_F(IrregularTemplates, CustomActionTranslatesTheRecordingProductsCustomAction) {
    auto trigger = MrvCustom(7, u"Gr\u00fc\u00dfe");
    ASSERT_EQ(trigger->GetTypeId(), 4096 + 8);
    CMACustomAction open;
    open.Value(0).Number = 3;
    open.Value(1).Text = "own";
    struct Case {
        bool int_fixed, text_fixed;
        int32_t number;
        const char* text;
    } cases[] = {
        {false, false, 7, "Gr\xC3\xBC\xC3\x9F" "e"},
        {true, false, 3, "Gr\xC3\xBC\xC3\x9F" "e"},
        {false, true, 7, "own"},
        {true, true, 3, "own"},
    };
    for (const Case& c : cases) {
        open.SetFixed(0, c.int_fixed);
        open.SetFixed(1, c.text_fixed);
        auto built = Hold(open.CreateAction(trigger.get()));
        auto* custom = As<CActCustomAction>(built);
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(custom->CustomInt(), c.number);
        EXPECT_EQ(custom->CustomText(), c.text);
    }
    // never for Match
    SetAll(open, false);
    EXPECT_FALSE(open.Match(trigger.get()));
    auto own = Hold(new CActCustomAction(1, "x"));
    EXPECT_TRUE(open.Match(own.get()));
    // other foreign actions are triggers of another type: the template's values
    const int32_t output[] = {4};
    auto empty = Hold<CAction>(new CActMrvAction("rec", nullptr, false));
    auto other_code = Hold<CAction>(new CActMrvAction("rec", MrvActTest_Create(26, output, 1), false));
    for (CAction* other : {empty.get(), other_code.get()}) {
        auto built = Hold(open.CreateAction(other));
        auto* custom = As<CActCustomAction>(built);
        ASSERT_NE(custom, nullptr);
        EXPECT_EQ(custom->CustomInt(), 3);
        EXPECT_EQ(custom->CustomText(), "own");
    }
}

TEST_F(IrregularTemplates, VideoTextOutTranslatesTheRecordingProductsViewerText) {
    auto trigger = MrvViewerText(3, u"Eingang S\u00fcd");
    ASSERT_EQ(trigger->GetTypeId(), 4096 + 240);
    CMAVideoTextOut match;
    match.Value(0).Number = 9;
    match.Value(1).Text = "own";
    auto built = Hold(match.CreateAction(trigger.get()));
    auto* text = As<CActVideoTextOut>(built);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->VideoOutput(), 3);
    EXPECT_EQ(text->Text(), "Eingang S\xC3\xBC" "d");

    SetAll(match, true);
    built = Hold(match.CreateAction(trigger.get()));
    text = As<CActVideoTextOut>(built);
    EXPECT_EQ(text->VideoOutput(), 9);
    EXPECT_EQ(text->Text(), "own");

    // another foreign action: the output from the wrapper's getter, the text stays
    SetAll(match, false);
    const int32_t values[] = {12, 4};
    auto live = Hold<CAction>(new CActMrvAction("rec", MrvActTest_Create(25, values, 2), false));
    built = Hold(match.CreateAction(live.get()));
    text = As<CActVideoTextOut>(built);
    EXPECT_EQ(text->VideoOutput(), live->GetVideoOutput());
    EXPECT_EQ(text->Text(), "own");
}

TEST_F(IrregularTemplates, StartQsmEventTakesNameAndNumberFromACustomAction) {
    CMAStartQsmEvent match;
    const int32_t name = match.IndexOf("QsmEventName");
    const int32_t number = match.IndexOf("QsmInt1");
    match.Value(match.IndexOf("QsmServerID")).Number = 4;
    match.Value(name).Text = "own";
    match.Value(number).Number = 8;
    auto custom = Hold(new CActCustomAction(-5, "Event text"));
    auto built = Hold(match.CreateAction(custom.get()));
    auto* start = As<CActStartQsmEvent>(built);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->QsmEventName(), "Event text");
    EXPECT_EQ(start->QsmInt1(), -5);
    EXPECT_EQ(static_cast<uint64_t>(start->QsmInt1()) >> 32, 0xFFFFFFFFu);
    EXPECT_EQ(start->QsmServerID(), 4);

    match.SetFixed(name, true);
    built = Hold(match.CreateAction(custom.get()));
    EXPECT_EQ(As<CActStartQsmEvent>(built)->QsmEventName(), "own");
    EXPECT_EQ(As<CActStartQsmEvent>(built)->QsmInt1(), -5);
    match.SetFixed(number, true);
    built = Hold(match.CreateAction(custom.get()));
    EXPECT_EQ(As<CActStartQsmEvent>(built)->QsmInt1(), 8);
    EXPECT_FALSE(match.Match(custom.get()));
}

TEST_F(IrregularTemplates, DataBlockIsCopiedOnlyFromATriggerOfTheSameType) {
    const TMessageContext block{1234, 55, 6, 77, 8};
    auto trigger = Hold(new CActSendRawDataMSG(42, "client", 3, "message", block));
    CMASendRawDataMSG open;  // as loaded: all open, zero block
    auto built = Hold(open.CreateAction(trigger.get()));
    auto* msg = As<CActSendRawDataMSG>(built);
    ASSERT_NE(msg, nullptr);
    EXPECT_EQ(std::memcmp(msg->GetDataBlock(), &block, sizeof block), 0);
    EXPECT_EQ(msg->ClientID(), 42);

    auto plain = Hold(new CActSendRawData(42, "client", "raw"));
    built = Hold(open.CreateAction(plain.get()));
    msg = As<CActSendRawDataMSG>(built);
    const TMessageContext zero{};
    EXPECT_EQ(std::memcmp(msg->GetDataBlock(), &zero, sizeof zero), 0);
    EXPECT_EQ(msg->ClientID(), plain->GetID64());
    EXPECT_EQ(msg->ClientName(), "");

    // a template from an action keeps its block and ignores blocks when matching
    auto exact = Hold(CreateMatchActionFromAction(*trigger));
    auto other_block = Hold(new CActSendRawDataMSG(42, "client", 3, "message", TMessageContext{}));
    EXPECT_TRUE(exact->Match(other_block.get()));
    built = Hold(exact->CreateAction(nullptr));
    EXPECT_EQ(std::memcmp(As<CActSendRawDataMSG>(built)->GetDataBlock(), &block, sizeof block), 0);

    // the flag is saved, the block is not, and the flag does not come back
    auto tree = NewTree();
    exact->Save(tree->Root());
    EXPECT_FALSE(tree->Root().ValueExists("MessageInternal"));
    bool flag = false;
    EXPECT_TRUE(tree->Root().ReadBool(".MessageInternal", flag));
    EXPECT_TRUE(flag);
    auto loaded = Hold(CreateMatchActionFromSetup(tree->Root()));
    auto* own = dynamic_cast<CParamMatchAction*>(loaded.get());
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(own->IsFixed(own->IndexOf("MessageInternal")));
}

TEST_F(IrregularTemplates, MeasureTimeStartsAs64) {
    auto tree = NewTree();
    tree->Root().WriteInt("@@", 613);
    tree->Root().WriteInt("@!", 0);
    tree->Root().WriteString("@", "");
    auto loaded = Hold(CreateMatchActionFromSetup(tree->Root()));
    ASSERT_NE(loaded, nullptr);
    auto built = Hold(loaded->CreateAction(nullptr));
    EXPECT_EQ(As<CActVSAlarmInField>(built)->MeasureTime(), 64);
    auto trigger = Hold(new CActVSAlarmInField(2, 3, 5));
    built = Hold(loaded->CreateAction(trigger.get()));
    EXPECT_EQ(As<CActVSAlarmInField>(built)->MeasureTime(), 5);
    auto probe = Hold(new CActGetterProbe());
    built = Hold(loaded->CreateAction(probe.get()));
    EXPECT_EQ(As<CActVSAlarmInField>(built)->MeasureTime(), 64);
}

TEST_F(IrregularTemplates, QsmGuidIsComparedButNeverSaved) {
    TTaviGuid guid{};
    for (int i = 0; i < 16; ++i) guid.Bytes[i] = static_cast<uint8_t>(i + 1);
    auto action = Hold(new CActQsmEventStarted(1, "srv", guid, 2, 3, 4, "ev", 5));
    auto exact = Hold(CreateMatchActionFromAction(*action));
    TTaviGuid other = guid;
    other.Bytes[15] ^= 0x80;
    auto differs = Hold(new CActQsmEventStarted(1, "srv", other, 2, 3, 4, "ev", 5));
    EXPECT_TRUE(exact->Match(action.get()));
    EXPECT_FALSE(exact->Match(differs.get()));
    auto tree = NewTree();
    exact->Save(tree->Root());
    EXPECT_FALSE(tree->Root().ValueExists("QsmDBGUID"));
    auto loaded = Hold(CreateMatchActionFromSetup(tree->Root()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->Match(differs.get()));
}
