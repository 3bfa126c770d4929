// A setup written by an independent writer, with one mapping rule per action
// type and some named actions, loads and saves back to the expected bytes.
#include <gtest/gtest.h>

#include <string>

#include "compat/file_util.h"
#include "server/match/mapping_rules.h"
#include "server/match/named_actions.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"

namespace {

std::string Fixture(const char* name) {
    std::string bytes;
    std::string path(MATCH_FIXTURE_DIR);  // a named string: gcc 12 warns about the temporary of operator+
    path += '/';
    path += name;
    EXPECT_TRUE(compat::ReadWholeFile(path, &bytes)) << name;
    return bytes;
}

}  // namespace

TEST(MatchSetupRoundTrip, EveryActionTypeLoadsAndSavesBack) {
    TRegMemoryStream input(Fixture("mapping_setup.set"));
    TQsmRegistry tree("Halcyra Parameters", input);

    TMappingRuleList rules;
    rules.Load(tree.Root().OpenKey("MappingRules"));
    TNamedActionList named;
    named.Load(tree.Root().OpenKey("NamedActions"));
    EXPECT_EQ(rules.Count(), 259);
    EXPECT_EQ(named.Count(), 7);
    int32_t with_follow_up = 0;
    rules.ForEachRule([&](TMappingRule* rule) { with_follow_up += rule->GetActions().Count(); });
    EXPECT_EQ(with_follow_up, 258);

    TQsmRegistry out("Halcyra Parameters");
    rules.Save(out.Root().OpenKey("MappingRules", true));
    named.Save(out.Root().OpenKey("NamedActions", true));
    TRegMemoryStream written;
    out.Write(written);
    const std::string expected = Fixture("mapping_setup_saved.set");
    ASSERT_EQ(written.Written().size(), expected.size());
    size_t first = 0;
    while (first < expected.size() && written.Written()[first] == expected[first]) ++first;
    EXPECT_EQ(first, expected.size()) << "first difference at byte " << first;
}
