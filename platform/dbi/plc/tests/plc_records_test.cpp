// The PLC records as bytes: the event values the client writes, the records
// the accessors read in place (optional values, texts, markers, cut records)
// and the answers of the enumerations and list commands. The commands
// against a platform server are in tests/acceptance/test_plxdbi_plc_commands.py.
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/exception.h"
#include "platform/dbi/plc/plc_accessors.h"
#include "platform/dbi/plc/plc_commands.h"
#include "platform/dbi/plc/plc_exception.h"
#include "platform/dbi/plc/plc_records.h"
#include "platform/dbi/server/tests/test_bytes.h"

namespace {

using Zantor::ReferencePointer;

Bytes I32(int32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(uint32_t(v) >> 24)}; }

Bytes I64(int64_t v) {
  Bytes out;
  for (int i = 0; i < 8; ++i) out.push_back(uint8_t(uint64_t(v) >> (8 * i)));
  return out;
}

// The records point into the notification's bytes, where texts and values
// need not be aligned: they are read byte by byte.
std::u16string TextAt(const char16_t* text) {
  std::u16string out;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  for (size_t at = 0;; at += 2) {
    char16_t unit;
    std::memcpy(&unit, bytes + at, sizeof unit);
    if (unit == 0) return out;
    out.push_back(unit);
  }
}

template <class T>
T ValueAt(const T* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

Bytes Wide(const std::u16string& text) {
  Bytes out = Join({12}, I32(int32_t(text.size() * 2 + 2)));
  for (const char16_t unit : text) {
    out.push_back(uint8_t(unit));
    out.push_back(uint8_t(unit >> 8));
  }
  return Join(out, {0, 0});
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out = Join(out, part);
  return out;
}

const Bytes kAbsent = {0};
Bytes Some(const Bytes& value) { return Join({1}, value); }

// The exception of the body as (class, code, message).
std::tuple<int32_t, int32_t, std::string> Failure(const std::function<void()>& body) {
  try {
    body();
  } catch (const Zantor::ZantorException& e) {
    return {e.ClassValue(), e.ErrorCode(), e.Message()};
  }
  return {-1, -1, "no exception"};
}

const std::tuple<int32_t, int32_t, std::string> kUnderrun{0, 0, "read failed - not enough bytes in buffer"};

ReferencePointer<TPlxPlcClientNotification> Notification(int32_t type, const Bytes& record) {
  return ReferencePointer<TPlxPlcClientNotification>(new TPlxPlcClientNotification(type, BufferOf(record)));
}

template <class Record>
Record Sized() {
  Record record;
  std::memset(&record, 0xA5, sizeof record);
  record.Size = sizeof record;
  return record;
}

TPlxPlcEventData SizedEvent() {
  TPlxPlcEventData record = Sized<TPlxPlcEventData>();
  record.Info.Size = sizeof record.Info;
  record.Values.Size = sizeof record.Values;
  return record;
}

Bytes Info(bool with_name = true) {
  return Cat({I32(48), I64(1000), I64(7), with_name ? Some(Wide(u"Tor")) : kAbsent, I64(130000), Some(I64(5)),
              kAbsent, Some(I64(9))});
}

TEST(PLCEventValues, WrittenFromThePointersAndTheTextsUpToTheirZero) {
  const int32_t int32_b = 5;
  const int64_t int64_d = -2;
  const double double_a = 2.5;
  const uint8_t data[] = {0xAA, 0xBB};
  TPlxPlcEventValues values{};
  values.Size = sizeof values;
  values.EventDataKind = 3;
  values.HeadValue1 = 1;
  values.HeadValue3 = -1;
  values.EventInt32_B = &int32_b;
  values.EventInt64_D = &int64_d;
  values.EventDouble_A = &double_a;
  values.FirstUser = {99, u"ab"};  // the length is not read
  values.WindowsHost = {0, u""};
  values.DataSize = 2;
  values.Data = data;
  Zantor::Buffer::PtrType buffer = BufferOf({});
  WritePLCEventValues(*buffer, values);
  Bytes double_bytes(8);
  std::memcpy(double_bytes.data(), &double_a, 8);
  const Bytes expected =
      Cat({I32(130), I64(1), I64(0), I64(-1), I32(3), kAbsent, Some(I32(5)), kAbsent, kAbsent, kAbsent, kAbsent,
           kAbsent, Some(I64(-2)), Some(double_bytes), kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent,
           Some(Wide(u"ab")), kAbsent, kAbsent, Some(Wide(u"")), I32(2), {0xAA, 0xBB}});
  EXPECT_EQ(Bytes(buffer->Data(), buffer->Data() + buffer->DataSize()), expected);

  values.DataSize = 0;
  values.Data = nullptr;
  buffer = BufferOf({});
  WritePLCEventValues(*buffer, values);
  EXPECT_EQ(Bytes(buffer->Data() + buffer->DataSize() - 4, buffer->Data() + buffer->DataSize()), I32(0));
  for (const auto& [size, pointer] : {std::pair<int32_t, const void*>{-1, data}, {3, nullptr}}) {
    values.DataSize = size;
    values.Data = pointer;
    buffer = BufferOf({});
    EXPECT_EQ(std::get<1>(Failure([&] { WritePLCEventValues(*buffer, values); })), PlxPLC::kWrongParameter);
    EXPECT_EQ(buffer->DataSize(), 0u) << "nothing written before the refusal";
  }
}

TEST(PLCEventRecord, ReadInPlaceWithOptionalValuesAsPointers) {
  const Bytes values = Cat({I32(130), I64(11), I64(12), I64(13), I32(4), Some(I32(-3)), kAbsent, kAbsent, kAbsent,
                            Some(I64(1) ), kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, Some(I64(77)),
                            Some(Wide(u"Tür")), kAbsent, kAbsent, kAbsent, kAbsent, kAbsent, Some(Wide(u"")), kAbsent,
                            I32(3), {1, 2, 3}});
  const Bytes bytes = Cat({{0xEE}, I32(194), I32(2), Info(), {1}, values, Some(I64(42))});
  Zantor::Buffer::PtrType buffer = BufferOf(bytes);
  buffer->SetReadOffset(1);
  const ReferencePointer<TPlxPlcClientNotification> event(new TPlxPlcClientNotification(kPLCNotifyEvent, buffer));
  TPlxPlcEventData record = SizedEvent();
  GetEventData(*event, record);
  const uint8_t* begin = buffer->Data();
  const uint8_t* end = begin + buffer->DataSize();
  auto inside = [&](const void* p) { return p >= begin && p < end; };
  EXPECT_EQ(record.Size, 360);
  EXPECT_EQ(record.State, 2);
  EXPECT_EQ(record.HasValues, 1);
  EXPECT_EQ(std::memcmp(record.Reserved, "\xA5\xA5\xA5\xA5\xA5\xA5\xA5", 7), 0) << "reserved bytes untouched";
  EXPECT_EQ(record.Info.Size, 72);
  ASSERT_TRUE(inside(record.Info.Name));
  EXPECT_EQ(TextAt(record.Info.Name), u"Tor");
  EXPECT_EQ(record.Info.EventID, 1000);
  EXPECT_EQ(record.Info.EventTypeID, 7);
  EXPECT_EQ(record.Info.StartTime, 130000);
  ASSERT_TRUE(inside(record.Info.PrehistTime));
  EXPECT_EQ(ValueAt(record.Info.PrehistTime), 5);
  EXPECT_EQ(record.Info.StopTime, nullptr);
  EXPECT_EQ(ValueAt(record.Info.StopHintID), 9);
  EXPECT_EQ(ValueAt(record.Info.ForeignKey), 42);
  const TPlxPlcEventValues& v = record.Values;
  EXPECT_EQ(v.Size, 272);
  EXPECT_EQ(std::tie(v.HeadValue1, v.HeadValue2, v.HeadValue3, v.EventDataKind), std::make_tuple(11, 12, 13, 4));
  EXPECT_EQ(ValueAt(v.EventInt32_A), -3);
  EXPECT_EQ(v.EventInt32_B, nullptr);
  EXPECT_EQ(ValueAt(v.EventInt64_A), 1);
  EXPECT_EQ(ValueAt(v.EventTime_B), 77);
  EXPECT_EQ(v.EventDouble_A, nullptr);
  EXPECT_EQ(v.EventString_A.Length, 3);
  EXPECT_EQ(TextAt(v.EventString_A.Text), u"Tür");
  EXPECT_EQ(std::tie(v.EventString_B.Length, v.EventString_B.Text), std::make_tuple(0, nullptr));
  EXPECT_EQ(v.SecondUser.Text, nullptr);
  EXPECT_EQ(v.WindowsUser.Length, 0);
  ASSERT_NE(v.WindowsUser.Text, nullptr);
  EXPECT_EQ(v.WindowsUser.Text[0], u'\0');
  EXPECT_EQ(v.DataSize, 3);
  EXPECT_TRUE(inside(v.Data));
  EXPECT_EQ(std::memcmp(v.Data, "\x01\x02\x03", 3), 0);
}

TEST(PLCEventRecord, WithoutValuesTheyStayAsTheCallerLeftThem) {
  TPlxPlcEventData record = SizedEvent();
  const TPlxPlcEventValues before = record.Values;
  GetEventData(*Notification(kPLCNotifyEvent, Cat({I32(194), I32(0), Info(false), {0}})), record);
  EXPECT_EQ(record.HasValues, 0);
  EXPECT_EQ(record.Info.Name, nullptr);
  EXPECT_EQ(record.Info.ForeignKey, nullptr) << "the record ends after the values";
  EXPECT_EQ(std::memcmp(&before, &record.Values, sizeof before), 0);
}

// The optional foreign key at the end of an event: what follows HasValues 0.
TEST(PLCEventRecord, OptionalValueAtTheEnd) {
  const std::tuple<Bytes, bool, int64_t> cases[] = {
      {{}, true, 0},                          // no byte left: absent
      {{0}, true, 0},                         // absent
      {{1}, true, 0},                         // present byte with nothing after it: absent
      {{7}, true, 0},                         // any non-zero present byte, nothing after it
      {Some(I64(-5)), true, -5},              // present
      {{1, 1, 2, 3}, false, 0},               // cut value
  };
  for (const auto& [tail, reads, key] : cases) {
    TPlxPlcEventData record = SizedEvent();
    const auto event = Notification(kPLCNotifyEvent, Cat({I32(194), I32(0), Info(), {0}, tail}));
    if (!reads) {
      EXPECT_EQ(Failure([&] { GetEventData(*event, record); }), kUnderrun) << tail.size();
      continue;
    }
    GetEventData(*event, record);
    if (key == 0) {
      EXPECT_EQ(record.Info.ForeignKey, nullptr) << tail.size();
    } else {
      ASSERT_NE(record.Info.ForeignKey, nullptr);
      EXPECT_EQ(ValueAt(record.Info.ForeignKey), key);
    }
  }
}

TEST(PLCAccessors, RefusalsLeaveTheRecordAsItWas) {
  const Bytes event = Cat({I32(194), I32(0), Info(), {0}});
  using Expected = std::tuple<int32_t, int32_t, std::string>;
  const Expected wrong_size{1008, 8, "Wrong structure size"};
  const Expected wrong_type{1008, 9, "Wrong notification type"};
  const Expected wrong_data{1008, 10, "Wrong data transfered"};
  const ReferencePointer<TPlxPlcClientNotification> lost(new TPlxPlcClientNotification);
  const struct {
    const char* what;
    std::function<void(TPlxPlcEventData&)> change;
    ReferencePointer<TPlxPlcClientNotification> notification;
    Expected expected;
  } cases[] = {
      {"outer size", [](TPlxPlcEventData& r) { r.Size = 216; }, Notification(kPLCNotifyEvent, event), wrong_size},
      {"info size", [](TPlxPlcEventData& r) { r.Info.Size = 71; }, Notification(kPLCNotifyEvent, event), wrong_size},
      {"values size", [](TPlxPlcEventData& r) { r.Values.Size = 152; }, Notification(kPLCNotifyEvent, event),
       wrong_size},
      {"action", [](TPlxPlcEventData&) {}, Notification(kPLCNotifyAction, event), wrong_type},
      {"lost", [](TPlxPlcEventData&) {}, lost, wrong_type},
      {"marker 195", [](TPlxPlcEventData&) {}, Notification(kPLCNotifyEvent, Join(I32(195), Bytes(event.begin() + 4, event.end()))), wrong_data},
      {"info marker", [](TPlxPlcEventData&) {}, Notification(kPLCNotifyEvent, Cat({I32(194), I32(0), I32(49)})), wrong_data},
      {"cut", [](TPlxPlcEventData&) {}, Notification(kPLCNotifyEvent, Bytes(event.begin(), event.end() - 2)), kUnderrun},
  };
  for (const auto& c : cases) {
    TPlxPlcEventData record = SizedEvent();
    c.change(record);
    const TPlxPlcEventData before = record;
    EXPECT_EQ(Failure([&] { GetEventData(*c.notification, record); }), c.expected) << c.what;
    EXPECT_EQ(std::memcmp(&before, &record, sizeof record), 0) << c.what;
  }
}

TEST(PLCAccessors, NamedRecordsAndTheAction) {
  const Bytes ident = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  TPlxPlcBlockingFilterData filter = Sized<TPlxPlcBlockingFilterData>();
  GetBlockingFilterData(*Notification(kPLCNotifyBlockingFilter, Cat({I32(32), Wide(u"Süd"), ident, {2}})), filter);
  EXPECT_EQ(TextAt(filter.Name), u"Süd");
  EXPECT_EQ(Bytes(filter.ID, filter.ID + 16), ident);
  EXPECT_EQ(filter.State, 2);

  const Bytes tour = Cat({I32(36), Wide(u"R"), I32(5), {1}, I32(7), I32(8), I32(9)});
  TPlxPlcTourData record = Sized<TPlxPlcTourData>();
  GetCycleData(*Notification(kPLCNotifyCycle, tour), record);
  EXPECT_EQ(std::make_tuple(record.ID, record.Flag, record.Value1, record.Value2, record.Value3),
            std::make_tuple(5, 1, 7, 8, 9));
  EXPECT_EQ(std::get<1>(Failure([&] { GetTourData(*Notification(kPLCNotifyCycle, tour), record); })), 9);

  TPlxPlcTimerData timer = Sized<TPlxPlcTimerData>();
  GetTimerData(*Notification(kPLCNotifyTimer, Cat({I32(28), Wide(u"U"), I32(12), {1}})), timer);
  EXPECT_EQ(std::make_tuple(TextAt(timer.Name), timer.ID, timer.Flag), std::make_tuple(u"U", 12, 1));

  // A name of another tag, a name whose zero unit is not zero, a marker of another record.
  EXPECT_EQ(std::get<2>(Failure([&] {
              GetTimerData(*Notification(kPLCNotifyTimer, Cat({I32(28), {7}, I32(1), I32(12), {1}})), timer);
            })),
            "ReadString(WStringPtr) failed - type mismatch");
  Bytes unterminated = Cat({I32(28), Wide(u"U"), I32(12), {1}});
  unterminated[4 + 5 + 2] = 'X';
  EXPECT_EQ(std::get<2>(Failure([&] { GetTimerData(*Notification(kPLCNotifyTimer, unterminated), timer); })),
            "invalid string length in buffer");
  EXPECT_EQ(std::get<1>(Failure([&] { GetTimerData(*Notification(kPLCNotifyTimer, tour), timer); })), 10);

  TPlxPlcActionData action = Sized<TPlxPlcActionData>();
  const auto pushed = Notification(kPLCNotifyAction, Cat({I32(3), {'a', 'b', 'c'}}));
  GetActionData(*pushed, action);
  EXPECT_EQ(action.DataSize, 3);
  EXPECT_EQ(std::string(static_cast<const char*>(action.Data), 3), "abc");
  EXPECT_EQ(action.Data, pushed->RecordData()->Data() + 4);
  for (const Bytes& bad : {Cat({I32(4), {'a', 'b', 'c'}}), I32(-1), Bytes{1, 0}}) {
    EXPECT_EQ(Failure([&] { GetActionData(*Notification(kPLCNotifyAction, bad), action); }), kUnderrun);
  }
}

struct Seen {
  std::vector<std::vector<int64_t>> lists;
  bool null_bounds = false;

  template <class T>
  static void Call(void* user, const T* first, const T* end) {
    Seen& self = *static_cast<Seen*>(user);
    if (first == nullptr && end == nullptr) {
      self.null_bounds = true;
      return;
    }
    self.lists.emplace_back(first, end);
  }
};

TEST(PLCAnswers, Int32ListsLieInTheAnswer) {
  Seen seen;
  Zantor::Buffer::PtrType answer = BufferOf(Cat({I32(3), I32(4), I32(5), I32(-6)}));
  ReadPLCInt32ListAnswer(*answer, &Seen::Call<int32_t>, &seen);
  ASSERT_EQ(seen.lists, (std::vector<std::vector<int64_t>>{{4, 5, -6}}));
  ReadPLCInt32ListAnswer(*BufferOf(I32(0)), &Seen::Call<int32_t>, &seen);
  EXPECT_TRUE(seen.null_bounds);
  for (const Bytes& bad : {Cat({I32(3), I32(1), I32(2)}), I32(-1), Bytes{1, 0}, Cat({I32(0x40000001), I32(1)})}) {
    EXPECT_EQ(Failure([&] { ReadPLCInt32ListAnswer(*BufferOf(bad), &Seen::Call<int32_t>, &seen); }), kUnderrun);
  }
  EXPECT_EQ(seen.lists.size(), 1u);
}

TEST(PLCAnswers, RecordsBecomeRegisteredNotificationsOverTheAnswer) {
  PLCNotificationList list;
  Seen seen;
  const Bytes timer_c = Cat({I32(28), Wide(u"C"), I32(3), {1}});
  const Bytes timer_d = Cat({I32(28), Wide(u"D"), I32(4), {0}});
  const Zantor::Buffer::PtrType answer = BufferOf(Cat({I32(3), timer_c, I32(99), timer_d}));
  ReadPLCRecordsAnswer(answer, kPLCNotifyTimer, list, &Seen::Call<uint32_t>, &seen);
  ASSERT_EQ(seen.lists.size(), 1u);
  ASSERT_EQ(seen.lists[0].size(), 3u);
  std::vector<std::u16string> names;
  for (const int64_t handle : seen.lists[0]) {
    const auto notification = list.FindAs<TPlxPlcClientNotification>(uint32_t(handle));
    EXPECT_EQ(notification->Type(), kPLCNotifyTimer);
    EXPECT_EQ(notification->RecordData().Get(), answer.Get());
    TPlxPlcTimerData timer = Sized<TPlxPlcTimerData>();
    names.push_back(Failure([&] { GetTimerData(*notification, timer); }) == std::make_tuple(-1, -1, "no exception")
                        ? TextAt(timer.Name)
                        : u"damaged");
  }
  // The damaged second record is read past its marker only; the third starts there.
  EXPECT_EQ(names, (std::vector<std::u16string>{u"C", u"damaged", u"D"}));

  ReadPLCRecordsAnswer(BufferOf(I32(0)), kPLCNotifyTimer, list, &Seen::Call<uint32_t>, &seen);
  EXPECT_TRUE(seen.null_bounds);
}

TEST(PLCAnswers, ACountTheAnswerCannotHoldFailsBeforeTheArrayAndKeepsWhatWasBuilt) {
  PLCNotificationList list;
  Seen seen;
  const Bytes timer = Cat({I32(28), Wide(u"C"), I32(3), {1}});
  const int64_t live = TPlxPlcClientNotification::LiveCount();
  // A count far beyond the bytes: refused before any notification.
  EXPECT_EQ(Failure([&] {
              ReadPLCRecordsAnswer(BufferOf(Join(I32(0x7FFFFFFF), timer)), kPLCNotifyTimer, list,
                                   &Seen::Call<uint32_t>, &seen);
            }),
            kUnderrun);
  EXPECT_EQ(Failure([&] {
              ReadPLCRecordsAnswer(BufferOf(Join(I32(-2), timer)), kPLCNotifyTimer, list, &Seen::Call<uint32_t>,
                                   &seen);
            }),
            kUnderrun);
  EXPECT_EQ(TPlxPlcClientNotification::LiveCount(), live);
  // Four bytes per record would fit, but the first record takes them all.
  EXPECT_EQ(Failure([&] {
              ReadPLCRecordsAnswer(BufferOf(Join(I32(3), timer)), kPLCNotifyTimer, list, &Seen::Call<uint32_t>,
                                   &seen);
            }),
            kUnderrun);
  EXPECT_EQ(TPlxPlcClientNotification::LiveCount(), live + 1) << "the first handle stays registered";
  EXPECT_TRUE(seen.lists.empty());
  EXPECT_FALSE(seen.null_bounds);
}

TEST(PLCAnswers, EventResultAndText) {
  TPlxPlcEventResult result = Sized<TPlxPlcEventResult>();
  ReadPLCEventResult(*BufferOf(Cat({I32(24), I64(1000), I64(7)})), result);
  EXPECT_EQ(std::make_tuple(result.Size, result.EventID, result.EventTypeID), std::make_tuple(24, 1000, 7));
  EXPECT_EQ(std::get<1>(Failure([&] { ReadPLCEventResult(*BufferOf(Cat({I32(48), I64(1), I64(2)})), result); })),
            10);
  // UTF-8 in an ANSI text value; another tag converted to text.
  const std::string zaehler = "Z\xC3\xA4hler";
  EXPECT_EQ(ReadPLCTextAnswer(*BufferOf(Cat({{11}, I32(int32_t(zaehler.size() + 1)),
                                             Bytes(zaehler.begin(), zaehler.end()), {0}}))),
            u"Zähler");
  EXPECT_EQ(ReadPLCTextAnswer(*BufferOf(Cat({{7}, I32(42)}))), u"42");
}

}  // namespace
