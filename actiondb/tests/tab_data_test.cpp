#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actiondb/db_bytes.h"
#include "actiondb/tab_data.h"
#include "actiondb/db_exception.h"
#include "pool_fixture.h"

using namespace tavidb;

namespace {

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed + i * 7);
  return v;
}

class DataTest : public PoolTest {
 protected:
  CDB_Tab_Data& data() { return pool->Data(); }
  std::vector<uint8_t> Get(int64_t key) {
    CDB_TabPagePtr page(data().NewPageObject(false));
    int32_t length = 0;
    const uint8_t* p = data().GetData(key, *page, &length);
    return p ? std::vector<uint8_t>(p, p + length) : std::vector<uint8_t>();
  }
  // The record of key, read from a fresh page object.
  std::vector<uint8_t> RecordOf(int64_t key) {
    CDB_TabPagePtr page(data().NewPageObject(false));
    TDB_TabPosition position;
    const uint8_t* r = data().Fetch(key, 0, CDB_Tab::kExact, position, *page);
    return r ? std::vector<uint8_t>(r, r + kDataRecordSize) : std::vector<uint8_t>();
  }
};

}  // namespace

TEST_F(DataTest, BodiesTakeTheDataAndTheKeyRoundedToSixteen) {
  Open();
  EXPECT_EQ(data().AddText("", DBID_Actions), 0);
  EXPECT_EQ(data().AddText(nullptr, DBID_Actions), 0);
  EXPECT_EQ(data().PageCount(), 0);
  const std::pair<std::vector<uint8_t>, int32_t> cases[] = {
      {std::vector<uint8_t>{'a', 'b', 'c', 0}, 16}, {Bytes(8, 1), 16}, {Bytes(9, 2), 32}, {Bytes(24, 3), 32},
      {Bytes(25, 4), 48}};
  int32_t end = 0x20000;
  for (const auto& [blob, body] : cases) {
    int64_t key = data().AddData(blob.data(), int32_t(blob.size()), DBID_Actions);
    std::vector<uint8_t> r = RecordOf(key);
    ASSERT_FALSE(r.empty());
    EXPECT_EQ(GetI32(r.data() + kDataLength), int32_t(blob.size()));
    EXPECT_EQ(GetI32(r.data() + kDataBody), end - body) << blob.size();
    EXPECT_EQ(GetI32(r.data() + kDataRefCount), 1);
    end -= body;
    EXPECT_EQ(Get(key), blob);
  }
  CDB_TabPagePtr page(data().NewPageObject(false));
  EXPECT_STREQ(data().GetText(1, *page), "abc");
}

TEST_F(DataTest, ABlobThatDoesNotFitStartsANewPage) {
  Open();
  std::vector<uint8_t> big = Bytes(70000, 9);
  int64_t a = data().AddData(big.data(), int32_t(big.size()), DBID_Actions);
  int64_t b = data().AddData(big.data(), int32_t(big.size()), DBID_Actions);
  EXPECT_EQ(data().PageCount(), 2);
  EXPECT_EQ(Get(a), big);
  EXPECT_EQ(Get(b), big);
  std::vector<uint8_t> too_big = Bytes(size_t(data().MaxDataLength()) + 1, 1);
  try {
    data().AddData(too_big.data(), int32_t(too_big.size()), DBID_Actions);
    FAIL() << "a blob larger than a page was taken";
  } catch (const DB_Exception& e) {
    EXPECT_EQ(e.Code(), DBERR_LOG_CANNOT_READ_ACTION);
  }
  std::vector<uint8_t> largest = Bytes(size_t(data().MaxDataLength()), 3);
  EXPECT_EQ(Get(data().AddData(largest.data(), int32_t(largest.size()), DBID_Actions)), largest);
}

// A text is stored with its terminator; one longer than a body can hold is cut
// at the last whole UTF-8 character that fits.
TEST_F(DataTest, TextsAreStoredWholeOrCutAtACharacterBoundary) {
  Open();
  const size_t limit = size_t(data().MaxDataLength() - 1);
  std::string fits(limit, 'x');
  std::string over = std::string(limit - 1, 'y') + "\xC3\xA9z";  // the two-byte character does not fit
  const std::pair<std::string, std::string> cases[] = {
      {"Door 5 opened at gate 3 by operator 2", "Door 5 opened at gate 3 by operator 2"},
      {fits, fits},
      {over, std::string(limit - 1, 'y')}};
  for (const auto& [text, stored] : cases) {
    int64_t key = data().AddText(text.c_str(), DBID_Actions);
    std::vector<uint8_t> bytes = Get(key);
    ASSERT_EQ(bytes.size(), stored.size() + 1) << text.size();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data())), stored);
  }
}

TEST_F(DataTest, ReferencesOfTwoTableKindsClearTheKindByte) {
  Open();
  const std::pair<uint8_t, uint8_t> cases[] = {{DBID_Actions, DBID_AlarmActions}, {DBID_Actions, DBID_Actions}};
  for (auto [first, second] : cases) {
    int64_t key = data().AddText("shared", first);
    ASSERT_TRUE(data().AddRef(key, second));
    std::vector<uint8_t> r = RecordOf(key);
    EXPECT_EQ(GetI32(r.data() + kDataRefCount), 2);
    EXPECT_EQ(r[kDataRefKind], first == second ? first : 0);
    ASSERT_TRUE(data().Release(key));
    EXPECT_FALSE(Get(key).empty());
    ASSERT_TRUE(data().Release(key));
    EXPECT_TRUE(Get(key).empty());
  }
  EXPECT_FALSE(data().AddRef(12345, DBID_Actions));
  EXPECT_FALSE(data().Release(12345));
}

TEST_F(DataTest, CompactingAndMergingKeepEveryBodyWithItsKey) {
  Open();
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> blobs;
  for (int i = 0; i < 40; ++i) {
    std::vector<uint8_t> b = Bytes(size_t(3000 + i * 37), uint8_t(i));
    blobs.emplace_back(data().AddData(b.data(), int32_t(b.size()), DBID_Actions), b);
  }
  int32_t pages = data().PageCount();
  ASSERT_GE(pages, 2);
  // Release the first and every third blob: holes in every page.
  std::vector<std::pair<int64_t, std::vector<uint8_t>>> kept;
  for (size_t i = 0; i < blobs.size(); ++i) {
    if (i == 0 || i % 3 == 0 || i < 20)
      ASSERT_TRUE(data().Release(blobs[i].first));
    else
      kept.push_back(blobs[i]);
  }
  data().Pack(0, true, nullptr, &pool->MultiLock(), true);
  EXPECT_LT(data().PageCount(), pages);
  Reopen();
  for (const auto& [key, bytes] : kept) EXPECT_EQ(Get(key), bytes) << key;
  for (size_t i = 0; i + 1 < data().Entries().size(); ++i)
    EXPECT_LT(data().Entries()[i].Highest, data().Entries()[i + 1].Lowest);
  // The room freed is used again.
  std::vector<uint8_t> more = Bytes(5000, 77);
  EXPECT_EQ(Get(data().AddData(more.data(), int32_t(more.size()), DBID_Actions)), more);
}

TEST_F(DataTest, TextsMustBeExactlyOneZeroTerminatedString) {
  Open();
  const char with_tail[] = {'a', 'b', 0, 'c', 'd'};
  const char exact[] = {'a', 'b', 0};
  int64_t tail = data().AddData(with_tail, sizeof with_tail, DBID_Actions);
  int64_t good = data().AddData(exact, sizeof exact, DBID_Actions);
  CDB_TabPagePtr page(data().NewPageObject(false));
  EXPECT_EQ(data().GetText(tail, *page), nullptr);
  EXPECT_STREQ(data().GetText(good, *page), "ab");
  EXPECT_EQ(data().GetText(0, *page), nullptr);
}
