#include "platform/actions/model/event_data.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "platform/actions/model/action.h"
#include "platform/actions/model/display_text.h"
#include "platform/actions/model/foreign_forms.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/model/text_form.h"
#include "platform/actions/tests/seeded_catalogue.h"

namespace PlxPLC {
namespace {

constexpr int32_t kKindsCode = 99100;

// An action with a parameter of each kind that is mapped by mask, and the
// fallback entry with two of its fields.
void SeedEventKinds() {
  static std::once_flag once;
  std::call_once(once, [] {
    SeedCatalogue();
    TPlxActionCatalogue& catalogue = TPlxActionCatalogue::Instance();
    TPlxActionRef kinds(new TPlxActionInternalInfo(u"EventKinds", kKindsCode, 5, 0));
    for (const TPlxParameterInternalInfo& parameter : {
             TPlxParameterInternalInfo(u"Flag", pvtBool, 0, 5, 0, 0x1 | 0x4),
             TPlxParameterInternalInfo(u"Count", pvtInt32, 0, 5, kDirectionEnum, 0x2),
             TPlxParameterInternalInfo(u"Id", pvtGuid, 0, 5, 0, 0x10 | 0x20),
             TPlxParameterInternalInfo(u"Place", pvtResource, 0, 5, 0, 0x40 | 0x80 | 0x200),
             TPlxParameterInternalInfo(u"Note", pvtWideString, 0, 5, 0, 0x100),
             TPlxParameterInternalInfo(u"Ratio", pvtDouble, 0, 5, 0, 0x1000),
             TPlxParameterInternalInfo(u"When", pvtDateTime, 0, 5, 0, 0x4000),
             TPlxParameterInternalInfo(u"Area", pvtRect, 0, 5, 0, 0x8000),
             TPlxParameterInternalInfo(u"Owner", pvtWideString, 0, 5, 0, 0x10000),
         }) {
      kinds->AddParameter(parameter);
    }
    catalogue.AddAction(kinds);
    TPlxActionRef general(new TPlxActionInternalInfo(u"GeneralEventInfo", 0, 0, 0));
    general->AddParameter({u"Int32FieldA", pvtInt32, 0, 5, 0, 0x1});
    general->AddParameter({u"StringFieldFirstUser", pvtWideString, 0, 5, 0, 0x10000});
    catalogue.SetGeneralEventInfo(general);
    catalogue.AddGenericParameter(
        TPlxParameterRef(new TPlxParameterInternalInfo(u"ClientHost", pvtWideString, 0, 6, 0, 0)));
  });
}

class EventDataTest : public SeededCatalogueTest {
 protected:
  void SetUp() override {
    SeedEventKinds();
    SeededCatalogueTest::SetUp();
  }
  void TearDown() override {
    SetStoreGenericParamsToDBFields(false);
    SetForeignForms(nullptr);
    SeededCatalogueTest::TearDown();
  }

  static TPlxEventData Record() {
    TPlxEventData record{};
    record.Size = sizeof record;
    return record;
  }
  static std::u16string Text(const TPlxEventText& text) {
    return text.Text ? std::u16string(text.Text, static_cast<size_t>(text.Length)) : u"(absent)";
  }
  static std::u16string TextForm(TPlxAction& action) {
    TPlxTextWriter writer;
    action.StoreToText(writer);
    return writer.text;
  }
};

constexpr TPlxGuid kId{0x0badf00d, 0x1122, 0x3344, {0x85, 0x56, 0x67, 0x78, 0x89, 0x9a, 0xab, 0xbc}};
constexpr TPlxGuid kPlace{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

TEST_F(EventDataTest, EachKindGoesToItsFieldsAndComesBack) {
  TOwned action(new TPlxAction(u"EventKinds", true));
  action->SetBoolParameter(u"Flag", true);
  action->SetEnumParameter(u"Count", 1, kDirectionEnum);
  action->SetGuidParameter(u"Id", &kId);
  const TResourceID place{kPlace, u"Hall"};
  action->SetResourceParameter(u"Place", &place);
  action->SetStringParameter(u"Note", u"door open");
  const double ratio = 0.25;
  action->SetDoubleParameter(u"Ratio", &ratio);
  const TPlxDateTime when{0x5A000000, 0x2F, -60};
  action->SetDateTimeParameter(u"When", &when);
  const TPlcRect area{1, 2, 3, 4};
  action->SetRectParameter(u"Area", &area);
  action->SetStringParameter(u"Owner", u"alice");

  TPlxEventData record = Record();
  // Through slot 47, as a caller of the published table reaches it.
  auto* c = reinterpret_cast<PlxAction*>(static_cast<IPlavikAction*>(action.p));
  EXPECT_FALSE(c->lpVtbl->GetEventData(c, &record));
  EXPECT_EQ(record.ActionCode, kKindsCode);
  ASSERT_TRUE(record.Int32_A && record.Int32_B);
  EXPECT_EQ(*record.Int32_A, 1);
  EXPECT_EQ(*record.Int32_B, 1);
  EXPECT_EQ(record.Int32_C, nullptr) << "the first field that fits takes the value";
  record.Int32_C = record.Int32_A;  // so that Flag's fields are all present for the restore
  ASSERT_TRUE(record.Int64_A && record.Int64_B && record.Int64_C && record.Int64_D);
  EXPECT_EQ(std::memcmp(record.Int64_A, &kId, 8), 0);
  EXPECT_EQ(std::memcmp(record.Int64_B, reinterpret_cast<const uint8_t*>(&kId) + 8, 8), 0);
  EXPECT_EQ(std::memcmp(record.Int64_C, &kPlace, 8), 0);
  EXPECT_EQ(std::memcmp(record.Int64_D, reinterpret_cast<const uint8_t*>(&kPlace) + 8, 8), 0);
  EXPECT_EQ(Text(record.String_A), u"door open");
  EXPECT_EQ(Text(record.String_B), u"Hall");
  ASSERT_TRUE(record.Double_A && record.Time_A);
  EXPECT_EQ(*record.Double_A, 0.25);
  EXPECT_EQ(std::bit_cast<int64_t>(*record.Time_A), std::bit_cast<int64_t>(when));
  EXPECT_EQ(record.Time_B, nullptr) << "a Rect has no time";
  EXPECT_EQ(Text(record.FirstUser), u"alice");

  TOwned restored(RestoreActionFromEventData(record));
  ASSERT_TRUE(restored);
  // Everything but the Rect, which no field took; Count with its catalogue
  // enumeration; the first user field as User1 besides Owner.
  action->RemoveParameter(u"Area");
  action->SetStringParameter(u"User1", u"alice");
  EXPECT_EQ(TextForm(*restored.p), TextForm(*action.p));
  EXPECT_TRUE(restored->Parameters().Equal(action->Parameters()));
  EXPECT_EQ(restored->GetParameterEnumType(u"Count"), kDirectionEnum);
}

TEST_F(EventDataTest, ValuesOfOtherTypesAreConvertedIntoTheirOwnFields) {
  TPlxParameterValue text, number, guid;
  text.SetString(u"42");
  number.SetInt64(int64_t{1} << 33 | 7);
  guid.SetGuid(kId);
  TOwned action(new TPlxAction(u"EventKinds", true));
  // Count (Int32_B, Int32_C) from a text and from a 64-bit number; Note (String_A) from a number.
  action->Parameters().Set(u"Count", text);
  action->Parameters().Set(u"Note", number);
  action->Parameters().Set(u"Ratio", guid);  // no double in a GUID: Double_A stays absent
  TPlxEventData record = Record();
  GetEventData(*action.p, record);
  ASSERT_TRUE(record.Int32_B);
  EXPECT_EQ(*record.Int32_B, 42);
  EXPECT_EQ(Text(record.String_A), u"8589934599");
  EXPECT_EQ(record.Double_A, nullptr);
  // The values keep their types; the numbers live in them.
  EXPECT_EQ(action->GetParameterType(u"Count"), pvtWideString);
  EXPECT_EQ(action->GetParameterType(u"Note"), pvtInt64);
  int32_t count = 0;
  EXPECT_TRUE(action->GetInt32Parameter(u"Count", &count));
  EXPECT_EQ(count, 42);
}

TEST_F(EventDataTest, GenericDatabaseFieldsFillOnlyWhatIsLeftWithTheSwitchOn) {
  TOwned action(new TPlxAction(u"ZoomIn", true));
  action->SetInt32Parameter(u"Speed", 5);
  action->SetInt32Parameter(u"Int32FieldB", 99);  // Speed's field
  const int64_t id = -3;
  action->SetInt64Parameter(u"Int64FieldD", &id);
  action->SetStringParameter(u"StringFieldC", u"note");
  const double value = 1.5;
  action->SetDoubleParameter(u"DoubleFieldB", &value);
  const TPlxDateTime when{1, 2, 3};
  action->SetDateTimeParameter(u"DateFieldA", &when);
  action->SetStringParameter(u"DateFieldB", u"no time");

  TPlxEventData off = Record();
  GetEventData(*action.p, off);
  EXPECT_FALSE(off.Int64_D || off.String_C.Text || off.Double_B || off.Time_A);

  SetStoreGenericParamsToDBFields(true);
  TPlxEventData on = Record();
  GetEventData(*action.p, on);
  ASSERT_TRUE(on.Int32_B && on.Int64_D && on.Double_B && on.Time_A);
  EXPECT_EQ(*on.Int32_B, 5);
  EXPECT_EQ(*on.Int64_D, -3);
  EXPECT_EQ(Text(on.String_C), u"note");
  EXPECT_EQ(*on.Double_B, 1.5);
  EXPECT_EQ(std::bit_cast<int64_t>(*on.Time_A), std::bit_cast<int64_t>(when));
  EXPECT_EQ(on.Time_B, nullptr) << "a text is no time";
}

TEST_F(EventDataTest, MaskTestsCountATextWithANegativeLengthAsAbsent) {
  TPlxEventData record = Record();
  const int32_t number = 1;
  EXPECT_TRUE(AllFieldsEmpty(0x111, record));
  EXPECT_FALSE(AllFieldsPresent(0x111, record));
  EXPECT_TRUE(AllFieldsPresent(0, record));
  record.Int32_A = &number;
  record.String_A = {-1, u"x"};
  EXPECT_FALSE(AllFieldsEmpty(0x111, record));
  EXPECT_TRUE(AllFieldsEmpty(0x110, record));
  record.Int64_A = reinterpret_cast<const int64_t*>(&kId);
  EXPECT_FALSE(AllFieldsPresent(0x111, record));
  record.String_A = {0, u""};
  EXPECT_TRUE(AllFieldsPresent(0x111, record));
  record.String_A = {4, nullptr};
  EXPECT_FALSE(AllFieldsPresent(0x111, record));
  record.FirstUser = {5, u"alice"};
  EXPECT_TRUE(AllFieldsPresent(0x10000, record));
  EXPECT_FALSE(HasBinaryForm(record));
}

// The recording product's library, accepting one event record.
class TAcceptingForms : public TPlxForeignForms {
 public:
  bool EventToText(const TPlxEventData& record, std::u16string& text) override {
    ++calls;
    if (record.ActionCode != 500) return false;
    text = u"ZoomIn (Speed: 3)";
    return true;
  }
  int calls = 0;
};

TEST_F(EventDataTest, TheBinaryFormOfTheRecordingProductsCodesGoesThroughItsLibrary) {
  TAcceptingForms forms;
  SetForeignForms(&forms);
  const uint8_t image[] = {9, 0, 0, 0};
  TPlxEventData record = Record();
  record.Binary = image;
  record.BinarySize = sizeof image;
  record.ActionCode = 500;
  TOwned restored(RestoreActionFromEventData(record));
  ASSERT_TRUE(restored);
  EXPECT_EQ(TextForm(*restored.p), u"ZoomIn (Speed: 3)");
  record.ActionCode = 1000;
  TOwned refused(RestoreActionFromEventData(record));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->Name(), u"GeneralEventInfo") << "the fields of an unknown code";
  record.ActionCode = 1107;
  TOwned damaged(RestoreActionFromEventData(record));
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->GetActionCode(), 1107) << "a damaged image of a platform code: its fields";
  EXPECT_EQ(forms.calls, 2);
}

TEST_F(EventDataTest, TheFallbackEntryMapsItsOwnFieldsAndNotTheUsers) {
  const int32_t number = 7;
  TPlxEventData record = Record();
  record.ActionCode = 424242;
  record.Int32_A = &number;
  record.FirstUser = {5, u"alice"};
  TOwned restored(RestoreActionFromEventData(record));
  ASSERT_TRUE(restored);
  EXPECT_EQ(restored->Entry(), TPlxActionCatalogue::Instance().GeneralEventInfo().Get());
  EXPECT_EQ(restored->GetActionName(), std::u16string(u"GeneralEventInfo"));
  EXPECT_EQ(TextForm(*restored.p), u"GeneralEventInfo (Int32FieldA: 7, StringFieldFirstUser: \"alice\")");
  TOwned match_action(RestoreMatchActionFromEventData(record));
  ASSERT_TRUE(match_action);
  EXPECT_EQ(match_action->GetMessageClass(), kClassMatchAction);
  EXPECT_EQ(match_action->ReferenceCount(), 1);
}

// One call of a description's callback.
struct Line {
  int32_t index;
  std::u16string first, second;
  bool operator==(const Line&) const = default;
};

void PrintTo(const Line& line, std::ostream* out) {
  *out << line.index << " " << ::testing::PrintToString(line.first) << " " << ::testing::PrintToString(line.second);
}

TEST_F(EventDataTest, DescriptionLinesOfTheRestoredAction) {
  std::vector<Line> lines;
  const auto collect = [](void* user, int32_t index, const char16_t* first, const char16_t* second) {
    static_cast<std::vector<Line>*>(user)->push_back({index, first, second});
  };
  const int32_t speed = 5;
  TPlxEventData record = Record();
  record.ActionCode = 1107;
  record.Int32_B = &speed;
  record.WindowsHost = {3, u"pc1"};
  SetPriorityLevel(6);
  EnumerateEventDescription(record, collect, &lines);
  SetPriorityLevel(5);
  // The seeded display names are in the translated slot: the native one shows the names.
  EXPECT_EQ(lines, (std::vector<Line>{{0, u"Speed", u"5"}, {-1, u"ZoomIn", u"Speed: 5; ClientHost: \"pc1\";"}}));
  lines.clear();
  EnumerateEventDescription(record, collect, &lines);
  EXPECT_EQ(lines, (std::vector<Line>{{0, u"Speed", u"5"}, {-1, u"ZoomIn", u"Speed: 5;"}}))
      << "ClientHost is above the priority level";
}

}  // namespace
}  // namespace PlxPLC
