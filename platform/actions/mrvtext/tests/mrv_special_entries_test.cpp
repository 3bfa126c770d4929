#include <gtest/gtest.h>

#include <string>

#include "platform/actions/mrvtext/mrv_entries.h"
#include "platform/actions/mrvtext/tests/mrv_test_support.h"

// The entries of the camera to PP tables as the action objects hold them: the
// stored value types and enumeration codes, the Ex keys and the zone or fence
// number search.

namespace PlxPLC {
namespace {

using mrv_tests::Described;
using mrv_tests::Restored;
using mrv_tests::U8;

class MrvEntriesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    mrv_tests::BuildCatalogue();
    InitializeMrvTextMaps();
  }
};

struct TStoredCase {
  const char16_t* text;
  const char16_t* parameter;
  int32_t type;
  int32_t enum_type;
};

// The value type and enumeration code each restored parameter carries: the map
// steps hold where they depart from the catalogue.
TEST_F(MrvEntriesTest, RestoredParametersCarryTheTypesOfTheirSteps) {
  static const TStoredCase kCases[] = {
      {u"LenelSecurityEvent(ID: 2, Type: 3, SubType: 7)", u"ID", pvtInt32, 4185},
      {u"LenelSecurityEvent(ID: 2, Type: 3, SubType: 7)", u"Type", pvtInt32, 4182},
      {u"LenelSecurityEvent(ID: 2, Type: 3, SubType: 7)", u"SubType", pvtInt32, 0},
      {u"LenelVideoEvent(ID: 2, Channel: 5, Type: 3, SubType: 7)", u"Channel", pvtInt32, 0},
      {u"LenelVideoEvent(ID: 2, Channel: 5, Type: 3, SubType: 7)", u"Type", pvtInt32, 4182},
      {u"LenelAlarmInput(\"m\", \"n\", \"h\", 1, 2, 3, 4294967296)", u"InputID", pvtInt64, 0},
      {u"LenelReaderResponse(\"m\", \"n\", \"h\", 1, 2, 3, 4, 5)", u"Type", pvtInt64, 0},
      {u"ViewerConnect(1, 2, 3)", u"PlayMode", pvtInt32, 4126},
      {u"ViewerShowAlarmByKey(1, 99, 3)", u"PlayMode", pvtInt32, 4129},
      {u"CameraAreaZoom(2, 0.5, 0.25, 1)", u"ZoomDirection", pvtInt32, 4172},
      {u"MoveToAbsolutePositionEx(3, 1.5, 2.5, 3.5, 4.5)", u"Focus", pvtDouble, 0},
      {u"ObsilaVMXAlarm(3, VirtualFenceNumber: 7)", u"ObsilaVMXAlarmType", pvtInt32, 4165},
      {u"ObsilaVMXAlarm(3, VirtualFenceNumber: 7)", u"Number", pvtInt32, 0},
      {u"ObsilaVMXAlarm(3, SterileZoneNumber: 1, VirtualFenceNumber: 2)", u"SterileZoneNumber", pvtInt32, 0},
      {u"ObsilaVMXAlarm(3, SterileZoneNumber: 1, VirtualFenceNumber: 2)", u"VirtualFenceNumber", pvtInt32, 0},
  };
  for (const TStoredCase& c : kCases) {
    SCOPED_TRACE(U8(c.text) + " " + U8(c.parameter));
    auto* action = static_cast<TPlxAction*>(RestoreFromMrvText(c.text));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->HasParameter(c.parameter));
    EXPECT_EQ(action->GetParameterType(c.parameter), c.type);
    EXPECT_EQ(action->GetParameterEnumType(c.parameter), c.enum_type);
    action->Release();
  }
  auto* input =
      static_cast<TPlxAction*>(RestoreFromMrvText(u"LenelAlarmInput(\"m\", \"n\", \"h\", 1, 2, 3, 4294967296)"));
  ASSERT_NE(input, nullptr);
  int64_t id = 0;
  EXPECT_TRUE(input->GetInt64Parameter(u"InputID", &id));
  EXPECT_EQ(id, 4294967296);
  input->Release();
}

TEST_F(MrvEntriesTest, FourKeysAreOnlyRestored) {
  for (const char16_t* key :
       {u"MoveToAbsolutePositionEx", u"MoveToRelativePositionEx", u"CameraAreaZoom", u"InfoEvent"}) {
    SCOPED_TRACE(U8(key));
    EXPECT_NE(FindRestoreEntry(key), nullptr);
    EXPECT_FALSE(HasMrvDescription(key));
  }
  ASSERT_NE(FindRestoreEntry(u"movetorelativepositionex"), nullptr);
  EXPECT_EQ(U8(FindRestoreEntry(u"movetorelativepositionex")->creates), "MoveToRelativePosition");
  EXPECT_TRUE(HasMrvDescription(u"PPDeviceOffline"));
}

// Both numbers present: each goes to its own parameter, beside the catalogue's,
// and neither Number nor the alarm type is set.
TEST_F(MrvEntriesTest, ZoneAndFenceNumbersTogetherStayApart) {
  auto* alarm = static_cast<TPlxAction*>(
      RestoreFromMrvText(u"ObsilaVMXAlarm(3, VirtualFenceNumber: 2, SterileZoneNumber: 1, AlarmGroup: 4)"));
  ASSERT_NE(alarm, nullptr);
  EXPECT_FALSE(alarm->HasParameter(u"Number"));
  EXPECT_FALSE(alarm->HasParameter(u"ObsilaVMXAlarmType"));
  // The labelled steps take the tokens in their order: with the fence number
  // first the zone step takes nothing, the fence step its token, and the group
  // step then meets the zone number and takes nothing.
  EXPECT_FALSE(alarm->HasParameter(u"SterileZoneNumber"));
  int32_t fence = 0;
  EXPECT_TRUE(alarm->GetInt32Parameter(u"VirtualFenceNumber", &fence));
  EXPECT_EQ(fence, 2);
  EXPECT_FALSE(alarm->HasParameter(u"Group"));
  alarm->Release();
  EXPECT_EQ(Restored(u"ObsilaVMXAlarm(3, sterilezonenumber: 1, VIRTUALFENCENUMBER: 2, AlarmGroup: 4)"),
            "ObsilaVMXAlarm (Channel: 3, Group: 4, SterileZoneNumber: 1, VirtualFenceNumber: 2)");
}

// The search looks at every token; one number found moves the current token by
// one, wherever the number stands.
TEST_F(MrvEntriesTest, TheNumberSearchLooksAtEveryToken) {
  static const struct {
    const char16_t* text;
    const char* restored;
  } kCases[] = {
      // The number after the group token: the current token moves from the group
      // token onto the number, which no later step takes.
      {u"ObsilaVMXAlarm(3, AlarmGroup: 2, VirtualFenceNumber: 7, TrackID: 5)",
       "ObsilaVMXAlarm (Channel: 3, ObsilaVMXAlarmType: 1, Number: 7)"},
      // Both numbers, the zone number last: its step waits for it in order and
      // takes nothing; the fence number and the tokens after it are taken.
      {u"ObsilaVMXAlarm(3, VirtualFenceNumber: 7, AlarmGroup: 2, TrackID: 5, SterileZoneNumber: 1)",
       "ObsilaVMXAlarm (Channel: 3, Group: 2, TrackID: 5, VirtualFenceNumber: 7)"},
      // The channel token itself labelled: taken by the channel step, found by the search all the same.
      {u"ObsilaVMXAlarm(SterileZoneNumber: 9, AlarmGroup: 2)",
       "ObsilaVMXAlarm (Channel: 9, ObsilaVMXAlarmType: 0, Number: 9)"},
      // A label that only begins like the number's is no number.
      {u"ObsilaVMXAlarm(3, AlarmGroup: 2, SterileZone: 9)", "ObsilaVMXAlarm (Channel: 3, Group: 2)"},
      {u"ObsilaVMXAlarm(3, VirtualFenceNumber: \"x\")",
       "ObsilaVMXAlarm (Channel: 3, ObsilaVMXAlarmType: 1, Number: 0)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(U8(c.text));
    EXPECT_EQ(Restored(c.text), c.restored);
  }
}

TEST_F(MrvEntriesTest, TheMoveDescriptionFollowsTheZoomValue) {
  // Zoom without Focus: the Ex text with Focus as zero; the speeds are not written.
  EXPECT_EQ(Described(u"MoveToRelativePosition (Camera: 3, Zoom: 2, SpeedAlpha: 1, SpeedBeta: 2)"),
            "MoveToRelativePositionEx (3, 0., 0., 2., 0.)");
  EXPECT_EQ(Described(u"MoveToRelativePosition (Camera: 3, SpeedAlpha: 1)"),
            "MoveToRelativePosition (3, 0., 0., 1., 0.)");
  // Focus alone does not lead to the Ex text.
  EXPECT_EQ(Described(u"MoveToAbsolutePosition (Camera: 3, Focus: 1)"), "MoveToAbsolutePosition (3, 0., 0., 0., 0.)");
  EXPECT_EQ(Described(u"CameraPushAF ()"), "CameraRAWOutput (0, \"FocusPushAF\")");
}

}  // namespace
}  // namespace PlxPLC
