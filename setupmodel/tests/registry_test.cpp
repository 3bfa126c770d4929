/*
 * Writes a registry that has only its named root and expects 24 bytes.
 */
#include "setupmodel/registry.h"
#include <gtest/gtest.h>
TEST(Registry, Smoke) { TQsmRegistry r("Halcyra Parameters"); TRegMemoryStream s; r.Write(s); EXPECT_EQ(s.Written().size(), 24u); }
