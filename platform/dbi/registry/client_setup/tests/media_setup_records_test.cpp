// Reads of time ranges, behavioural rules, quality profiles and ring buffers
// behind their record exports.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dbi/registry/client_setup/media_setup_records.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

// Each list as the receiver heard it: "begin" for the reset, else the GUIDs.
class ListLog : public TPlxGuidListReceiver {
 public:
  // Stored in the same vector as the GUIDs, so a test can check where the reset came as well as
  // how often.
  void BeginList() override { calls.push_back(std::nullopt); }
  void AddGuid(const Guid& guid) override { calls.push_back(guid); }
  std::vector<std::optional<Guid>> calls;
};

// The rows of the tables below each make a record of their own, so the cases of one test do not
// disturb each other.
class MediaSetupRecordsTest : public SetupTest {
 protected:
  Guid Entry(const char* path, const std::function<void(TPlxRegNode*)>& fill) {
    const Guid guid = NewRecord(path);
    // A null argument becomes an empty function, and calling that would throw. Such an entry stays
    // a record without values.
    if (fill) fill(Node(guid));
    return guid;
  }
};

TEST_F(MediaSetupRecordsTest, TimeRangesEndWithTheRestOfTime) {
  ListLog empty;
  // With no ranges stored, the closing entry is handed out alone and without a "begin". A receiver
  // must not count on the reset call here.
  EXPECT_EQ(GetTimeRanges(*setup, empty), srOk);
  ASSERT_EQ(empty.calls.size(), 1u);
  EXPECT_EQ(empty.calls[0], RestOfTimeGuid);

  // Made first but with the higher order. The list must come back as early (0), late (2), then the
  // closing entry, so it is sorted by "Order" and not by creation.
  const Guid late = Entry(kTimeRangesPath, [](TPlxRegNode* n) { n->WriteInt32("Order", 2); });
  Entry(kTimeRangesPath, nullptr);  // without "Order": not listed
  // Stored in 8 bits, while the other range uses 32. Both integer widths are accepted and compared
  // with each other.
  const Guid early = Entry(kTimeRangesPath, [](TPlxRegNode* n) { n->WriteInt8("Order", 0); });
  ListLog listed;
  EXPECT_EQ(GetTimeRanges(*setup, listed), srOk);
  const std::vector<std::optional<Guid>> expected{std::nullopt, early, late, RestOfTimeGuid};
  EXPECT_EQ(listed.calls, expected);

  // An "Order" of another type fails before anything is handed out.
  Entry(kTimeRangesPath, [](TPlxRegNode* n) { n->WriteWideString("Order", u"1"); });
  ListLog failed;
  // The log is empty after the error, without even a "begin", although valid ranges exist. All
  // orders must be read before the receiver hears anything.
  EXPECT_THROW(GetTimeRanges(*setup, failed), EMrvRegistry);
  EXPECT_TRUE(failed.calls.empty());
}

// A name may be stored as wide or narrow text and is handed out wide in both cases. A missing name
// is a result code, while a name that is no text is thrown as an error.
TEST_F(MediaSetupRecordsTest, TimeRangeName) {
  const struct {
    const char* label;
    std::function<void(TPlxRegNode*)> fill;
    TPlxSetupResult result;
    std::u16string name;
  } cases[] = {
      {"wide name", [](TPlxRegNode* n) { n->WriteWideString("Name", u"Nights"); }, srOk, u"Nights"},
      {"narrow name", [](TPlxRegNode* n) { n->WriteString("Name", "Days"); }, srOk, u"Days"},
      {"no name", [](TPlxRegNode* n) { n->WriteInt32("Order", 1); }, srMissing, u"untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Guid range = Entry(kTimeRangesPath, c.fill);
    std::u16string name = u"untouched";
    EXPECT_EQ(GetTimeRangeName(*setup, range, name), c.result);
    EXPECT_EQ(name, c.name);
  }
  std::u16string name = u"untouched";
  EXPECT_EQ(GetTimeRangeName(*setup, TestGuid(77), name), srTimeRangeNotFound);
  EXPECT_EQ(name, u"untouched");
  // The closing entry of the lists is accepted as a range. Its name is empty with srOk, so callers
  // have to supply a text for it themselves.
  EXPECT_EQ(GetTimeRangeName(*setup, RestOfTimeGuid, name), srOk);
  EXPECT_EQ(name, u"");
  const Guid numbered = Entry(kTimeRangesPath, [](TPlxRegNode* n) { n->WriteInt32("Name", 3); });
  EXPECT_THROW(GetTimeRangeName(*setup, numbered, name), EMrvRegistry);
}

// Order and name are both required, and the placeholders -7 and "untouched" show that a refused
// read changes neither.
TEST_F(MediaSetupRecordsTest, BehaviouralRuleSettings) {
  const struct {
    const char* label;
    std::function<void(TPlxRegNode*)> fill;
    TPlxSetupResult result;
    int32_t order;
    std::u16string name;
  } cases[] = {
      {"both",
       [](TPlxRegNode* n) {
         n->WriteInt16("Order", 4);
         n->WriteWideString("Name", u"Door");
       },
       srOk, 4, u"Door"},
      {"no order", [](TPlxRegNode* n) { n->WriteWideString("Name", u"Door"); }, srMissing, -7, u"untouched"},
      {"no name", [](TPlxRegNode* n) { n->WriteInt32("Order", 1); }, srMissing, -7, u"untouched"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Guid rule = Entry("/System/BehaviouralRules", c.fill);
    int32_t order = -7;
    std::u16string name = u"untouched";
    EXPECT_EQ(GetBehaviouralRuleSettings(*setup, rule, order, name), c.result);
    // In the "no name" row an order of 1 is stored, yet -7 must remain: the first value found may
    // not be handed out before the second is known.
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(name, c.name);
  }
  int32_t order = -7;
  std::u16string name;
  EXPECT_EQ(GetBehaviouralRuleSettings(*setup, TestGuid(5), order, name), srRuleNotFound);
}

TEST_F(MediaSetupRecordsTest, TriggersInChildOrderNotByOrder) {
  Guid rule = NewRecordGuid;
  int32_t order = -1;
  ASSERT_EQ(setup->SetBehaviouralRuleSettings(rule, order, u"r"), srOk);
  ListLog none;
  // A rule without triggers gives srMissing and no "begin", unlike the time ranges, which always
  // have their closing entry.
  EXPECT_EQ(GetBehaviouralRuleTriggers(*setup, rule, none), srMissing);
  EXPECT_TRUE(none.calls.empty());

  std::vector<std::optional<Guid>> expected{std::nullopt};
  for (int32_t i = 0; i < 3; ++i) {
    Guid trigger = NewRecordGuid;
    ASSERT_EQ(setup->SetBehaviouralRuleTriggerSettings(rule, trigger, 1, u"t"), srOk);
    // An "Order" that a sorted list would follow backwards.
    Node(trigger)->WriteInt32("Order", 10 - i);
    expected.push_back(trigger);
  }
  ListLog listed;
  EXPECT_EQ(GetBehaviouralRuleTriggers(*setup, rule, listed), srOk);
  EXPECT_EQ(listed.calls, expected);
  EXPECT_EQ(GetBehaviouralRuleTriggers(*setup, TestGuid(9), listed), srRuleNotFound);
}

// Order and name are required, while an absent description reads as empty with srOk. In the
// refused rows all three outputs keep their placeholders.
TEST_F(MediaSetupRecordsTest, QualityProfileSettings) {
  const struct {
    const char* label;
    std::function<void(TPlxRegNode*)> fill;
    TPlxSetupResult result;
    int32_t order;
    std::u16string name;
    std::u16string description;
  } cases[] = {
      {"all",
       [](TPlxRegNode* n) {
         n->WriteInt32("Order", 200);
         n->WriteWideString("Name", u"High");
         n->WriteWideString("Description", u"full frames");
       },
       srOk, 200, u"High", u"full frames"},
      {"no description",
       [](TPlxRegNode* n) {
         n->WriteInt32("Order", 3);
         n->WriteWideString("Name", u"Low");
       },
       srOk, 3, u"Low", u""},
      {"no order", [](TPlxRegNode* n) { n->WriteWideString("Name", u"Low"); }, srMissing, -7, u"-", u"-"},
      {"no name", [](TPlxRegNode* n) { n->WriteInt32("Order", 3); }, srMissing, -7, u"-", u"-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The GUID alone identifies a profile when reading, so the call does not name the "Audio" node
    // the record lies under.
    const Guid profile = Entry("/System/QualityProfiles/Audio", c.fill);
    int32_t order = -7;
    std::u16string name = u"-";
    std::u16string description = u"-";
    EXPECT_EQ(GetQualityProfileSettings(*setup, profile, order, name, description), c.result);
    EXPECT_EQ(order, c.order);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(description, c.description);
  }
  int32_t order = 0;
  std::u16string name;
  std::u16string description;
  EXPECT_EQ(GetQualityProfileSettings(*setup, TestGuid(3), order, name, description), srProfileNotFound);
}

TEST_F(MediaSetupRecordsTest, RingBufferPoolAndMode) {
  // Ring numbers count from 0 and the default pool name from 1, so ring 4 is called "Ring 5". For
  // the last row 4294967295 + 1 must be computed in more than 32 bits, or the name would wrap to
  // "Ring 0".
  const struct {
    const char* label;
    uint32_t number;
    std::function<void(CPlxCommonRegistry&)> store;
    TPlxSetupResult result;
    int32_t mode;
    std::u16string pool;
  } cases[] = {
      {"empty tree", 4, nullptr, srRingBufferNotFound, 0, u"Ring 5"},
      {"another ring", 40, [](CPlxCommonRegistry& s) { s.GetNode("/System/RingBuffers/4", true); },
       srRingBufferNotFound, 0, u"Ring 41"},
      {"ring without values", 0, [](CPlxCommonRegistry& s) { s.GetNode("/System/RingBuffers/0", true); }, srOk, 0,
       u"Ring 1"},
      {"stored", 7, [](CPlxCommonRegistry& s) { s.Set_RingBufferSettings(7, u"Archive", 2); }, srOk, 2, u"Archive"},
      {"last number", UINT32_MAX, nullptr, srRingBufferNotFound, 0, u"Ring 4294967296"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // The rows share one setup object, so it is emptied first. Otherwise rings of earlier rows
    // would still be there when "last number" expects none.
    setup->Clear();
    if (c.store) c.store(*setup);
    int32_t mode = -9;
    std::u16string pool = u"-";
    // Unlike the readers above, this one fills its outputs even when the ring is not found: mode 0
    // and the default pool name replace the placeholders -9 and "-".
    EXPECT_EQ(Get_RingBufferSettings(*setup, c.number, mode, pool), c.result);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(pool, c.pool);
  }
}

}  // namespace
}  // namespace Zantor
