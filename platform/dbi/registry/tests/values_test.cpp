// Typed reads with their conversions, writes with change detection, the
// generator and the value record.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "framework/base/exception.h"
#include "platform/dbi/registry/var_size_value.h"
#include "platform/dbi/registry/tests/tree_test_util.h"

namespace Zantor {
namespace {

class RegistryValueTest : public ::testing::Test {
 protected:
  // Marks cleared: the write's own mark is what the test sees.
  bool MarkedBy(const std::function<void()>& write) {
    node->ClearModified();
    write();
    return node->Modified();
  }

  TPlxRegistry registry;
  TPlxRegNode* node = registry.GetNode("/A/B", true);
};

// Each read against each stored type: the result, or the cast error.
TEST_F(RegistryValueTest, ReadConversions) {
  node->WriteBool("bool", true);
  node->WriteInt8("int8", -1);
  node->WriteInt16("int16", -2);
  node->WriteInt32("int32", 0x1234);
  node->WriteInt64("int64", 0x123456789ALL);
  node->WriteGenerator("gen", -5);
  node->WriteFileTime("ft", 99);
  node->WriteDateTime("dt", TZantorDateTime(1000, 60));
  node->WriteFloat("float", 1.5f);
  node->WriteDouble("double", 2.25);
  node->WriteString("str", "abc");

  EXPECT_EQ(node->ReadInt8("int32"), 0x34);
  EXPECT_EQ(node->ReadInt32("int8"), -1);
  EXPECT_EQ(node->ReadInt16("int8"), -1);
  EXPECT_EQ(node->ReadInt16("int64"), 0x789A);
  EXPECT_EQ(node->ReadInt32("int64"), 0x3456789A);
  EXPECT_EQ(node->ReadInt64("int16"), -2);
  EXPECT_EQ(node->ReadInt64("gen"), -5);
  EXPECT_EQ(node->ReadInt8("gen"), -5);
  EXPECT_FLOAT_EQ(node->ReadFloat("int32"), 4660.0f);
  EXPECT_FLOAT_EQ(node->ReadFloat("double"), 2.25f);
  EXPECT_FLOAT_EQ(node->ReadFloat("int64"), static_cast<float>(0x123456789AL));
  EXPECT_DOUBLE_EQ(node->ReadDouble("float"), 1.5);
  EXPECT_DOUBLE_EQ(node->ReadDouble("gen"), -5.0);
  EXPECT_TRUE(node->ReadBool("bool"));
  EXPECT_EQ(node->ReadFileTime("ft"), 99u);
  EXPECT_EQ(node->ReadDateTime("dt").UTCMilliseconds(), 1000u);
  EXPECT_EQ(node->ReadDateTime("dt").Bias(), 60);

  struct Refusal {
    const char* value;
    std::function<void(TPlxRegNode*)> read;
    const char* message;
  };
  const Refusal refusals[] = {
      {"ft", [](TPlxRegNode* n) { n->ReadInt64("ft"); }, "Cannot cast a value of ntFileTime to ntInt64 during read."},
      {"dt", [](TPlxRegNode* n) { n->ReadDouble("dt"); }, "Cannot cast a value of ntDateTime to ntDouble during read."},
      {"bool", [](TPlxRegNode* n) { n->ReadInt8("bool"); }, "Cannot cast a value of ntBool to ntInt8 during read."},
      {"int8", [](TPlxRegNode* n) { n->ReadBool("int8"); }, "Cannot cast a value of ntInt8 to ntBool during read."},
      {"float", [](TPlxRegNode* n) { n->ReadInt32("float"); }, "Cannot cast a value of ntFloat to ntInt32 during read."},
      {"int32", [](TPlxRegNode* n) { n->ReadFileTime("int32"); },
       "Cannot cast a value of ntInt32 to ntFileTime during read."},
      {"ft", [](TPlxRegNode* n) { n->ReadDateTime("ft"); }, "Cannot cast a value of ntFileTime to ntDateTime during read."},
      {"str", [](TPlxRegNode* n) { n->ReadInt32("str"); }, "Cannot cast a value of ntString to ntInt32 during read."},
      {"int32", [](TPlxRegNode* n) {
         std::string s;
         n->ReadString("int32", s);
       },
       "Cannot cast a value of ntInt32 to ntString during read."},
      {"int32", [](TPlxRegNode* n) { n->ReadLink("int32"); }, "Cannot cast a value of ntInt32 to ntLink... during read."},
      {"str", [](TPlxRegNode* n) {
         uint16_t w[2];
         n->ReadWords("str", w, 2);
       },
       "Cannot cast a value of ntString to ntWords during read."},
      {"gen", [](TPlxRegNode* n) { n->ReadGenerator("gen", false); }, nullptr},
      {"int64", [](TPlxRegNode* n) { n->ReadGenerator("int64", true); },
       "Cannot cast a value of ntInt64 to ntGenerator during read."},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.value);
    if (r.message == nullptr) {
      EXPECT_NO_THROW(r.read(node));
    } else {
      ExpectRegistryError([&] { r.read(node); }, 5, r.message);
    }
  }
  // The refused generator read left the int64 value as it was.
  EXPECT_EQ(node->ReadInt64("int64"), 0x123456789ALL);
}

TEST_F(RegistryValueTest, MissingValues) {
  const int32_t def = 42;
  bool absent = false;
  EXPECT_EQ(node->ReadInt32("X", &def, &absent), 42);
  EXPECT_TRUE(absent);
  ExpectRegistryError([&] { node->ReadInt32("X"); }, 12, "Value X does not exist in /A/B/");
  ExpectRegistryError([&] { node->FindValue("X", false); }, 12, "Value X does not exist in /A/B/");
  std::string text;
  ExpectRegistryError([&] { node->ReadString("X", text); }, 12, "Value X does not exist in /A/B/");
  const std::string fallback = "dflt";
  node->ReadString("X", text, &fallback, &absent);
  EXPECT_EQ(text, "dflt");
  uint8_t bytes[4];
  ExpectRegistryError([&] { node->ReadBytes("X", bytes, 4); }, 12, "Value X does not exist in /A/B/");
  ExpectRegistryError([&] { node->ReadWords("X", nullptr, 0); }, 12, "Value X does not exist in /A/B/");
  node->WriteInt32("X", 1);
  EXPECT_EQ(node->ReadInt32("x", &def, &absent), 1);
  EXPECT_FALSE(absent);
  // The value as a record, and the default record when absent.
  TPlxRegVariant out{};
  TPlxRegVariant fallback_record{};
  fallback_record.type = ntInt16;
  fallback_record.int16_value = 9;
  node->ReadVariant("Y", out, &fallback_record, &absent);
  EXPECT_TRUE(absent);
  EXPECT_EQ(out.type, ntInt16);
  EXPECT_EQ(out.int16_value, 9);
}

TEST_F(RegistryValueTest, WriteOfAnotherTypeReplaces) {
  node->WriteInt32("V", 0x10000);
  node->WriteInt16("V", 3);
  EXPECT_EQ(node->FindValue("V")->Type(), ntInt16);
  EXPECT_EQ(node->ValueCount(), 1);
  EXPECT_EQ(node->ReadInt32("V"), 3);
  EXPECT_EQ(node->WritableValue("V", ntInt16), node->FindValue("V"));
  node->CreateSubNode("S");
  EXPECT_EQ(node->WritableValue("S", ntInt16), nullptr);
}

TEST_F(RegistryValueTest, Generator) {
  bool absent = false;
  EXPECT_EQ(node->ReadGenerator("G", true, nullptr, &absent), 0);
  EXPECT_TRUE(absent);
  EXPECT_EQ(node->ReadInt64("G"), 1);
  EXPECT_EQ(node->ReadGenerator("G", true), 1);
  EXPECT_EQ(node->ReadInt64("G"), 2);
  ExpectRegistryError([&] { node->ReadGenerator("H", false); }, 12, "Value H does not exist in /A/B/");
  const int64_t initial = 10;
  EXPECT_EQ(node->ReadGenerator("H", false, &initial), 10);
  EXPECT_TRUE(MarkedBy([&] { node->ReadGenerator("H", true); }));
  EXPECT_FALSE(MarkedBy([&] { node->ReadGenerator("H", false); }));
  node->WriteGenerator("W", std::numeric_limits<int64_t>::max());
  EXPECT_EQ(node->ReadGenerator("W", true), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(node->ReadInt64("W"), std::numeric_limits<int64_t>::min());
  node->CreateSubNode("N");
  ExpectRegistryError([&] { node->ReadGenerator("N", true); }, 4, "Invalid value name. Node of same name exists.");
}

TEST_F(RegistryValueTest, WritesMarkOnlyOnChange) {
  EXPECT_TRUE(MarkedBy([&] { node->WriteDouble("D", 1.0); }));
  EXPECT_FALSE(MarkedBy([&] { node->WriteDouble("D", 1.0); }));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(MarkedBy([&] { node->WriteDouble("D", nan); }));
  EXPECT_TRUE(MarkedBy([&] { node->WriteDouble("D", nan); }));
  node->WriteDouble("D", 0.0);
  EXPECT_FALSE(MarkedBy([&] { node->WriteDouble("D", -0.0); }));
  EXPECT_FALSE(std::signbit(node->ReadDouble("D")));
  node->WriteFloat("F", 0.0f);
  EXPECT_FALSE(MarkedBy([&] { node->WriteFloat("F", -0.0f); }));
  EXPECT_TRUE(MarkedBy([&] { node->WriteFloat("F", std::numeric_limits<float>::quiet_NaN()); }));

  node->WriteDateTime("T", TZantorDateTime(5000, -60));
  EXPECT_FALSE(MarkedBy([&] { node->WriteDateTime("T", TZantorDateTime(5000, 120)); }));
  EXPECT_EQ(node->ReadDateTime("T").Bias(), -60);
  EXPECT_TRUE(MarkedBy([&] { node->WriteDateTime("T", TZantorDateTime(5001, 120)); }));
  EXPECT_EQ(node->ReadDateTime("T").Bias(), 120);

  // A new value keeps every bit the comparison of an existing one ignores.
  node->WriteDateTime("T0", TZantorDateTime(0, 120));
  EXPECT_EQ(node->ReadDateTime("T0").Bias(), 120);
  node->WriteDouble("D0", -0.0);
  EXPECT_TRUE(std::signbit(node->ReadDouble("D0")));
  node->WriteFloat("F0", -0.0f);
  EXPECT_TRUE(std::signbit(node->ReadFloat("F0")));

  node->WriteInt32("I", 5);
  EXPECT_FALSE(MarkedBy([&] { node->WriteInt32("I", 5); }));
  EXPECT_TRUE(MarkedBy([&] { node->WriteInt32("I", 6); }));
  EXPECT_TRUE(MarkedBy([&] { node->WriteBool("Bo", false); }));  // a new value
  EXPECT_FALSE(MarkedBy([&] { node->WriteBool("Bo", false); }));
  node->CreateSubNode("S");
  ExpectRegistryError([&] { node->WriteDouble("S", 1.0); }, 4, "Invalid value name. Node of same name exists.");
}

TEST_F(RegistryValueTest, VarSizeValues) {
  node->WriteString("S", "text", -1);
  std::string text;
  node->ReadString("S", text);
  EXPECT_EQ(text, "text");
  TPlxRegVariant record{};
  node->FindValue("S")->ValueAsVariant(record);
  EXPECT_EQ(record.buffer.count, 4);
  EXPECT_EQ(std::memcmp(record.buffer.data, "text", 4), 0);

  EXPECT_TRUE(MarkedBy([&] { node->WriteString("S", "text", 0); }));
  node->FindValue("S")->ValueAsVariant(record);
  EXPECT_EQ(record.buffer.count, 0);
  EXPECT_EQ(record.buffer.data, nullptr);
  EXPECT_FALSE(MarkedBy([&] { node->WriteString("S", "", -1); }));

  EXPECT_TRUE(MarkedBy([&] { node->WriteBytes("B", "\x01\x02\x03", 3, ntBytes); }));
  EXPECT_FALSE(MarkedBy([&] { node->WriteBytes("B", "\x01\x02\x03", 3, ntBytes); }));
  EXPECT_TRUE(MarkedBy([&] { node->WriteBytes("B", "\x01\x02\x04", 3, ntBytes); }));
  uint8_t two[2];
  EXPECT_EQ(node->ReadBytes("B", two, 2), 2u);
  EXPECT_EQ(two[1], 2);
  node->ReadString("B", text);
  EXPECT_EQ(text, std::string("\x01\x02\x04", 3));
  ExpectRegistryError([&] { node->WriteBytes("B", "x", 1, ntWords); }, 1, "TPlxRegNode::WriteBytes: Invalid node type.");
  ExpectRegistryError([&] { node->WriteWords("W", nullptr, 0, ntBytes); }, 1,
                      "TPlxRegNode::WriteWords: Invalid node type.");

  node->WriteWideString("U", u"h\u00e9", -1);
  uint16_t units[4] = {};
  EXPECT_EQ(node->ReadWords("U", units, 4), 2u);
  EXPECT_EQ(units[1], 0xE9);
  EXPECT_EQ(node->ReadBytes("U", units, 8), 4u);
  const uint16_t words[3] = {1, 2, 3};
  node->WriteWords("W", words, 3, ntWords);
  EXPECT_EQ(node->ReadWords("W", units, 2), 2u);
  node->FindValue("W")->ValueAsVariant(record);
  EXPECT_EQ(record.type, ntWords);
  EXPECT_EQ(record.buffer.count, 3);
}

TEST_F(RegistryValueTest, VariantRoundTrips) {
  TPlxRegVariant in{};
  const auto round_trip = [&](const char* name) {
    node->WriteVariant(name, in);
    TPlxRegVariant out{};
    node->ReadVariant(name, out);
    EXPECT_EQ(out.type, in.type) << name;
    return out;
  };
  in.type = ntBool;
  in.bool_value = 5;  // stored as given
  EXPECT_EQ(round_trip("b").bool_value, 5);
  in.type = ntInt8;
  in.int8_value = -3;
  EXPECT_EQ(round_trip("i8").int8_value, -3);
  in.type = ntInt16;
  in.int16_value = -300;
  EXPECT_EQ(round_trip("i16").int16_value, -300);
  in.type = ntFloat;
  in.float_value = 0.5f;
  EXPECT_EQ(round_trip("f").float_value, 0.5f);
  in.type = ntDateTime;
  in.date_time = (uint64_t(0xFFC4) << 48) | 12345;
  EXPECT_EQ(round_trip("dt").date_time, in.date_time);
  in.type = ntString;
  in.buffer = {-1, "zero-terminated"};
  EXPECT_EQ(round_trip("s").buffer.count, 15);
  in.type = ntWideString;
  in.buffer = {-1, u"wide"};
  EXPECT_EQ(round_trip("w").buffer.count, 4);
  in.type = ntBytes;
  in.buffer = {2, "xyz"};
  EXPECT_EQ(round_trip("by").buffer.count, 2);
  in.type = ntLinkPliDeleteLink;
  in.node = node;
  EXPECT_EQ(round_trip("l").node, node);
  in.node = nullptr;
  EXPECT_EQ(round_trip("l").node, nullptr);
  for (int32_t type : {0, 1, 20, -1}) {
    in.type = type;
    ExpectRegistryError([&] { node->WriteVariant("x", in); }, 1, "TPlxRegNode::WriteVariant: Invalid node type.");
  }
  node->CreateSubNode("N");
  in.type = ntLinkPliStrictIntegrity;
  ExpectRegistryError([&] { node->WriteVariant("N", in); }, 4, "Invalid value name. Node of same name exists.");
  TPlxRegVariant record{};
  ExpectRegistryError([&] { node->ValueAsVariant(record); }, 1, "TPlxRegBase::ValueAsVariant: Invalid value node type.");
}

TEST_F(RegistryValueTest, DestroyValueRefusesNodes) {
  ExpectRegistryError([&] { TPlxRegDestroyValue(node); }, 1, "TPlxRegDestroyValue: Invalid node type.");
}

TEST(RegistryVarSizeDeathTest, OutOfMemoryNamesTheType) {
  // In a child whose address space cannot hold the buffer: 1 GiB more than
  // is mapped already (which the sanitizers' shadow makes terabytes).
  EXPECT_EXIT(
      {
        FILE* statm = std::fopen("/proc/self/statm", "r");
        unsigned long pages = 0;
        if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::exit(3);
        std::fclose(statm);
        rlimit limit{};
        limit.rlim_cur = limit.rlim_max = rlim_t(pages) * 4096 + (rlim_t(1) << 30);
        setrlimit(RLIMIT_AS, &limit);
        TPlxRegistry registry;
        registry.Root()->WriteWords("W", nullptr, 0, ntWords);
        auto* value = static_cast<TPlxRegVarSizeData*>(registry.Root()->FindValue("W"));
        try {
          value->Write("", 0xF0000000u);
        } catch (const OutOfMemoryException& e) {
          std::exit(e.Message() == "Out of memory during allocation of 4026531840 bytes in "
                                   "Zantor::TPlxRegVarSizeValue<19>::Write" && value->Size() == 0
                        ? 0
                        : 1);
        }
        std::exit(2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace Zantor
