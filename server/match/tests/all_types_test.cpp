// Every template class against the sample actions of every action type: Match and
// CreateAction with fixed values, with a trigger of the same type and with a
// trigger of another type, and the saved form.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "messages/actions/action_samples.h"
#include "server/match/match_factory.h"
#include "server/match/match_type_table.h"
#include "tests/match_test_util.h"

using namespace TaviAPI_Namespace;
using namespace matchtest;

namespace {

// Searches the table linearly by type id. An unknown id records a test failure and gives the first
// entry, so callers still get a valid reference and the run goes on.
const TMatchTypeInfo& InfoOf(int32_t type_id) {
    for (int32_t i = 0; i < g_MatchTypeCount; ++i) {
        if (g_MatchTypes[i].TypeId == type_id) return g_MatchTypes[i];
    }
    ADD_FAILURE() << "no template info for " << type_id;
    return g_MatchTypes[0];
}

// A template of the sample's type holding the values of action, all flags as given.
Ref<CParamMatchAction> TemplateOf(CAction& action, bool fixed) {
    auto match = Hold(NewMatchTemplateOfType(action.GetTypeId()));
    EXPECT_TRUE(match->TakeAll(action));
    // The flags are set after the values are taken, so they end up as asked whatever state TakeAll
    // leaves them in.
    for (int32_t i = 0; i < match->ParamCount(); ++i) match->SetFixed(i, fixed);
    return match;
}

// Compares just the member of the value that the kind uses; every kind without a case of its own
// is held in Number.
bool SameStored(EMatchKind kind, const TMatchValue& a, const TMatchValue& b) {
    switch (kind) {
    case EMatchKind::String: return a.Text == b.Text;
    case EMatchKind::DateTime: return a.DateTime.Time == b.DateTime.Time && a.DateTime.Date == b.DateTime.Date;
    case EMatchKind::Guid: return std::memcmp(a.Guid.Bytes, b.Guid.Bytes, 16) == 0;
    case EMatchKind::Block: return std::memcmp(&a.Block, &b.Block, sizeof a.Block) == 0;
    default: break;
    }
    return a.Number == b.Number;
}

// The probe's answer to a getter, as the parameter's kind holds it.
int64_t ProbeAnswer(const TMatchParam& param) {
    auto probe = Hold(new CActGetterProbe());
    const int64_t answer = AskGetter(*probe, param.FromOther);
    // An Int32 parameter keeps only the low 32 bits of a getter's answer, so the expected number
    // gets the same cut: 2^32 + 5 would become 5.
    return param.Kind == EMatchKind::Int32 ? static_cast<int32_t>(answer) : answer;
}

void ExpectSame(const TActionSample& s, CAction* expected, CAction* got, const char* what) {
    // A failed ASSERT leaves this helper only, not the calling test. It has to come first because
    // the next checks dereference got.
    ASSERT_NE(got, nullptr) << what;
    EXPECT_EQ(got->GetTypeId(), s.TypeId) << what;
    std::string why;
    EXPECT_TRUE(s.SameAction(expected, got, false, why)) << what << ": " << why;
}

}  // namespace

TEST(MatchAllTypes, TableHasEveryActionTypeInOrder) {
    // The equal counts matter for the loop below: 258 strictly rising table ids that are each
    // found among 258 samples leave no room for a sample without a table entry or for two samples
    // of one type.
    ASSERT_EQ(g_MatchTypeCount, 258);
    ASSERT_EQ(g_ActionSampleCount, 258);
    std::map<int32_t, const TActionSample*> samples;
    for (int32_t i = 0; i < g_ActionSampleCount; ++i) samples[g_ActionSamples[i].TypeId] = &g_ActionSamples[i];
    for (int32_t i = 0; i < g_MatchTypeCount; ++i) {
        const TMatchTypeInfo& info = g_MatchTypes[i];
        if (i > 0) {
            // Strictly less, so a duplicate id fails as well as a wrong order.
            EXPECT_LT(g_MatchTypes[i - 1].TypeId, info.TypeId);
        }
        ASSERT_TRUE(samples.count(info.TypeId)) << info.Name;
        EXPECT_STREQ(info.Name, samples[info.TypeId]->Name);
        EXPECT_EQ(info.Category, samples[info.TypeId]->Category) << info.Name;
        auto match = Hold(NewMatchTemplateOfType(info.TypeId));
        ASSERT_NE(match, nullptr);
        EXPECT_STREQ(match->GetActionName(), info.Name);
        EXPECT_EQ(match->GetCategory(), info.Category);
        EXPECT_EQ(match->GetDelay(), 0);
        EXPECT_EQ(match->GetName(), "");
    }
    // Ids without a template class give null instead of a default template: zero, a negative id,
    // gaps inside the range and ids above the catalogue, up to 4095, just below the first foreign
    // family at 4096.
    for (int32_t id : {0, -1, 10, 99, 739, 4095}) EXPECT_EQ(NewMatchTemplateOfType(id), nullptr) << id;
}

TEST(MatchAllTypes, FixedValuesMatchAndBuildTheSameAction) {
    for (int32_t k = 0; k < g_ActionSampleCount; ++k) {
        const TActionSample& s = g_ActionSamples[k];
        SCOPED_TRACE(s.Name);
        auto action = Hold(s.MakeAction());
        auto exact = Hold(CreateMatchActionFromAction(*action));
        ASSERT_NE(exact, nullptr);
        EXPECT_EQ(exact->GetTypeId(), s.TypeId);
        EXPECT_TRUE(exact->Match(action.get()));
        auto other = Hold(new CActGetterProbe());
        // This probe reports the sample's type id but is of another class, which separates the
        // type id check in Match from the class check.
        auto same_id_other_class = Hold(new CActGetterProbe(s.TypeId));
        EXPECT_FALSE(exact->Match(other.get()));
        // Without parameters only the type id counts; else the action must be of the class.
        EXPECT_EQ(exact->Match(same_id_other_class.get()), InfoOf(s.TypeId).ParamCount == 0);
        EXPECT_FALSE(exact->Match(nullptr));

        // The inner Hold frees the temporary template at the end of the statement, while the
        // created action is owned by zero. With no trigger and a fresh template, the action
        // carries just default values.
        auto zero = Hold(Hold(NewMatchTemplateOfType(s.TypeId))->CreateAction(nullptr));
        // No trigger, one of the same type with default values and one of another type must all
        // give the original action, because a fixed parameter takes nothing from the trigger. The
        // casts give the list elements one common type.
        for (CAction* trigger : {static_cast<CAction*>(nullptr), zero.get(), static_cast<CAction*>(other.get())}) {
            auto built = Hold(exact->CreateAction(trigger));
            ExpectSame(s, action.get(), built.get(), "fixed values");
        }
    }
}

TEST(MatchAllTypes, OpenParametersComeFromATriggerOfTheSameType) {
    for (int32_t k = 0; k < g_ActionSampleCount; ++k) {
        const TActionSample& s = g_ActionSamples[k];
        SCOPED_TRACE(s.Name);
        auto action = Hold(s.MakeAction());
        auto open = Hold(NewMatchTemplateOfType(s.TypeId));
        EXPECT_TRUE(open->Match(action.get())) << "all flags clear matches every action of the type";
        // The template holds no values of its own, so each value that agrees with the sample must
        // have come from the trigger.
        auto built = Hold(open->CreateAction(action.get()));
        ExpectSame(s, action.get(), built.get(), "open template, same type");
    }
}

TEST(MatchAllTypes, OneFixedParameterDecidesMatchAndKeepsItsValue) {
    for (int32_t k = 0; k < g_ActionSampleCount; ++k) {
        const TActionSample& s = g_ActionSamples[k];
        SCOPED_TRACE(s.Name);
        const TMatchTypeInfo& info = InfoOf(s.TypeId);
        auto action = Hold(s.MakeAction());
        auto zero = Hold(Hold(NewMatchTemplateOfType(s.TypeId))->CreateAction(nullptr));
        // Default values in template form, used below both to see whether a parameter differs at
        // all and to fill the expected action.
        auto zero_values = TemplateOf(*zero, false);
        for (int32_t i = 0; i < info.ParamCount; ++i) {
            SCOPED_TRACE(info.Params[i].SavedName);
            auto one = TemplateOf(*action, false);
            one->SetFixed(i, true);
            EXPECT_TRUE(one->Match(action.get()));
            // A sample value equal to the default cannot tell the two actions apart. With a sample
            // value of 0 the default action still matches, while a 5 makes Match fail.
            const bool differs = !SameStored(info.Params[i].Kind, one->Value(i), zero_values->Value(i));
            // Match does not compare data blocks, so a template with only a block fixed still
            // accepts an action with different block contents.
            const bool compared = info.Params[i].Kind != EMatchKind::Block;
            EXPECT_EQ(one->Match(zero.get()), !(differs && compared));

            TMatchValues expected(static_cast<size_t>(info.ParamCount));
            // Only parameter i comes from the template, the others from the trigger. With three
            // parameters and i = 1 the expected values are default, sample, default.
            for (int32_t j = 0; j < info.ParamCount; ++j) expected[j] = (j == i ? one : zero_values)->Value(j);
            // Build makes the wanted action straight from the values, so the result of
            // CreateAction is checked against something that did not pass through a template.
            auto want = Hold(info.Build(expected));
            auto built = Hold(one->CreateAction(zero.get()));
            ExpectSame(s, want.get(), built.get(), "one fixed, same type");
        }
    }
}

TEST(MatchAllTypes, ATriggerOfAnotherTypeGivesOnlyTheNamedGetters) {
    auto probe = Hold(new CActGetterProbe());
    for (int32_t k = 0; k < g_ActionSampleCount; ++k) {
        const TActionSample& s = g_ActionSamples[k];
        SCOPED_TRACE(s.Name);
        const TMatchTypeInfo& info = InfoOf(s.TypeId);
        auto action = Hold(s.MakeAction());
        // The sample's values stay in the template although all flags are clear, so a parameter
        // the trigger cannot supply shows the template's value and not a default.
        auto open = TemplateOf(*action, false);
        TMatchValues expected(static_cast<size_t>(info.ParamCount));
        for (int32_t i = 0; i < info.ParamCount; ++i) {
            expected[i] = open->Value(i);
            // Only parameters with a getter for foreign triggers change. The answer is a number,
            // so it replaces Number and leaves the other members of the value alone.
            if (info.Params[i].FromOther != EMatchGetter::None) expected[i].Number = ProbeAnswer(info.Params[i]);
        }
        auto want = Hold(info.Build(expected));
        auto built = Hold(open->CreateAction(probe.get()));
        ExpectSame(s, want.get(), built.get(), "open template, other type");
        // Open flags do not widen the type: the probe can fill parameters in CreateAction, yet it
        // does not match.
        EXPECT_FALSE(open->Match(probe.get()));
    }
}

TEST(MatchAllTypes, SavedFormLoadsBackExceptGuidAndDataBlock) {
    for (int32_t k = 0; k < g_ActionSampleCount; ++k) {
        const TActionSample& s = g_ActionSamples[k];
        SCOPED_TRACE(s.Name);
        const TMatchTypeInfo& info = InfoOf(s.TypeId);
        auto action = Hold(s.MakeAction());
        auto saved = TemplateOf(*action, true);
        // Clears every second flag from the first on, so three parameters become open, fixed,
        // open, and both flag states go through saving and loading.
        for (int32_t i = 0; i < info.ParamCount; i += 2) saved->SetFixed(i, false);
        saved->SetName("template " + std::to_string(s.TypeId));
        // The delay depends on the type, for example 300 for type 100, so a value left at its
        // default or mixed up between types is noticed.
        saved->SetDelay(s.TypeId * 3);
        auto tree = NewTree();
        saved->Save(tree->Root());
        auto loaded_base = Hold(CreateMatchActionFromSetup(tree->Root()));
        ASSERT_NE(loaded_base, nullptr);
        auto* loaded = dynamic_cast<CParamMatchAction*>(loaded_base.get());
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetTypeId(), s.TypeId);
        EXPECT_EQ(loaded->GetName(), saved->GetName());
        EXPECT_EQ(loaded->GetDelay(), s.TypeId * 3);
        for (int32_t i = 0; i < info.ParamCount; ++i) {
            SCOPED_TRACE(info.Params[i].SavedName);
            const EMatchKind kind = info.Params[i].Kind;
            // A flag is stored under the parameter's name with a dot in front, as in .VideoInput
            // beside VideoInput.
            const std::string flag = std::string(".") + info.Params[i].SavedName;
            EXPECT_TRUE(tree->Root().ValueExists(flag));
            // For these kinds the flag is written but the value is not. Loading therefore leaves
            // the parameter open with an empty value, even where the saved template had it fixed.
            if (kind == EMatchKind::Guid || kind == EMatchKind::Block) {
                EXPECT_FALSE(tree->Root().ValueExists(info.Params[i].SavedName));
                EXPECT_FALSE(loaded->IsFixed(i));
                EXPECT_TRUE(SameStored(kind, loaded->Value(i), TMatchValue{}));
            } else {
                EXPECT_EQ(loaded->IsFixed(i), saved->IsFixed(i));
                EXPECT_TRUE(SameStored(kind, loaded->Value(i), saved->Value(i)));
            }
        }
    }
}

