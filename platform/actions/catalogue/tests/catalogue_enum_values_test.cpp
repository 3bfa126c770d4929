#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/actions/catalogue/catalogue_rows.h"
#include "platform/actions/catalogue/tests/built_catalogue.h"

namespace PlxPLC {
namespace {

using catalogue_tests::Built;
using catalogue_tests::Utf8;

// Turns the display-name switch back on when a test ends.
class NativeTranslationGuard {
 public:
  ~NativeTranslationGuard() { SetNativeTranslation(true); }
};

struct TPair {
  int32_t type;
  int32_t value;
};

TEST(CatalogueEnumValuesTest, EveryRowIsFiledUnderItsPairWithItsName) {
  const TPlxActionCatalogue& catalogue = Built();
  const auto rows = catalogue_rows::EnumValueRows();
  ASSERT_EQ(rows.size(), 563u);
  ASSERT_EQ(catalogue.EnumValues().size(), 563u);
  std::map<int32_t, int> per_type;
  for (const catalogue_rows::TEnumValueRow& row : rows) {
    const TPlxEnumRef entry = catalogue.FindEnumValue(row.type_code, row.value);
    ASSERT_TRUE(entry) << Utf8(row.name);
    EXPECT_EQ(entry->NameW(), row.name);
    EXPECT_EQ(entry->EnumType(), row.type_code);
    ++per_type[row.type_code];
  }
  EXPECT_EQ(per_type[1], 2);
  EXPECT_EQ(per_type[4185], 169);
  EXPECT_EQ(per_type[4110], 32);
  EXPECT_EQ(per_type[4182], 28);
  EXPECT_EQ(per_type[4146], 1);
  EXPECT_EQ(per_type.count(4105), 0u);
  EXPECT_EQ(per_type.size(), 71u);
}

TEST(CatalogueEnumValuesTest, GapsInTheRunsFindNothing) {
  static const TPair kGaps[] = {{4103, 4},    {4103, 5},    {4103, 6},    {4103, 7},    {4103, 8},
                                {4120, 4},    {4126, 15},   {4126, 16},   {4106, 0},    {4135, 0},
                                {4182, 13},   {4182, 14},   {4182, 15},   {4182, 16},   {4182, 17},
                                {4185, 0},    {4185, 5},    {4185, 19},   {4185, 1913}, {4185, 2288},
                                {4175, 0},    {1, 2},       {4105, 0}};
  for (const TPair& pair : kGaps) {
    EXPECT_FALSE(Built().FindEnumValue(pair.type, pair.value)) << pair.type << ' ' << pair.value;
  }
}

struct TValue {
  int32_t type;
  int32_t value;
  const char16_t* name;
  const char16_t* display_name;
  const char16_t* description;
};

TEST(CatalogueEnumValuesTest, ValuesKeepTheirNamesAndTexts) {
  static const TValue kValues[] = {
      {1, 0, u"False", u"False", u"False"},
      {1, 1, u"True", u"True", u"True"},
      {4096, 1, u"Middle", u"terminated", u"Middle"},
      {4103, 3, u"Yellow", u"yellow LED", u"Yellow"},
      {4103, 9, u"ZIB71a1", u"ZIB71a LED 1", u"ZIB71a1"},
      {4107, 13, u"ZIB71", u"ZIB71", u"ZIB71"},
      {4107, 21, u"KRA", u"KRA", u"KRA"},
      {4176, 0, u"DeviceTypeKRA", u"KRA62", u"DeviceTypeKRA"},
      {4176, 1, u"DeviceTypeZIB71", u"ZIB71", u"DeviceTypeZIB71"},
      {4120, 256, u"Reporter1", u"reporter 1", u"Reporter1"},
      {4185, 1, u"AccessGranted", u"access granted", u"AccessGranted"},
      {4185, 847, u"AccessGrantedGenral", u"access granted", u"AccessGrantedGenral"},
      {4185, 848, u"AccessDeniedGeneral", u"access denied", u"AccessDeniedGeneral"},
      {4185, 2289, u"AccessDeniedSpecial", u"access denied", u"AccessDeniedSpecial"},
      {4185, 1912, u"AccessDeniedNoOccupantApproval", u"access denied: no occupant approval",
       u"AccessDeniedNoOccupantApproval"},
      {4185, 1914, u"DeniedBadgeNotinPanel", u"denied, badge not in panel", u"DeniedBadgeNotinPanel"},
      {4185, 1936, u"ElevatorTerminalModeDefaultFloororUserEntryofDestinationFloor",
       u"elevator terminal mode default floor or user entry of destination floor",
       u"ElevatorTerminalModeDefaultFloororUserEntryofDestinationFloor"},
      {4193, 1, u"IncommingCall", u"incomming call", u"IncommingCall"},
      {4193, 3, u"ConectionLost", u"connection lost", u"ConectionLost"},
      {4173, 0, u"Zone", u"Zone", u"Kelmo/E2 VCA event type."},
      {4174, 0, u"Black", u"Black", u"Colours for LPR recognition."},
      {4136, 5, u"Default", u"default", u"Default"},
      {4181, 1, u"lUnknown", u"access unknown", u"lUnknown"},
      {4121, 3, u"2_5s", u"2.5 s", u"2_5s"},
      {4110, 78, u"IODuplcatedAddress", u"device with duplicated address switch", u"IODuplcatedAddress"},
      {4115, 0, u"Ok", u"no warnings", u"Ok"},
  };
  for (const TValue& expected : kValues) {
    const TPlxEnumRef entry = Built().FindEnumValue(expected.type, expected.value);
    ASSERT_TRUE(entry) << expected.type << ' ' << expected.value;
    SCOPED_TRACE(Utf8(expected.name));
    EXPECT_EQ(entry->NameW(), expected.name);
    EXPECT_EQ(entry->DisplayNameW(), expected.display_name);
    EXPECT_EQ(entry->DescriptionW(), expected.description);
    EXPECT_EQ(entry->DisplayNameUtf8(), Utf8(expected.display_name));
  }
  EXPECT_EQ(Built().FindEnumValue(4185, 1936)->NameW().size(), 61u);
}

TEST(CatalogueEnumValuesTest, ListingRunsInPairOrderAcrossTheGaps) {
  const std::vector<TPlxEnumRef> values = Built().EnumValues();
  ASSERT_EQ(values.size(), 563u);
  const auto pair = [](const TPlxEnumRef& entry) { return std::make_pair(entry->EnumType(), entry->Value()); };
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end(),
                             [&](const auto& a, const auto& b) { return pair(a) < pair(b); }));
  const auto yellow = std::find_if(values.begin(), values.end(),
                                   [&](const TPlxEnumRef& entry) { return pair(entry) == std::make_pair(4103, 3); });
  ASSERT_NE(yellow, values.end());
  ASSERT_NE(yellow + 1, values.end());
  EXPECT_EQ((*(yellow + 1))->NameW(), u"ZIB71a1");
  EXPECT_EQ((*(yellow + 1))->Value(), 9);
  EXPECT_EQ(values.front()->NameW(), u"False");
  EXPECT_EQ(values.back()->NameW(), u"Busy");
}

// Values that share one text step share one text row: the generator stores each
// (display name, description) pair once.
TEST(CatalogueEnumValuesTest, ValuesWithOneTextStepShareTheirTextRow) {
  static const std::vector<std::vector<std::pair<const char16_t*, const char16_t*>>> kShared = {
      {{u"DigitalOutputState", u"Open"}, {u"SafebagStep", u"Open"}},
      {{u"PlcMessageCode", u"InternalError"}, {u"PlcPluginError", u"InternalError"}},
      {{u"PlcMessageCode", u"ConnectionLost"}, {u"PlcPluginError", u"ConnectionLost"},
       {u"PlcSkidataControl", u"ConnectionLost"}, {u"SMSInterComInformation", u"ConectionLost"}},
      {{u"PlcSkidataMsgCodeEntry", u"Ticket"}, {u"PlcSkidataMsgCodeExit", u"Ticket"}},
      {{u"LenelEventType", u"FireSeven"}, {u"LenelEventType", u"FireEight"}, {u"LenelEventType", u"FireNine"}},
      {{u"LenelEventID", u"AccessGranted"}, {u"LenelEventID", u"AccessGrantedGenral"},
       {u"LenelAccessResult", u"Granted"}, {u"LenelEventType", u"AccessGranted"},
       {u"SMSAccessResult", u"AccessGranted"}},
      {{u"LenelEventID", u"AccessDeniedGeneral"}, {u"LenelEventID", u"AccessDeniedSpecial"},
       {u"LenelAccessResult", u"Denied"}, {u"LenelEventType", u"AccessDenied"},
       {u"SMSAccessResult", u"AccessDenied"}},
      {{u"LenelEventID", u"InvalidCardFormat"}, {u"SMSCardReaderError", u"InvalidCardFormat"}},
      {{u"LenelEventID", u"PowerFailure"}, {u"SMSCardReaderError", u"PowerFailure"}},
      {{u"LenelEventID", u"DoorClose"}, {u"SMSDoorState", u"DoorClose"}},
  };
  std::map<std::u16string, int32_t> codes;
  for (const catalogue_rows::TEnumTypeRow& type : catalogue_rows::EnumTypeRows()) {
    codes[std::u16string(type.name)] = type.code;
  }
  const auto text_row = [&](const std::pair<const char16_t*, const char16_t*>& value) {
    const auto rows = catalogue_rows::EnumValueRows();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const catalogue_rows::TEnumValueRow& r) {
      return r.type_code == codes.at(value.first) && r.name == value.second;
    });
    return row == rows.end() ? nullptr : row->texts;
  };
  for (const auto& group : kShared) {
    const catalogue_rows::TTextRow* first = text_row(group.front());
    ASSERT_NE(first, nullptr) << Utf8(group.front().second);
    for (const auto& value : group) EXPECT_EQ(text_row(value), first) << Utf8(value.first) << '.' << Utf8(value.second);
  }
  // One name, two steps: the texts differ in the case of PIN.
  const catalogue_rows::TTextRow* lenel_pin = text_row({u"LenelEventID", u"InvalidPINNumber"});
  const catalogue_rows::TTextRow* reader_pin = text_row({u"SMSCardReaderError", u"InvalidPINNumber"});
  ASSERT_TRUE(lenel_pin && reader_pin);
  EXPECT_EQ(lenel_pin->display_name, u"invalid pin number");
  EXPECT_EQ(reader_pin->display_name, u"invalid PIN number");
}

TEST(CatalogueEnumValuesTest, DisplayNameFollowsTheNativeSwitch) {
  NativeTranslationGuard guard;
  TPlxActionCatalogue catalogue;
  BuildActionCatalogue(catalogue);
  const TPlxEnumRef middle = catalogue.FindEnumValue(4096, 1);
  ASSERT_TRUE(middle);
  SetNativeTranslation(false);
  EXPECT_EQ(middle->DisplayNameW(), u"Middle");
  middle->SetTexts(u"mittel", u"");
  EXPECT_EQ(middle->DisplayNameW(), u"mittel");
  SetNativeTranslation(true);
  EXPECT_EQ(middle->DisplayNameW(), u"terminated");
  EXPECT_EQ(middle->DescriptionW(), u"Middle");
  SetNativeTranslation(false);
  EXPECT_EQ(middle->DisplayNameW(), u"mittel");
  EXPECT_EQ(middle->DescriptionW(), u"Middle");
  // The two Bool values have no text step: both slots hold the name.
  const TPlxEnumRef truth = catalogue.FindEnumValue(1, 1);
  ASSERT_TRUE(truth);
  EXPECT_EQ(truth->DisplayNameW(), u"True");
  SetNativeTranslation(true);
  EXPECT_EQ(truth->DisplayNameW(), u"True");
}

}  // namespace
}  // namespace PlxPLC
