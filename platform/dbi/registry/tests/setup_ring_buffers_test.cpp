// Ring buffer stages in the classic and the thinning form, and the
// suppression of thinning.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

// Tests the readers alone: values are written straight into the registry nodes, then read into a
// raw byte buffer laid out like the caller's array. `Stages` fills that buffer with this byte and
// sets just the first Size, the fixture's wrappers pass it to the readers, and `At` copies single
// records out again. A byte that still holds the fill value was not touched by the reader, which
// is how reserved bytes and the space between records are checked. The readers return false when
// they have done their work or had none, and true when the Size is too small.
constexpr uint8_t kFill = 0xCD;

// Stage arrays as the caller lays them out: count elements, each size bytes
// after the previous one, every byte kFill but the first Size.
std::vector<uint8_t> Stages(uint32_t count, uint32_t size) {
  // The product is formed in size_t, so it cannot wrap in 32 bits. The 8 spare bytes behind the
  // last record show a reader that writes too far.
  std::vector<uint8_t> bytes(size_t(count) * size + 8, kFill);
  std::memcpy(bytes.data(), &size, sizeof size);
  return bytes;
}

// Copies the record instead of casting the pointer, because a Size such as 17 puts records at
// offsets that are not aligned for the struct.
template <typename Stage>
Stage At(const std::vector<uint8_t>& bytes, uint32_t index, uint32_t size) {
  Stage stage;
  std::memcpy(&stage, bytes.data() + size_t(index) * size, sizeof stage);
  return stage;
}

class SetupRingBuffersTest : public SetupTest {
 protected:
  // The second argument makes the node if it is absent, so calling this changes the tree. Checks
  // that reading creates nothing have to come before the first call.
  TPlxRegNode* Ring(const char* name) {
    return setup->GetNode(("/System/RingBuffers/" + std::string(name)).c_str(), true);
  }

  // Hands the buffer to the reader as an array of records; the step between them comes from the
  // Size in its first bytes, not from the struct type.
  bool Classic(uint32_t number, std::vector<uint8_t>& bytes, uint32_t count, uint32_t total) {
    return setup->GetRingBufferClassicSettings(number, reinterpret_cast<TPlxRingBufferClassicStage*>(bytes.data()),
                                               count, total);
  }

  bool FLTM(uint32_t number, std::vector<uint8_t>& bytes, uint32_t count, uint32_t total) {
    return setup->GetRingBufferFLTMSettings(number, reinterpret_cast<TPlxRingBufferFLTMStage*>(bytes.data()), count,
                                            total);
  }
};

TEST_F(SetupRingBuffersTest, ClassicStages) {
  // Depths that are not stored are spread evenly. With a total of 0 the step is 21600 minutes;
  // otherwise it is total / count, so 1000 over 4 stages gives 250, 500, 750 and 1000. In the last
  // case 3 / 3 gives a step of 1, hence the depths 2 and 3 behind the stored -2.
  const struct {
    const char* label;
    uint32_t count;
    uint32_t total;
    std::function<void(TPlxRegNode*)> store;
    std::vector<int32_t> depths;
    std::vector<int32_t> priorities;
    std::vector<bool> auto_delete;
  } cases[] = {
      {"nothing stored", 3, 0, nullptr, {21600, 43200, 64800}, {0, 0, 0}, {false, false, false}},
      {"stage 1 depth",
       3,
       0,
       [](TPlxRegNode* ring) { ring->WriteInt32("DepthInMinutes1", 500); },
       {21600, 500, 64800},
       {0, 0, 0},
       {false, false, false}},
      {"total 1000", 4, 1000, nullptr, {250, 500, 750, 1000}, {0, 0, 0, 0}, {false, false, false, false}},
      {"suffixes",
       3,
       3,
       [](TPlxRegNode* ring) {
         // A narrower integer is widened with its sign, so -2 stays -2.
         ring->WriteInt8("DepthInMinutes", -2);
         // A 64-bit value is cut to its low 32 bits: 0x100000009 reads as 9.
         ring->WriteInt64("Priority2", 0x100000009);
         ring->WriteBool("AutoDelete1", true);
         // The suffix "A" belongs to the thinning form and the index 3 lies outside three stages,
         // so neither this value nor the next may show up in the result.
         ring->WriteInt32("DepthInMinutesA", 9);
         ring->WriteInt32("Priority3", 9);
       },
       {-2, 2, 3},
       {0, 0, 9},
       {false, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case starts from an empty registry, so values stored by the one before cannot leak in.
    setup->Clear();
    // Without a store function the ring node is not created either, so these cases also cover a
    // ring that does not exist.
    if (c.store) c.store(Ring("0"));
    std::vector<uint8_t> bytes = Stages(c.count, sizeof(TPlxRingBufferClassicStage));
    EXPECT_FALSE(Classic(0, bytes, c.count, c.total));
    for (uint32_t i = 0; i < c.count; ++i) {
      SCOPED_TRACE(i);
      const auto stage = At<TPlxRingBufferClassicStage>(bytes, i, sizeof(TPlxRingBufferClassicStage));
      // Only the first record had its Size set beforehand; in the others the reader has to write
      // it over the fill bytes.
      EXPECT_EQ(stage.Size, 16u);
      EXPECT_EQ(stage.DepthInMinutes, c.depths[i]);
      EXPECT_EQ(stage.Priority, c.priorities[i]);
      EXPECT_EQ(stage.AutoDelete, c.auto_delete[i] ? 1 : 0);
      // The reserved bytes behind the one-byte flag are left as the caller had them.
      EXPECT_EQ(stage.Reserved0[0], kFill);
    }
  }
}

TEST_F(SetupRingBuffersTest, FLTMStages) {
  // The fields whose preset depends on the stage. The others are expected to be 0 for each stage
  // and are compared directly in the loop.
  struct Expected {
    int32_t depth;
    bool enabled;
    int32_t frame_distance;
    int32_t nth_picture;
  };
  // Depth presets start one step later than in the classic form, at step * (i + 2). With a total
  // of 0 the step is 21600, giving 43200 first; otherwise it is total / (count + 1), so 900 over 3
  // stages gives 225 and the depths 450, 675 and 900. The first stage reads as enabled even where
  // "FLTMEnabledA" is stored as false.
  const struct {
    const char* label;
    uint32_t count;
    uint32_t total;
    std::function<void(TPlxRegNode*)> store;
    std::vector<Expected> stages;
  } cases[] = {
      {"two stages",
       2,
       0,
       [](TPlxRegNode* ring) { ring->WriteBool("FLTMEnabledA", false); },
       {{43200, true, 2000, 50}, {64800, false, 20000, 10}}},
      {"B values for every later stage",
       3,
       900,
       [](TPlxRegNode* ring) {
         // Values with the suffix "B" serve the third stage as well as the second, so both read 7.
         // The picture number is not stored, so each keeps the preset of its own position, 10 and
         // 0.
         ring->WriteInt32("FrameDistanceB", 7);
         ring->WriteBool("FLTMEnabledB", true);
       },
       {{450, true, 2000, 50}, {675, true, 7, 10}, {900, true, 7, 0}}},
      {"later stages without B values", 4, 0, nullptr,
       {{43200, true, 2000, 50}, {64800, false, 20000, 10}, {86400, false, 0, 0}, {108000, false, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    setup->Clear();
    if (c.store) c.store(Ring("0"));
    std::vector<uint8_t> bytes = Stages(c.count, sizeof(TPlxRingBufferFLTMStage));
    EXPECT_FALSE(FLTM(0, bytes, c.count, c.total));
    for (uint32_t i = 0; i < c.count; ++i) {
      SCOPED_TRACE(i);
      const auto stage = At<TPlxRingBufferFLTMStage>(bytes, i, sizeof(TPlxRingBufferFLTMStage));
      EXPECT_EQ(stage.Size, 32u);
      EXPECT_EQ(stage.DepthInMinutes, c.stages[i].depth);
      EXPECT_EQ(stage.Priority, 0);
      EXPECT_EQ(stage.AutoDelete, 0);
      EXPECT_EQ(stage.FLTMEnabled, c.stages[i].enabled ? 1 : 0);
      EXPECT_EQ(stage.KeepAudio, 0);
      EXPECT_EQ(stage.ShrinkMode, 0);
      EXPECT_EQ(stage.FrameDistance, c.stages[i].frame_distance);
      EXPECT_EQ(stage.NthPicture, c.stages[i].nth_picture);
      EXPECT_EQ(stage.Reserved0[2], kFill);
      EXPECT_EQ(stage.Reserved1[1], kFill);
    }
  }
  // Stage A values are read too, each with its own type rule.
  Ring("0")->WriteBool("KeepAudioA", true);
  Ring("0")->WriteInt16("ShrinkModeA", 3);
  Ring("0")->WriteInt32("NthPictureA", 25);
  std::vector<uint8_t> bytes = Stages(1, sizeof(TPlxRingBufferFLTMStage));
  EXPECT_FALSE(FLTM(0, bytes, 1, 0));
  const auto stage = At<TPlxRingBufferFLTMStage>(bytes, 0, sizeof(TPlxRingBufferFLTMStage));
  EXPECT_EQ(stage.DepthInMinutes, 43200);
  EXPECT_EQ(stage.KeepAudio, 1);
  EXPECT_EQ(stage.ShrinkMode, 3);
  EXPECT_EQ(stage.NthPicture, 25);
  // Replaces the bool by a string of the same name. The reader neither converts it nor falls back
  // to the preset but raises the registry error.
  Ring("0")->WriteString("KeepAudioA", "yes");
  ExpectRegistryError([&] { FLTM(0, bytes, 1, 0); }, 5, "Cannot cast a value of ntString to ntBool during read.");
}

TEST_F(SetupRingBuffersTest, RecordSizes) {
  // Below the minimum: true, nothing written, in both forms.
  for (const uint32_t size : {12u, 15u}) {
    std::vector<uint8_t> bytes = Stages(3, size);
    // Comparing with a copy of the whole buffer also covers the spare bytes and the Size itself.
    const std::vector<uint8_t> before = bytes;
    EXPECT_TRUE(Classic(0, bytes, 3, 0));
    EXPECT_EQ(bytes, before);
  }
  for (const uint32_t size : {12u, 31u}) {
    std::vector<uint8_t> bytes = Stages(3, size);
    const std::vector<uint8_t> before = bytes;
    EXPECT_TRUE(FLTM(0, bytes, 3, 0));
    EXPECT_EQ(bytes, before);
  }
  // The step is taken before the Size check; no count divides by zero.
  std::vector<uint8_t> short_size = Stages(1, 12);
  // The thinning form divides by count + 1, which wraps to 0 in 32 bits for this count. The buffer
  // holds a single short record, so the call must also return before it steps through the records.
  EXPECT_TRUE(FLTM(0, short_size, 0xFFFFFFFFu, 900));
  EXPECT_TRUE(Classic(0, short_size, 0xFFFFFFFFu, 900));
  // A count of 0 or no records: nothing happens, even with a short Size.
  std::vector<uint8_t> bytes = Stages(1, 12);
  const std::vector<uint8_t> before = bytes;
  EXPECT_FALSE(Classic(0, bytes, 0, 0));
  EXPECT_FALSE(FLTM(0, bytes, 0, 0));
  EXPECT_EQ(bytes, before);
  // A null array is answered like a count of 0, with false.
  EXPECT_FALSE(setup->GetRingBufferClassicSettings(0, nullptr, 3, 0));
  EXPECT_FALSE(setup->GetRingBufferFLTMSettings(0, nullptr, 3, 0));

  // Larger records lie their Size apart; the bytes past the fields stay. A
  // Size that is no multiple of 4 works as well.
  Ring("0")->WriteInt32("Priority2", 6);
  for (const uint32_t size : {24u, 17u}) {
    SCOPED_TRACE(size);
    bytes = Stages(3, size);
    EXPECT_FALSE(Classic(0, bytes, 3, 0));
    for (uint32_t i = 0; i < 3; ++i) {
      const auto stage = At<TPlxRingBufferClassicStage>(bytes, i, size);
      EXPECT_EQ(stage.Size, size);
      EXPECT_EQ(stage.DepthInMinutes, 21600 * int32_t(i + 1));
      EXPECT_EQ(stage.Priority, i == 2 ? 6 : 0);
      // The fields take 4 + 4 + 4 + 1 = 13 bytes, so byte 13 is the first the reader has to leave
      // alone in each record.
      for (size_t b = 13; b < size; ++b) EXPECT_EQ(bytes[i * size + b], kFill) << "byte " << b;
    }
    // The first byte behind the third record.
    EXPECT_EQ(bytes[3 * size], kFill);
  }
  bytes = Stages(2, 40);
  EXPECT_FALSE(FLTM(0, bytes, 2, 0));
  EXPECT_EQ((At<TPlxRingBufferFLTMStage>(bytes, 1, 40).FrameDistance), 20000);
  // Byte 72, the first one past the 32-byte struct in the second record.
  EXPECT_EQ(bytes[40 + 32], kFill);
}

TEST_F(SetupRingBuffersTest, RingNumberNamesTheChild) {
  // Nothing stored: the presets, and nothing is created.
  std::vector<uint8_t> bytes = Stages(2, sizeof(TPlxRingBufferClassicStage));
  EXPECT_FALSE(Classic(7, bytes, 2, 0));
  // Reading a ring that is not there must not make its node, nor the parents on the way to it.
  EXPECT_EQ(setup->Root()->SubNodeCount(), 0);
  EXPECT_EQ((At<TPlxRingBufferClassicStage>(bytes, 1, 16).DepthInMinutes), 43200);

  // The number is turned into plain decimal text, so "07" is a different child from "7". Its depth
  // of 1 is not expected for any number below.
  Ring("07")->WriteInt32("DepthInMinutes", 1);
  Ring("0")->WriteInt32("DepthInMinutes", 2);
  Ring("7")->WriteInt32("DepthInMinutes", 3);
  Ring("4294967295")->WriteInt32("DepthInMinutes", 4);
  const struct {
    uint32_t number;
    int32_t depth;
  } cases[] = {{7, 3}, {0, 2}, {4294967295u, 4}, {8, 21600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    bytes = Stages(2, sizeof(TPlxRingBufferClassicStage));
    EXPECT_FALSE(Classic(c.number, bytes, 2, 0));
    EXPECT_EQ((At<TPlxRingBufferClassicStage>(bytes, 0, 16).DepthInMinutes), c.depth);
    // Only the first stage's depth is stored in these rings, so the second keeps its preset
    // whichever ring is read.
    EXPECT_EQ((At<TPlxRingBufferClassicStage>(bytes, 1, 16).DepthInMinutes), 43200);
  }
}

TEST_F(SetupRingBuffersTest, FLTMSuppressing) {
  // The flags start as the opposite of the defaults expected below, and the percentages as 0, so
  // each has to be set by the reader.
  bool during_review = false;
  int32_t review_percent = 0, range_percent = 0;
  bool suppressed = true;
  // No node: the defaults, and nothing suppressed, not even the rest of the time.
  EXPECT_EQ(setup->GetFLTMSuppressingSettings(during_review, review_percent, range_percent), srOk);
  EXPECT_TRUE(during_review);
  EXPECT_EQ(review_percent, 100);
  EXPECT_EQ(range_percent, 100);
  EXPECT_EQ(setup->GetSuppressedFLTMTimeRange(RestOfTimeGuid, suppressed), srOk);
  EXPECT_FALSE(suppressed);
  EXPECT_EQ(setup->Root()->SubNodeCount(), 0);

  TPlxRegNode* node = Ring("FLTMSuppressing");
  // Stored as an 8-bit integer and read as 32 bits. The two settings that are still absent keep
  // their defaults, so each value falls back on its own.
  node->WriteInt8("ReviewActiveSuppressPercent", 40);
  EXPECT_EQ(setup->GetFLTMSuppressingSettings(during_review, review_percent, range_percent), srOk);
  EXPECT_TRUE(during_review);
  EXPECT_EQ(review_percent, 40);
  EXPECT_EQ(range_percent, 100);
  node->WriteBool("SuppressFLTMDuringReview", false);
  // A stored 0 is a value like any other and is not replaced by the default of 100.
  node->WriteInt32("TimeRangeSuppressPercent", 0);
  EXPECT_EQ(setup->GetFLTMSuppressingSettings(during_review, review_percent, range_percent), srOk);
  EXPECT_FALSE(during_review);
  EXPECT_EQ(range_percent, 0);

  Guid range = NewRecordGuid;
  setup->OpenRecord(range, "/System/TimeRanges/TimeRanges");
  Guid other = NewRecordGuid;
  setup->OpenRecord(other, "/System/TimeRanges/TimeRanges");
  // A range counts as suppressed when a link in this node points to it. The second range exists
  // but has no link, so it reads as false. The rest of the time has no record to link to and uses
  // the bool "RestOfTime" instead.
  node->CreateLink("0000", setup->FindNode(range), pliDeleteLink);
  node->WriteBool("RestOfTime", true);
  const struct {
    Guid time_range;
    bool suppressed;
  } cases[] = {{range, true}, {other, false}, {RestOfTimeGuid, true}};
  for (const auto& c : cases) {
    // Starts from the wrong answer, so a reader that returns srOk without setting the flag fails.
    suppressed = !c.suppressed;
    EXPECT_EQ(setup->GetSuppressedFLTMTimeRange(c.time_range, suppressed), srOk);
    EXPECT_EQ(suppressed, c.suppressed);
  }
  // The text "0" is not parsed as a number; a string in place of an integer raises the error.
  node->WriteString("TimeRangeSuppressPercent", "0");
  ExpectRegistryError([&] { setup->GetFLTMSuppressingSettings(during_review, review_percent, range_percent); }, 5,
                      "Cannot cast a value of ntString to ntInt32 during read.");
}

}  // namespace
}  // namespace Zantor
