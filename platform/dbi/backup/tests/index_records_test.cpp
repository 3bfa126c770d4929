// Index records of slots: what Add keeps and when CanMatch lets a slot be
// skipped, against the exact evaluation of the slot's rows.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/dbi/backup/index_records.h"
#include "platform/dbi/backup/row_from_record.h"
#include "platform/dbi/backup/tests/backup_test_support.h"
#include "platform/dbi/backup/variable_parts.h"
#include "platform/dbi/sql/field_def.h"
#include "platform/dbi/sql/table_def.h"
#include "platform/dbi/sql/vocabulary.h"

namespace {

namespace sql = Zantor::Sql;
using sql::CFieldCondition;
using sql::CTableRecordBuffer;

// Push does not check that parts stay clear of the records, so the area must be large enough. The
// biggest slot below, 3000 samples, needs 216000 bytes for records and at most 144000 for two
// lists of four IDs each.
constexpr uint32_t kIndexAreaSize = 0x100000;

// A slot data area: records from 0, parts from the end down.
class IndexSlot {
 public:
  // Records are not written into the area. The tests hand them to Add directly, and the record
  // size only serves to work out where the record part ends.
  explicit IndexSlot(uint32_t record_size) : bytes_(kIndexAreaSize), record_size_(record_size) {}

  uint32_t Push(const void* data, size_t size) {
    // Rounding down to an even offset keeps UTF-16 parts aligned: 3 bytes pushed into an empty
    // slot start at 0xFFFFC, not 0xFFFFD.
    top_ = (top_ - uint32_t(size)) & ~1u;
    std::memcpy(bytes_.data() + top_, data, size);
    return top_;
  }
  // IDs are stored as six little-endian bytes each. An empty list pushes nothing and gives offset
  // 0.
  uint32_t PushIds(const std::vector<uint64_t>& ids) {
    std::vector<uint8_t> bytes;
    for (uint64_t id : ids) {
      for (int b = 0; b < 6; ++b) bytes.push_back(uint8_t(id >> (8 * b)));
    }
    return ids.empty() ? 0 : Push(bytes.data(), bytes.size());
  }
  void SetCount(uint32_t count) { count_ = count; }
  // The view points into bytes_ and takes the count as it is now, so SetCount has to come before
  // Area and the slot must outlive the view.
  TSlotDataArea Area() const { return {bytes_.data(), kIndexAreaSize, count_ * record_size_}; }

 private:
  std::vector<uint8_t> bytes_;
  uint32_t record_size_;
  uint32_t count_ = 0;
  uint32_t top_ = kIndexAreaSize;
};

// CanMatch wraps one parsed condition in a list, since the index records take a list whose
// conditions must all hold.
class IndexRecords : public ::testing::Test {
 protected:
  sql::CTableDef* Table(const char* name) { return backup_.catalog.FindTable(name); }
  CFieldCondition Condition(const char* table, const std::string& text) { return backup_.Condition(table, text); }

  template <typename Index>
  bool CanMatch(const Index& index, const char* table, const std::string& text) {
    return index.CanMatch({Condition(table, text)});
  }

  BackupCatalog backup_;
};

// The lists, the prehistory IDs and the back link keep their defaults, so a test sets just the
// columns it is about.
TPlxSamplesRecord Sample(uint64_t id) {
  TPlxSamplesRecord r;
  r.SampleID = StoredId(id);
  r.ChannelID = StoredId(1);
  r.Time = StoredTime(13000000000000, 0);
  return r;
}

// With no records there is no row to return, so even an empty condition list gives false. One
// record is enough for the basic record to answer true to a column condition, since nothing but
// the count is set in it.
TEST_F(IndexRecords, AnEmptySlotAnswersFalseEvenWithoutConditions) {
  EXPECT_FALSE(TSamplesIndexRecord().CanMatch({}));
  EXPECT_FALSE(TEventsIndexRecord().CanMatch({}));
  EXPECT_FALSE(TEventDataIndexRecord().CanMatch({}));
  EXPECT_FALSE(TVCADataIndexRecord().CanMatch({}));
  EXPECT_FALSE(TBasicIndexRecord().CanMatch({}));
  EXPECT_FALSE(MirraneCompatibility::TCompatSamplesIndexRecord().CanMatch({}));
  EXPECT_FALSE(MirraneCompatibility::TCompatEventsIndexRecord().CanMatch({}));
  EXPECT_FALSE(MirraneCompatibility::TCompatEventDataIndexDbiRecord().CanMatch({}));
  EXPECT_FALSE(MirraneCompatibility::TCompatEmptyIndexRecord().CanMatch({}));
  TBasicIndexRecord basic;
  basic.N = 1;
  EXPECT_TRUE(basic.CanMatch({Condition("EventTypes", "EventTypes.EventTypeID = 5")}));
}

TEST_F(IndexRecords, SamplesListColumnsAskThePrehistorySetToo) {
  IndexSlot slot(72);
  slot.SetCount(1);
  TPlxSamplesRecord r = Sample(1);
  r.EventIDs = EncodeShortReference(slot.PushIds({3, 0, 4}), 3);
  // 17 is in the prehistory set and not in the list, which is how the checks below tell the two
  // sets apart. EventIDs asks both sets, but PrehistEventID asks its own alone, so 3 is not found
  // there.
  r.PrehistEventID = StoredId(17);
  TSamplesIndexRecord index;
  index.Add(r, slot.Area());
  EXPECT_EQ(index.EventIDs.Count(), 2u);  // the zero entry is not added
  EXPECT_TRUE(CanMatch(index, "Samples", "Samples.EventIDs = 17"));
  EXPECT_TRUE(CanMatch(index, "Samples", "Samples.EventIDs = 3"));
  EXPECT_FALSE(CanMatch(index, "Samples", "Samples.EventIDs = 5"));
  EXPECT_FALSE(CanMatch(index, "Samples", "Samples.PrehistEventID = 3"));
  EXPECT_TRUE(CanMatch(index, "Samples", "Samples.PrehistEventID = 17"));
  // The 4 in the list is enough for <> 3.
  EXPECT_TRUE(CanMatch(index, "Samples", "Samples.EventIDs <> 3"));
  // A condition that fails stops the list.
  EXPECT_FALSE(index.CanMatch({Condition("Samples", "Samples.EventIDs = 17"),
                               Condition("Samples", "Samples.SampleID = 2")}));
}

TEST_F(IndexRecords, ListColumnsCannotTellNullRowsFromTheirSets) {
  // The set counts list entries, not records: two entries of one record and
  // a record without a list give c = n, yet a row is NULL.
  IndexSlot slot(72);
  slot.SetCount(2);
  TPlxSamplesRecord with_list = Sample(1);
  with_list.EventIDs = EncodeShortReference(slot.PushIds({3, 4}), 2);
  TSamplesIndexRecord index;
  index.Add(with_list, slot.Area());
  index.Add(Sample(2), slot.Area());
  // For a column with one value per record, equal counts would rule out IS NULL. Here both entries
  // come from the first record and the second has no list, so that conclusion would lose a row.
  ASSERT_EQ(index.EventIDs.Count(), index.N);
  EXPECT_TRUE(CanMatch(index, "Samples", "Samples.EventIDs IS NULL"));
  // An unusable reference gives a present but empty list, which no set sees.
  TPlxSamplesRecord unusable = Sample(3);
  // Offset 8 lies inside the 2 * 72 = 144 bytes of records, where no part can start.
  unusable.EventIDs = EncodeShortReference(8, 3);
  TSamplesIndexRecord empty;
  empty.Add(unusable, slot.Area());
  ASSERT_EQ(empty.EventIDs.Count(), 0u);
  EXPECT_TRUE(CanMatch(empty, "Samples", "Samples.EventIDs IS NOT NULL"));
  EXPECT_TRUE(CanMatch(empty, "Samples", "Samples.EventIDs <> 5"));
  // Equality needs an entry to compare with, so an empty set is enough to rule it out. IS NOT NULL
  // and <> above cannot be ruled out that way.
  EXPECT_FALSE(CanMatch(empty, "Samples", "Samples.EventIDs = 5"));
}

// A zero back link stands for NULL and is not added, so one value in two records leaves IS NULL
// possible. In the slot with one linked record the counts agree and IS NULL is ruled out.
TEST_F(IndexRecords, ZeroBackLinksLeaveTheSetBelowTheRecordCount) {
  IndexSlot slot(72);
  slot.SetCount(2);
  TSamplesIndexRecord index;
  TPlxSamplesRecord a = Sample(1);
  a.BackLink = StoredId(9);
  index.Add(a, slot.Area());
  index.Add(Sample(2), slot.Area());
  EXPECT_EQ(index.N, 2u);
  EXPECT_EQ(index.BackLink.Count(), 1u);
  EXPECT_TRUE(CanMatch(index, "Samples", "Samples.BackLink IS NULL"));
  TSamplesIndexRecord full;
  full.Add(a, slot.Area());
  EXPECT_FALSE(CanMatch(full, "Samples", "Samples.BackLink IS NULL"));
}

TEST_F(IndexRecords, TextConditionsNeverSkip) {
  IndexSlot slot(168);
  slot.SetCount(1);
  TPlxEventDataRecord r;
  r.EventDataID = StoredId(1);
  r.EventDataTime = StoredTime(13000000000000, 0);
  // Bit 12 marks the first text as present. With the other bits clear, EventInt32_A counts as NULL
  // in the only record, which lets its IS NOT NULL be refused below.
  r.Presence = 1 << 12;
  // The part is 6 bytes long, but the reference counts 3 UTF-16 units.
  r.Texts[0] = EncodeShortReference(slot.Push(u"abc", 6), 3);
  TEventDataIndexRecord index;
  index.Add(r, slot.Area());
  EXPECT_EQ(index.Texts[0].TextCount(), 1u);
  EXPECT_EQ(index.Texts[0].Min, u'a');
  EXPECT_EQ(index.Texts[0].Max, u'c');
  // The units run from a to c, so z is not among them, yet the answer is true. EventString_B has
  // no text at all and still matches IS NOT NULL: the summary is filled but not used to skip.
  EXPECT_TRUE(CanMatch(index, "EventData", "EventData.EventString_A = \"zzz\""));
  EXPECT_TRUE(CanMatch(index, "EventData", "EventData.EventString_B IS NOT NULL"));
  EXPECT_FALSE(CanMatch(index, "EventData", "EventData.EventInt32_A IS NOT NULL"));
}

TEST_F(IndexRecords, LocalAndUtcConditionsAskTheirOwnSummary) {
  // 10:00 UTC with bias +60 is 09:00 local.
  const uint64_t ten = 13000000000000 / 86400000 * 86400000 + 10 * 3600000;
  // The division above cuts the time to midnight in milliseconds before ten hours are added, so
  // the hours in this test are exact.
  IndexSlot slot(64);
  slot.SetCount(1);
  TPlxEventsRecord r;
  r.EventID = StoredId(1);
  r.StartTime = StoredTime(ten, 60);
  TEventsIndexRecord index;
  index.Add(r, slot.Area());
  // Ticks are 100 ns units, 10000 to the millisecond. The local time is the UTC time minus the
  // bias: 60 minutes are 3600000 ms.
  EXPECT_EQ(index.StartTimeUtc.Min.Ticks, int64_t(ten) * 10000);
  EXPECT_EQ(index.StartTimeLocal.Min.Ticks, int64_t(ten - 3600000) * 10000);
  CFieldCondition local;
  local.kind = sql::kCondGreaterEqual;
  local.field = backup_.catalog.FindField("Events", "StartTime");
  local.value.number = int64_t(ten - 1800000) * 10000;  // 09:30
  // Both conditions carry the same number, 09:30, and differ in gmt alone. The local start of
  // 09:00 is before it and the slot can be skipped; the UTC start of 10:00 is after it and the
  // slot must be read. Asking the wrong summary would swap the two answers.
  CFieldCondition utc = local;
  utc.gmt = true;
  EXPECT_FALSE(index.CanMatch({local}));
  EXPECT_TRUE(index.CanMatch({utc}));
  // The same through the parser's LOCAL and UTC forms.
  EXPECT_TRUE(Condition("Events", "UTC(Events.StartTime) >= \"$01D3838B5C5E8000\"").gmt);
  // Without this flag from the parser a LOCAL condition would be judged against the UTC summary.
  EXPECT_FALSE(Condition("Events", "LOCAL(Events.StartTime) >= \"$01D3838B5C5E8000\"").gmt);
}

TEST_F(IndexRecords, CountedTimesAndStopHints) {
  IndexSlot slot(64);
  slot.SetCount(2);
  TEventsIndexRecord index;
  TPlxEventsRecord r;
  r.EventID = StoredId(1);
  r.StartTime = StoredTime(13000000000000, 0);
  index.Add(r, slot.Area());
  // Only the second record has a stop hint, and neither has a stop time.
  r.StopHintID = StoredId(30);
  index.Add(r, slot.Area());
  EXPECT_EQ(index.StopTimeLocal.Count, 0u);
  EXPECT_EQ(index.StopTimeUtc.Count, 0u);
  EXPECT_FALSE(CanMatch(index, "Events", "UTC(Events.StopTime) IS NOT NULL"));
  EXPECT_TRUE(CanMatch(index, "Events", "LOCAL(Events.StopTime) IS NULL"));
  EXPECT_EQ(index.StopHintCount, 1u);
  // The range starts at the first hint that is present, not at the first record, so Min is 30 and
  // not 0. One hint in two records keeps IS NULL possible, and 31 lies outside [30, 30].
  EXPECT_EQ(index.StopHintID.Min.Value(), 30u);
  EXPECT_TRUE(CanMatch(index, "Events", "Events.StopHintID IS NULL"));
  EXPECT_FALSE(CanMatch(index, "Events", "Events.StopHintID = 31"));
}

TEST_F(IndexRecords, AnEventWithoutStartTimeLetsIsNullMatch) {
  IndexSlot slot(64);
  slot.SetCount(2);
  TPlxEventsRecord r;
  r.EventID = StoredId(1);
  r.StartTime = StoredTime(13000000000000, 60);
  TEventsIndexRecord with_times;
  with_times.Add(r, slot.Area());
  EXPECT_FALSE(CanMatch(with_times, "Events", "UTC(Events.StartTime) IS NULL"));
  // The copy already holds the first record, so adding one more gives two records with a single
  // start time.
  TEventsIndexRecord one_without = with_times;
  // A stored time of zero means no start time. It has to be left out of the count of both
  // summaries, or IS NULL would be refused for a slot that has such a row.
  r.StartTime = StoredTime(0, 0);
  one_without.Add(r, slot.Area());
  EXPECT_TRUE(CanMatch(one_without, "Events", "UTC(Events.StartTime) IS NULL"));
  EXPECT_TRUE(CanMatch(one_without, "Events", "LOCAL(Events.StartTime) IS NULL"));
}

TEST_F(IndexRecords, VCACoordinatesStartFromZeroWhenTheFirstRecordLacksThem) {
  IndexSlot slot(96);
  slot.SetCount(2);
  TVCADataIndexRecord index;
  TPlxVCADataRecord r;
  r.DataID = StoredId(1);
  // Presence is still 0 here, so the record has no coordinates and the range begins at 0.0. The
  // later 5.5 only raises Max. The result [0, 5.5] is wider than the values but still covers them,
  // so > 6 can be refused.
  index.Add(r, slot.Area());
  r.Presence = 1;
  r.XLeft = 5.5;
  index.Add(r, slot.Area());
  EXPECT_EQ(index.Coordinates[0].Min, 0.0);
  EXPECT_EQ(index.Coordinates[0].Max, 5.5);
  EXPECT_TRUE(CanMatch(index, "VCAData", "VCAData.XLeft IS NULL"));
  EXPECT_FALSE(CanMatch(index, "VCAData", "VCAData.XLeft > 6"));
  TVCADataIndexRecord first;
  // Here the first record has XLeft, so the range starts at 5.5 and zero stays out of it.
  first.Add(r, slot.Area());
  r.XLeft = 7;
  first.Add(r, slot.Area());
  EXPECT_EQ(first.Coordinates[0].Min, 5.5);
  EXPECT_EQ(first.Coordinates[0].Max, 7.0);
  // The text is summarised from UTF-8.
  r.Presence = 0x10;
  // The three bytes decode to two units, 0xE9 and z. Summarised byte by byte, Max would be 0xC3
  // instead of 0xE9.
  const char text[] = "\xC3\xA9z";
  r.Data = EncodeLongReference(slot.Push(text, 3), 3);
  first.Add(r, slot.Area());
  EXPECT_EQ(first.Data.TextCount(), 1u);
  EXPECT_EQ(first.Data.Min, u'z');
  EXPECT_EQ(first.Data.Max, 0xE9);
}

TEST_F(IndexRecords, OlderRecordsAreReadAtTheirOffsets) {
  // Bytes as the older product stores them: n at the end, value sets of
  // 8-byte IDs with their count after 16 values.
  std::vector<uint8_t> bytes(kCompatSamplesIndexRecordSize);
  // These write at fixed byte offsets instead of through the fields, so a field that moves in the
  // structure makes the checks fail.
  const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); };
  const auto put64 = [&](size_t at, int64_t v) { std::memcpy(bytes.data() + at, &v, 8); };
  put32(1040, 1);
  put64(296, 3);  // EventIDs {3, 4}
  put64(304, 4);
  // Sixteen 8-byte values take 128 bytes, so the count of the set at 296 lies at 424.
  put32(296 + 128, 2);
  put64(568, 17);  // PrehistEventID {17}
  put32(568 + 128, 1);
  put64(160, 8);  // ChannelID {8}
  put32(160 + 128, 1);
  MirraneCompatibility::TCompatSamplesIndexRecord index;
  // The bytes are laid over the whole object, which needs a trivially copyable type no smaller
  // than the size constant.
  std::memcpy(&index, bytes.data(), bytes.size());
  // The prehistory set is asked for EventIDs here as well: 17 is stored only at 568.
  EXPECT_TRUE(CanMatch(index, "Samples", "Samples.EventIDs = 17"));
  EXPECT_TRUE(CanMatch(index, "Samples", "Samples.EventIDs = 4"));
  EXPECT_FALSE(CanMatch(index, "Samples", "Samples.EventIDs = 5"));
  EXPECT_FALSE(CanMatch(index, "Samples", "Samples.PrehistEventID = 3"));
  EXPECT_FALSE(CanMatch(index, "Samples", "Samples.ChannelID = 7"));
  EXPECT_TRUE(CanMatch(index, "Samples", "Samples.ChannelID = 8"));

  std::vector<uint8_t> events(kCompatEventsIndexRecordSize);
  std::memcpy(events.data() + 680, "\x02\0\0\0", 4);
  // One hint in two records: the count is at 280, after Min at 264 and Max at 272. Both bounds are
  // 50, so 51 is refused while IS NULL stays possible.
  const uint32_t stop_hints = 1;
  std::memcpy(events.data() + 280, &stop_hints, 4);
  const int64_t hint = 50;
  std::memcpy(events.data() + 264, &hint, 8);
  std::memcpy(events.data() + 272, &hint, 8);
  MirraneCompatibility::TCompatEventsIndexRecord older_events;
  std::memcpy(&older_events, events.data(), events.size());
  EXPECT_TRUE(CanMatch(older_events, "Events", "Events.StopHintID IS NULL"));
  EXPECT_TRUE(CanMatch(older_events, "Events", "Events.StopHintID = 50"));
  EXPECT_FALSE(CanMatch(older_events, "Events", "Events.StopHintID = 51"));
  // The stop time count is left at zero, so no record has one.
  EXPECT_FALSE(CanMatch(older_events, "Events", "UTC(Events.StopTime) IS NOT NULL"));

  std::vector<uint8_t> data(kCompatEventDataIndexRecordSize);
  std::memcpy(data.data() + 1952, "\x01\0\0\0", 4);
  const uint32_t kind = 0x90000000;  // EventDataKind {0x90000000} unsigned
  std::memcpy(data.data() + 288, &kind, 4);
  // The count of this set follows 56 bytes after its start. The set of EventInt32_A stays all
  // zero, so its count of 0 against one record means NULL.
  std::memcpy(data.data() + 288 + 56, "\x01\0\0\0", 4);
  MirraneCompatibility::TCompatEventDataIndexDbiRecord older_data;
  std::memcpy(&older_data, data.data(), data.size());
  EXPECT_FALSE(CanMatch(older_data, "EventData", "EventData.EventInt32_A IS NOT NULL"));
  EXPECT_TRUE(CanMatch(older_data, "EventData", "EventData.EventInt32_A IS NULL"));
}

// Random slots of each table: CanMatch never answers false to a condition
// that some row of the slot satisfies.
class Agreement : public IndexRecords {
 protected:
  // The fixed seed makes a failure repeatable with the same standard library. The engine's numbers
  // are set by the standard, those of uniform_int_distribution are not.
  std::mt19937_64 random_{150};

  // Both ends are included, so Chance(90) compares 0 to 99 with 90 and holds for ninety of the
  // hundred values.
  uint64_t Pick(uint64_t lo, uint64_t hi) { return std::uniform_int_distribution<uint64_t>(lo, hi)(random_); }
  bool Chance(int percent) { return Pick(0, 99) < uint64_t(percent); }
  TStoredDateTime RandomTime() {
    static const int16_t biases[] = {-120, -60, 0, 60, 330};
    // The times fall into four groups 2^32 ms apart, about 50 days, each spread over some 28
    // hours, so values differ both in their high and in their low parts. The biases move local
    // time to either side of UTC.
    return StoredTime(13000000000000 + Pick(0, 3) * 4294967296 + Pick(0, 100000000), biases[Pick(0, 4)]);
  }
  // IDs of a list: never 0, as the writer's lists are.
  std::vector<uint64_t> RandomIds(uint64_t domain) {
    std::vector<uint64_t> ids(Pick(0, 4));
    for (uint64_t& id : ids) id = Pick(1, domain);
    return ids;
  }

  // The numbers a column's values compare as (vector elements one each).
  static void Collect(std::vector<int64_t>& pool, const CTableRecordBuffer& row, const sql::CFieldDef& field,
                      bool gmt) {
    const uint8_t* data = row.FieldData(field.Index);
    // A NULL column adds nothing to the pool.
    if (data == nullptr) return;
    // Starting from zero matters for the narrow types, which fill only part of the 64 bits.
    int64_t v = 0;
    switch (field.Type) {
      case sql::kTypeUInt8:
      case sql::kTypeBool:
        v = data[0];
        break;
      case sql::kTypeInt32:
        // Signed values are extended with their sign, and unsigned ones below with zeros, so that
        // both compare as 64-bit numbers.
        v = int32_t(Load32(data));
        break;
      case sql::kTypeUInt32:
        v = Load32(data);
        break;
      case sql::kTypeDateTime:
        v = sql::CDateTimeFieldDef::FileTime(data, gmt);
        break;
      case sql::kTypeVector: {
        // A vector is a 4-byte count followed by 8-byte elements.
        const uint32_t count = Load32(data);
        for (uint32_t i = 0; i < count; ++i) {
          std::memcpy(&v, data + 4 + 8 * i, 8);
          pool.push_back(v);
        }
        // Leaving here keeps the last element from being added a second time after the switch.
        return;
      }
      default:
        // Doubles enter the pool as their bit pattern, which NearOperand turns back into a number.
        std::memcpy(&v, data, 8);
    }
    pool.push_back(v);
  }
  static uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  }

  // An operand near a value of the column, or any value the parser would
  // accept for the column's type.
  int64_t Operand(const std::vector<int64_t>& pool, int32_t type) {
    // The step by one can leave the type's range, so the result is cut to its width: for a byte
    // column 0 - 1 becomes 255.
    const int64_t v = NearOperand(pool, type == sql::kTypeDouble);
    switch (type) {
      case sql::kTypeUInt8:
        return v & 0xFF;
      case sql::kTypeInt32:
        return int32_t(v);
      case sql::kTypeUInt32:
        return v & 0xFFFFFFFF;
      default:
        return v;
    }
  }
  int64_t NearOperand(const std::vector<int64_t>& pool, bool is_double) {
    // One operand in ten, and each one for a column without values, is any 64-bit pattern, far
    // from the stored values in most cases.
    if (pool.empty() || Chance(10)) return int64_t(random_());
    const int64_t v = pool[Pick(0, pool.size() - 1)];
    if (is_double) {
      double d;
      std::memcpy(&d, &v, 8);
      // The shift is -0.5, -0.25, 0, 0.25 or 0.5. Zero is among them, so the bounds themselves are
      // hit as well.
      d += double(int(Pick(0, 4)) - 2) * 0.25;
      int64_t out;
      std::memcpy(&out, &d, 8);
      return out;
    }
    const int64_t delta = int64_t(Pick(0, 2)) - 1;
    // Adding as unsigned wraps at the ends of the 64-bit range, where signed addition would
    // overflow.
    return int64_t(uint64_t(v) + uint64_t(delta));
  }

  // Every condition kind 0 to 18 on every column without a blob or text, in
  // local and UTC time; returns how many conditions the index answered false.
  template <typename Index>
  size_t Check(const Index& index, const char* table_name, const std::vector<std::unique_ptr<CTableRecordBuffer>>& rows) {
    const sql::CTableDef* table = Table(table_name);
    size_t skipped = 0;
    for (const auto& field : table->Fields) {
      if (field->Type == sql::kTypeBlob || field->Type == sql::kTypeString) continue;
      const bool is_double = field->Type == sql::kTypeDouble;
      for (bool gmt : {false, true}) {
        // Only times differ between local and UTC; other columns are checked once.
        if (gmt && field->Type != sql::kTypeDateTime) continue;
        std::vector<int64_t> pool;
        for (const auto& row : rows) Collect(pool, *row, *field, gmt);
        for (int32_t kind = 0; kind <= 18; ++kind) {
          for (int repeat = 0; repeat < 6; ++repeat) {
            CFieldCondition c;
            c.kind = kind;
            c.field = field.get();
            c.gmt = gmt;
            c.value.number = Operand(pool, field->Type);
            c.lower.number = Operand(pool, field->Type);
            c.upper.number = Operand(pool, field->Type);
            // Bounds are put in order before use. Doubles must be compared as doubles, because the
            // bit patterns of negative ones sort the other way round as integers.
            if (!is_double ? c.lower.number > c.upper.number : c.lower.AsDouble() > c.upper.AsDouble()) {
              std::swap(c.lower, c.upper);
            }
            // One condition carries operands for every kind at once: a value, two bounds, three
            // singles and, half of the time, a range.
            for (int i = 0; i < 3; ++i) c.singles.push_back({Operand(pool, field->Type), {}});
            if (Chance(50)) c.ranges.push_back({c.lower, c.upper});
            bool exact = false;
            for (const auto& row : rows) {
              // The exact answer needs one matching row, so the scan stops at the first.
              if (sql::MatchesConditions(*row, {c})) {
                exact = true;
                break;
              }
            }
            const bool can = index.CanMatch({c});
            if (!can) ++skipped;
            // The check goes one way. An index that answers true without a matching row costs a
            // needless read; one that answers false with a matching row hides that row.
            if (exact && !can) {
              ADD_FAILURE() << table_name << "." << field->Name << " kind " << kind << " gmt " << gmt << " v "
                            << c.value.number << " [" << c.lower.number << ", " << c.upper.number << "] rows "
                            << rows.size();
              return skipped;
            }
          }
        }
      }
    }
    return skipped;
  }
};

TEST_F(Agreement, SamplesSlots) {
  size_t skipped = 0;
  for (uint32_t count : {1u, 2u, 40u, 700u, 3000u}) {
    IndexSlot slot(72);
    slot.SetCount(count);
    TSamplesIndexRecord index;
    std::vector<std::unique_ptr<CTableRecordBuffer>> rows;
    // Small slots draw from few IDs and large ones from 5000, so the value sets meet repeated
    // values as well as far more distinct ones.
    const uint64_t domain = count < 100 ? 20 : 5000;
    for (uint32_t i = 0; i < count; ++i) {
      TPlxSamplesRecord r;
      r.SampleID = StoredId(Pick(1, 1000000));
      r.ChannelID = StoredId(Pick(0, domain));
      // Shifting by at least one bit clears the sign bit, so the negation cannot overflow. The
      // varying shift mixes small and large magnitudes.
      r.TimeStamp = int64_t(random_() >> Pick(1, 60)) * (Chance(50) ? -1 : 1);
      r.Time = RandomTime();
      r.MediaClass = uint8_t(Pick(0, 5));
      r.MediaSubClass = uint8_t(Pick(0, 255));
      r.DifferentialType = uint8_t(Pick(0, 2));
      r.MediaFlags = uint8_t(Pick(0, 255));
      const std::vector<uint64_t> events = RandomIds(domain);
      const std::vector<uint64_t> types = RandomIds(domain);
      // An empty list is stored in two ways, as no reference at all or as a reference with zero
      // entries, and the index has to agree with the row for both.
      r.EventIDs = events.empty() && Chance(50) ? 0 : EncodeShortReference(slot.PushIds(events), uint32_t(events.size()));
      r.EventTypeIDs = EncodeShortReference(slot.PushIds(types), uint32_t(types.size()));
      if (Chance(50)) r.PrehistEventID = StoredId(Pick(0, domain));
      if (Chance(50)) r.PrehistEventTypeID = StoredId(Pick(0, domain));
      if (Chance(50)) r.BackLink = StoredId(Pick(0, domain));
      // The index and the row are built from the same record and the same area, so a disagreement
      // lies in the summary or its use.
      index.Add(r, slot.Area());
      rows.push_back(std::make_unique<CTableRecordBuffer>(Table("Samples")));
      RowFromRecord(r, slot.Area(), *rows.back(), 0);
    }
    skipped += Check(index, "Samples", rows);
  }
  // An index that always answered true would pass Check, so the test also demands that enough
  // conditions were refused.
  EXPECT_GT(skipped, 100u);
}

TEST_F(Agreement, EventsSlots) {
  size_t skipped = 0;
  for (uint32_t count : {1u, 3u, 60u, 1500u}) {
    IndexSlot slot(64);
    slot.SetCount(count);
    TEventsIndexRecord index;
    std::vector<std::unique_ptr<CTableRecordBuffer>> rows;
    const uint64_t domain = count < 100 ? 30 : 3000;
    for (uint32_t i = 0; i < count; ++i) {
      TPlxEventsRecord r;
      r.EventID = StoredId(Pick(1, 1000000));
      r.EventTypeID = StoredId(Pick(0, domain));
      // About one event in ten has no start time, which keeps IS NULL on that column in play.
      if (Chance(90)) r.StartTime = RandomTime();
      if (Chance(40)) r.PrehistTime = RandomTime();
      if (Chance(40)) r.StopTime = RandomTime();
      if (Chance(50)) r.StopHintID = StoredId(Pick(0, 1000000));
      r.ForeignKey = int64_t(random_() >> Pick(0, 60));
      r.Flags = uint8_t(Pick(0, 1));
      const std::vector<uint64_t> channels = RandomIds(domain);
      r.MediaChannels = EncodeShortReference(slot.PushIds(channels), uint32_t(channels.size()));
      index.Add(r, slot.Area());
      rows.push_back(std::make_unique<CTableRecordBuffer>(Table("Events")));
      RowFromRecord(r, slot.Area(), *rows.back());
    }
    skipped += Check(index, "Events", rows);
  }
  EXPECT_GT(skipped, 100u);
}

TEST_F(Agreement, EventDataSlots) {
  size_t skipped = 0;
  for (uint32_t count : {1u, 5u, 27u, 900u}) {
    IndexSlot slot(168);
    slot.SetCount(count);
    TEventDataIndexRecord index;
    std::vector<std::unique_ptr<CTableRecordBuffer>> rows;
    const int64_t domain = count < 30 ? 40 : 100000;
    for (uint32_t i = 0; i < count; ++i) {
      TPlxEventDataRecord r;
      r.EventDataID = StoredId(Pick(1, 1000000));
      r.EventID = StoredId(Pick(0, uint64_t(domain)));
      r.EventTypeID = StoredId(Pick(0, uint64_t(domain)));
      r.EventDataTime = RandomTime();
      // For a domain of 40 this gives -40 to 40, so signed order matters in the sets and ranges.
      r.EventDataKind = int32_t(Pick(0, uint64_t(2 * domain))) - int32_t(domain);
      for (int k = 0; k < 4; ++k) {
        r.EventInt32[k] = int32_t(Pick(0, uint64_t(2 * domain))) - int32_t(domain);
        // The cast comes before the shift, so negative values keep their sign while their size
        // shrinks.
        r.EventInt64[k] = int64_t(random_()) >> Pick(0, 62);
      }
      for (int k = 0; k < 2; ++k) r.EventDouble[k] = (double(Pick(0, 2000000)) - 1000000.0) / double(Pick(1, 64));
      r.EventTime_A = RandomTime();
      r.EventTime_B = RandomTime();
      // Values are filled in whether or not their bit is set, so an index that ignored Presence
      // would take in values the row does not have.
      r.Presence = uint32_t(Pick(0, 0xFFFFF));
      index.Add(r, slot.Area());
      rows.push_back(std::make_unique<CTableRecordBuffer>(Table("EventData")));
      RowFromRecord(r, slot.Area(), *rows.back(), 0);
    }
    skipped += Check(index, "EventData", rows);
  }
  EXPECT_GT(skipped, 100u);
}

TEST_F(Agreement, VCADataSlots) {
  size_t skipped = 0;
  for (uint32_t count : {1u, 2u, 33u, 2000u}) {
    IndexSlot slot(96);
    slot.SetCount(count);
    TVCADataIndexRecord index;
    std::vector<std::unique_ptr<CTableRecordBuffer>> rows;
    for (uint32_t i = 0; i < count; ++i) {
      TPlxVCADataRecord r;
      r.DataID = StoredId(Pick(1, 1000000));
      r.ChannelID = StoredId(Pick(0, count < 100 ? 50 : 100000));
      // In large slots the kinds go beyond the signed 32-bit range and have to compare as
      // unsigned.
      r.DataKind = uint32_t(Pick(0, count < 100 ? 40 : 0xFFFFFFFF));
      r.StartTime = RandomTime();
      r.EndTime = RandomTime();
      // Coordinates run from -125 to 375 in steps of 1/8, which doubles hold exactly, so equality
      // with an operand can occur.
      const auto coordinate = [&] { return (double(Pick(0, 4000)) - 1000.0) / 8; };
      r.XLeft = coordinate();
      r.YTop = coordinate();
      r.XRight = coordinate();
      r.YBottom = coordinate();
      // Five random bits leave coordinates out of first records too, which covers ranges that
      // begin at zero.
      r.Presence = uint8_t(Pick(0, 31));
      index.Add(r, slot.Area());
      rows.push_back(std::make_unique<CTableRecordBuffer>(Table("VCAData")));
      RowFromRecord(r, slot.Area(), *rows.back());
    }
    skipped += Check(index, "VCAData", rows);
  }
  EXPECT_GT(skipped, 100u);
}

}  // namespace
