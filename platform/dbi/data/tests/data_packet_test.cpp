// Result buffers read into data packets, and the record and field index rules.
#include "platform/dbi/data/data_packet.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/data/field_values.h"
#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/data/tests/result_builder.h"

namespace {

using namespace raised_test;
using namespace result_test;

enum : int32_t { kBool = 1, kInt16 = 5, kInt32 = 6, kInt64 = 7, kDouble = 9, kString = 10, kDateTime = 11 };
enum : int32_t { kBlob = 12, kVector = 13 };

std::string Text(const uint8_t* value, int32_t type) {
  char text[kFieldTextSize];
  if (!StringA(value, text, type)) return "NULL";
  return text;
}

Bytes Utf16(const std::u16string& text) {
  Bytes bytes = Of<int32_t>(int32_t(text.size()));
  for (char16_t unit : text) {
    bytes.push_back(uint8_t(unit));
    bytes.push_back(uint8_t(unit >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

TEST(DataPacket, StatusAndNoRecords) {
  auto packet = PacketOf({kInt32});
  packet->TakeResult(ResultBuilder(2, 0).Take());
  EXPECT_EQ(packet->Status(), 2);
  EXPECT_EQ(packet->RecordCount(), 0u);
  EXPECT_EQ(packet->ResultBuffer()->Remaining(), 0u);
}

TEST(DataPacket, EntriesInAnyOrderAndMissingFieldsAreNull) {
  auto packet = PacketOf({kInt32, kBool, kDouble, kString, kInt64, kDateTime});
  ResultBuilder result(0, 2);
  result.Bookmark(1, 11).Entry(3, Utf16(u"Größe ✓")).Entry(0, Of<int32_t>(-7)).Entry(5,
      Of(Zantor::TZantorDateTime(13350398400000, -60))).End();
  const uint32_t second = result.Size();
  result.Bookmark(0, 12).End();
  packet->TakeResult(result.Take());
  ASSERT_EQ(packet->RecordCount(), 2u);
  const uint8_t* data = packet->ResultBuffer()->Data();

  const TPlxRecord first = packet->RecordAt(0);
  EXPECT_EQ(first.Bookmark.Size, 36);
  EXPECT_EQ(first.Bookmark.Bookmark, data + 9);
  ASSERT_EQ(first.Values.size(), 6u);
  EXPECT_EQ(Text(first.Values[0], kInt32), "-7");
  for (int field : {1, 2, 4}) EXPECT_EQ(first.Values[size_t(field)], nullptr) << field;
  const TPlxValueData units = StringUnits(first.Values[3]);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(units.Data), units.Size), u"Größe ✓");
  EXPECT_EQ(Text(first.Values[5], kDateTime), "2024/01/22 13:00:00,000 GMT+01:00");

  const TPlxRecord last = packet->RecordAt(-1);
  EXPECT_EQ(last.Bookmark.Size, 24);
  EXPECT_EQ(last.Bookmark.Bookmark, data + second);
  for (const uint8_t* value : last.Values) EXPECT_EQ(value, nullptr);
}

TEST(DataPacket, ReadErrorsKeepTheCompleteRecordsBeforeThem) {
  struct Case {
    const char* label;
    std::function<void(ResultBuilder&)> third;  // the record after two good ones
    int32_t error_class;
    int32_t code;
    const char* message;
  } cases[] = {
      {"field index equal to the field count", [](ResultBuilder& r) { r.Bookmark(0).Entry(3, Of<int32_t>(1)).End(); },
       1007, 7, "ReadFieldsOnly: FieldIndex invalid."},
      {"cut inside an entry", [](ResultBuilder& r) { r.Bookmark(0).Entry(0, {1, 2}); }, 0, 0,
       "read failed - not enough bytes in buffer"},
      {"cut before the end mark", [](ResultBuilder& r) { r.Bookmark(0).Entry(0, Of<int32_t>(1)).Raw({0xFF}); }, 0,
       0, "read failed - not enough bytes in buffer"},
      {"cut inside the bookmark header", [](ResultBuilder& r) { r.Raw(Bytes(23, 0)); }, 0, 0,
       "read failed - not enough bytes in buffer"},
      {"bookmark tables missing", [](ResultBuilder& r) { r.Raw(Of<int32_t>(2)).Raw(Bytes(20 + 12, 0)); }, 0, 0,
       "read failed - not enough bytes in buffer"},
      // 12 x 0x15555556 is 8 in 32 bits: 8 bytes after the header would do.
      {"table count wrapping in 32 bits",
       [](ResultBuilder& r) { r.Raw(Of<int32_t>(0x15555556)).Raw(Bytes(20 + 8, 0)).End(); }, 0, 0,
       "read failed - not enough bytes in buffer"},
      {"negative table count", [](ResultBuilder& r) { r.Raw(Of<int32_t>(-2)).Raw(Bytes(20, 0)).End(); }, 0, 0,
       "read failed - not enough bytes in buffer"},
      // -1 units would be (2 x -1 + 2) = 0 bytes in 32 bits.
      {"negative string count", [](ResultBuilder& r) { r.Bookmark(0).Entry(2, Of<int32_t>(-1)).End(); }, 0, 0,
       "read failed - not enough bytes in buffer"},
      {"string longer than the buffer", [](ResultBuilder& r) { r.Bookmark(0).Entry(2, Of<int32_t>(5)).Raw({'a', 0}); },
       0, 0, "read failed - not enough bytes in buffer"},
      {"unknown field type", [](ResultBuilder& r) { r.Bookmark(0).Entry(1, {0}).End(); }, 1007, 6,
       "Field type does not match access method! (Field type=Unknown AccessMethod=ReadFieldData)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto packet = PacketOf({kInt32, 14, kString});
    ResultBuilder result(0, 0x7FFFFFFF);
    result.Bookmark(0).Entry(0, Of<int32_t>(10)).End();
    result.Bookmark(0).Entry(0, Of<int32_t>(11)).End();
    c.third(result);
    const Raised raised = Catch([&] { packet->TakeResult(result.Take()); });
    EXPECT_EQ(raised.message, c.message);
    EXPECT_EQ(raised.error_class, c.error_class);
    EXPECT_EQ(raised.code, c.code);
    ASSERT_EQ(packet->RecordCount(), 2u);
    int32_t value = 0;
    EXPECT_TRUE(packet->AsInt(value, -1, 0));
    EXPECT_EQ(value, 11);
    EXPECT_EQ(packet->Status(), 0);
  }
}

TEST(DataPacket, AHugeRecordCountReservesOnlyWhatTheBytesCanHold) {
  auto packet = PacketOf({kInt32, kInt32, kInt32, kInt32, kInt32, kInt32, kInt32, kInt32});
  ResultBuilder result(0, 0x7FFFFFFF);
  result.Bookmark(0).End().Bookmark(0).End();
  const Raised raised = Catch([&] { packet->TakeResult(result.Take()); });
  EXPECT_EQ(raised.message, "read failed - not enough bytes in buffer");
  EXPECT_EQ(packet->RecordCount(), 2u);
}

// Blob and Int64Vector headers: (stored position, what the header becomes,
// bytes consumed after the header, the value's data).
TEST(DataPacket, BlobAndVectorHeadersBecomeDistances) {
  // The value's header starts at offset 9 + 24 + 2 = 35 (flag, status, count,
  // bookmark, field index), so its end is at 43.
  constexpr uint32_t kEnd = 43;
  struct Case {
    const char* label;
    int32_t type;
    uint32_t count;
    uint32_t position;
    Bytes after;  // bytes after the header, before the next entry or end mark
    uint32_t distance;
    Bytes data;
  } cases[] = {
      {"blob at position 0", kBlob, 5, 0, {}, 0, {}},
      {"blob before the header's end", kBlob, 5, kEnd - 1, {}, 0, {}},
      {"blob right after the header", kBlob, 3, kEnd, {0xA1, 0xA2, 0xA3}, 0, {0xA1, 0xA2, 0xA3}},
      {"blob further on", kBlob, 2, kEnd + 8, {}, 8, {0xB1, 0xB2}},
      {"vector right after the header", kVector, 2, kEnd, Join({Of<int64_t>(-1), Of<int64_t>(1LL << 40)}), 0,
       Join({Of<int64_t>(-1), Of<int64_t>(1LL << 40)})},
      {"empty vector right after the header", kVector, 0, kEnd, {}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto packet = PacketOf({c.type, kInt32});
    ResultBuilder result(0, 1);
    result.Bookmark(0).Entry(0, Join({Of(c.count), Of(c.position)})).Raw(c.after);
    result.Entry(1, Of<int32_t>(5)).End();
    if (c.distance != 0) result.Raw({0xB1, 0xB2});  // after the next entry and the end mark
    packet->TakeResult(result.Take());
    const TPlxRecord record = packet->RecordAt(0);
    const uint8_t* header = record.Values[0];
    ASSERT_EQ(header, packet->ResultBuffer()->Data() + 35);
    const bool empty = c.position < kEnd;
    uint32_t words[2];
    std::memcpy(words, header, sizeof words);
    EXPECT_EQ(words[0], empty ? 0u : c.count);
    EXPECT_EQ(words[1], c.distance);
    const TPlxValueData data = c.type == kBlob ? BlobData(header) : VectorData(header);
    EXPECT_EQ(Bytes(data.Data, data.Data + data.Size), c.data);
    // What followed the consumed bytes was read as the next entry.
    int32_t next = 0;
    EXPECT_TRUE(packet->AsInt(next, 0, 1));
    EXPECT_EQ(next, 5);
  }
}

TEST(DataPacket, DataFurtherOnMustLieInsideTheBuffer) {
  for (const int32_t type : {kBlob, kVector}) {
    auto packet = PacketOf({type});
    ResultBuilder result(0, 1);
    // Header end at 43; 4 elements from 45 on, of which only 2 bytes exist.
    result.Bookmark(0).Entry(0, Join({Of<uint32_t>(4), Of<uint32_t>(45)})).End().Raw({1, 2});
    EXPECT_EQ(Catch([&] { packet->TakeResult(result.Take()); }).message, "read failed - not enough bytes in buffer");
    EXPECT_EQ(packet->RecordCount(), 0u);
  }
}

TEST(DataPacket, RecordAndFieldIndexRules) {
  auto packet = PacketOf({kInt32, kInt64});
  ResultBuilder result(0, 3);
  for (int32_t row = 0; row < 3; ++row) result.Bookmark(0).Entry(0, Of<int32_t>(row)).End();
  packet->TakeResult(result.Take());
  struct {
    int32_t record;
    int32_t field;
    int32_t value;  // -1: the error
    const char* message;
  } cases[] = {
      {0, 0, 0, nullptr},
      {2, 0, 2, nullptr},
      {-1, 0, 2, nullptr},
      {-3, 0, 0, nullptr},
      {-4, 0, -1, "RecordIndex out of range."},
      {3, 0, -1, "RecordIndex out of range."},
      {INT32_MIN, 0, -1, "RecordIndex out of range."},
      {0, 2, -1, "FieldIndex out of range."},
      {99, 2, -1, "FieldIndex out of range."},  // the field first
      {0, -1, -1, "FieldIndex out of range."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.record) + " / " + std::to_string(c.field));
    int32_t value = -99;
    const Raised raised = Catch([&] { EXPECT_TRUE(packet->AsInt(value, c.record, c.field)); });
    if (c.message == nullptr) {
      EXPECT_EQ(raised.message, "nothing raised");
      EXPECT_EQ(value, c.value);
    } else {
      EXPECT_EQ(raised.message, c.message);
      EXPECT_EQ(raised.error_class, 1007);
      EXPECT_EQ(raised.code, std::string(c.message)[0] == 'R' ? 3 : 4);
    }
  }
  EXPECT_EQ(Catch([&] { packet->RecordAt(-4); }).message, "RecordIndex out of range.");
  EXPECT_EQ(Catch([&] { packet->RecordAt(3); }).code, 3);
  EXPECT_EQ(packet->RecordAt(-3).Bookmark.Bookmark, packet->RecordAt(0).Bookmark.Bookmark);
  // A field without an entry: false and zero.
  int64_t wide = 5;
  EXPECT_FALSE(packet->AsInt64(wide, 0, 1));
  EXPECT_EQ(wide, 0);
}

TEST(DataPacket, TypedReadsPerRecord) {
  auto packet = PacketOf({kInt16, kDouble, kDateTime, kString});
  ResultBuilder result(0, 1);
  result.Bookmark(0).Entry(0, Of<int16_t>(-3)).Entry(1, Of(2.5)).Entry(2,
      Of(Zantor::TZantorDateTime(1000, 120))).Entry(3, Utf16(u"x")).End();
  packet->TakeResult(result.Take());
  int32_t i = 0;
  int64_t i64 = 0;
  double f = 0;
  Zantor::TZantorDateTime time;
  EXPECT_TRUE(packet->AsInt(i, 0, 0));
  EXPECT_EQ(i, -3);
  EXPECT_TRUE(packet->AsInt64(i64, 0, 1));
  EXPECT_EQ(i64, 2);
  EXPECT_TRUE(packet->AsFloat(f, 0, 0));
  EXPECT_EQ(f, -3.0);
  EXPECT_TRUE(packet->AsInt64(i64, 0, 2));
  EXPECT_EQ(i64, 1000);
  EXPECT_TRUE(packet->AsDateTime(time, 0, 2));
  EXPECT_EQ(time.Bias(), 120);
  EXPECT_EQ(Catch([&] { packet->AsDateTime(time, 0, 1); }).message,
            "Field type does not match access method! (Field type=Double AccessMethod=AsDateTime)");
  EXPECT_EQ(Catch([&] { packet->AsInt(i, 0, 3); }).code, 6);
}

TEST(DataPacket, DescriptionsAssignedAfterTheRowsLeaveTheRowsTypes) {
  auto packet = PacketOf({kInt32});
  ResultBuilder result(0, 1);
  result.Bookmark(0).Entry(0, Of<int32_t>(9)).End();
  packet->TakeResult(result.Take());
  auto wider = PacketOf({kDouble, kInt64});
  packet->Assign(*wider);
  int64_t value = 0;
  EXPECT_TRUE(packet->AsInt64(value, 0, 0));  // still read as Int32
  EXPECT_EQ(value, 9);
  EXPECT_FALSE(packet->AsInt64(value, 0, 1));
}

TEST(DataPacket, PositionOfTheGivenOrTheLastBookmark) {
  auto packet = PacketOf({kInt32});
  const uint8_t bytes[24] = {};
  const TPlxBookmark given{24, bytes};
  const TPlxBookmark none{};
  EXPECT_EQ(packet->PositionOf(none).Bookmark, nullptr);
  ResultBuilder result(0, 2);
  result.Bookmark(0).End().Bookmark(2).End();
  packet->TakeResult(result.Take());
  EXPECT_EQ(packet->PositionOf(given).Bookmark, bytes);
  const TPlxBookmark last = packet->PositionOf(none);
  EXPECT_EQ(last.Size, 48);
  EXPECT_EQ(last.Bookmark, packet->RecordAt(1).Bookmark.Bookmark);
  EXPECT_EQ(packet->PositionOf(TPlxBookmark{0, bytes}).Size, 48);
  EXPECT_EQ(packet->PositionOf(TPlxBookmark{24, nullptr}).Size, 48);
  packet->ClearResult();
  EXPECT_EQ(packet->PositionOf(none).Size, 0);
  EXPECT_EQ(packet->RecordCount(), 0u);
  EXPECT_FALSE(packet->ResultBuffer());
}

// What the callback getters hand out: every call is recorded with whether
// the packet's lock was held during it.
struct Handed {
  static inline TPlxDataPacket* packet = nullptr;
  static inline std::vector<std::string> calls;
  static void Record(const std::string& call) {
    calls.push_back(call + (packet->Lock().IsHeldByCurrentThread() ? " locked" : " unlocked"));
  }
  static void Bookmark(void* user, const void* bytes, int32_t size) {
    Record(std::to_string(reinterpret_cast<intptr_t>(user)) + ":" +
           std::to_string(bytes == packet->RecordAt(-1).Bookmark.Bookmark) + ":" + std::to_string(size));
  }
  static void Range(void*, const int64_t* first, const int64_t* end) {
    std::string text = first == nullptr ? "null" : "";
    for (const int64_t* v = first; v != end; ++v) text += std::to_string(*v) + ",";
    Record(end == nullptr ? text + "/null" : text);
  }
  static void Ansi(void*, const char* text, int32_t length) { Record(std::string(text, size_t(length))); }
  static void Wide(void*, const char16_t* text, int32_t length) {
    std::string narrow;
    for (int32_t i = 0; i < length; ++i) narrow += text[i] < 0x80 ? char(text[i]) : '?';
    Record("w:" + narrow + ":" + std::to_string(length));
  }
};

TEST(DataPacket, CallbackGettersHandOutUnderTheLockAndOnlyWithAUserValue) {
  auto packet = PacketOf({kVector, kString, kInt32});
  ResultBuilder result(0, 2);
  // The vector header lies at 35 (flag, status, count, an empty bookmark, field index), its data at 43.
  result.Bookmark(0).Entry(0, Join({Of<uint32_t>(2), Of<uint32_t>(43), Of<int64_t>(-5), Of<int64_t>(1LL << 33)}));
  result.Entry(1, Utf16(u"Tür")).Entry(2, Of<int32_t>(-12)).End();
  result.Bookmark(2).End();
  packet->TakeResult(result.Take());
  Handed::packet = packet.Get();
  Handed::calls.clear();
  void* user = reinterpret_cast<void*>(intptr_t{7});
  packet->Bookmark(-1, Handed::Bookmark, user);
  EXPECT_TRUE(packet->AsInt64Vector(0, 0, Handed::Range, user));
  EXPECT_FALSE(packet->AsInt64Vector(1, 0, Handed::Range, user));
  EXPECT_TRUE(packet->AsAnsiString(0, 0, Handed::Ansi, user));
  EXPECT_TRUE(packet->AsAnsiString(0, 1, Handed::Ansi, user));
  EXPECT_TRUE(packet->AsWideString(0, 1, Handed::Wide, user));
  EXPECT_TRUE(packet->AsWideString(0, 2, Handed::Wide, user));
  EXPECT_FALSE(packet->AsAnsiString(1, 1, Handed::Ansi, user));
  EXPECT_FALSE(packet->AsWideString(1, 2, Handed::Wide, user));
  const std::vector<std::string> expected = {
      "7:1:48 locked", "-5,8589934592, locked", "null/null locked", "-5;8589934592 locked", "Tür locked",
      "w:T?r:3 locked", "w:-12:3 locked", " locked", "w::0 locked"};
  EXPECT_EQ(Handed::calls, expected);
  EXPECT_FALSE(packet->Lock().IsHeldByCurrentThread());
  // Without a user value or a function nothing is called; the result stays.
  Handed::calls.clear();
  packet->Bookmark(0, Handed::Bookmark, nullptr);
  EXPECT_TRUE(packet->AsInt64Vector(0, 0, Handed::Range, nullptr));
  EXPECT_FALSE(packet->AsInt64Vector(1, 0, nullptr, user));
  EXPECT_TRUE(packet->AsAnsiString(0, 1, nullptr, user));
  EXPECT_TRUE(packet->AsWideString(0, 1, Handed::Wide, nullptr));
  EXPECT_EQ(Handed::calls, std::vector<std::string>{});
  // Field before record; the bookmark checks only the record; another type is the mismatch.
  const Raised field = Catch([&] { packet->AsAnsiString(5, 3, Handed::Ansi, user); });
  EXPECT_EQ(field.code, 4);
  EXPECT_EQ(field.message, "FieldIndex out of range.");
  const Raised record = Catch([&] { packet->Bookmark(2, Handed::Bookmark, user); });
  EXPECT_EQ(record.code, 3);
  const Raised mismatch = Catch([&] { packet->AsInt64Vector(0, 2, Handed::Range, user); });
  EXPECT_EQ(mismatch.code, 6);
  EXPECT_EQ(mismatch.message, "Field type does not match access method! (Field type=Int32 AccessMethod=AsInt64Vector)");
  EXPECT_EQ(Handed::calls, std::vector<std::string>{});
  EXPECT_FALSE(packet->Lock().IsHeldByCurrentThread());
  Handed::packet = nullptr;
}

}  // namespace
