// Virtual PTZ channels over the platform's library: its camera control
// decoders hand out the camera's channel record, then the number and the text
// as UTF-8 where the action has them (the library itself, its seeded build, and
// the test build over the recording product's stand-in for the text shapes).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "messages/actions/actions.h"
#include "messages/foreign_actions.h"
#include "mrv_actions.h"
#include "platform/actions/include/plx_actions.h"
#include "server/bridges/tests/platform_library.h"
#include "server/bridges/virtual_ptz.h"

using namespace TaviAPI_Namespace;

namespace {

// Channel 4 stands for monitor 21, which shows camera 9.
TEST(VirtualPTZChannels, APlatformZoomOnAChannelBecomesTheNativeZoomOfTheCameraOnTheMonitor) {
  PlatformLibrary platform(PLX_SEEDED_LIBRARY_DIR);
  SKIP_UNLESS_BOUND(platform);
  const auto zoom_in = platform.Symbol<decltype(&PlxAct_CreateZoomIn)>("PlxAct_CreateZoomIn");
  const auto zoom_out = platform.Symbol<decltype(&PlxAct_CreateZoomOut)>("PlxAct_CreateZoomOut");
  ASSERT_TRUE(zoom_in && zoom_out);
  const std::map<int32_t, int32_t> channels{{4, 21}};
  const TMonitorCamera camera_on = [](int32_t output) { return output == 21 ? 9 : 0; };

  const TMediaChannelID channel{44, u"PTZ channel", 4};
  CActPlavikAction wrapped("", zoom_in(&channel, 5), true);
  ASSERT_EQ(wrapped.GetTypeId(), 8192 + 1107);
  std::unique_ptr<CAction> native(TranslateVirtualPTZAction(&wrapped, &channels, camera_on));
  const auto* zoom = dynamic_cast<CActZoomIn*>(native.get());
  ASSERT_NE(zoom, nullptr);
  EXPECT_EQ(zoom->VideoInput(), 9);
  EXPECT_EQ(zoom->Temp(), 5);

  // ZoomOut has its own decoder; a channel without an entry gives nothing.
  CActPlavikAction out("", zoom_out(&channel, 2), true);
  native.reset(TranslateVirtualPTZAction(&out, &channels, camera_on));
  ASSERT_NE(dynamic_cast<CActZoomOut*>(native.get()), nullptr);
  EXPECT_EQ(native->GetValue(), 2);
  const TMediaChannelID elsewhere{44, u"PTZ channel", 5};
  CActPlavikAction other("", zoom_in(&elsewhere, 5), true);
  EXPECT_EQ(TranslateVirtualPTZAction(&other, &channels, camera_on), nullptr);
}

// The library beside the server: channel 7 stands for monitor 12, which shows camera 5.
TEST(VirtualPTZChannels, TheLibrarysFocusLightAndPresetTextActionsSteerTheCameraOnTheMonitor) {
  PlatformLibrary platform(PLX_REAL_LIBRARY_DIR);
  SKIP_UNLESS_BOUND(platform);
  const auto clear_text =
      platform.Symbol<decltype(&PlxAct_CreateCameraClearPrePosText)>("PlxAct_CreateCameraClearPrePosText");
  ASSERT_TRUE(clear_text);
  const std::map<int32_t, int32_t> channels{{7, 12}};
  const TMonitorCamera camera_on = [](int32_t output) { return output == 12 ? 5 : 0; };
  const TMediaChannelID channel{70, u"Dome", 7};

  CActPlavikAction wrapped("", clear_text(&channel, 4), true);
  ASSERT_EQ(wrapped.GetTypeId(), 8192 + 1145);
  std::unique_ptr<CAction> native(TranslateVirtualPTZAction(&wrapped, &channels, camera_on));
  const auto* clear = dynamic_cast<CActCameraClearPrePosText*>(native.get());
  ASSERT_NE(clear, nullptr);
  EXPECT_EQ(clear->VideoInput(), 5);
  EXPECT_EQ(clear->Position(), 4);

  // The actions with the camera alone: (export, code, native action).
  const struct {
    const char* create;
    int32_t code;
    std::string native;
  } cases[] = {{"PlxAct_CreateAutoFocusOn", 1151, "CameraAutoFocusOn"},
               {"PlxAct_CreateAutoFocusOff", 1152, "CameraAutoFocusOff"},
               {"PlxAct_CreateCameraLightOff", 1121, "CameraLightOff"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.create);
    const auto create = platform.Symbol<decltype(&PlxAct_CreateAutoFocusOn)>(c.create);
    ASSERT_TRUE(create);
    CActPlavikAction action("", create(&channel), true);
    ASSERT_EQ(action.GetTypeId(), 8192 + c.code);
    native.reset(TranslateVirtualPTZAction(&action, &channels, camera_on));
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetName(), c.native);
    EXPECT_EQ(native->GetVideoInput(), 5);
  }
}

// The library's pan, iris, light, speed, preset, text and tour actions on
// channel 7 (monitor 12, which shows camera 5).
TEST(VirtualPTZChannels, TheLibrarysPanIrisTextAndTourActionsSteerTheCameraOnTheMonitor) {
  PlatformLibrary platform(PLX_REAL_LIBRARY_DIR);
  SKIP_UNLESS_BOUND(platform);
  const std::map<int32_t, int32_t> channels{{7, 12}};
  const TMonitorCamera camera_on = [](int32_t output) { return output == 12 ? 5 : 0; };
  const TMediaChannelID channel{70, u"Dome", 7};
  const auto native_of = [&](PlxAction* action, int32_t code) {
    CActPlavikAction wrapped("", action, true);
    EXPECT_EQ(wrapped.GetTypeId(), 8192 + code);
    return std::unique_ptr<CAction>(TranslateVirtualPTZAction(&wrapped, &channels, camera_on));
  };

  // The actions with the camera alone or with a number: (export, code, native action, number).
  const struct {
    const char* create;
    int32_t code;
    std::string native;
    int32_t number;
  } cases[] = {{"PlxAct_CreatePanLeft", 1102, "PanLeft", 3},       {"PlxAct_CreatePanAuto", 1150, "PanAuto", 2},
               {"PlxAct_CreatePrePosSave", 1139, "PrePosSave", 6}, {"PlxAct_CreateIrisOpen", 1113, "IrisOpen", 0},
               {"PlxAct_CreateCameraLightOn", 1120, "CameraLightOn", 0},
               {"PlxAct_CreateFastSpeedOn", 1126, "FastetModeOn", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.create);
    std::unique_ptr<CAction> native;
    if (c.number != 0) {
      const auto create = platform.Symbol<decltype(&PlxAct_CreatePanLeft)>(c.create);
      ASSERT_TRUE(create);
      native = native_of(create(&channel, c.number), c.code);
    } else {
      const auto create = platform.Symbol<decltype(&PlxAct_CreateIrisOpen)>(c.create);
      ASSERT_TRUE(create);
      native = native_of(create(&channel), c.code);
    }
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->GetName(), c.native);
    EXPECT_EQ(native->GetVideoInput(), 5);
    if (c.number != 0) {
      EXPECT_EQ(native->GetValue(), c.number);
    }
  }

  const auto set_text = platform.Symbol<decltype(&PlxAct_CreateSetCameraText)>("PlxAct_CreateSetCameraText");
  const auto tour = platform.Symbol<decltype(&PlxAct_CreateCameraTourStart)>("PlxAct_CreateCameraTourStart");
  ASSERT_TRUE(set_text && tour);
  std::unique_ptr<CAction> native = native_of(set_text(&channel, "G\xC3\xA4te"), 1143);
  auto* text = dynamic_cast<CActCameraSetCameraText*>(native.get());
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetVideoInput(), 5);
  EXPECT_EQ(text->Text(), "G\xC3\xA4te");
  native = native_of(tour(&channel, 2, "R\xC3\xBCnde"), 1118);
  auto* start = dynamic_cast<CActCameraTourStart*>(native.get());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->GetValue(), 2);
  EXPECT_EQ(start->TourName(), "R\xC3\xBCnde");
}

// The test build's handles are the stand-in's: its actions with texts.
TEST(VirtualPTZChannels, PlatformTextsReachTheNativeActionAsUtf8) {
  PlatformLibrary platform(PLX_TEST_LIBRARY_DIR);
  SKIP_UNLESS_BOUND(platform);
  const MrvResourceRecord channel{0, nullptr, 7};
  MRVACTIONHANDLE tour = MrvAct_CreateCameraTourStart(&channel, 2, u"R\u00fcnde");
  std::unique_ptr<CAction> native(PlxPTZActionToAction(tour, 9));
  auto* start = dynamic_cast<CActCameraTourStart*>(native.get());
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(start->GetVideoInput(), 9);
  EXPECT_EQ(start->GetValue(), 2);
  EXPECT_EQ(start->TourName(), "R\u00fcnde");
  MrvAct_CloseHandle(tour);

  MRVACTIONHANDLE text = MrvAct_CreateSetCameraText(&channel, 0, u"Gate \u20ac");
  native.reset(PlxPTZActionToAction(text, 9));
  const auto* set = dynamic_cast<CActCameraSetCameraText*>(native.get());
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Text(), "Gate \u20ac");
  MrvAct_CloseHandle(text);

  MRVACTIONHANDLE raw = MrvAct_CreateCameraRAWOutput(&channel, 0, nullptr);
  native.reset(PlxPTZActionToAction(raw, 9));
  ASSERT_NE(native, nullptr) << "no text decodes as an empty one";
  MrvAct_CloseHandle(raw);
}

}  // namespace
