// The media channel ID patchers over the action texts of a setup, with the
// real platform action library offered through HALCYRA_LIB_DIR.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "compat/com/com.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/registry/patchers/action_library.h"
#include "platform/dbi/registry/patchers/action_patchers.h"
#include "platform/dbi/registry/setup/record_lists.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

// Match templates of catalogue actions: one VideoInput channel, two of
// them, one VideoOutput.
std::u16string External(int64_t id) {
  return u"@ ActivateExternalProcess (Channel: { " + AnsiToWide(std::to_string(id)) + u", 3, \"Gate\" })";
}
std::u16string Failover(int64_t primary, int64_t secondary) {
  return u"@ IPCamFailoverNotification (PrimaryChannel: { " + AnsiToWide(std::to_string(primary)) +
         u", 1, \"A\" }, SecondaryChannel: { " + AnsiToWide(std::to_string(secondary)) + u", 2, \"B\" })";
}
std::u16string CycleNext(int64_t id) {
  return u"@ CameraCycleNext (Viewer: { " + AnsiToWide(std::to_string(id)) + u", 4, \"Wall\" })";
}

// A match action parsed through the library, held for the scope.
class Parsed {
 public:
  explicit Parsed(const std::u16string& text)
      : object_(PlxActionLibrary().CreateIPlxMatchActionFromTextBuffer(text.data(), static_cast<int32_t>(text.size()))) {
    if (object_ != nullptr) object_->lpVtbl->AddRef(object_);
  }
  ~Parsed() {
    if (object_ != nullptr) object_->lpVtbl->Release(object_);
  }
  bool ok() const { return object_ != nullptr; }
  // The channel parameter's ID, name and number.
  TMediaChannelID Channel(const char16_t* name, std::u16string& channel_name) const {
    TMediaChannelID value{};
    EXPECT_TRUE(object_->lpVtbl->GetMediaChannelParameter(object_, name, &value)) << WideToUtf8(name);
    channel_name = value.name != nullptr ? value.name : u"";
    return value;
  }
  int64_t Id(const char16_t* name) const {
    std::u16string ignored;
    return Channel(name, ignored).id;
  }
  // "@" and the text form of the action the template makes.
  std::u16string PatchedForm() const {
    PlxAction* action = object_->lpVtbl->CreateActionFromTemplate(object_);
    BSTR text = nullptr;
    action->lpVtbl->StoreToTextBufferW(action, &text);
    std::u16string result = u"@" + std::u16string(text);
    SysFreeString(text);
    action->lpVtbl->Release(action);
    return result;
  }

 private:
  PlxAction* object_;
};

// The action library's count of live objects.
int32_t LiveActionObjects() {
  PlxActionLibrary();
  void* module = dlopen(PLX_ACTIONS_LIBRARY_DIR "/libPlxActions.so", RTLD_NOW | RTLD_NOLOAD);
  EXPECT_NE(module, nullptr);
  auto count = reinterpret_cast<int32_t (*)()>(dlsym(module, "Plavik_Action_GetNumberOfOpenHandles"));
  const int32_t live = count != nullptr ? count() : -1;
  dlclose(module);
  return live;
}

class SetupActionPatchersTest : public SetupTest {
 protected:
  static void SetUpTestSuite() { setenv("HALCYRA_LIB_DIR", PLX_ACTIONS_LIBRARY_DIR, 1); }
  static void TearDownTestSuite() { unsetenv("HALCYRA_LIB_DIR"); }

  Guid NewRule(int32_t order) {
    Guid rule = NewRecordGuid;
    EXPECT_EQ(setup->SetBehaviouralRuleSettings(rule, order, u"Rule"), srOk);
    return rule;
  }
  Guid NewReaction(const Guid& rule, const std::u16string& text, int32_t order = -1) {
    Guid reaction = NewRecordGuid;
    EXPECT_EQ(setup->SetBehaviouralRuleReactionSettings(rule, reaction, 1, order, text.c_str()), srOk);
    return reaction;
  }
  std::u16string Text(const Guid& entry) { return Node(entry)->ReadWideStringValue("Value"); }
  void ClearMarks() { setup->Root()->ClearModified(); }
  bool AnyMark() { return setup->Root()->Modified() || setup->Root()->SubNodeModified(); }
};

TEST_F(SetupActionPatchersTest, OffsetMovesThePositiveIDs) {
  const Guid rule = NewRule(0);
  const Guid seven = NewReaction(rule, External(7));
  const Guid three = NewReaction(rule, External(3));
  const Guid zero = NewReaction(rule, External(0));
  const Guid negative = NewReaction(rule, External(-4));
  ClearMarks();

  EXPECT_EQ(setup->PatchMediaChannelIDActionsByOffset(-5), srOk);

  const Parsed patched(Text(seven));
  ASSERT_TRUE(patched.ok());
  std::u16string name;
  const TMediaChannelID channel = patched.Channel(u"Channel", name);
  EXPECT_EQ(channel.id, 2);
  EXPECT_EQ(channel.number, 3);
  EXPECT_EQ(name, u"Gate");
  // "@" directly followed by the library's text of the changed action.
  EXPECT_EQ(Text(seven), Parsed(External(2)).PatchedForm());
  EXPECT_EQ(Text(seven).substr(0, 2), u"@A");
  EXPECT_TRUE(Node(seven)->Modified());
  EXPECT_EQ(Parsed(Text(three)).Id(u"Channel"), -2);
  EXPECT_EQ(Text(zero), External(0));
  EXPECT_EQ(Text(negative), External(-4));
  EXPECT_FALSE(Node(zero)->Modified());
  EXPECT_FALSE(Node(negative)->Modified());
}

TEST_F(SetupActionPatchersTest, OffsetWrapsAt64Bits) {
  const Guid rule = NewRule(0);
  const Guid entry = NewReaction(rule, External(INT64_MAX));
  EXPECT_EQ(setup->PatchMediaChannelIDActionsByOffset(1), srOk);
  EXPECT_EQ(Parsed(Text(entry)).Id(u"Channel"), INT64_MIN);
}

TEST_F(SetupActionPatchersTest, ListPatchMapsEachParameterOnceFromItsOldID) {
  const Guid rule = NewRule(0);
  const Guid ten = NewReaction(rule, External(10));
  const Guid twenty = NewReaction(rule, External(20));
  const Guid both = NewReaction(rule, Failover(10, 20));
  const Guid viewer = NewReaction(rule, CycleNext(10));
  // No qualifying parameter: the exact text stays, spacing included.
  const std::u16string spaced = u"@  CameraCycleNext   (Viewer: {10,4,\"Wall\"}  )";
  const Guid untouched = NewReaction(rule, spaced);
  const Guid unparsable = NewReaction(rule, u"this is no action (");
  ASSERT_TRUE(Parsed(spaced).ok());
  ASSERT_FALSE(Parsed(u"this is no action (").ok());
  ClearMarks();
  const int32_t live = LiveActionObjects();

  const int64_t old_ids[] = {10, 20};
  const int64_t new_ids[] = {20, 30};
  EXPECT_EQ(setup->PatchMediaChannelIDActionsByList(old_ids, new_ids, 2), srOk);

  EXPECT_EQ(Parsed(Text(ten)).Id(u"Channel"), 20);
  EXPECT_EQ(Parsed(Text(twenty)).Id(u"Channel"), 30);
  {
    const Parsed pair(Text(both));
    EXPECT_EQ(pair.Id(u"PrimaryChannel"), 20);
    EXPECT_EQ(pair.Id(u"SecondaryChannel"), 30);
  }
  EXPECT_EQ(Text(viewer), CycleNext(10));
  EXPECT_EQ(Text(untouched), spaced);
  EXPECT_EQ(Text(unparsable), u"this is no action (");
  EXPECT_FALSE(Node(viewer)->Modified());
  EXPECT_FALSE(Node(untouched)->Modified());
  EXPECT_FALSE(Node(unparsable)->Modified());
  // Every object the patch made is gone again.
  EXPECT_EQ(LiveActionObjects(), live);
}

TEST_F(SetupActionPatchersTest, ListPatchKeepsTheFirstMappingOfAnID) {
  const Guid rule = NewRule(0);
  const Guid ten = NewReaction(rule, External(10));
  const Guid other = NewReaction(rule, External(11));
  const int64_t old_ids[] = {10, 10};
  const int64_t new_ids[] = {20, 99};
  EXPECT_EQ(setup->PatchMediaChannelIDActionsByList(old_ids, new_ids, 2), srOk);
  EXPECT_EQ(Parsed(Text(ten)).Id(u"Channel"), 20);
  EXPECT_EQ(Text(other), External(11));
}

TEST_F(SetupActionPatchersTest, ListPatchWithoutATablePatchesNothing) {
  const Guid rule = NewRule(0);
  const Guid ten = NewReaction(rule, External(10));
  ClearMarks();
  const int64_t old_ids[] = {10};
  const int64_t new_ids[] = {20};
  struct Case {
    const int64_t* old_ids;
    const int64_t* new_ids;
    int32_t count;
  };
  for (const Case& c : {Case{old_ids, new_ids, 0}, Case{nullptr, new_ids, 1}, Case{old_ids, nullptr, 1},
                        Case{old_ids, new_ids, -1}}) {
    EXPECT_EQ(setup->PatchMediaChannelIDActionsByList(c.old_ids, c.new_ids, c.count), srMissing) << c.count;
    EXPECT_FALSE(AnyMark());
    EXPECT_EQ(Text(ten), External(10));
  }
}

TEST_F(SetupActionPatchersTest, AnIDPatchedToItsOwnNumberLeavesTheTextAlone) {
  const Guid rule = NewRule(0);
  // Spaced unlike the library's rendering, so a rewrite would show.
  const std::u16string spaced = u"@  ActivateExternalProcess  (Channel: {5,3,\"Gate\"})";
  ASSERT_TRUE(Parsed(spaced).ok());
  const Guid entry = NewReaction(rule, spaced);
  ClearMarks();
  EXPECT_EQ(setup->PatchMediaChannelIDActionsByOffset(0), srOk);
  const int64_t old_ids[] = {5, 6};
  const int64_t new_ids[] = {5, 7};
  EXPECT_EQ(setup->PatchMediaChannelIDActionsByList(old_ids, new_ids, 2), srOk);
  EXPECT_EQ(Text(entry), spaced);
  EXPECT_FALSE(AnyMark());
}

// Records the IDs it is handed, changing nothing.
class RecordingPatcher : public TActionPatcherBase {
 public:
  RecordingPatcher() : TActionPatcherBase(kMediaChannelValueTypes, kMediaChannelDomains) {}
  bool PatchParameter(TMediaChannelID& value) override {
    ids.push_back(value.id);
    return false;
  }
  std::vector<int64_t> ids;
};

TEST_F(SetupActionPatchersTest, TheWalkVisitsTheListsInItsOrder) {
  // Made out of order: the walk must sort by "Order" where lists have one.
  Guid event = NewRecord("/System/Events");
  Node(event)->WriteInt32("Order", 0);
  Guid task = NewRecordGuid;
  int32_t task_order = 0;
  ASSERT_EQ(setup->SetRecordingTaskSettings(event, task, task_order, 0, 0, u"Task"), srOk);
  Guid entry = NewRecordGuid;
  int32_t order = 1;
  ASSERT_EQ(setup->SetEventOnStopActionSettings(event, entry, order, External(16).c_str()), srOk);
  entry = NewRecordGuid;
  order = 0;
  ASSERT_EQ(setup->SetEventOnStopActionSettings(event, entry, order, External(15).c_str()), srOk);
  entry = NewRecordGuid;
  order = 0;
  ASSERT_EQ(setup->SetEventOnStartActionSettings(event, entry, order, External(14).c_str()), srOk);
  entry = NewRecordGuid;
  ASSERT_EQ(setup->SetEventStopByActionSettings(event, entry, External(13).c_str()), srOk);
  entry = NewRecordGuid;
  ASSERT_EQ(setup->SetEventStartByActionSettings(event, entry, External(12).c_str()), srOk);
  entry = NewRecordGuid;
  order = 0;
  ASSERT_EQ(setup->SetEventOnStartActionSettings(task, entry, order, External(11).c_str()), srOk);
  entry = NewRecordGuid;
  ASSERT_EQ(setup->SetEventStartByActionSettings(task, entry, External(10).c_str()), srOk);

  Guid filter = NewRecordGuid;
  int32_t filter_order = 0;
  ASSERT_EQ(setup->SetBlockingFilterSettings(filter, true, filter_order, u"Filter"), srOk);
  entry = NewRecordGuid;
  order = 0;
  ASSERT_EQ(setup->SetBlockingFilterFilterActionSettings(filter, entry, 1, order, External(9).c_str()), srOk);
  entry = NewRecordGuid;
  order = 0;
  ASSERT_EQ(setup->SetBlockingFilterDeactivateBySettings(filter, entry, 1, order, External(8).c_str()), srOk);
  entry = NewRecordGuid;
  order = 0;
  ASSERT_EQ(setup->SetBlockingFilterActivateBySettings(filter, entry, 1, order, External(7).c_str()), srOk);

  // The second rule by "Order" comes first in the tree.
  const Guid second = NewRule(1);
  NewReaction(second, External(6));
  const Guid first = NewRule(0);
  entry = NewRecordGuid;
  ASSERT_EQ(setup->SetBehaviouralRuleTriggerSettings(first, entry, 1, Failover(4, 5).c_str()), srOk);
  NewReaction(first, External(3), 1);
  NewReaction(first, External(2), 0);

  RecordingPatcher patcher;
  patcher.PatchSetup(*setup);
  const std::vector<int64_t> walk{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(patcher.ids, walk);
}

TEST_F(SetupActionPatchersTest, AValueOfAnotherTypeEndsTheWalkWithThePatchedTextsKept) {
  const Guid rule = NewRule(0);
  const Guid reaction = NewReaction(rule, External(7));
  Guid event = NewRecord("/System/Events");
  Node(event)->WriteInt32("Order", 0);
  Guid entry = NewRecordGuid;
  ASSERT_EQ(setup->SetEventStartByActionSettings(event, entry, External(7).c_str()), srOk);
  Node(entry)->WriteInt32("Value", 5);
  Guid later = NewRecordGuid;
  ASSERT_EQ(setup->SetEventStopByActionSettings(event, later, External(7).c_str()), srOk);

  ExpectRegistryError([&] { setup->PatchMediaChannelIDActionsByOffset(1); }, 5,
                      "Cannot cast a value of ntInt32 to ntWideString during read.");
  EXPECT_EQ(Parsed(Text(reaction)).Id(u"Channel"), 8);
  EXPECT_EQ(Text(later), External(7));
}

TEST_F(SetupActionPatchersTest, EntriesThatHoldNoTextAreSkipped) {
  const Guid rule = NewRule(0);
  Guid empty = NewReaction(rule, u"");
  Guid absent = NewReaction(rule, External(7));
  Node(absent)->DeleteValue("Value");
  ClearMarks();
  TMediaChannelOffsetPatcher patcher(1);
  // An unknown GUID among the entries is passed over too.
  patcher.PatchRecords(*setup, {TestGuid(77), empty, absent});
  EXPECT_FALSE(AnyMark());
}

// Both operations without the library, each in a process of its own so that
// no earlier binding is seen.
TEST_F(SetupActionPatchersTest, WithoutTheLibraryNothingIsPatched) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::filesystem::path empty_folder =
      std::filesystem::temp_directory_path() / ("plx_no_actions_" + std::to_string(getpid()));
  std::filesystem::create_directories(empty_folder);
  // With an action entry, and in a setup that holds none.
  const auto run = [&](bool by_list, bool entry) {
    setenv("HALCYRA_LIB_DIR", empty_folder.c_str(), 1);
    const Guid rule = NewRule(0);
    const Guid reaction = NewReaction(rule, External(10));
    if (!entry) Node(rule)->RemoveFromParent();
    setup->Root()->ClearModified();
    const int64_t old_ids[] = {10};
    const int64_t new_ids[] = {20};
    try {
      if (by_list) {
        setup->PatchMediaChannelIDActionsByList(old_ids, new_ids, 1);
      } else {
        setup->PatchMediaChannelIDActionsByOffset(1);
      }
      std::exit(1);
    } catch (const ZantorException& e) {
      const std::string expected = "PlxActions library not available: " + empty_folder.string() + "/libPlxActions.so";
      if (e.Message().rfind(expected, 0) != 0 || e.ErrorCode() != 0 || e.ClassValue() != 0) std::exit(2);
    }
    if (setup->Root()->Modified() || setup->Root()->SubNodeModified()) std::exit(3);
    if (entry && Node(reaction)->ReadWideStringValue("Value") != External(10)) std::exit(4);
    std::exit(0);
  };
  for (const bool entry : {true, false}) {
    EXPECT_EXIT(run(false, entry), ::testing::ExitedWithCode(0), "") << entry;
    EXPECT_EXIT(run(true, entry), ::testing::ExitedWithCode(0), "") << entry;
  }
  std::filesystem::remove_all(empty_folder);
}

}  // namespace
}  // namespace Zantor
