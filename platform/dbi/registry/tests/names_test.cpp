// Item names, their order, the type names and the process's name pool.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/dbi/registry/name_pool.h"
#include "platform/dbi/registry/node_type.h"
#include "platform/dbi/registry/reg_name.h"
#include "platform/dbi/registry/registry_error.h"

namespace Zantor {
namespace {

// count times `fill`, then the tail.
std::string Text(size_t count, char fill, const std::string& tail = {}) {
  std::string text(count + tail.size(), fill);
  text.replace(count, tail.size(), tail);
  return text;
}

TEST(RegistryNameTest, CheckName) {
  struct Case {
    std::string name;
    int32_t result;
  };
  const Case cases[] = {
      {"", 0},
      {"Camera 1 (x)", 0},
      {std::string(255, 'a'), 0},
      {std::string(256, 'a'), 2},
      {Text(255, 'a', ","), 2},  // the count decides first
      {"a,b", 3},
      {"a/b", 3},
      {"a;b", 3},
      {"a\\b", 3},
      {"a\tb", 3},
      {"a\x80", 3},
      {"\x7f", 0},
      {Text(10, ',', std::string(300, 'a')), 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 20));
    EXPECT_EQ(CheckNameResult(c.name.c_str()), c.result);
  }
  try {
    CheckName(std::string(256, 'a').c_str());
    FAIL();
  } catch (const EMrvRegistry& e) {
    EXPECT_EQ(e.ClassValue(), 6);
    EXPECT_EQ(e.ErrorCode(), 2);
    EXPECT_EQ(e.Message(), "Name too long for TPlxRegistry node/value.");
    EXPECT_EQ(e.Description(), "");
  }
  try {
    CheckName("a/b");
    FAIL();
  } catch (const EMrvRegistry& e) {
    EXPECT_EQ(e.ErrorCode(), 3);
    EXPECT_EQ(e.Message(), "Invalid character for TPlxRegistry node/value name.");
  }
}

TEST(RegistryNameTest, Order) {
  EXPECT_EQ(CompareNames("Camera", "CAMERA"), 0);
  EXPECT_GT(CompareNames("_x", "ax"), 0);
  EXPECT_GT(CompareNames("_x", "AX"), 0);
  EXPECT_LT(CompareNames("ab", "abc"), 0);
  EXPECT_GT(CompareNames("abc", "AB"), 0);
  EXPECT_LT(CompareNames("", "a"), 0);
  EXPECT_EQ(CompareNames("", ""), 0);
  // Signed bytes: 0x80 sorts before every ASCII byte.
  EXPECT_LT(CompareNames("a\x80", "a "), 0);
  EXPECT_LT(CompareNames("a", "a\x80"), 0);
}

TEST(RegistryNameTest, TypeNames) {
  EXPECT_STREQ(NodeTypeName(0), "ntUnassigned");
  EXPECT_STREQ(NodeTypeName(14), "ntLinkPliStrictIntegrity");
  EXPECT_STREQ(NodeTypeName(19), "ntWords");
  EXPECT_EQ(NodeTypeName(20), nullptr);
  for (int type = 0; type < kNodeTypeCount; ++type) EXPECT_EQ(NodeTypeFromName(NodeTypeName(type)), type);
  EXPECT_EQ(NodeTypeFromName("NTINT32"), ntInt32);
  EXPECT_EQ(NodeTypeFromName("ntLink..."), ntUnassigned);
  EXPECT_EQ(NodeTypeFromName("ntInt"), ntUnassigned);
  EXPECT_EQ(NodeTypeFromName(nullptr), ntUnassigned);
}

TEST(RegistryNamePoolTest, SpellingsAreCountedOnce) {
  TPlxRegNamePool& pool = TPlxRegNamePool::Instance();
  const size_t before = pool.EntryCount();
  const char* camera = pool.Intern("PoolTestCamera");
  EXPECT_EQ(pool.Intern("PoolTestCamera"), camera);
  const char* upper = pool.Intern("POOLTESTCAMERA");
  EXPECT_NE(upper, camera);
  EXPECT_STREQ(upper, "POOLTESTCAMERA");
  EXPECT_EQ(pool.EntryCount(), before + 2);
  EXPECT_EQ(pool.UseCount("PoolTestCamera"), 2);
  pool.Release(camera);
  EXPECT_EQ(pool.UseCount("PoolTestCamera"), 1);
  pool.Release(camera);
  pool.Release(upper);
  EXPECT_EQ(pool.UseCount("PoolTestCamera"), 0);
  EXPECT_EQ(pool.EntryCount(), before);
}

TEST(RegistryNamePoolTest, ThreadsInternConcurrently) {
  TPlxRegNamePool& pool = TPlxRegNamePool::Instance();
  const size_t before = pool.EntryCount();
  constexpr int kThreads = 8;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&pool, t] {
      for (int i = 0; i < kRounds; ++i) {
        const std::string shared = "PoolShared" + std::to_string(i % 50);
        const std::string own = "PoolOwn" + std::to_string(t) + "_" + std::to_string(i % 7);
        const char* a = pool.Intern(shared.c_str());
        const char* b = pool.Intern(own.c_str());
        EXPECT_STREQ(a, shared.c_str());
        pool.Release(b);
        pool.Release(a);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(pool.EntryCount(), before);
}

}  // namespace
}  // namespace Zantor
