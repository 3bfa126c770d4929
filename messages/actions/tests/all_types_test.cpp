// Every action type and every activity type: built by id and by name, written and
// read back in both encodings, converted by CreateAction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <stdexcept>
#include <string>

#include "messages/action_registry.h"
#include "messages/actions/action_samples.h"
#include "messages/actions/tests/action_test_util.h"

using namespace TaviAPI_Namespace;
using namespace actiontest;

namespace {

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Puts four bytes together with the lowest first: 00 10 00 00 gives 4096. The caller must make
// sure that at + 3 is inside the vector. The bytes are widened to unsigned before the shift, so a
// top byte of 128 or more does not overflow a signed int.
int32_t ReadInt32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<int32_t>(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                uint32_t(b[at + 3]) << 24);
}

int64_t ReadInt64(const std::vector<uint8_t>& b, size_t at) {
    // The low half must go through uint32_t. Widened as a signed value, FF FF FF FF would fill the
    // upper half with ones and hide what was really stored there.
    return static_cast<int64_t>(uint64_t(uint32_t(ReadInt32(b, at))) | uint64_t(uint32_t(ReadInt32(b, at + 4))) << 32);
}

// Maps local numbers as the sample table expects (action_samples.h).
class SampleTranslator : public TConvertToGlobal {
public:
    // Each kind of number gets its own range, so a value translated by the wrong method shows up.
    // Contact 5 of station value 2 gives 40205 here and 30205 as an input contact; video output 3
    // gives 20003.
    int32_t ToGlobalOutputContact(int32_t s, int32_t c) override { return 40000 + 100 * s + c; }
    int32_t ToGlobalInputContact(int32_t s, int32_t c) override { return 30000 + 100 * s + c; }
    int32_t ToGlobalVideoOutput(int32_t n) override { return 20000 + n; }
    int32_t ToGlobalVideoInput(int32_t n) override { return 10000 + n; }
    // The first argument counts tenfold, so swapped arguments give another result: (4, 2) gives
    // 50042 and (2, 4) gives 50024.
    int32_t ToGlobalVideoSensor(int32_t c, int32_t s) override { return 50000 + 10 * c + s; }
};

class RefusingTranslator : public TConvertToGlobal {
public:
    // Every method throws, so a conversion that asks for any number at all cannot succeed with
    // this translator.
    int32_t ToGlobalOutputContact(int32_t, int32_t) override { throw std::runtime_error("no contact"); }
    int32_t ToGlobalInputContact(int32_t, int32_t) override { throw std::runtime_error("no contact"); }
    int32_t ToGlobalVideoOutput(int32_t) override { throw std::runtime_error("no output"); }
    int32_t ToGlobalVideoInput(int32_t) override { throw std::runtime_error("no input"); }
    int32_t ToGlobalVideoSensor(int32_t, int32_t) override { throw std::runtime_error("no sensor"); }
};

// Written independently of the type table: the ids whose activity converts a number.
std::set<int32_t> TranslatingIds() {
    std::set<int32_t> ids;
    auto add = [&](int32_t from, int32_t to) {
        // Both ends belong to the range, so a single id is added as add(220, 220).
        for (int32_t i = from; i <= to; ++i) ids.insert(i);
    };
    add(100, 103);
    add(105, 113);
    add(203, 204);
    add(210, 212);
    add(220, 220);
    add(303, 303);
    add(306, 308);
    add(380, 383);
    add(390, 393);
    add(500, 505);
    add(510, 516);
    add(520, 555);
    add(560, 562);
    add(568, 568);
    add(601, 626);
    // Six ids inside 601 to 626 convert nothing and are taken out again, which leaves 20 of the
    // 26.
    for (int32_t interfaceType : {602, 605, 607, 608, 609, 625}) ids.erase(interfaceType);
    return ids;
}

// Written independently of the type table: the activities with parameters of their own.
const std::set<std::string> kActivityFormsThatDiffer = {
    "RK4SystemReset", "InputContact",     "InputContactSabotage", "CloseContact",       "OpenContact",
    "AlternateContact", "HistoricalInput", "VSSetAllArmed",       "VSAllTestAlarm",     "VSAllTimerReset",
    "VSSetDateAndTime", "VSSetMode",       "VSAlarmInField",      "VSAlarmExtern",      "VSAlarmEnd",
    "VSRecorderEnd",  "VSPreAlarm",        "VSPictureDetect",     "VSSyncSignalDetect", "VSVMDOutOfOrder",
    "VSArmed",        "VSVMDMode",         "QL30PMMode",          "QL30VMDMode"};

// Replaces the name at the start of a text form (after prefix) with another spelling.
std::string Respelled(const std::string& text, const std::string& prefix, const std::string& spelling) {
    // Everything before the first parenthesis is replaced, including a prefix in the text, which
    // is why the prefix is passed again. "CrossSwitch(12,7,0)" with the spelling "crossswitch"
    // becomes "crossswitch(12,7,0)".
    return prefix + spelling + text.substr(text.find('('));
}

// Calls check with the sample action and the sample activity of every type.
template <class Check>
void ForEachSampleMessage(Check check) {
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        const TActionSample& s = g_ActionSamples[i];
        // Names the type in each failure message, since the checks themselves see just a message
        // pointer.
        SCOPED_TRACE(s.Name);
        Owned<CAction> a(s.MakeAction());
        Owned<CActivity> y(s.MakeActivity());
        // The loop keeps ownership, so check must not hold on to the pointer after it returns. The
        // action and the activity both go in as the base type, which lets one lambda serve both.
        check(static_cast<CTaviMessage*>(a.get()));
        check(static_cast<CTaviMessage*>(y.get()));
    }
}

}  // namespace

TEST(AllActionTypes, EveryTypeIsInTheNameTableUnderItsIdAndName) {
    // These counts are asserted first: with an empty sample table the loops below would pass
    // without checking anything.
    ASSERT_EQ(g_ActionSampleCount, 258);
    ASSERT_EQ(g_ActionCatalogueCount, 258);
    std::set<std::string> differing;
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        const TActionSample& s = g_ActionSamples[i];
        SCOPED_TRACE(s.Name);
        const TActionTypeInfo* info = FindActionType(s.TypeId);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->Category, s.Category);
        EXPECT_EQ(std::string(ActionNameFromType(s.TypeId)), std::string("@") + s.Name);
        EXPECT_EQ(ActionTypeFromName(s.Name), s.TypeId);
        EXPECT_EQ(ActionTypeFromName(Lower(s.Name).c_str()), s.TypeId);
        EXPECT_EQ(ActionTypeFromName(Upper(s.Name).c_str()), s.TypeId);
        // The index stores names without the "@", so the activity spelling must not be found when
        // it is passed unstripped.
        EXPECT_EQ(ActionTypeFromName((std::string("@") + s.Name).c_str()), 0);
        if (s.ActivityDiffers) differing.insert(s.Name);
    }
    // Comparing the sets finds both a type that is wrongly marked as differing and one whose mark
    // is missing.
    EXPECT_EQ(differing, kActivityFormsThatDiffer);
}

TEST(AllActionTypes, ActionsComeBackEqualFromBothEncodings) {
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        const TActionSample& s = g_ActionSamples[i];
        SCOPED_TRACE(s.Name);
        Owned<CAction> a(s.MakeAction());
        // Sets bits in the upper and the lower half and differs for each type, so a truncated
        // number or swapped halves cannot pass. Type 100 gives 100 times 2^40, plus 7.
        const int64_t sender = (int64_t(s.TypeId) << 40) + 7;
        // A negative number checks that the sign survives the eight bytes.
        const int64_t recipient = -int64_t(s.TypeId);
        a->SetSender(sender);
        a->SetRecipient(recipient);
        EXPECT_EQ(a->GetKind(), 1);
        EXPECT_EQ(a->GetTypeId(), s.TypeId);
        EXPECT_EQ(a->GetCategory(), s.Category);
        EXPECT_STREQ(a->GetName(), s.Name);
        int32_t kind = 0;
        EXPECT_TRUE(a->GetResourceKind(kind));
        EXPECT_EQ(kind, s.ResourceKind);
        std::string why;

        Encoded bin = EncodeBinary(a.get());
        ASSERT_TRUE(bin.ok) << bin.error;
        ASSERT_EQ(bin.used, static_cast<int32_t>(bin.bytes.size()));
        // The fixed part is 24 bytes: the kind at 0 (4 bytes), the sender at 4 (8), the recipient
        // at 12 (8) and the type id at 20 (4). The reads below rely on that size.
        ASSERT_GE(bin.bytes.size(), 24u);
        EXPECT_EQ(ReadInt32(bin.bytes, 0), 1);
        EXPECT_EQ(ReadInt64(bin.bytes, 4), sender);
        EXPECT_EQ(ReadInt64(bin.bytes, 12), recipient);
        EXPECT_EQ(ReadInt32(bin.bytes, 20), s.TypeId);
        // A second write must give the same bytes, so writing may not change the message.
        EXPECT_EQ(EncodeBinary(a.get()).bytes, bin.bytes);
        Decoded fromBin = DecodeBinary(bin.bytes);
        // The cast pointer is borrowed; fromBin keeps the reference and must outlive its use.
        auto* got = dynamic_cast<CAction*>(fromBin.message.get());
        ASSERT_NE(got, nullptr) << "error " << fromBin.error;
        EXPECT_EQ(fromBin.used, bin.used);
        EXPECT_EQ(got->GetTypeId(), s.TypeId);
        EXPECT_EQ(got->GetCategory(), s.Category);
        EXPECT_EQ(got->GetSender(), sender);
        EXPECT_EQ(got->GetRecipient(), recipient);
        EXPECT_TRUE(s.SameAction(a.get(), got, true, why)) << why;

        Encoded txt = EncodeText(a.get());
        ASSERT_TRUE(txt.ok) << txt.error;
        const std::string text = txt.Text();
        // rfind with position 0 can match at the start only, so this tests for a prefix without
        // searching the rest of the text.
        EXPECT_EQ(text.rfind(std::string(s.Name) + "(", 0), 0u) << text;
        EXPECT_EQ(text.back(), ')');
        EXPECT_EQ(txt.bytes.back(), 0);
        // The writer counts the closing NUL, while the reader's count further down does not.
        EXPECT_EQ(txt.used, static_cast<int32_t>(text.size()) + 1);
        // The name is read in any letter case, but the parameters stay as they were written.
        for (const std::string& spelling : {std::string(s.Name), Lower(s.Name), Upper(s.Name)}) {
            Decoded fromText = DecodeText(Respelled(text, "", spelling));
            auto* back = dynamic_cast<CAction*>(fromText.message.get());
            ASSERT_NE(back, nullptr) << "error " << fromText.error << " reading " << spelling;
            EXPECT_EQ(fromText.used, static_cast<int32_t>(text.size()));
            EXPECT_EQ(back->GetTypeId(), s.TypeId);
            // The text form starts at the name and carries neither sender nor recipient, so both
            // come back as 0.
            EXPECT_EQ(back->GetSender(), 0);
            EXPECT_EQ(back->GetRecipient(), 0);
            EXPECT_TRUE(s.SameAction(a.get(), back, true, why)) << why;
            // Writing the result again restores the type's own spelling, whatever spelling was
            // read.
            EXPECT_EQ(EncodeText(back).Text(), text);
        }
    }
}

TEST(AllActionTypes, ActivitiesComeBackEqualFromBothEncodings) {
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        const TActionSample& s = g_ActionSamples[i];
        SCOPED_TRACE(s.Name);
        Owned<CActivity> a(s.MakeActivity());
        a->SetSender(-3);
        // Lies above the range of 32 bits, so a recipient cut to an int32 would come back as 0.
        a->SetRecipient(int64_t(1) << 50);
        EXPECT_EQ(a->GetKind(), 2);
        EXPECT_EQ(a->GetTypeId(), s.TypeId);
        EXPECT_EQ(a->GetCategory(), s.Category);
        EXPECT_EQ(std::string(a->GetName()), std::string("@") + s.Name);
        std::string why;

        Encoded bin = EncodeBinary(a.get());
        ASSERT_TRUE(bin.ok) << bin.error;
        // Kind 2 marks an activity. The type id is the same as the action's, so this field is what
        // tells the two binary forms apart.
        EXPECT_EQ(ReadInt32(bin.bytes, 0), 2);
        EXPECT_EQ(ReadInt32(bin.bytes, 20), s.TypeId);
        Decoded fromBin = DecodeBinary(bin.bytes);
        auto* got = dynamic_cast<CActivity*>(fromBin.message.get());
        ASSERT_NE(got, nullptr) << "error " << fromBin.error;
        EXPECT_EQ(fromBin.used, bin.used);
        EXPECT_EQ(got->GetSender(), -3);
        EXPECT_EQ(got->GetRecipient(), int64_t(1) << 50);
        EXPECT_TRUE(s.SameActivity(a.get(), got, true, why)) << why;

        Encoded txt = EncodeText(a.get());
        ASSERT_TRUE(txt.ok) << txt.error;
        const std::string text = txt.Text();
        EXPECT_EQ(text.rfind(std::string("@") + s.Name + "(", 0), 0u) << text;
        for (const std::string& spelling : {std::string(s.Name), Lower(s.Name)}) {
            // The "@" is passed as a prefix and stays in place, as it is what marks the text as an
            // activity.
            Decoded fromText = DecodeText(Respelled(text, "@", spelling));
            auto* back = dynamic_cast<CActivity*>(fromText.message.get());
            ASSERT_NE(back, nullptr) << "error " << fromText.error;
            EXPECT_EQ(fromText.used, static_cast<int32_t>(text.size()));
            EXPECT_TRUE(s.SameActivity(a.get(), back, true, why)) << why;
        }
        // The action's text does not read as the activity, nor the other way round.
        Owned<CAction> action(s.MakeAction());
        const std::string actionText = EncodeText(action.get()).Text();
        Decoded asAction = DecodeText(actionText);
        // Without the "@" the text must not produce an activity, although both forms share the
        // name.
        EXPECT_EQ(dynamic_cast<CActivity*>(asAction.message.get()), nullptr);
    }
}

TEST(AllActionTypes, WriteOneByteShortFailsWithError4AndKeepsTheLength) {
    ForEachSampleMessage([](CTaviMessage* m) {
        // A write with ample room measures the exact length that the short writes are based on.
        const int32_t binUsed = EncodeBinary(m).used;
        Encoded shortBin = EncodeBinary(m, binUsed - 1);
        EXPECT_FALSE(shortBin.ok);
        EXPECT_EQ(shortBin.error, 4);
        // Still the start value of Encoded: a failed write must leave the reported length
        // untouched.
        EXPECT_EQ(shortBin.used, -1);
        const int32_t txtUsed = EncodeText(m).used;
        // The length includes the closing NUL, so here the text itself would fit and just the NUL
        // would not. That must fail as well.
        Encoded shortTxt = EncodeText(m, txtUsed - 1);
        EXPECT_FALSE(shortTxt.ok);
        EXPECT_EQ(shortTxt.error, 4);
        EXPECT_EQ(shortTxt.used, -1);
        // The exact length must be enough, which places the limit between used - 1 and used.
        EXPECT_TRUE(EncodeBinary(m, binUsed).ok);
        EXPECT_TRUE(EncodeText(m, txtUsed).ok);
    });
}

TEST(AllActionTypes, TruncatedBinaryIsRefused) {
    ForEachSampleMessage([](CTaviMessage* m) {
        const std::vector<uint8_t> full = EncodeBinary(m).bytes;
        // Starts behind kind, sender and recipient (4 + 8 + 8 bytes) and cuts at every later
        // position, first inside the type id, then inside the parameters.
        for (size_t n = 20; n < full.size(); ++n) {
            Decoded d = DecodeBinary(std::vector<uint8_t>(full.begin(), full.begin() + n));
            // A failed ASSERT leaves this lambda only, so the remaining samples are still checked.
            ASSERT_EQ(d.message, nullptr) << n << " bytes";
            // without a whole type id both factories give 5
            EXPECT_EQ(d.error, n < 24 ? 5 : 4) << n << " bytes";
        }
    });
}

TEST(AllActionTypes, CreateActionBuildsTheActionWithTranslatedNumbers) {
    SampleTranslator translator;
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        const TActionSample& s = g_ActionSamples[i];
        SCOPED_TRACE(s.Name);
        Owned<CActivity> y(s.MakeActivity());
        // Differs for each type, so that a sender left over from another message would be noticed;
        // type 100 gives 1100.
        const int64_t sender = 1000 + s.TypeId;
        y->SetSender(sender);
        y->SetRecipient(-77);
        Owned<CAction> a(y->CreateAction(translator));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->GetKind(), 1);
        EXPECT_EQ(a->GetTypeId(), s.TypeId);
        EXPECT_EQ(a->GetCategory(), s.Category);
        EXPECT_EQ(a->GetSender(), sender);
        EXPECT_EQ(a->GetRecipient(), -77);
        // The new action must come with exactly one reference, the one that Owned releases; one
        // more would leak it.
        EXPECT_EQ(a->RefCount(), 1);
        // The sample table supplies the result it expects for the numbers of SampleTranslator, so
        // the two must be changed together.
        Owned<CAction> expected(s.ExpectedAction(sender));
        std::string why;
        EXPECT_TRUE(s.SameAction(expected.get(), a.get(), false, why)) << why;
        // Compared with a new sample to show that the conversion wrote its translated numbers into
        // the action and left the activity as it was.
        Owned<CActivity> fresh(s.MakeActivity());
        EXPECT_TRUE(s.SameActivity(fresh.get(), y.get(), false, why)) << "activity changed: " << why;
    }
}

TEST(AllActionTypes, OnlyTypesWithLocalNumbersNeedTheTranslator) {
    RefusingTranslator refusing;
    const std::set<int32_t> translating = TranslatingIds();
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) {
        const TActionSample& s = g_ActionSamples[i];
        SCOPED_TRACE(s.Name);
        const bool expectTranslation = translating.count(s.TypeId) != 0;
        // Checks the table's own mark against the handwritten list before the behaviour is tested,
        // so a failure shows which of the two is off.
        EXPECT_EQ(s.Translates, expectTranslation);
        Owned<CActivity> y(s.MakeActivity());
        // The exception must not leave CreateAction; a translator that refuses shows up as a null
        // result.
        Owned<CAction> a(y->CreateAction(refusing));
        // Works in both directions: a type on the list must fail, and any other type must be built
        // without asking the translator.
        EXPECT_EQ(a == nullptr, expectTranslation);
        Owned<CActivity> fresh(s.MakeActivity());
        std::string why;
        // Holds after a refused conversion too, so the activity can be converted again later with
        // another translator.
        EXPECT_TRUE(s.SameActivity(fresh.get(), y.get(), false, why)) << why;
    }
}
