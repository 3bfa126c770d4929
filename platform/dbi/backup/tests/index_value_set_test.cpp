// Value sets: list mode, the conversion to a range and hash set, and CanMatch
// in both modes against conditions compiled by the engine.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "platform/dbi/backup/index_value_set.h"
#include "platform/dbi/backup/tests/backup_test_support.h"

namespace {

using Zantor::Sql::CFieldCondition;

// Rebuilds a set from its stored bytes, the reverse of RecordBytes. The copy takes sizeof(Set)
// bytes without looking at the vector's size, so the vector must hold at least that many. It lets
// a test edit the bytes into a state that Add would not produce.
template <typename Set>
Set FromBytes(const std::vector<uint8_t>& bytes) {
  Set set;
  std::memcpy(&set, bytes.data(), sizeof(Set));
  return set;
}

class ValueSetTest : public ::testing::Test {
 protected:
  // The text is the operator and its operands; the column comes from the helper. The engine
  // compiles the whole expression, so operands and kinds reach CanMatch just as a query delivers
  // them.
  CFieldCondition Int32(const std::string& text) {
    return backup_.Condition("EventData", "EventData.EventInt32_A " + text);
  }
  CFieldCondition Int64(const std::string& text) {
    return backup_.Condition("EventData", "EventData.EventInt64_A " + text);
  }
  CFieldCondition Double(const std::string& text) {
    return backup_.Condition("EventData", "EventData.EventDouble_A " + text);
  }
  CFieldCondition Id(const std::string& text) { return backup_.Condition("Samples", "Samples.ChannelID " + text); }

  BackupCatalog backup_;
};

TEST_F(ValueSetTest, StoredLayoutInBothModes) {
  TIndexValueSet<TDbeInt48, 88> set;
  EXPECT_EQ(sizeof(set), 532u);
  // The hash bits take the space of the K listed values less one minimum and one maximum: 88 * 6 =
  // 528 bytes, less 12, is 516 bytes or 4128 bits. For 128 values of 8 bytes it is (1024 - 16) * 8
  // = 8064, for 32 of 4 bytes (128 - 8) * 8 = 960.
  EXPECT_EQ(set.kBits, 4128u);
  EXPECT_EQ((TIndexValueSet<int64_t, 128>::kBits), 8064u);
  EXPECT_EQ((sizeof(TIndexValueSet<int64_t, 128>)), 1028u);
  EXPECT_EQ((TIndexValueSet<int32_t, 32>::kBits), 960u);
  EXPECT_EQ((sizeof(TIndexValueSet<TIndexTime, 14>)), 116u);

  // List mode stores the values in the order of their arrival, low byte first and six bytes each,
  // so the larger value stays in front here. The count follows the value area at 88 * 6 = 528.
  set.Add(TDbeInt48::FromBits(0x123456789ABC));
  set.Add(TDbeInt48::FromBits(0x000100000002));
  std::vector<uint8_t> bytes = RecordBytes(set);
  const std::vector<uint8_t> listed = {0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12), listed);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 528, bytes.end()), (std::vector<uint8_t>{2, 0, 0, 0}));

  // None of 1 to 87 is in the list yet. The first 86 of them fill it up to 88 and the 87th
  // converts it, which makes 89 in all.
  for (uint64_t id = 1; id <= 87; ++id) set.Add(TDbeInt48::FromBits(id));
  ASSERT_EQ(set.Count(), 89u);
  bytes = RecordBytes(set);
  // min 1 at +0, max 0x123456789ABC at +6, bit 188 (0x123456789ABC's) at +12.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 6), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 6, bytes.begin() + 12),
            (std::vector<uint8_t>(listed.begin(), listed.begin() + 6)));
  // The hash takes the low 32 bits modulo kBits: 0x56789ABC is 1450744508, and 351440 * 4128
  // leaves 188. The high word 0x1234 plays no part; with it the remainder would be 444.
  EXPECT_EQ((TIndexValueSet<TDbeInt48, 88>::HashOf(TDbeInt48::FromBits(0x123456789ABC))), 188u);
  // Bit 188 is bit 4 of hash byte 23, so it sits in byte 35 of the record. The shift binds before
  // the &, so the mask is 0x10.
  EXPECT_NE(bytes[12 + 188 / 8] & 1 << (188 % 8), 0);
  EXPECT_TRUE(set.HashBit(188));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 528, bytes.end()), (std::vector<uint8_t>{89, 0, 0, 0}));

  // The older product's 8-byte sets end in four zero bytes after the count.
  TIndexValueSet<int64_t, 14> older;
  older.Add(-1);
  bytes = RecordBytes(older);
  ASSERT_EQ(bytes.size(), 120u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 112, bytes.end()), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ValueSetTest, ListModeUntilTheValueAfterTheKthConverts) {
  TIndexValueSet<int32_t, 32> set;
  for (int32_t i = 0; i < 32; ++i) set.Add(i * 10);
  EXPECT_EQ(set.Count(), 32u);
  EXPECT_FALSE(set.Overflowed());
  const std::vector<uint8_t> before = RecordBytes(set);
  // 70 is already listed as the eighth value. A duplicate must leave the bytes as they are, even
  // with the list full; otherwise repeated values would force a conversion.
  set.Add(70);
  EXPECT_EQ(RecordBytes(set), before);
  for (uint32_t i = 0; i < 32; ++i) EXPECT_EQ(set.Value(i), int32_t(i * 10));

  // The 33rd distinct value has no place in the list. The conversion has to hash the 32 listed
  // values as well as the new one, and to put the minimum and maximum where the first two values
  // stood.
  set.Add(-5);
  EXPECT_EQ(set.Count(), 33u);
  ASSERT_TRUE(set.Overflowed());
  EXPECT_EQ(set.Min(), -5);
  EXPECT_EQ(set.Max(), 310);
  // The cast to unsigned comes before the modulo: 2^32 - 5 leaves 251 (2^32 mod 960 is 256), where
  // a signed remainder would be negative.
  EXPECT_TRUE(set.HashBit((uint32_t(-5)) % 960));
  for (int32_t i = 0; i < 32; ++i) EXPECT_TRUE(set.HashBit(uint32_t(i * 10) % 960)) << i;
  EXPECT_FALSE(set.HashBit(5));
  // Once converted, the set can't recognize a repeat, so each Add raises the count: 33 becomes 35
  // although -5 was there before. From here on Count is no longer a number of distinct values.
  set.Add(-5);
  set.Add(1000);
  EXPECT_EQ(set.Count(), 35u);
  EXPECT_EQ(set.Max(), 1000);
}

// CanMatch takes the number of records of the slot as its second argument. It may answer true for
// a slot without a match, which costs a read, but a false answer must be certain, as it rules the
// slot out.
TEST_F(ValueSetTest, ListModeCanMatch) {
  TIndexValueSet<int64_t, 26> repeated;
  for (int64_t x : {7, 7, 9, 7, 9}) repeated.Add(x);
  ASSERT_EQ(repeated.Count(), 2u);
  // Five records with two distinct values: "is null" can match.
  EXPECT_TRUE(repeated.CanMatch(Int64("IS NULL"), 5));

  TIndexValueSet<int64_t, 26> set;
  set.Add(7);
  set.Add(3);
  // The set {7, 3} of a slot of two records.
  const CanMatchCase cases[] = {
      {"IS NULL", false},
      {"IS NOT NULL", true},
      {"= 7", true},
      {"= 5", false},
      {"<> 3", true},
      {">= 7", true},
      {">= 8", false},
      {"<= 2", false},
      {"> 7", false},
      {"< 3", false},
      {"< 4", true},
      {"BETWEEN [4, 6]", false},
      {"BETWEEN [4, 7]", true},
      {"BETWEEN [4, 7)", false},
      {"BETWEEN (3, 6]", false},
      {"BETWEEN (2, 6)", true},
      {"NOT BETWEEN [3, 7]", false},
      {"NOT BETWEEN [3, 7)", true},
      {"NOT BETWEEN (3, 7]", true},
      {"NOT BETWEEN (2, 8)", false},
      {"IN (1, 5 TO 6)", false},
      {"IN (1, 7)", true},
      {"IN (4 TO 8)", true},
      {"NOT IN (3)", true},
      {"NOT IN (0 TO 10)", false},
      {"NOT IN (0 TO 5, 6 TO 10)", true},
  };
  // Two values for two records leave no record for a null, so IS NULL is false. NOT IN (0 TO 5, 6
  // TO 10) stays true although 3 and 7 are both excluded: no single range covers the two, as 0 TO
  // 10 does.
  for (const CanMatchCase& c : cases) EXPECT_EQ(set.CanMatch(Int64(c.condition), 2), c.can_match) << c.condition;

  // With a single distinct value, <> can be ruled out when the operand is that value. The pair {7,
  // 3} above could not show this.
  TIndexValueSet<int64_t, 26> one;
  one.Add(3);
  EXPECT_FALSE(one.CanMatch(Int64("<> 3"), 1));
  EXPECT_TRUE(one.CanMatch(Int64("<> 4"), 1));

  const TIndexValueSet<int64_t, 26> empty;
  EXPECT_TRUE(empty.CanMatch(Int64("IS NULL"), 1));
  for (const CanMatchCase& c : cases) {
    // A search from the back that may start no later than position 0 is a test for the prefix. It
    // skips IS NULL and IS NOT NULL.
    if (std::string(c.condition).rfind("IS ", 0) == 0) continue;  // kinds 2 to 17 only
    EXPECT_FALSE(empty.CanMatch(Int64(c.condition), 1)) << c.condition;
  }
}

// An overflowed set holding the even numbers 100 to 164.
class OverflowTest : public ValueSetTest {
 protected:
  // These are 33 values for a list of 32, so the last one, 164, converts the set. All lie below
  // 960, so each value's bit number is the value itself, and the odd bits between them stay clear.
  OverflowTest() {
    for (int32_t x = 100; x <= 164; x += 2) set_.Add(x);
  }
  TIndexValueSet<int32_t, 32> set_;
};

TEST_F(OverflowTest, CanMatchByRangeThenBits) {
  ASSERT_EQ(set_.Count(), 33u);
  struct Case {
    const char* condition;
    bool can_match;
    // The number of hash bits CanMatch should look at. Zero means that the range or the count
    // settled the answer alone.
    uint32_t bit_tests;
  };
  const Case cases[] = {
      {"IS NULL", false, 0},
      {"IS NOT NULL", true, 0},
      {"= 102", true, 1},
      {"= 101", false, 1},
      {"= 1062", false, 0},  // bit 102, but above the range
      {"<> 102", true, 0},
      {">= 164", true, 0},
      {"> 164", false, 0},
      {"< 100", false, 0},
      {"BETWEEN [101, 101]", false, 1},
      {"BETWEEN [101, 102]", true, 2},
      {"BETWEEN [101, 102)", false, 1},
      {"BETWEEN [102, 102)", false, 0},
      {"BETWEEN (100, 102)", false, 1},
      {"BETWEEN (101, 103]", true, 1},
      {"BETWEEN (163, 1000)", true, 1},
      {"BETWEEN (164, 1000)", false, 0},
      {"NOT BETWEEN [100, 164]", false, 0},
      {"NOT BETWEEN (100, 164]", true, 0},
      {"IN (101, 103)", false, 2},
      {"IN (101, 104)", true, 2},
      {"IN (101 TO 101, 103 TO 103)", false, 2},
      {"IN (5 TO 100)", true, 96},
      {"NOT IN (102)", true, 0},
  };
  for (const Case& c : cases) {
    uint32_t bit_tests = 0;
    // A scan begins at the operand's own bound and stops at the first set bit: IN (5 TO 100) tests
    // 5 to 100, 96 bits, though Min is 100. BETWEEN (163, 1000) starts at 164 and hits at once,
    // while (164, 1000) would start at 165, past Max, and tests nothing. The record count 33
    // equals Count, so IS NULL is false.
    EXPECT_EQ(set_.CanMatch(Int32(c.condition), 33, &bit_tests), c.can_match) << c.condition;
    EXPECT_EQ(bit_tests, c.bit_tests) << c.condition;
  }
  // Kind 0 by the records that took no value.
  EXPECT_TRUE(set_.CanMatch(Int32("IS NULL"), 40));
}

TEST_F(OverflowTest, AScanTestsAtMostNValuesInARow) {
  std::vector<uint8_t> bytes = RecordBytes(set_);
  // The 120 bytes after the 4-byte minimum and maximum are the 960 bits. The count behind them
  // stays, so the set still reads as overflowed, and its range of 100 to 164 still lets the
  // condition through to the scan.
  std::memset(bytes.data() + 8, 0, 120);  // every hash bit
  const auto clear = FromBytes<TIndexValueSet<int32_t, 32>>(bytes);
  uint32_t bit_tests = 0;
  EXPECT_FALSE(clear.CanMatch(Int32("BETWEEN [0, 5000]"), 33, &bit_tests));
  // The condition spans 5001 values, but 960 consecutive ones have touched each bit once, so going
  // on could find nothing new.
  EXPECT_EQ(bit_tests, 960u);
}

TEST_F(ValueSetTest, AScanCountsAgainWhereTheLowWordWraps) {
  // -816 to -847 hash to bits 400 down to 369 (2^32 mod 960 = 256), 300 to
  // bit 300: none of them among the first 960 values from -700.
  TIndexValueSet<int32_t, 32> set;
  for (int32_t x = -816; x > -848; --x) set.Add(x);
  // The loop adds 32 values, -816 to -847, so 300 is the 33rd and converts the set.
  set.Add(300);
  ASSERT_TRUE(set.Overflowed());
  uint32_t bit_tests = 0;
  EXPECT_TRUE(set.CanMatch(Int32("BETWEEN [-700, 10000]"), 33, &bit_tests));
  // -700 to -1 take 700 tests, over bits 516 to 959 and then 0 to 255. At 0 the hash jumps from
  // 255 back to 0, so bits 260 to 515 would be missed by a scan that stopped after 960 values, at
  // 259. Starting the count again at 0 reaches 300 after 301 more tests.
  EXPECT_EQ(bit_tests, 700u + 301u);
  // Without 300 in the range nothing is found, after N values past the wrap.
  bit_tests = 0;
  EXPECT_FALSE(set.CanMatch(Int32("BETWEEN [-700, 299]"), 33, &bit_tests));
  EXPECT_EQ(bit_tests, 700u + 300u);
}

TEST_F(ValueSetTest, TimeSetsScanBucketsOfTheHighWord) {
  TIndexValueSet<TIndexTime, 26> set;
  // The low words go no higher than 26000, so all 27 times share the high word 6 and with it one
  // hash bit.
  for (int64_t i = 0; i < 27; ++i) set.Add({6 * (int64_t(1) << 32) + i * 1000});
  ASSERT_TRUE(set.Overflowed());
  // a = 25501368320 (bucket 5, low word 4026531840), b = 26038239232 (bucket 6, low word 268435456).
  const CFieldCondition both =
      backup_.Condition("EventData", "UTC(EventData.EventTime_A) BETWEEN [\"$5F0000000\", \"$610000000\"]");
  // The bucket arithmetic below rests on the engine reading the $ texts as hexadecimal, so the
  // compiled operands are checked first.
  ASSERT_EQ(both.lower.number, 25501368320);
  ASSERT_EQ(both.upper.number, 26038239232);
  uint32_t bit_tests = 0;
  EXPECT_TRUE(set.CanMatch(both, 27, &bit_tests));
  // One test each for buckets 5 and 6. The upper bound's low word is smaller than the lower
  // bound's, so steps of 2^32 from the lower bound would pass the upper one without visiting
  // bucket 6.
  EXPECT_EQ(bit_tests, 2u);
  const CFieldCondition fifth =
      backup_.Condition("EventData", "UTC(EventData.EventTime_A) BETWEEN [\"$500000000\", \"$5FFFFFFFF\"]");
  // The upper bound is 6 * 2^32 - 1, one below the smallest time in the set.
  EXPECT_FALSE(set.CanMatch(fifth, 27));
}

TEST_F(ValueSetTest, DoubleHashesAndScans) {
  using Set = TIndexValueSet<double, 26>;
  // The fraction is cut toward zero before hashing: -1.5 becomes -1, whose low word 2^32 - 1
  // leaves 1023 modulo 1536. NaN, the infinities and values beyond INT64 need a fixed bit, here 0,
  // because C++ leaves their cast to an integer undefined.
  EXPECT_EQ(Set::HashOf(-1.5), 1023u);
  EXPECT_EQ(Set::HashOf(1e19), 0u);
  EXPECT_EQ(Set::HashOf(std::nan("")), 0u);
  EXPECT_EQ(Set::HashOf(3.9), 3u);
  EXPECT_EQ(Set::HashOf(-0x1p64), 0u);
  EXPECT_EQ(Set::HashOf(0x1p64), 0u);
  EXPECT_EQ(Set::HashOf(std::numeric_limits<double>::infinity()), 0u);

  Set set;
  for (int i = 0; i < 26; ++i) set.Add(100.0 + i);
  set.Add(-3.7);  // bit of -3
  ASSERT_TRUE(set.Overflowed());
  const CanMatchCase cases[] = {
      {"BETWEEN [-5.0, -3.5]", true},  // -5, -4, and -3 (the whole part of -3.7)
      {"BETWEEN [-5.0, -4.5]", false},
      {"BETWEEN (-3.9, -3.0)", true},
      {"BETWEEN [100.5, 100.75]", true},  // 100.5 itself
      {"BETWEEN [126.5, 200.0]", false},
      {"= 101.0", true},
      {"= 101.5", true},  // bit 101
      {"= 99.0", false},
      {"IN (10 TO 20, -3.75)", true},
  };
  // 101.5 was not added but shares bit 101 with 101.0, so it can't be ruled out. 99.0 lies inside
  // the range -3.7 to 125 and fails on its clear bit. In the IN list, -3.75 is below Min and still
  // answers true, since it is cut to -3 like -3.7.
  for (const CanMatchCase& c : cases) EXPECT_EQ(set.CanMatch(Double(c.condition), 27), c.can_match) << c.condition;
}

TEST_F(ValueSetTest, ANaNNeverWidensTheRange) {
  TIndexValueSet<double, 26> set;
  set.Add(std::nan(""));
  for (int i = 0; i < 25; ++i) set.Add(10.0 + i);
  set.Add(std::nan(""));  // the 27th value, a NaN, converts: min = max = NaN first
  ASSERT_TRUE(set.Overflowed());
  // Comparisons with a NaN are false, so a plain "less than Min" test would keep a NaN minimum for
  // good and the range would rule out nothing reliably. The real values 10 to 34 have to replace
  // it.
  EXPECT_EQ(set.Min(), 10.0);
  EXPECT_EQ(set.Max(), 34.0);
  EXPECT_TRUE(set.CanMatch(Double("= 20.0"), 27));
  EXPECT_FALSE(set.CanMatch(Double("> 34.0"), 27));
}

TEST_F(ValueSetTest, IdSetsCompareWithTheWholeOperand) {
  TIndexValueSet<TDbeInt48, 88> set;
  set.Add(TDbeInt48::FromBits(5));
  // The INT64 row value 5 satisfies these; 2^48 + 5 is no 5.
  EXPECT_TRUE(set.CanMatch(Id("<> 281474976710661"), 1));
  // Cut to 48 bits, 2^48 + 1 would become 1, and "< 1" would wrongly rule out the id 5. In the
  // same way -1 would turn into the largest id and "> -1" would fail.
  EXPECT_TRUE(set.CanMatch(Id("< 281474976710657"), 1));
  EXPECT_FALSE(set.CanMatch(Id("= 281474976710661"), 1));
  EXPECT_TRUE(set.CanMatch(Id("> -1"), 1));

  // Together with 5 these are 89 ids, one more than the list holds. They are the top of the id
  // range, so a scan that starts at the largest id hits with its first test.
  for (uint64_t id = 0; id < 88; ++id) set.Add(TDbeInt48::FromBits(TDbeInt48::kMaximum - id));
  ASSERT_TRUE(set.Overflowed());
  uint32_t bit_tests = 0;
  // An upper bound past 2^48 - 1 ends the scan there.
  EXPECT_TRUE(set.CanMatch(Id("BETWEEN [281474976710655, 300000000000000]"), 89, &bit_tests));
  EXPECT_EQ(bit_tests, 1u);
  EXPECT_TRUE(set.CanMatch(Id("BETWEEN [-10, 5]"), 89));
  EXPECT_FALSE(set.CanMatch(Id("BETWEEN [-10, 4]"), 89));
}

TEST_F(ValueSetTest, OpenBoundsAtTheEndsOfTheTypeLeaveNothing) {
  TIndexValueSet<int64_t, 26> set;
  for (int64_t i = 0; i < 27; ++i) set.Add(std::numeric_limits<int64_t>::max() - i);
  set.Add(std::numeric_limits<int64_t>::min());
  ASSERT_TRUE(set.Overflowed());
  CFieldCondition above = Int64("BETWEEN (9223372036854775807, 9223372036854775807]");
  // Kind 10 has an open lower and a closed upper bound. The scan would start at the lower bound
  // plus one, which overflows INT64 here, so the condition has to count as empty although the set
  // holds the maximum.
  EXPECT_EQ(above.kind, 10);
  EXPECT_FALSE(set.CanMatch(above, 28));
  above.kind = 11;
  EXPECT_FALSE(set.CanMatch(above, 28));
  CFieldCondition below = Int64("BETWEEN [0, 1)");
  // The operands are written into the compiled condition by hand. An open upper bound at the INT64
  // minimum has no value below it, the mirror of the case above.
  below.lower.number = std::numeric_limits<int64_t>::min();
  below.upper.number = std::numeric_limits<int64_t>::min();
  EXPECT_FALSE(set.CanMatch(below, 28));
  // Kind 8 includes both bounds, so the same operands now name the one value INT64 minimum, which
  // the set holds.
  below.kind = 8;
  EXPECT_TRUE(set.CanMatch(below, 28));
  // The whole type: the first N values cover every bit.
  below.upper.number = std::numeric_limits<int64_t>::max();
  uint32_t bit_tests = 0;
  EXPECT_TRUE(set.CanMatch(below, 28, &bit_tests));
  // The low word of the INT64 minimum is 0, so its bit is bit 0 and the first value of the scan
  // finds it.
  EXPECT_EQ(bit_tests, 1u);
}

}  // namespace
