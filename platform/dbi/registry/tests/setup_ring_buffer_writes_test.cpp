// Ring buffer writes: pool and mode, the classic and the thinning stages from
// the caller's records, and the suppression of thinning; read back through
// the ring buffer readers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

// Drives the ring buffer writers of `setup` and checks two things: the values they leave under
// "/System/RingBuffers/<number>", with name, type and count, and what the matching readers return
// for them. Two free functions build the stage records, and the fixture looks up the ring node and
// compares stored values with a list. Value names carry the stage's position: no suffix, "1", "2"
// in the classic form, "A" and "B" in the thinning form. Several checks depend on order, because
// the suppression writer does nothing until its settings have been written once.
TPlxRingBufferClassicStage Classic(uint32_t size, int32_t depth, int32_t priority, bool auto_delete) {
  TPlxRingBufferClassicStage stage{};
  stage.Size = size;
  stage.DepthInMinutes = depth;
  stage.Priority = priority;
  stage.AutoDelete = auto_delete ? 1 : 0;
  return stage;
}

// Gives the numeric fields consecutive values, so that two fields swapped by the writer or the
// reader show up: a base of 10 gives depth 10, priority 11, shrink mode 12, frame distance 13 and
// picture 14. The braces zero the reserved bytes.
TPlxRingBufferFLTMStage FLTM(int32_t base, bool enabled) {
  TPlxRingBufferFLTMStage stage{};
  stage.Size = sizeof stage;
  stage.DepthInMinutes = base;
  stage.Priority = base + 1;
  stage.AutoDelete = 1;
  stage.FLTMEnabled = enabled ? 1 : 0;
  stage.KeepAudio = 1;
  stage.ShrinkMode = base + 2;
  stage.FrameDistance = base + 3;
  stage.NthPicture = base + 4;
  return stage;
}

class SetupRingBufferWritesTest : public SetupTest {
 protected:
  // Looks the node up without the create argument, so a ring the writer did not make is reported
  // here and comes back as null. EXPECT_NE does not end the test, which is why a test that has to
  // stop at that point asserts on the result again.
  const TPlxRegNode* Ring(const char* name) {
    const TPlxRegNode* ring = setup->GetNode(("/System/RingBuffers/" + std::string(name)).c_str());
    EXPECT_NE(ring, nullptr) << name;
    return ring;
  }

  // The names of the node's values.
  static std::vector<std::string> Names(const TPlxRegNode* node) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < node->ValueCount(); ++i) names.emplace_back(node->Value(i)->Name());
    return names;
  }

  // One expected value of a ring node. A bool is given as 0 or 1 in the number, so one list can
  // mix both types.
  struct Stored {
    const char* name;
    TPlxRegNodeType type;  // ntInt32 or ntBool
    int32_t number;
  };

  // The type is compared apart from the number, since a stored true and a stored 1 would both
  // compare equal to 1. ASSERT_NE leaves just this helper: the rest of the list is skipped, but
  // the calling test goes on.
  void ExpectStored(const TPlxRegNode* node, std::initializer_list<Stored> values) {
    for (const Stored& value : values) {
      const TPlxRegBase* stored = node->FindValue(value.name);
      ASSERT_NE(stored, nullptr) << value.name;
      EXPECT_EQ(stored->Type(), value.type) << value.name;
      const int32_t number = value.type == ntBool ? int32_t(node->ReadBool(value.name)) : node->ReadInt32(value.name);
      EXPECT_EQ(number, value.number) << value.name;
    }
  }
};

// A record whose Size differs from that of the first one is skipped, yet it keeps its place in the
// numbering: the third record is stored with the suffix "2", not "1".
TEST_F(SetupRingBufferWritesTest, ClassicRecordOfAnotherSizeIsPassedOver) {
  // Three records 16 bytes apart, the second claiming 20 bytes.
  const TPlxRingBufferClassicStage stages[] = {Classic(16, 100, 1, true), Classic(20, 200, 2, true),
                                               Classic(16, 300, 3, false)};
  EXPECT_EQ(setup->SetRingBufferClassicSettings(5, stages, 3), srOk);
  const TPlxRegNode* ring = Ring("5");
  ExpectStored(ring, {{"DepthInMinutes", ntInt32, 100},
                      {"Priority", ntInt32, 1},
                      {"AutoDelete", ntBool, 1},
                      {"DepthInMinutes2", ntInt32, 300},
                      {"Priority2", ntInt32, 3},
                      {"AutoDelete2", ntBool, 0}});
  // Two stored records with three values each. A seventh value would mean that something of the
  // skipped record had been written.
  EXPECT_EQ(ring->ValueCount(), 6);

  // Read back with the same numbers; the skipped stage has its default.
  TPlxRingBufferClassicStage read[3] = {};
  // Only the first element gets a Size; the reader takes the step for the whole array from it.
  read[0].Size = sizeof read[0];
  // False is the reader's answer when it has filled the records; true stands for a Size that is
  // too small.
  EXPECT_FALSE(setup->GetRingBufferClassicSettings(5, read, 3, 0));
  EXPECT_EQ(read[0].DepthInMinutes, 100);
  EXPECT_EQ(read[0].Priority, 1);
  EXPECT_EQ(read[0].AutoDelete, 1);
  // With a total of 0 the preset depth of stage i is 21600 * (i + 1), so the stage without stored
  // values reads 21600 * 2 = 43200.
  EXPECT_EQ(read[1].DepthInMinutes, 43200);
  EXPECT_EQ(read[1].Priority, 0);
  EXPECT_EQ(read[2].DepthInMinutes, 300);
  EXPECT_EQ(read[2].Priority, 3);
  EXPECT_EQ(read[2].AutoDelete, 0);
}

TEST_F(SetupRingBufferWritesTest, ClassicRecordsStepByTheFirstSize) {
  // Records of 24 bytes: the writer steps by 24, not by sizeof.
  std::vector<uint8_t> bytes(3 * 24, 0);
  for (uint32_t i = 0; i < 3; ++i) {
    // The three records differ in each field that is checked: depths 10, 20, 30, priorities 0, 1,
    // 2, and the deletion flag set in the middle one alone.
    const TPlxRingBufferClassicStage stage = Classic(24, int32_t(10 * (i + 1)), int32_t(i), i == 1);
    // Copies the 16 bytes of the struct to offsets 0, 24 and 48; the 8 bytes behind each stay
    // zero. A writer stepping by sizeof would look for the second record at offset 16, in that
    // zero filling, and "DepthInMinutes1" would not become 20.
    std::memcpy(bytes.data() + 24 * i, &stage, sizeof stage);
  }
  EXPECT_EQ(
      setup->SetRingBufferClassicSettings(1, reinterpret_cast<const TPlxRingBufferClassicStage*>(bytes.data()), 3),
      srOk);
  const TPlxRegNode* ring = Ring("1");
  ExpectStored(ring, {{"DepthInMinutes", ntInt32, 10},
                      {"DepthInMinutes1", ntInt32, 20},
                      {"AutoDelete1", ntBool, 1},
                      {"DepthInMinutes2", ntInt32, 30},
                      {"Priority2", ntInt32, 2}});
}

TEST_F(SetupRingBufferWritesTest, FLTMStagesAAndB) {
  // Stage A stores "FLTMEnabledA" true whatever its record holds.
  const TPlxRingBufferFLTMStage one = FLTM(10, false);
  EXPECT_EQ(setup->SetRingBufferFLTMSettings(2, &one, 1), srOk);
  const TPlxRegNode* ring = Ring("2");
  ExpectStored(ring, {{"FLTMEnabledA", ntBool, 1},
                      {"DepthInMinutesA", ntInt32, 10},
                      {"PriorityA", ntInt32, 11},
                      {"AutoDeleteA", ntBool, 1},
                      {"KeepAudioA", ntBool, 1},
                      {"ShrinkModeA", ntInt32, 12},
                      {"FrameDistanceA", ntInt32, 13},
                      {"NthPictureA", ntInt32, 14}});
  // Eight values make up one thinning stage, so two stages give the 16 expected further down.
  EXPECT_EQ(ring->ValueCount(), 8);

  // Five records: only A and B; B keeps its record's flag.
  const TPlxRingBufferFLTMStage five[] = {FLTM(100, false), FLTM(200, false), FLTM(300, true), FLTM(400, true),
                                          FLTM(500, true)};
  EXPECT_EQ(setup->SetRingBufferFLTMSettings(3, five, 5), srOk);
  ring = Ring("3");
  EXPECT_EQ(ring->ValueCount(), 16);
  // The count alone would not tell which stages were stored, so each name is checked for its
  // suffix too; a "C" from the third record would fail here.
  for (const std::string& name : Names(ring)) {
    EXPECT_TRUE(name.back() == 'A' || name.back() == 'B') << name;
  }
  ExpectStored(ring, {{"FLTMEnabledA", ntBool, 1},
                      {"FLTMEnabledB", ntBool, 0},
                      {"DepthInMinutesB", ntInt32, 200},
                      {"NthPictureB", ntInt32, 204}});

  TPlxRingBufferFLTMStage read[2] = {};
  read[0].Size = sizeof read[0];
  EXPECT_FALSE(setup->GetRingBufferFLTMSettings(3, read, 2, 0));
  // The enabled flag is left out of this loop because stage A does not return what its record
  // held: written as 0, it reads back as 1. Both flags are compared after the loop.
  for (int i = 0; i < 2; ++i) {
    const TPlxRingBufferFLTMStage& written = five[i];
    EXPECT_EQ(read[i].DepthInMinutes, written.DepthInMinutes);
    EXPECT_EQ(read[i].Priority, written.Priority);
    EXPECT_EQ(read[i].AutoDelete, written.AutoDelete);
    EXPECT_EQ(read[i].KeepAudio, written.KeepAudio);
    EXPECT_EQ(read[i].ShrinkMode, written.ShrinkMode);
    EXPECT_EQ(read[i].FrameDistance, written.FrameDistance);
    EXPECT_EQ(read[i].NthPicture, written.NthPicture);
  }
  EXPECT_EQ(read[0].FLTMEnabled, 1);
  EXPECT_EQ(read[1].FLTMEnabled, 0);
}

// The ring's node is created before the records are looked at, so it exists and is empty even when
// the writer has nothing to store or answers srMissing.
TEST_F(SetupRingBufferWritesTest, RingNodeIsMadeWhateverFollows) {
  // The first Size is one below the 16 bytes of a classic record, the second is sufficient. The
  // first one decides: passing both gives srMissing, and the good second record is not stored. The
  // count 0 case starts at the second record, so a short Size plays no part in it.
  const TPlxRingBufferClassicStage classic[] = {Classic(15, 1, 1, true), Classic(16, 1, 1, true)};
  TPlxRingBufferFLTMStage fltm = FLTM(1, true);
  // One byte below the 32 of a full thinning record.
  fltm.Size = 31;
  const struct {
    const char* label;
    std::function<TPlxSetupResult()> write;
    const char* node;
    TPlxSetupResult result;
  } cases[] = {
      {"classic count 0", [&] { return setup->SetRingBufferClassicSettings(0, classic + 1, 0); }, "0", srOk},
      {"classic null", [&] { return setup->SetRingBufferClassicSettings(1, nullptr, 2); }, "1", srOk},
      {"classic Size 15", [&] { return setup->SetRingBufferClassicSettings(2, classic, 2); }, "2", srMissing},
      {"FLTM count 0", [&] { return setup->SetRingBufferFLTMSettings(3, &fltm, 0); }, "3", srOk},
      {"FLTM Size 31", [&] { return setup->SetRingBufferFLTMSettings(4, &fltm, 1); }, "4", srMissing},
      {"number -1", [&] { return setup->SetRingBufferClassicSettings(uint32_t(-1), nullptr, 0); }, "4294967295", srOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.write(), c.result);
    const TPlxRegNode* ring = Ring(c.node);
    // Ends the test on a null node, which the two counts below would dereference.
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->ValueCount(), 0);
    EXPECT_EQ(ring->SubNodeCount(), 0);
  }
  // Each of the six cases uses a ring number of its own, so there is one child per case. The -1
  // has become the unsigned 4294967295 in the node's name.
  EXPECT_EQ(setup->GetNode("/System/RingBuffers")->SubNodeCount(), 6);
}

TEST_F(SetupRingBufferWritesTest, PoolAndMode) {
  // A null pool name throws before anything is created, as the missing parent node on the next
  // line shows.
  EXPECT_THROW(setup->Set_RingBufferSettings(4, nullptr, 1), ZantorException);
  EXPECT_EQ(setup->GetNode("/System/RingBuffers"), nullptr);
  EXPECT_EQ(setup->Set_RingBufferSettings(4, u"Pool", 2), srOk);
  const TPlxRegNode* ring = Ring("4");
  EXPECT_EQ(ring->FindValue("PoolName")->Type(), ntWideString);
  EXPECT_EQ(ring->ReadWideStringValue("PoolName"), u"Pool");
  ExpectStored(ring, {{"RingBufferMode", ntInt32, 2}});
}

TEST_F(SetupRingBufferWritesTest, FLTMSuppressing) {
  Guid range = NewRecordGuid;
  setup->OpenRecord(range, "/System/TimeRanges/TimeRanges");
  // Before the suppressing node exists nothing happens, whatever the GUID.
  for (const Guid& given : {range, RestOfTimeGuid, TestGuid(9)}) {
    EXPECT_EQ(setup->SetSuppressedFLTMTimeRange(given, true), srOk);
  }
  EXPECT_EQ(setup->GetNode("/System/RingBuffers"), nullptr);

  EXPECT_EQ(setup->SetFLTMSuppressingSettings(false, 30, 40), srOk);
  // The variables start with values other than those written, so a reader that leaves them alone
  // fails.
  bool during_review = true;
  int32_t review_percent = 0;
  int32_t range_percent = 0;
  EXPECT_EQ(setup->GetFLTMSuppressingSettings(during_review, review_percent, range_percent), srOk);
  EXPECT_FALSE(during_review);
  EXPECT_EQ(review_percent, 30);
  EXPECT_EQ(range_percent, 40);

  const TPlxRegNode* node = setup->GetNode("/System/RingBuffers/FLTMSuppressing");
  bool suppressed = false;
  EXPECT_EQ(setup->SetSuppressedFLTMTimeRange(range, true), srOk);
  // Suppressing the same range twice must not add a second link: the node holds its three settings
  // plus one link, four values in all. Lifting the suppression brings it back to three.
  EXPECT_EQ(setup->SetSuppressedFLTMTimeRange(range, true), srOk);
  ASSERT_NE(node->FindValue("0000"), nullptr);
  EXPECT_EQ(node->FindValue("0000")->Type(), ntLinkPliDeleteLink);
  EXPECT_EQ(node->ValueCount(), 4);
  EXPECT_EQ(setup->GetSuppressedFLTMTimeRange(range, suppressed), srOk);
  EXPECT_TRUE(suppressed);
  EXPECT_EQ(setup->SetSuppressedFLTMTimeRange(range, false), srOk);
  EXPECT_EQ(setup->GetSuppressedFLTMTimeRange(range, suppressed), srOk);
  EXPECT_FALSE(suppressed);
  EXPECT_EQ(node->ValueCount(), 3);

  EXPECT_EQ(setup->SetSuppressedFLTMTimeRange(TestGuid(9), true), srTimeRangeNotFound);
  EXPECT_EQ(setup->SetSuppressedFLTMTimeRange(RestOfTimeGuid, true), srOk);
  EXPECT_EQ(setup->GetSuppressedFLTMTimeRange(RestOfTimeGuid, suppressed), srOk);
  EXPECT_TRUE(suppressed);

  // Deleting the time range removes its link.
  EXPECT_EQ(setup->SetSuppressedFLTMTimeRange(range, true), srOk);
  // The link type seen above, delete-link, lets the time range be deleted although it is
  // referenced; the link goes and the suppressing node stays.
  EXPECT_EQ(setup->DeleteResource(range), srOk);
  EXPECT_EQ(node->FindValue("0000"), nullptr);
}

}  // namespace
}  // namespace Zantor
