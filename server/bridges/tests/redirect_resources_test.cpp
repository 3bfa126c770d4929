// The redirection tables: their changes, the forward pass over an action, the
// back pass over both foreign products' actions (the recording product's
// stand-in, the test build of the platform's library and its seeded build), the monitor groups
// and the printed tables.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/debug_out.h"
#include "base/tests/test_support.h"
#include "messages/actions/actions.h"
#include "mrv_actions.h"
#include "platform/actions/include/plx_actions.h"
#include "server/bridges/plx_bridge_calls.h"
#include "server/bridges/redirect_resources.h"
#include "server/bridges/tests/platform_library.h"

using namespace TaviAPI_Namespace;

namespace {

// Counts the accessor calls of each kind.
class CountingAction : public CAction {
 public:
  CountingAction(int32_t video_input, int32_t video_output, int32_t input_contact, int32_t output_contact)
      : CAction(4, 100), Numbers{video_input, video_output, input_contact, output_contact} {}
  bool Write(CTaviTransferBuffer&, int32_t&, int32_t&) override { return false; }
  int32_t GetVideoInput() override { return Get(0); }
  int32_t GetVideoOutput() override { return Get(1); }
  int32_t GetInputContact() override { return Get(2); }
  int32_t GetOutputContact() override { return Get(3); }
  void SetVideoInput(int32_t n) override { Set(0, n); }
  void SetVideoOutput(int32_t n) override { Set(1, n); }
  void SetInputContact(int32_t n) override { Set(2, n); }
  void SetOutputContact(int32_t n) override { Set(3, n); }

  int32_t Numbers[4];
  int Gets[4] = {};
  int Sets[4] = {};

 private:
  int32_t Get(int i) {
    ++Gets[i];
    return Numbers[i];
  }
  void Set(int i, int32_t n) {
    ++Sets[i];
    Numbers[i] = n;
  }
};

std::string Printed(TRedirectResources& tables) {
  const int32_t mask = DebugOutLevelMask.load();
  DebugOutLevelMask.store(0xFF);
  SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
  test_support::FdCapture capture(1);
  tables.PrintRedirections();
  fflush(stdout);
  const std::string text = capture.Finish();
  DebugOutLevelMask.store(mask);
  return text;
}

std::string Section(const char* name, std::vector<std::pair<int, int>> entries) {
  char line[64];
  snprintf(line, sizeof line, "  %s: (%d entries)\n", name, static_cast<int>(entries.size()));
  std::string text = line;
  for (auto [from, to] : entries) {
    snprintf(line, sizeof line, "    %5d -> %5d\n", from, to);
    text += line;
  }
  return text;
}

// The number in a foreign action's resource record.
int32_t RecordNumber(bool (*get)(MRVACTIONHANDLE, void**), MRVACTIONHANDLE handle) {
  void* record = nullptr;
  if (!get(handle, &record) || record == nullptr) return -1;
  return static_cast<const int32_t*>(record)[3];
}

MRVACTIONHANDLE MrvAction(int32_t code, std::vector<int32_t> values) {
  return MrvActTest_Create(code, values.data(), static_cast<int32_t>(values.size()));
}

constexpr int32_t kViewerConnectLive = 25;  // video input, video output
constexpr int32_t kSetDigitalOutput = 40;   // output contact, value

TEST(RedirectTables, ChangesAndThePrintedTables) {
  using Call = std::tuple<int32_t, int32_t, int32_t>;
  struct Case {
    std::vector<Call> calls;
    std::string inputs;  // the video input section
    std::string others;  // the four other sections
  };
  const std::string none = Section("video outputs", {}) + Section("input contacts", {}) +
                           Section("output contacts", {}) + Section("monitor groups", {});
  const Case cases[] = {
      {{{2, 1, 3}}, Section("video inputs", {{1, 3}}), none},
      {{{2, 1, 3}, {2, 1, 4}}, Section("video inputs", {{1, 4}}), none},
      {{{2, 1, 3}, {2, 1, 1}}, Section("video inputs", {}), none},
      {{{2, 9, 9}}, Section("video inputs", {}), none},
      {{{2, 1, 3}, {2, 40000, 2}, {2, 0, 0}}, Section("video inputs", {}), none},
      {{{2, 1, 3}, {2, 0, 7}}, Section("video inputs", {{1, 3}}), none},
      {{{2, 1, 3}, {5, 2, 3}, {-1, 2, 3}, {5, 0, 0}}, Section("video inputs", {{1, 3}}), none},
      {{{2, 12345, -2}, {2, -5, 6}}, Section("video inputs", {{-5, 6}, {12345, -2}}), none},
      {{{0, 1, 2}, {1, 3, 4}, {3, 5, 6}, {4, 7, 8}},
       Section("video inputs", {}),
       Section("video outputs", {{5, 6}}) + Section("input contacts", {{1, 2}}) + Section("output contacts", {{3, 4}}) +
           Section("monitor groups", {{7, 8}})},
  };
  for (const Case& c : cases) {
    TRedirectResources tables;
    for (auto [kind, from, to] : c.calls) tables.SetRedirection(kind, from, to);
    EXPECT_EQ(Printed(tables), "redirected resources:\n" + c.inputs + c.others) << testing::PrintToString(c.calls);
  }
}

// A reference-counted action, released at the end of the scope.
template <class T>
struct Held {
  explicit Held(T* p) : action(p) {}
  ~Held() { action->Release(); }
  T* operator->() const { return action; }
  T* action;
};

TEST(RedirectTables, TheForwardPassTouchesOnlyKindsWithEntries) {
  TRedirectResources tables;
  Held untouched(new CountingAction(1, 2, 3, 4));
  tables.RedirectAction(*untouched.action);
  EXPECT_EQ(std::vector<int>(untouched->Gets, untouched->Gets + 4), (std::vector<int>{0, 0, 0, 0}));

  tables.SetRedirection(TRedirectResources::KIND_VIDEO_INPUT, 1, 3);
  tables.SetRedirection(TRedirectResources::KIND_OUTPUT_CONTACT, 9, 10);
  tables.SetRedirection(TRedirectResources::KIND_MONITOR_GROUP, 2, 5);
  Held action(new CountingAction(1, 2, 3, 4));
  tables.RedirectAction(*action.action);
  EXPECT_EQ(std::vector<int32_t>(action->Numbers, action->Numbers + 4), (std::vector<int32_t>{3, 2, 3, 4}))
      << "a monitor group entry changes no number";
  EXPECT_EQ(std::vector<int>(action->Gets, action->Gets + 4), (std::vector<int>{1, 0, 0, 1}));
  EXPECT_EQ(std::vector<int>(action->Sets, action->Sets + 4), (std::vector<int>{1, 0, 0, 1}))
      << "the setter runs even when the number stays";
  Held without(new CountingAction(0, 0, 0, 0));
  tables.RedirectAction(*without.action);
  EXPECT_EQ(std::vector<int>(without->Sets, without->Sets + 4), (std::vector<int>{0, 0, 0, 0})) << "0 is no resource";

  // No chains: 1 -> 3 and 3 -> 9 take 1 to 3.
  tables.SetRedirection(TRedirectResources::KIND_VIDEO_INPUT, 3, 9);
  Held cross(new CActCrossSwitch(1, 2, 0));
  tables.RedirectAction(*cross.action);
  EXPECT_EQ(cross->GetVideoInput(), 3);
}

TEST(RedirectTables, TheForwardPassFollowsEveryChangeOfTheTables) {
  using R = TRedirectResources;
  struct Step {
    int32_t kind;
    int32_t from;
    int32_t to;
    std::vector<int32_t> numbers;  // of CountingAction(1, 2, 3, 4) afterwards
  };
  const Step steps[] = {
      {R::KIND_MONITOR_GROUP, 1, 7, {1, 2, 3, 4}},
      {R::KIND_VIDEO_OUTPUT, 2, 8, {1, 8, 3, 4}},
      {R::KIND_INPUT_CONTACT, 3, 9, {1, 8, 9, 4}},
      {R::KIND_VIDEO_OUTPUT, 2, 2, {1, 2, 9, 4}},  // one entry removed
      {R::KIND_INPUT_CONTACT, 0, 0, {1, 2, 3, 4}},  // a kind cleared
      {R::KIND_OUTPUT_CONTACT, 4, 6, {1, 2, 3, 6}},
      {R::KIND_VIDEO_INPUT, 1, 5, {5, 2, 3, 6}},
      {R::KIND_OUTPUT_CONTACT, 4, 4, {5, 2, 3, 4}},
      {R::KIND_VIDEO_INPUT, 0, 0, {1, 2, 3, 4}},
      {R::KIND_VIDEO_INPUT, 1, 2, {2, 2, 3, 4}},
  };
  TRedirectResources tables;
  int n = 0;
  for (const Step& step : steps) {
    ++n;
    tables.SetRedirection(step.kind, step.from, step.to);
    Held action(new CountingAction(1, 2, 3, 4));
    tables.RedirectAction(*action.action);
    EXPECT_EQ(std::vector<int32_t>(action->Numbers, action->Numbers + 4), step.numbers) << "step " << n;
  }
}

TEST(RedirectTables, MonitorGroups) {
  TRedirectResources tables;
  EXPECT_EQ(tables.RedirectMonitorGroup(1), 1);
  tables.SetRedirection(TRedirectResources::KIND_MONITOR_GROUP, 1, 2);
  EXPECT_EQ(tables.RedirectMonitorGroup(1), 2);
  EXPECT_EQ(tables.RedirectMonitorGroup(2), 2);
  tables.SetRedirection(TRedirectResources::KIND_MONITOR_GROUP, 1, 1);
  EXPECT_EQ(tables.RedirectMonitorGroup(1), 1);
}

TEST(RedirectTables, RecordingProductActionsComeBackThroughTheBackTables) {
  TRedirectResources tables;
  // 3 -> 7 and 5 -> 7: the highest source takes 7 back.
  tables.SetRedirection(TRedirectResources::KIND_VIDEO_INPUT, 3, 7);
  tables.SetRedirection(TRedirectResources::KIND_VIDEO_INPUT, 5, 7);
  tables.SetRedirection(TRedirectResources::KIND_OUTPUT_CONTACT, 5, 7);
  MRVACTIONHANDLE viewer = MrvAction(kViewerConnectLive, {7, 8});
  tables.BackRedirectMrvAction(viewer);
  EXPECT_EQ(RecordNumber(MrvAct_GetVideoInput, viewer), 5);
  EXPECT_EQ(RecordNumber(MrvAct_GetVideoOutput, viewer), 8) << "no video output entries";
  MrvAct_CloseHandle(viewer);

  MRVACTIONHANDLE contact = MrvAction(kSetDigitalOutput, {7, 1});
  tables.BackRedirectMrvAction(contact);
  EXPECT_EQ(RecordNumber(MrvAct_GetOutputContact, contact), 5);
  MrvAct_CloseHandle(contact);

  // Without 5 the back table is rebuilt: 7 goes back to 3.
  tables.SetRedirection(TRedirectResources::KIND_VIDEO_INPUT, 5, 5);
  viewer = MrvAction(kViewerConnectLive, {7, 8});
  tables.BackRedirectMrvAction(viewer);
  EXPECT_EQ(RecordNumber(MrvAct_GetVideoInput, viewer), 3);
  MrvAct_CloseHandle(viewer);
  tables.BackRedirectMrvAction(nullptr);
}

TEST(RedirectTables, PlatformActionsCallTheSetterOnlyForAChange) {
  PlatformLibrary platform(PLX_TEST_LIBRARY_DIR);
  SKIP_UNLESS_BOUND(platform);
  const auto create = platform.Symbol<MRVACTIONHANDLE (*)(int32_t, const int32_t*, int32_t)>("PlxActTest_Create");
  const auto setter_calls = platform.Symbol<int32_t (*)()>("PlxActTest_SetterCalls");
  const auto make = [&](std::vector<int32_t> values) {
    return create(1000 + kViewerConnectLive, values.data(), static_cast<int32_t>(values.size()));
  };
  TRedirectResources tables;
  tables.SetRedirection(TRedirectResources::KIND_VIDEO_INPUT, 3, 7);
  const int32_t before = setter_calls();
  MRVACTIONHANDLE other = make({9, 8});
  tables.BackRedirectPlxAction(other);
  EXPECT_EQ(setter_calls(), before) << "video input 9 has no back entry";
  EXPECT_EQ(RecordNumber(MrvAct_GetVideoInput, other), 9);
  MrvAct_CloseHandle(other);

  MRVACTIONHANDLE channel = make({7, 8});
  tables.BackRedirectPlxAction(channel);
  EXPECT_EQ(setter_calls(), before + 1);
  EXPECT_EQ(RecordNumber(MrvAct_GetVideoInput, channel), 3);
  MrvAct_CloseHandle(channel);
}

// The platform's records are TMediaChannelID: the number at byte 16 changes,
// the id and the name stay.
TEST(RedirectTables, PlatformRecordsOfTheLibraryKeepTheirIdAndName) {
  PlatformLibrary platform(PLX_SEEDED_LIBRARY_DIR);
  SKIP_UNLESS_BOUND(platform);
  const auto create = platform.Symbol<void* (*)(const char16_t*)>("Plavik_Action_CreateActionByName");
  const auto set = platform.Symbol<bool (*)(void*, const char16_t*, const TPlxValueRecord*)>(
      "Plavik_Action_SetParameterByName");
  const auto close = platform.Symbol<bool (*)(void*)>("PlxAct_CloseHandle");
  ASSERT_TRUE(create && set && close);
  void* zoom = create(u"ZoomIn");
  TPlxValueRecord camera{};
  camera.Type = pvtMediaChannel;
  camera.Value.MediaChannel = {12, u"Gate camera", 9};
  ASSERT_TRUE(set(zoom, u"Camera", &camera));

  TRedirectResources tables;
  tables.SetRedirection(TRedirectResources::KIND_VIDEO_INPUT, 4, 9);
  tables.BackRedirectPlxAction(zoom);
  void* record = nullptr;
  ASSERT_TRUE(PlxBridgeCalls()->GetVideoInput(zoom, &record));
  ASSERT_NE(record, nullptr);
  const auto* channel = static_cast<const TMediaChannelID*>(record);
  EXPECT_EQ(channel->number, 4);
  EXPECT_EQ(channel->id, 12);
  EXPECT_EQ(std::u16string(channel->name), u"Gate camera");
  tables.BackRedirectPlxAction(zoom);
  EXPECT_EQ(static_cast<const TMediaChannelID*>(record)->number, 4) << "4 has no back entry";
  EXPECT_TRUE(close(zoom));
}

}  // namespace
