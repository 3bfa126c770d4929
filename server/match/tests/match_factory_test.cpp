#include <gtest/gtest.h>

#include "server/match/match_factory.h"
#include "server/match/match_type_table.h"

TEST(MatchTypeTable, Placeholder) { EXPECT_EQ(g_MatchTypeCount, 258); }
