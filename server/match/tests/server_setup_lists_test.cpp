// The server setup object loads and saves named actions and mapping rules through
// the match library, and keeps them unchanged without it.
#include <gtest/gtest.h>

#include <string>

#include "compat/file_util.h"
#include "server/match/setup_action_lists.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"

namespace {

std::unique_ptr<TQsmRegistry> FixtureTree(const char* name) {
    std::string bytes;
    std::string path(MATCH_FIXTURE_DIR);  // a named string: gcc 12 warns about the temporary of operator+
    path += '/';
    path += name;
    EXPECT_TRUE(compat::ReadWholeFile(path, &bytes)) << name;
    TRegMemoryStream input(bytes);
    return std::make_unique<TQsmRegistry>("Halcyra Parameters", input);
}

std::string Subtree(const TQsmRegistry& tree, const char* path) {
    TRegMemoryStream out;
    EXPECT_TRUE(tree.WritePath(path, false, out)) << path;
    return out.Written();
}

TEST(ServerSetupMatchLists, LoadAndSaveThroughTheMatchLibrary) {
    auto input = FixtureTree("mapping_setup.set");
    auto expected = FixtureTree("mapping_setup_saved.set");
    CMatchServerSetupFactory factory;
    CServerServerSetup setup(&factory);
    setup.LoadFromTree(*input);
    CMatchSetupActionLists* lists = MatchActionListsOf(setup);
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->MappingRules().Count(), 259);
    EXPECT_EQ(lists->NamedActions().Count(), 7);

    TQsmRegistry out("Halcyra Parameters");
    setup.SaveToTree(out);
    EXPECT_TRUE(Subtree(out, "MappingRules") == Subtree(*expected, "MappingRules"));
    EXPECT_TRUE(Subtree(out, "NamedActions") == Subtree(*expected, "NamedActions"));

    TNamedAction* first = lists->NamedActions().Get(lists->NamedActions().First());
    ASSERT_NE(first, nullptr);
    std::string other_case = first->GetName();
    for (char& c : other_case) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(FindNamedActionTemplate(setup, other_case), first->GetTemplate());
    EXPECT_EQ(FindNamedActionTemplate(setup, "no such action"), nullptr);
}

TEST(ServerSetupMatchLists, WithoutTheMatchLibraryBothNodesStayAsRead) {
    auto input = FixtureTree("mapping_setup.set");
    CServerServerSetup setup;
    setup.LoadFromTree(*input);
    EXPECT_EQ(MatchActionListsOf(setup), nullptr);
    TQsmRegistry out("Halcyra Parameters");
    setup.SaveToTree(out);
    EXPECT_TRUE(Subtree(out, "MappingRules") == Subtree(*input, "MappingRules"));
    EXPECT_TRUE(Subtree(out, "NamedActions") == Subtree(*input, "NamedActions"));
}

}  // namespace
