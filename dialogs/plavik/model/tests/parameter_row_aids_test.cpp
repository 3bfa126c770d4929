/*
 * Checks the helpers that decide how a parameter row is edited: whether a name counts as one of
 * the generic parameters, which edit style a value gets, and which texts its pick list offers. The
 * first test drives the switches through the shared DialogSettings() object, so its checks of the
 * loaded state come before it writes any. The remaining tests build a bare value with
 * RowValueOfType and hand it to SetParameterEditStyle or FillParameterPickList. The date tests pin
 * the clock, or bracket the call between two readings of it.
 */
#include "dialogs/plavik/model/parameter_row_aids.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dialogs/plavik/model/dialog_settings.h"
#include "dialogs/plavik/model/enum_values_info.h"
#include "dialogs/plavik/model/parameter_texts.h"
#include "dialogs/plavik/model/tests/fixed_clock.h"
#include "dialogs/plavik/model/tests/installed_catalogue.h"
#include "dialogs/plavik/model/value_texts.h"

namespace PlxPLC {
namespace {

using testing::FixedClock;
using Texts = std::vector<std::u16string>;

class ParameterRowAids : public testing::InstalledCatalogue {
 protected:
  const TPlavikPlcEnumValuesInfo values_;
};

// The defaults give a value with no enumeration type and view 0, so a table row names just the
// fields that matter to it.
TPlavikPlcParameterVariant RowValueOfType(int32_t type, int32_t enum_type = 0, int32_t view = 0) {
  TPlavikPlcParameterVariant value;
  value.Type = type;
  value.EnumType = enum_type;
  value.View = view;
  return value;
}

TEST_F(ParameterRowAids, GenericParametersAreListedOnlyWhileTheirSwitchIsOn) {
  const std::u16string audit[] = {u"ClientAccount", u"ClientHost", u"ClientType", u"User1", u"User2"};
  const std::u16string center[] = {u"PLCServer", u"TargetPLCServer"};
  // Near misses: other case, a trailing blank and a bare prefix must not match, so names are
  // compared exactly.
  const std::u16string neither[] = {u"clientaccount", u"ClientAccount ", u"CLIENTHOST", u"User", u"plcserver",
                                    u"SpecialService", u"GeneralProcessingTimeStamp", u""};
  // These have to stay ahead of the loop, which overwrites both switches.
  EXPECT_FALSE(DialogSettings().Audit()) << "off when the library loads";
  EXPECT_FALSE(DialogSettings().CenterPlc());
  EXPECT_EQ(DialogSettings().PriorityLevel(), 5);
  // Running through all four combinations shows that each switch governs its own list and has no
  // effect on the other.
  for (const bool audit_on : {false, true}) {
    for (const bool center_on : {false, true}) {
      SCOPED_TRACE(std::to_string(audit_on) + " " + std::to_string(center_on));
      DialogSettings().SetAudit(audit_on);
      DialogSettings().SetCenterPlc(center_on);
      for (const auto& name : audit) {
        EXPECT_EQ(IsGenericAuditParameter(name), audit_on);
        EXPECT_FALSE(IsGenericCenterPlcParameter(name));
      }
      for (const auto& name : center) {
        EXPECT_EQ(IsGenericCenterPlcParameter(name), center_on);
        EXPECT_FALSE(IsGenericAuditParameter(name));
      }
      for (const auto& name : neither) {
        EXPECT_FALSE(IsGenericAuditParameter(name));
        EXPECT_FALSE(IsGenericCenterPlcParameter(name));
      }
    }
  }
}

TEST_F(ParameterRowAids, BoolsAndEnumeratedInt32sGetPickListsWithTheirDisplayTexts) {
  struct Case {
    const char* what;
    // Bit 0x1000 in the enumeration type is what makes an Int32 enumerated: 4096 and 0x1FFF have
    // it and get a pick list, while 0x2000 lacks it and stays simple. The bit counts for Int32
    // alone; types 0 and 13 stay simple even with it.
    TPlavikPlcParameterVariant value;
    TParameterEditStyle style;
    // A list does not depend on the pick list style: a user name and a GUID offer one text each
    // under esSimple, and an enumeration type without values gives an empty list under esPickList.
    Texts list;
  } cases[] = {
      {"Bool", RowValueOfType(pvtBool), TParameterEditStyle::esPickList, {u"no", u"yes"}},
      {"Bool with an enumeration type", RowValueOfType(pvtBool, 4096), TParameterEditStyle::esPickList, {u"no", u"yes"}},
      {"enumerated Int32", RowValueOfType(pvtInt32, 4096), TParameterEditStyle::esPickList, {u"low", u"terminated", u"high"}},
      {"Int32 of a type without values", RowValueOfType(pvtInt32, 0x1FFF), TParameterEditStyle::esPickList, {}},
      {"Int32 without the bit", RowValueOfType(pvtInt32, 0x2000), TParameterEditStyle::esSimple, {}},
      {"plain Int32", RowValueOfType(pvtInt32), TParameterEditStyle::esSimple, {}},
      {"type 0 with the bit", RowValueOfType(0, 4096), TParameterEditStyle::esSimple, {}},
      {"type 13 with the bit", RowValueOfType(13, 4096), TParameterEditStyle::esSimple, {}},
      {"user name", RowValueOfType(pvtWideString, 0, 1), TParameterEditStyle::esSimple, {u"Sysadmin"}},
      {"String", RowValueOfType(pvtWideString), TParameterEditStyle::esSimple, {}},
      {"String of view 2", RowValueOfType(pvtWideString, 0, 2), TParameterEditStyle::esSimple, {}},
      {"GUID", RowValueOfType(pvtGuid), TParameterEditStyle::esSimple, {u"00000000-0000-0000-0000-000000000000"}},
      {"Resource", RowValueOfType(pvtResource, 0, 1), TParameterEditStyle::esSimple, {}},
      {"EventType", RowValueOfType(pvtEventType, 0, 1), TParameterEditStyle::esSimple, {}},
      {"Int64", RowValueOfType(pvtInt64, 4096), TParameterEditStyle::esSimple, {}},
      {"video results", RowValueOfType(pvtDataSet), TParameterEditStyle::esSimple, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from both styles proves that the function writes the style in either direction
    // instead of leaving the one it finds.
    for (const TParameterEditStyle before : {TParameterEditStyle::esSimple, TParameterEditStyle::esPickList}) {
      TParameterItemProp row;
      row.EditStyle = before;
      SetParameterEditStyle(c.value, row);
      EXPECT_EQ(row.EditStyle, c.style);
    }
    // The old entry must vanish even where nothing is offered, so the list is replaced and not
    // appended to.
    Texts list = {u"left over"};
    FillParameterPickList(values_, c.value, list);
    EXPECT_EQ(list, c.list);
  }
}


TEST_F(ParameterRowAids, ADateTimeOffersTheMomentOfTheCallInLocalTime) {
  using namespace std::chrono;
  struct Case {
    // Microseconds are rounded to the millisecond before the text is made: 123400us gives 123,
    // while 22:59:59.9995 UTC rolls over to 23:00 and so, two hours ahead, to 01:00 of the next
    // day.
    system_clock::time_point now;
    std::u16string text;
  } cases[] = {
      {sys_days(2018y / 2 / 26) + 13h + 5min + 9s + 123400us, u"2018/02/26 14:05:09,123 GMT+01:00"},
      {sys_days(2018y / 7 / 1) + 22h + 59min + 59s + 999500us, u"2018/07/02 01:00:00,000 GMT+02:00"},
  };
  for (const Case& c : cases) {
    const FixedClock clock(c.now);
    Texts list = {u"left over"};
    FillParameterPickList(values_, RowValueOfType(pvtDateTime), list);
    EXPECT_EQ(list, Texts{c.text});
  }
}

// Works on the running clock: the offered moment must lie between two readings taken around the
// call. The bounds are inclusive because all three can fall in the same millisecond.
TEST_F(ParameterRowAids, TheDateTimeOfferIsTheTextTheConversionWritesForThatMoment) {
  Zantor::TZantorDateTime before;
  before.SetNow();
  Texts list;
  FillParameterPickList(values_, RowValueOfType(pvtDateTime), list);
  Zantor::TZantorDateTime after;
  after.SetNow();
  // Fatal on failure, because list[0] is read below.
  ASSERT_EQ(list.size(), 1u);
  TPlavikPlcParameterVariant offered = RowValueOfType(pvtDateTime);
  ParameterTextToValue(offered, list[0], &values_);
  EXPECT_LE(before.UTCMilliseconds(), offered.DateTimeValue.UTCMilliseconds());
  EXPECT_LE(offered.DateTimeValue.UTCMilliseconds(), after.UTCMilliseconds());
  EXPECT_EQ(offered.DateTimeValue.Bias(), after.Bias());
  EXPECT_EQ(ParameterValueToText(offered, &values_), list[0]);
}

}  // namespace
}  // namespace PlxPLC
