/*
 * Follows a frame from its first bytes to the owner's callbacks, and the counters and log lines
 * that come from reported steps. Most tests use the Frame helper, which opens a frame, appends
 * bytes and flushes at the marker, while Report calls ReportStep directly with an empty buffer.
 * RecordingClient notes the callbacks in order, so that both their sequence and the bytes at that
 * moment can be compared. Time is a plain member of the fixture that the client reads through its
 * clock, and tests move it by assignment.
 */
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/rtsp/rtsp_client.h"
#include "framework/rtsp/tests/rtsp_log_lines.h"
#include "framework/rtsp/tests/rtsp_test_buffers.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

enum class Kind { Begin, Complete, Step };

// Keeps both a copy of the bytes and a reference to the buffer. The copy shows the content at the
// time of the callback; the reference allows a later look at whether the client has written to a
// buffer it had already handed over.
struct Call {
  Kind kind;
  RtspStep step;
  int32_t timestamp;
  Bytes bytes;
  Buffer::PtrType buffer;
};

// Records every callback with the bytes the buffer held at that moment.
class RecordingClient : public RtspClient {
 public:
  using RtspClient::RtspClient;
  void OnStep(const Buffer::PtrType& buffer, RtspStep step, int32_t timestamp) override {
    // The call is recorded before the exception, so a callback that fails still counts in the
    // tests.
    calls.push_back({Kind::Step, step, timestamp, BytesOf(buffer), buffer});
    if (throwInStep) throw std::runtime_error("owner failed");
  }
  void OnFrameBegin(const Buffer::PtrType& buffer, RtspStep step) override {
    // This callback has no timestamp, so the 0 is only a filler.
    calls.push_back({Kind::Begin, step, 0, BytesOf(buffer), buffer});
  }
  void OnFrameComplete(const Buffer::PtrType& buffer, RtspStep step, int32_t timestamp) override {
    calls.push_back({Kind::Complete, step, timestamp, BytesOf(buffer), buffer});
    if (throwInComplete) throw std::runtime_error("owner failed");
  }

  // Gives copies in the order of arrival, so index 0 is the oldest call of that kind.
  std::vector<Call> Of(Kind kind) const {
    std::vector<Call> found;
    for (const Call& call : calls) {
      if (call.kind == kind) found.push_back(call);
    }
    return found;
  }

  std::vector<Call> calls;
  bool throwInStep = false;
  bool throwInComplete = false;
};

class RtspDeliveryTest : public ::testing::Test {
 protected:
  // The function captures the fixture and reads now_ anew at each call. Since the client asks for
  // the time while it is constructed, now_ must stay declared before client_.
  RtspDeliveryTest() : client_(new RecordingClient("", [this] { return now_; })) {}

  // Switches the RTSP log on (with or without detail lines) and opens its file.
  void OpenLog(bool details) {
    path_ = OpenCamLog(*client_, folder_.path(), details);
    // A failed assertion leaves only this helper, not the test that called it.
    ASSERT_FALSE(path_.empty());
  }

  // The log's lines after the three first ones, without their date texts.
  std::vector<std::string> LogLines() {
    return RtspLogLinesAfterHead(path_);
  }

  // One frame of the step: frame start, the bytes, the marker.
  void Frame(RtspStep step, const Bytes& bytes, int32_t timestamp, bool damaged = false) {
    // The step comes first because AppendToFrame picks the buffer by it. The damage flag is
    // written on each call, just before the flush that evaluates it, so damage of an earlier frame
    // cannot carry over into the next one.
    client_->frameStep = step;
    client_->SetFrameStart(true);
    client_->AppendToFrame(bytes.data(), bytes.size());
    client_->frameDamaged = damaged;
    client_->FlushFrame(true, timestamp);
  }

  void Report(RtspStep step, int count = 1) {
    // No frame is involved here, so neither OnFrameBegin nor OnFrameComplete is called and only
    // the step path runs.
    for (int i = 0; i < count; ++i) client_->ReportStep(client_->emptyBuffer, step, 0);
  }

  compat::testing::TempDir registry_;
  // This has to precede client_, so that the client is constructed with the temporary registry in
  // place.
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  compat::testing::TempDir folder_;
  int64_t now_ = 0;
  ReferencePointer<RecordingClient> client_;
  std::string path_;
};

// The flush adds these four bytes to MPEG pictures; the tests leave them out of their input and
// expect them in the callbacks.
const Bytes kMpegEnd{0x00, 0x00, 0x01, 0xB7};

// The first argument is taken by value, so the caller's picture stays unchanged and can be
// compared again.
Bytes Concat(Bytes bytes, const Bytes& tail) {
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TEST_F(RtspDeliveryTest, AppendChoosesTheBufferOfTheFrameStep) {
  struct Case {
    RtspStep step;
    bool video;
    bool audio;
  };
  // The last six steps belong to neither buffer: their bytes are dropped without a callback. Among
  // them are AudioAac, although the AAC steps with a sample rate do go to the audio buffer, and
  // the damaged variant of an H.264 step, which is a result of reporting and not a step to collect
  // under.
  const Case cases[] = {
      {RtspStep::PictureH264I, true, false},        {RtspStep::PictureH264P, true, false},
      {RtspStep::PictureJpeg, true, false},         {RtspStep::PictureMpeg4cctvI, true, false},
      {RtspStep::PictureMpeg4cctvB, true, false},   {RtspStep::StepOnvifConformMetaData, true, false},
      {RtspStep::StepFirstTypToStream, true, false}, {RtspStep::PictureH265I, true, false},
      {RtspStep::PictureH265P, true, false},        {RtspStep::AudioUlaw, false, true},
      {RtspStep::AudioAlaw, false, true},           {RtspStep::AudioG726_16_msb, false, true},
      {RtspStep::AudioG726_40_lsb, false, true},    {RtspStep::AudioUlaw16kHz, false, true},
      {RtspStep::AudioPCMRaw16kHz16Bit, false, true}, {RtspStep::StepSecondTypToStream, false, true},
      {RtspStep::AudioAac8kHz, false, true},        {RtspStep::AudioAac96kHz, false, true},
      {RtspStep::SPSPPS, false, false},             {RtspStep::PictureBMP, false, false},
      {RtspStep::SEIPacket, false, false},          {RtspStep::AudioAac, false, false},
      {RtspStep::PictureH264IDamaged, false, false}, {RtspStep::Unkown, false, false},
  };
  const uint8_t bytes[] = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    // Bytes left from the previous case would be added to the sizes expected below.
    client_->videoFrame->Clear();
    // The audio buffer does not exist until the first audio bytes arrive, so it may still be null
    // here.
    if (client_->audioFrame) client_->audioFrame->Clear();
    client_->calls.clear();
    client_->frameStep = c.step;
    // The bytes are split over two calls to show that the second one continues the same frame:
    // size 3, but one OnFrameBegin.
    client_->AppendToFrame(bytes, 2);
    client_->AppendToFrame(bytes + 2, 1);
    EXPECT_EQ(client_->videoFrame->DataSize(), c.video ? 3u : 0u);
    EXPECT_EQ(client_->audioFrame ? client_->audioFrame->DataSize() : 0u, c.audio ? 3u : 0u);
    // OnFrameBegin once, with the still empty buffer that then receives the bytes.
    ASSERT_EQ(client_->calls.size(), c.video || c.audio ? 1u : 0u);
    if (!client_->calls.empty()) {
      EXPECT_EQ(client_->calls[0].kind, Kind::Begin);
      EXPECT_EQ(client_->calls[0].step, c.step);
      EXPECT_TRUE(client_->calls[0].bytes.empty());
      EXPECT_EQ(client_->calls[0].buffer.Get(), (c.video ? client_->videoFrame : client_->audioFrame).Get());
    }
  }
}

TEST_F(RtspDeliveryTest, ReserveGivesTheOffsetOfTheReservedBytes) {
  client_->frameStep = RtspStep::PictureJpeg;
  // Reserving in an empty buffer starts the frame just as appending does, hence the callback.
  EXPECT_EQ(client_->ReserveInVideoFrame(10), 0u);
  ASSERT_EQ(client_->calls.size(), 1u);
  EXPECT_EQ(client_->calls[0].kind, Kind::Begin);
  const uint8_t bytes[] = {7, 7};
  client_->AppendToFrame(bytes, 2);
  // The offset is the size before the reservation: 10 reserved plus 2 appended gives 12, and 5
  // more make 17.
  EXPECT_EQ(client_->ReserveInVideoFrame(5), 12u);
  EXPECT_EQ(client_->videoFrame->DataSize(), 17u);
  EXPECT_EQ(client_->calls.size(), 1u);
}

TEST_F(RtspDeliveryTest, MarkerWithoutFrameBytesDoesNothing) {
  client_->frameStep = RtspStep::PictureH264P;
  client_->SetFrameStart(true);
  // The unusual value would show a reset; with an empty frame the flush has to return before it
  // touches the counter or swaps the buffer.
  client_->media.pictureCounter = 5;
  const Buffer* frame = client_->videoFrame.Get();
  client_->FlushFrame(true, 90);
  EXPECT_TRUE(client_->calls.empty());
  EXPECT_EQ(client_->media.pictureCounter, 5);
  EXPECT_EQ(client_->videoFrame.Get(), frame);
  // Without a marker the bytes stay for the next packet.
  const uint8_t bytes[] = {1};
  client_->AppendToFrame(bytes, 1);
  client_->FlushFrame(false, 90);
  EXPECT_EQ(client_->videoFrame->DataSize(), 1u);
  EXPECT_TRUE(client_->Of(Kind::Complete).empty());
}

TEST_F(RtspDeliveryTest, FramesBeforeTheFirstFrameStartAreDiscarded) {
  client_->frameStep = RtspStep::PictureH264P;
  const uint8_t bytes[] = {1, 2};
  // The second round proves that discarding a frame does not itself count as a frame start.
  for (int i = 0; i < 2; ++i) {
    client_->AppendToFrame(bytes, 2);
    client_->media.pictureCounter = 3;
    client_->FlushFrame(true, 90);
    EXPECT_EQ(client_->videoFrame->DataSize(), 0u);
    // The picture counter is reset for a discarded frame as well, or the next picture would start
    // with a wrong count.
    EXPECT_EQ(client_->media.pictureCounter, 0);
  }
  EXPECT_TRUE(client_->Of(Kind::Complete).empty());
  EXPECT_TRUE(client_->Of(Kind::Step).empty());
  // The helper sets the frame start, and from then on a flush delivers.
  Frame(RtspStep::PictureH264I, {5}, 180);
  ASSERT_EQ(client_->Of(Kind::Step).size(), 1u);
}

TEST_F(RtspDeliveryTest, DeliveredFrameIsHandedOverAndReplaced) {
  now_ = 777;
  client_->media.pictureCounter = 4;
  // Only the address is kept, to tell later whether the client still works with the same buffer.
  const Buffer* first = client_->videoFrame.Get();
  Frame(RtspStep::PictureH264I, {0, 0, 1, 0x65}, 3000);
  const auto complete = client_->Of(Kind::Complete);
  const auto steps = client_->Of(Kind::Step);
  ASSERT_EQ(complete.size(), 1u);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(client_->calls.back().kind, Kind::Step);  // OnFrameComplete first
  EXPECT_EQ(complete[0].buffer.Get(), first);
  // Both callbacks get the very same buffer, without a copy in between.
  EXPECT_EQ(steps[0].buffer.Get(), first);
  EXPECT_EQ(steps[0].bytes, (Bytes{0, 0, 1, 0x65}));
  EXPECT_EQ(steps[0].step, RtspStep::PictureH264I);
  EXPECT_EQ(steps[0].timestamp, 3000);
  // The owner may keep the delivered buffer, so the client has to continue with another one that
  // is empty and already large enough for a picture.
  EXPECT_NE(client_->videoFrame.Get(), first);
  EXPECT_EQ(client_->videoFrame->DataSize(), 0u);
  EXPECT_GE(client_->videoFrame->Capacity(), 65536u);
  EXPECT_EQ(client_->media.pictureCounter, 0);
  // The time is taken from the clock at delivery, not from the timestamp of the frame.
  EXPECT_EQ(client_->lastPictureTime, 777);
}

TEST_F(RtspDeliveryTest, ZeroTimestampIsForwardedAsOne) {
  OpenLog(true);
  Frame(RtspStep::PictureJpeg, {0xFF, 0xD8}, 0);
  ASSERT_EQ(client_->Of(Kind::Step).size(), 1u);
  // The replacement happens before the first callback, so both see 1 and neither sees 0.
  EXPECT_EQ(client_->Of(Kind::Complete)[0].timestamp, 1);
  EXPECT_EQ(client_->Of(Kind::Step)[0].timestamp, 1);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Timestamp was Zero: 0. Will be forwarded as: 1"});
}

TEST_F(RtspDeliveryTest, SeiUnitIsReportedWithoutFrameCallbacks) {
  client_->frameStep = RtspStep::PictureH264P;
  const uint8_t bytes[] = {9, 9};
  client_->AppendToFrame(bytes, 2);
  // Removes the OnFrameBegin call of the two pending bytes, so that what follows comes from the
  // SEI unit alone.
  client_->calls.clear();
  const Buffer* frame = client_->videoFrame.Get();
  const uint8_t sei[] = {0x06, 0x05, 0x01, 0x80};
  // The unit is passed without a start code. The client puts 0, 0, 1 in front, so 4 bytes arrive
  // as 7, and it uses a buffer of its own, which keeps the half-collected picture intact.
  client_->DeliverSei(sei, sizeof sei, 4500);
  ASSERT_EQ(client_->calls.size(), 1u);
  EXPECT_EQ(client_->calls[0].kind, Kind::Step);
  EXPECT_EQ(client_->calls[0].step, RtspStep::SEIPacket);
  EXPECT_EQ(client_->calls[0].timestamp, 4500);
  EXPECT_EQ(client_->calls[0].bytes, (Bytes{0, 0, 1, 0x06, 0x05, 0x01, 0x80}));
  EXPECT_EQ(client_->videoFrame.Get(), frame);
  EXPECT_EQ(BytesOf(client_->videoFrame), (Bytes{9, 9}));
  // The owner's error reaches the caller here.
  client_->throwInStep = true;
  // Unlike FlushFrame, this path does not catch what the owner throws.
  EXPECT_THROW(client_->DeliverSei(sei, sizeof sei, 4500), std::runtime_error);
}

TEST_F(RtspDeliveryTest, MpegIntraPicturesAreHeldUntilTheNextOne) {
  // The fifth byte differs in each picture, so a mix-up of held and current picture shows in the
  // bytes.
  const Bytes i1{0, 0, 1, 0xB6, 0x01}, b1{0, 0, 1, 0xB6, 0x41}, i2{0, 0, 1, 0xB6, 0x02}, i3{0, 0, 1, 0xB6, 0x03};
  Frame(RtspStep::PictureMpeg4cctvI, i1, 100);
  Frame(RtspStep::PictureMpeg4cctvB, b1, 200);
  Frame(RtspStep::PictureMpeg4cctvI, i2, 300);
  auto steps = client_->Of(Kind::Step);
  auto complete = client_->Of(Kind::Complete);
  // The first I picture goes out at once, the B picture too, the second only to OnFrameComplete.
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].step, RtspStep::PictureMpeg4cctvI);
  EXPECT_EQ(steps[0].bytes, Concat(i1, kMpegEnd));
  EXPECT_EQ(steps[0].timestamp, 100);
  EXPECT_EQ(steps[1].step, RtspStep::PictureMpeg4cctvB);
  EXPECT_EQ(steps[1].bytes, Concat(b1, kMpegEnd));
  ASSERT_EQ(complete.size(), 3u);
  EXPECT_EQ(complete[2].bytes, Concat(i2, kMpegEnd));
  EXPECT_EQ(complete[2].timestamp, 300);

  Frame(RtspStep::PictureMpeg4cctvI, i3, 400);
  steps = client_->Of(Kind::Step);
  complete = client_->Of(Kind::Complete);
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[2].step, RtspStep::PictureMpeg4cctvI);
  EXPECT_EQ(steps[2].bytes, Concat(i2, kMpegEnd));
  // The held picture goes out under the timestamp of the picture that released it: i2 was
  // completed at 300 but is reported with 400. OnFrameComplete had already given it the 300.
  EXPECT_EQ(steps[2].timestamp, 400);
  ASSERT_EQ(complete.size(), 4u);
  EXPECT_EQ(complete[3].bytes, Concat(i3, kMpegEnd));

  // The owner keeps the reported picture: the next I picture does not overwrite it.
  Frame(RtspStep::PictureMpeg4cctvI, {0, 0, 1, 0xB6, 0x04, 0x04, 0x04}, 500);
  steps = client_->Of(Kind::Step);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[3].bytes, Concat(i3, kMpegEnd));
  // Reads the buffer again now instead of the copy made during the callback, which could not show
  // a later change.
  EXPECT_EQ(BytesOf(steps[2].buffer), Concat(i2, kMpegEnd));
}

TEST_F(RtspDeliveryTest, HeldIntraPictureCarriesItsOwnDamage) {
  // With this setting a damaged picture is reported under its damaged step, which makes the flag
  // visible in the result.
  client_->settings.discardDamagedVideo = true;
  // Damage of the pictures 1 to 5; each is reported when the next one is complete.
  const bool damaged[] = {false, true, false, true, false};
  for (int i = 0; i < 5; ++i) {
    // The index is stored as the fifth byte, so the reports below can be matched to their
    // pictures.
    Frame(RtspStep::PictureMpeg4cctvI, {0, 0, 1, 0xB6, static_cast<uint8_t>(i)}, 100 * (i + 1), damaged[i]);
    // After a flush frameDamaged is the current picture's again.
    EXPECT_EQ(client_->frameDamaged, damaged[i]) << i;
    // The flag moves along with the picture into the held slot, for use at the next flush.
    EXPECT_EQ(client_->heldIntraDamaged, damaged[i]) << i;
  }
  const auto steps = client_->Of(Kind::Step);
  // Picture 0 goes out at once and picture 1 is held without a report. The flushes of pictures 2,
  // 3 and 4 then release 1, 2 and 3, which gives four steps and leaves picture 4 held.
  ASSERT_EQ(steps.size(), 4u);
  const RtspStep expected[] = {RtspStep::PictureMpeg4cctvI, RtspStep::PictureMpeg4cctvIDamaged,
                               RtspStep::PictureMpeg4cctvI, RtspStep::PictureMpeg4cctvIDamaged};
  const uint8_t picture[] = {0, 1, 2, 3};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(steps[i].step, expected[i]) << i;
    EXPECT_EQ(steps[i].bytes[4], picture[i]) << i;
  }
}

TEST_F(RtspDeliveryTest, OwnerErrorsDoNotStopTheFlush) {
  client_->throwInComplete = true;
  const Buffer* first = client_->videoFrame.Get();
  Frame(RtspStep::PictureH264I, {1}, 100);
  // The buffer must be replaced even after an exception; otherwise the next picture would be
  // appended to the one already handed over.
  EXPECT_NE(client_->videoFrame.Get(), first);
  EXPECT_EQ(client_->videoFrame->DataSize(), 0u);
  Frame(RtspStep::PictureH264P, {2}, 200);
  auto complete = client_->Of(Kind::Complete);
  ASSERT_EQ(complete.size(), 2u);
  EXPECT_EQ(complete[1].bytes, Bytes{2});
  // An error in OnFrameComplete does not take OnStep away from the same frame.
  EXPECT_EQ(client_->Of(Kind::Step).size(), 2u);

  client_->throwInComplete = false;
  client_->throwInStep = true;
  Frame(RtspStep::PictureH264P, {3}, 300);
  Frame(RtspStep::PictureH264P, {4}, 400);
  const auto steps = client_->Of(Kind::Step);
  // Two steps come from the first part of the test and two from the frames whose OnStep throws.
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[3].bytes, Bytes{4});
  EXPECT_EQ(client_->videoFrame->DataSize(), 0u);
}

TEST_F(RtspDeliveryTest, OversizedFrameIsDroppedUntilTheNextFrameStart) {
  OpenLog(false);
  client_->frameStep = RtspStep::PictureH264P;
  client_->SetFrameStart(true);
  // One chunk is 1 MiB, so 32 of them reach exactly 33554432 bytes, which is still accepted. The
  // single byte after that exceeds the limit and drops the whole frame.
  const Bytes chunk(1 << 20, 0x55);
  for (int i = 0; i < 32; ++i) client_->AppendToFrame(chunk.data(), chunk.size());
  EXPECT_EQ(client_->videoFrame->DataSize(), 32u << 20);
  client_->AppendToFrame(chunk.data(), 1);
  EXPECT_EQ(client_->videoFrame->DataSize(), 0u);
  // Clearing the frame start is what makes the client ignore the rest of the picture: its tail is
  // handled like data before the first frame start.
  EXPECT_FALSE(client_->frameStart);
  EXPECT_EQ(LogLines(), std::vector<std::string>{"Frame too large, dropped: 33554433"});
  // The rest of that picture is discarded at its marker; the next frame start is delivered.
  client_->AppendToFrame(chunk.data(), 10);
  client_->FlushFrame(true, 100);
  EXPECT_TRUE(client_->Of(Kind::Step).empty());
  Frame(RtspStep::PictureH264I, {1}, 200);
  EXPECT_EQ(client_->Of(Kind::Step).size(), 1u);
}

TEST_F(RtspDeliveryTest, DamagedStepsReplacePictureSteps) {
  OpenLog(true);
  // The last two steps have no damaged counterpart and must come through unchanged, whatever the
  // flags say.
  const std::pair<RtspStep, RtspStep> cases[] = {
      {RtspStep::PictureH264I, RtspStep::PictureH264IDamaged},
      {RtspStep::PictureH264P, RtspStep::PictureH264PDamaged},
      {RtspStep::PictureJpeg, RtspStep::PictureJpegDamaged},
      {RtspStep::PictureMpeg4cctvI, RtspStep::PictureMpeg4cctvIDamaged},
      {RtspStep::PictureMpeg4cctvB, RtspStep::PictureMpeg4cctvBDamaged},
      {RtspStep::PictureH265I, RtspStep::PictureH265IDamaged},
      {RtspStep::PictureH265P, RtspStep::PictureH265PDamaged},
      {RtspStep::PictureBMP, RtspStep::PictureBMP},
      {RtspStep::AudioUlaw, RtspStep::AudioUlaw},
  };
  for (const auto& [step, damaged] : cases) {
    SCOPED_TRACE(static_cast<int>(step));
    for (const bool discard : {false, true}) {
      for (const bool frame_damaged : {false, true}) {
        client_->settings.discardDamagedVideo = discard;
        client_->frameDamaged = frame_damaged;
        // Calls and counters are cleared for each combination, so the expected count is always
        // exactly 1.
        client_->calls.clear();
        client_->stepStatistics.Reset();
        Report(step);
        // Both flags are needed: damage without the setting, or the setting without damage, leaves
        // the step as it is.
        const RtspStep reported = discard && frame_damaged ? damaged : step;
        ASSERT_EQ(client_->calls.size(), 1u);
        EXPECT_EQ(client_->calls[0].step, reported);
        EXPECT_EQ(client_->stepStatistics.totalCounts[static_cast<int32_t>(reported)], 1u);
        // The counter follows the replaced step, but lastStep keeps the one that was passed in.
        EXPECT_EQ(client_->lastStep, step);
      }
    }
  }
}

TEST_F(RtspDeliveryTest, NothingIsCountedWithTheLogSwitchedOff) {
  Report(RtspStep::PictureH264I, 3);
  EXPECT_EQ(client_->stepStatistics.totalCounts[13], 0u);
  // Only the counting depends on the log; the owner still gets each step.
  EXPECT_EQ(client_->Of(Kind::Step).size(), 3u);
}

TEST_F(RtspDeliveryTest, MinuteReportWithDetailLogging) {
  OpenLog(true);
  // The clock counts in units of 100 nanoseconds, so this is far inside the minute window that was
  // opened at 0.
  now_ = 10;
  for (int i = 0; i < 1500; ++i) {
    Report(RtspStep::PictureH264I);
    Report(RtspStep::PictureH264P);
  }
  Report(RtspStep::AudioUlaw, 90);
  EXPECT_TRUE(LogLines().empty());
  now_ = 600000000;  // one minute after the window opened
  // A window is closed by the first step that arrives after its end, not by a timer. The check
  // comes before the counting, so this SPSPPS is missing from the report below and appears in the
  // next one.
  Report(RtspStep::SPSPPS);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "RtspStep PictureH264I occurred 1500 within the last minute. I-Frame does appear every "
                            "0.040000 second.",
                            "RtspStep PictureH264P occurred 1500 within the last minute. Calculated GOP: 2",
                            "RtspStep AudioUlaw occurred 90 within the last minute.",
                            "Total videopictures within last minute: 3000. Average FPS was: 50.000000",
                            "Audio packets received in total: 90. Audio average: 1.500000",
                        }));

  // One damaged picture in the next window: no I-frame period and no GOP.
  const size_t seen = LogLines().size();
  for (int i = 0; i < 3; ++i) Report(RtspStep::PictureH264I);
  Report(RtspStep::PictureH264P, 5);
  Report(RtspStep::PictureH264IDamaged);
  now_ = 1200000000;
  Report(RtspStep::SPSPPS);
  const std::vector<std::string> lines = LogLines();
  // The damaged picture still counts as a picture: 3 + 5 + 1 is 9, and 9 / 60 is 0.15. The SPSPPS
  // line stems from the step that closed the first window, while the one that closes this window
  // is not listed.
  EXPECT_EQ(std::vector<std::string>(lines.begin() + seen, lines.end()),
            (std::vector<std::string>{
                "RtspStep SPSPPS occurred 1 within the last minute.",
                "RtspStep PictureH264I occurred 3 within the last minute.",
                "RtspStep PictureH264P occurred 5 within the last minute.",
                "RtspStep PictureH264IDamaged occurred 1 within the last minute.",
                "Total videopictures within last minute: 9. Average FPS was: 0.150000",
            }));
}

TEST_F(RtspDeliveryTest, HourReportWithoutDetailLogging) {
  OpenLog(false);
  Report(RtspStep::PictureH265P, 7200);
  Report(RtspStep::PictureH264I, 4);
  Report(RtspStep::PictureH264P, 6);
  // An hour is 3600 seconds of 10000000 units each, and 10000 of these units are one millisecond.
  now_ = 36000000000 - 10000;  // a millisecond short of the hour; minute windows do not report
  // This seventh P picture arrives long after the first minute, yet it has to be included in the
  // total of the hour.
  Report(RtspStep::PictureH264P);
  EXPECT_TRUE(LogLines().empty());
  now_ = 36000000000;
  Report(RtspStep::SPSPPS);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{
                            "RtspStep PictureH264I occurred 4 within the last 60 minute. I-Frame does appear every "
                            "900.000000 second.",
                            "RtspStep PictureH264P occurred 7 within the last 60 minute. Calculated GOP: 2",
                            "RtspStep PictureH265P occurred 7200 within the last 60 minute. Calculated GOP: "
                            "No-I-Frame",
                            "Total videopictures within last 60 minutes: 7211. Average FPS was: 2.003056",
                        }));
}

TEST_F(RtspDeliveryTest, StepMessagesAndStreamTypes) {
  OpenLog(false);
  struct Case {
    RtspStep step;
    int32_t streamType;
    RtspTransport transport;
    bool reconnect;
    std::vector<std::string> lines;
  };
  // Only IsUnicastStream looks at the stream type. For type 3 the transport selects the sentence,
  // and the line about reconnecting appears for the two tunnels but not for plain TCP, even with
  // the switch on. Type 4 has no sentence in this table and is printed as a number. The texts are
  // compared letter by letter, spelling included.
  const Case cases[] = {
      {RtspStep::IsUnicastStream, 4, RtspTransport::Automatic, false, {"StreamTypeFromSETUPResponse is: 4"}},
      {RtspStep::IsUnicastStream,
       3,
       RtspTransport::HttpTunnel,
       false,
       {"A RTSP/HTTP Tunneled UnicastStream will be received", "No reconnect at POST exhaustion!"}},
      {RtspStep::IsUnicastStream,
       3,
       RtspTransport::HttpsTunnel,
       true,
       {"A RTSP/HTTPS Tunneled UnicastStream will be received", "Reconnect at POST exhaustion!"}},
      {RtspStep::IsUnicastStream, 3, RtspTransport::TcpInterleaved, true, {"A TCP UnicastStream will be received"}},
      {RtspStep::IsUnicastStream, 2, RtspTransport::Automatic, false, {"A UDP UnicastStream will be received"}},
      {RtspStep::IsUnicastStream, 6, RtspTransport::Automatic, false, {"'Multicast but no DBI' will be received"}},
      {RtspStep::Unkown, 3, RtspTransport::HttpTunnel, false, {"Unkown step"}},
      {RtspStep::Init, 1, RtspTransport::Automatic, false, {"Initialitation"}},
      {RtspStep::OptionsError, 1, RtspTransport::Automatic, false, {"OPTIONS ERROR, proceed with DESCRIBE"}},
      {RtspStep::MediaNotSupported,
       1,
       RtspTransport::Automatic,
       false,
       {"Not supported medimum by Quandrel. Choose H.264 or JPEG"}},
      {RtspStep::TeardownSend, 1, RtspTransport::Automatic, false, {"TEARDOWN was send."}},
      {RtspStep::SEIPacket, 1, RtspTransport::Automatic, false, {}},
      {RtspStep::PictureH264I, 1, RtspTransport::Automatic, false, {}},
  };
  // The log file keeps growing over the cases, so each one compares only the lines added since the
  // previous one.
  size_t seen = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.step));
    client_->streamType = c.streamType;
    client_->settings.transport = c.transport;
    client_->settings.reconnectAtPostExhaustion = c.reconnect;
    Report(c.step);
    const std::vector<std::string> lines = LogLines();
    // This has to stop the test on a mismatch, because the iterator below relies on at least that
    // many lines.
    ASSERT_EQ(lines.size(), seen + c.lines.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin() + seen, lines.end()), c.lines);
    seen = lines.size();
  }
}

TEST_F(RtspDeliveryTest, AacFramesNeedEnableAac) {
  OpenLog(true);
  client_->ReportStep(client_->videoFrame, RtspStep::AudioAac44kHz, 10);
  EXPECT_TRUE(client_->calls.empty());
  // The step is counted before the AAC switch is checked, so the statistics include frames the
  // owner did not get; 63 is the number of this step.
  EXPECT_EQ(client_->stepStatistics.totalCounts[63], 1u);
  client_->enableAac = true;
  client_->ReportStep(client_->videoFrame, RtspStep::AudioAac44kHz, 10);
  ASSERT_EQ(client_->calls.size(), 1u);
  EXPECT_EQ(client_->calls[0].step, RtspStep::AudioAac44kHz);
}

TEST_F(RtspDeliveryTest, EmptyReferenceArrivesAsEmptyBuffer) {
  client_->ReportStep(Buffer::PtrType(), RtspStep::PlayOK, 0);
  ASSERT_EQ(client_->calls.size(), 1u);
  // The client puts its own empty buffer in place of a null reference, so OnStep can use the
  // buffer without a check.
  EXPECT_EQ(client_->calls[0].buffer.Get(), client_->emptyBuffer.Get());
  EXPECT_EQ(client_->calls[0].step, RtspStep::PlayOK);
  // The session logic sees the owner's errors.
  client_->throwInStep = true;
  // ReportStep lets the exception through; it is the flush of a frame that catches it.
  EXPECT_THROW(client_->ReportStep(Buffer::PtrType(), RtspStep::PlayOK, 0), std::runtime_error);
}

TEST_F(RtspDeliveryTest, ReplayDropsPicturesBeforeTheStart) {
  client_->settings.replayStart = 130000000000000000u;
  // One unit before the start is the closest position that still counts as too early.
  client_->replayPosition = client_->settings.replayStart - 1;
  for (const bool single_pass : {false, true}) {
    client_->settings.onvifReplay = true;
    client_->settings.replayDropBeforeStart = true;
    client_->settings.replaySinglePass = single_pass;
    client_->calls.clear();
    Frame(RtspStep::PictureH264I, {1}, 100);
    // Dropping takes the single pass setting too; with the other two settings alone the early
    // picture is delivered.
    EXPECT_EQ(client_->Of(Kind::Step).size(), single_pass ? 0u : 1u);
    // The frame is dropped only on the way to OnStep, so OnFrameComplete is called in both rounds.
    EXPECT_EQ(client_->Of(Kind::Complete).size(), 1u);
  }
  // A position equal to the start is no longer early. The settings of the last round, which
  // dropped the picture, are still in force here.
  client_->replayPosition = client_->settings.replayStart;
  Frame(RtspStep::PictureH264P, {2}, 200);
  const auto steps = client_->Of(Kind::Step);
  ASSERT_EQ(steps.size(), 1u);
  EXPECT_EQ(steps[0].bytes, Bytes{2});
}

}  // namespace
}  // namespace Zantor
