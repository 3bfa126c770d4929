#include <cstring>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "platform/dbi/live/live_admission.h"
#include "platform/dbi/live/live_records.h"

namespace {

using namespace MRVLiveStream;

constexpr uint32_t Tag(uint8_t media_type, uint8_t frame_type) {
  return MakeQueueTag(kBlockMediaFrame, media_type, 0, frame_type);
}

struct AdmissionStep {
  uint32_t tag;
  uint32_t waiting;
  bool keep;
  int32_t answer;
  std::optional<DiscardType> discard;
};

void Admit(uint32_t limit, const std::vector<AdmissionStep>& steps) {
  AdmissionState state;
  for (size_t i = 0; i < steps.size(); ++i) {
    const AdmissionStep& step = steps[i];
    const AdmissionResult result = DecideAdmission(step.tag, limit, step.waiting, step.keep, state);
    EXPECT_EQ(result.answer, step.answer) << "step " << i;
    EXPECT_EQ(result.discard, step.discard) << "step " << i;
  }
}

constexpr auto kI = DiscardType::kI;
constexpr auto kP = DiscardType::kP;
constexpr auto kB = DiscardType::kB;

TEST(LiveAdmission, IntraFramesBeyondTheLimitStartDroppingUntilTheQueueDrained) {
  const uint32_t i9 = Tag(9, kFrameIntra), p9 = Tag(9, kFramePredicted);
  Admit(10, {
              {i9, 10, false, kAdmitQueue, {}},
              {i9, 11, false, kAdmitDiscard, kI},
              {p9, 0, false, kAdmitDiscard, kP},
              {p9, 0, false, kAdmitDiscard, kP},
              // Still more than the limit waiting: the next I-frame is dropped too.
              {i9, 11, false, kAdmitDiscard, kI},
              // Drained: the I-frame is queued and P-frames follow it.
              {i9, 0, false, kAdmitQueue, {}},
              {p9, 0, false, kAdmitQueue, {}},
          });
}

TEST(LiveAdmission, LimitZero) {
  const uint32_t i2 = Tag(2, kFrameIntra), i9 = Tag(9, kFrameIntra);
  Admit(0, {
              // Self-contained frames replace the oldest of their tag, even with none waiting.
              {i2, 0, false, kAdmitReplaceOldestOfTag, kI},
              {i2, 3, false, kAdmitReplaceOldestOfTag, kI},
              // With the keep mark a self-contained frame is queued.
              {i2, 3, true, kAdmitQueue, {}},
              // An I-frame of type 9 only when none of its tag waits, unless it carries the mark.
              {i9, 0, false, kAdmitQueue, {}},
              {i9, 1, true, kAdmitQueue, {}},
              {i9, 1, false, kAdmitDiscard, kI},
          });
}

TEST(LiveAdmission, WhileDroppingPFramesOfType4PassAndBFramesDoNot) {
  const uint32_t i4 = Tag(4, kFrameIntra);
  Admit(1, {
              {i4, 2, false, kAdmitDiscard, kI},
              {Tag(4, kFramePredicted), 0, false, kAdmitQueue, {}},
              {Tag(4, kFrameBiPredicted), 0, false, kAdmitDiscard, kB},
              // Audio and other data go on being queued.
              {Tag(17, kFrameIntra), 9, false, kAdmitQueue, {}},
          });
}

TEST(LiveAdmission, BAndPFramesOverTheLimit) {
  Admit(2, {
              {Tag(7, kFrameBiPredicted), 3, false, kAdmitReplaceOldestOfTag, kB},
              {Tag(7, kFrameBiPredicted), 2, false, kAdmitQueue, {}},
              // A P-frame of 8 to 11 over the limit is dropped and so are those after it.
              {Tag(10, kFramePredicted), 3, false, kAdmitDiscard, kP},
              {Tag(10, kFramePredicted), 0, false, kAdmitDiscard, kP},
              // The mark does not save a P-frame while P-frames are dropped.
              {Tag(10, kFramePredicted), 0, true, kAdmitDiscard, kP},
              {Tag(10, kFrameIntra), 1, false, kAdmitQueue, {}},
              {Tag(10, kFramePredicted), 0, false, kAdmitQueue, {}},
          });
}

Zantor::Buffer::PtrType Packet(const std::vector<uint8_t>& bytes) {
  Zantor::Buffer::PtrType packet = Zantor::BufferPool::Instance()->Allocate(uint32_t(bytes.size()));
  packet->Append(bytes.data(), bytes.size());
  return packet;
}

std::vector<uint8_t> WithTail(size_t length, uint32_t second, uint32_t third) {
  std::vector<uint8_t> bytes(length, 0xAB);
  std::memcpy(bytes.data() + length - 32 + 4, &second, 4);
  std::memcpy(bytes.data() + length - 32 + 8, &third, 4);
  return bytes;
}

TEST(LiveAdmission, KeepMarkSitsInTheLastThirtyTwoBytesOfALongerPacket) {
  EXPECT_TRUE(CarriesKeepMark(*Packet(WithTail(33, 0x9B4D, 1))));
  EXPECT_TRUE(CarriesKeepMark(*Packet(WithTail(200, 0x9B4D, 1))));
  EXPECT_FALSE(CarriesKeepMark(*Packet(WithTail(32, 0x9B4D, 1))));
  EXPECT_FALSE(CarriesKeepMark(*Packet(WithTail(200, 0x9B4D, 2))));
  EXPECT_FALSE(CarriesKeepMark(*Packet(WithTail(200, 0x9B4E, 1))));
  EXPECT_FALSE(CarriesKeepMark(*Packet({})));
}

}  // namespace
