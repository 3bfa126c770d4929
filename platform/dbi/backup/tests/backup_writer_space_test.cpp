/*
 * Tests how the backup writer reserves disk space and limits its write rate, mostly against a
 * scripted volume instead of a real disk. A test sets the volume's answers, calls the writer, then
 * compares the sizes it asked for, the callback's requests and the reserved end. Time is a counter
 * that the tests advance by hand, and sleeps are recorded instead of slept. The last test runs the
 * system volume on a real file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/tests/temp_dir.h"
#include "framework/base/exception.h"
#include "platform/dbi/backup/tests/backup_test_support.h"
#include "platform/dbi/backup/writer_io.h"

namespace {


// A volume that answers from its settings and records every request.
class TScriptedVolume : public TBackupVolume {
 public:
  bool SetSize(TDBIBackupFile&, uint64_t size) override {
    // Recorded before the answer is worked out, so refused sizes and sizes whose answer throws are
    // listed too.
    Sizes.push_back(size);
    return Accepts(size);
  }
  bool FreeSpace(TDBIBackupFile&, uint64_t& bytes) override {
    ++FreeQueries;
    bytes = Free;
    return FreeKnown;
  }
  uint64_t FileSizeLimit(TDBIBackupFile&) override { return Limit; }
  void Sleep(uint32_t milliseconds) override { Sleeps.push_back(milliseconds); }

  // Replaced by a test to refuse sizes, to count refusals or to throw.
  std::function<bool(uint64_t)> Accepts = [](uint64_t) { return true; };
  uint64_t Free = ~0ULL;
  bool FreeKnown = true;
  // Zero means that the volume sets no limit.
  uint64_t Limit = 0;
  std::vector<uint64_t> Sizes;
  std::vector<uint32_t> Sleeps;
  int FreeQueries = 0;
};

struct TCallbackLog {
  std::vector<std::pair<uint64_t, uint64_t>> Requests;
  int TrueAnswers = 0;
};

// Logs the request first, then answers true as often as TrueAnswers says and false from then on.
bool AnswerDiskSpace(void* user_data, const TDiskSpaceRequest* request) {
  auto* log = static_cast<TCallbackLog*>(user_data);
  EXPECT_EQ(request->Size, 24u);
  log->Requests.emplace_back(request->Wanted, request->Required);
  if (log->TrueAnswers == 0) return false;
  --log->TrueAnswers;
  return true;
}

class WriterSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    writer_ = new TZBKBackupWriter;
    const std::string name = (temp_ / "out.bak");
    writer_->Stream = new TDBIBackupFile(std::u16string(name.begin(), name.end()),
                                         Zantor::kGenericRead | Zantor::kGenericWrite, 0, Zantor::kCreateAlways, 0);
    auto volume = std::make_unique<TScriptedVolume>();
    // The writer takes ownership of the volume. This plain pointer is kept for scripting it and is
    // valid as long as the writer holds it.
    volume_ = volume.get();
    writer_->SetVolume(std::move(volume));
    // Reads the member at each call, so adding to counter_ moves the writer's clock. 10,000,000
    // ticks are one second.
    writer_->Clock.Counter = [this] { return counter_; };
  }
  void WithCallback(int true_answers) {
    log_.TrueAnswers = true_answers;
    writer_->DiskSpaceCallback = {AnswerDiskSpace, &log_};
  }

  // Declared before the writer, so the folder object outlives the writer, whose file lies in it.
  compat::testing::TempDir temp_;
  Zantor::ReferencePointer<TZBKBackupWriter> writer_;
  TScriptedVolume* volume_ = nullptr;
  TCallbackLog log_;
  int64_t counter_ = 0;
};

TEST_F(WriterSpace, FileSizeLimitsGiveThreeWithoutAReservation) {
  writer_->SetFileLimits(30000000, 0);
  EXPECT_EQ(writer_->CheckDiskSpace(40 * kMiB), kSpaceFileLimit);
  volume_->Limit = 0xFFFFFFFF;
  writer_->SetFileLimits(0, 0);
  // One byte more than the volume's limit of 0xFFFFFFFF.
  EXPECT_EQ(writer_->CheckDiskSpace(0x100000000ULL), kSpaceFileLimit);
  // A need beyond 64 bits once rounded is a limit too, not a small size.
  EXPECT_EQ(writer_->CheckDiskSpace(~0ULL - 5), kSpaceFileLimit);
  // The limits are checked before the volume is asked for anything, so a refused need leaves no
  // trace.
  EXPECT_TRUE(volume_->Sizes.empty());
  EXPECT_EQ(writer_->PreallocatedEnd, 0u);
  // Below both limits the wanted size is cut to the smaller one.
  writer_->SetFileLimits(30000000, 0);
  // 28 MiB is 29,360,128 bytes and would round up to 32 MiB. The limit of 30,000,000 lies between
  // the two, so the reservation stops there and still covers the need.
  EXPECT_EQ(writer_->CheckDiskSpace(28 * kMiB), kSpaceOk);
  EXPECT_EQ(volume_->Sizes, std::vector<uint64_t>{30000000});
  EXPECT_EQ(writer_->PreallocatedEnd, 30000000u);
}

TEST_F(WriterSpace, AReservationFarAheadIsCutToTheNeedAndSixteenMiB) {
  writer_->PreallocatedEnd = 60 * kMiB;
  EXPECT_EQ(writer_->CheckDiskSpace(44 * kMiB), kSpaceOk);  // 16 MiB ahead: kept
  EXPECT_TRUE(volume_->Sizes.empty());
  EXPECT_EQ(writer_->CheckDiskSpace(40 * kMiB), kSpaceOk);  // 20 MiB ahead: cut
  // The need of 40 MiB plus 16 MiB.
  EXPECT_EQ(volume_->Sizes, std::vector<uint64_t>{56 * kMiB});
  EXPECT_EQ(writer_->PreallocatedEnd, 56 * kMiB);
  volume_->Accepts = [](uint64_t) { return false; };
  // The cut is only a saving: the old end of 56 MiB covers the need of 30 MiB anyway, so a refusal
  // is not an error.
  EXPECT_EQ(writer_->CheckDiskSpace(30 * kMiB), kSpaceOk);  // a refused cut keeps the end
  EXPECT_EQ(writer_->PreallocatedEnd, 56 * kMiB);
}

TEST_F(WriterSpace, ReservationsRoundUpToSixteenMiB) {
  EXPECT_EQ(writer_->CheckDiskSpace(1), kSpaceOk);
  EXPECT_EQ(writer_->CheckDiskSpace(16 * kMiB + 1), kSpaceOk);
  EXPECT_EQ(volume_->Sizes, (std::vector<uint64_t>{16 * kMiB, 32 * kMiB}));
  EXPECT_EQ(writer_->PreallocatedEnd, 32 * kMiB);
}

TEST_F(WriterSpace, FreeSpaceBelowTheWantedSizeIsTriedThenTheNeed) {
  struct Case {
    uint64_t free, accepted_up_to;
    int result;
    std::vector<uint64_t> sizes;
  };
  const uint64_t need = 5 * kMiB;
  // In the first case 16 MiB is refused and the free 10 MiB still covers the need, so 10 MiB is
  // tried. In the other two the reported 3 MiB is below the need, yet the need itself is tried,
  // and the volume's answer decides, not the reported figure.
  const Case cases[] = {
      {10 * kMiB, 10 * kMiB, kSpaceOk, {16 * kMiB, 10 * kMiB}},
      {3 * kMiB, 5 * kMiB, kSpaceOk, {16 * kMiB, need}},
      {3 * kMiB, 0, kSpaceFull, {16 * kMiB, need}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.free);
    volume_->Sizes.clear();
    writer_->PreallocatedEnd = 0;
    volume_->Free = c.free;
    // The bound is copied into the function, because the volume is asked once more when the writer
    // is released, after the cases are gone.
    volume_->Accepts = [up_to = c.accepted_up_to](uint64_t size) { return size <= up_to; };
    EXPECT_EQ(writer_->CheckDiskSpace(need), c.result);
    EXPECT_EQ(volume_->Sizes, c.sizes);
    EXPECT_EQ(writer_->PreallocatedEnd, c.result == kSpaceOk ? c.sizes.back() : 0u);
  }
}

TEST_F(WriterSpace, RefusedReservationsOnARoomyVolumeShrinkInSteps) {
  const uint64_t need = 16 * kMiB - 100000;
  volume_->Accepts = [](uint64_t) { return false; };
  EXPECT_EQ(writer_->CheckDiskSpace(need), kSpaceFull);
  // Each step takes off 32768 bytes. Three steps take off 98304, and a fourth would go below the
  // need, which is 100000 under 16 MiB, so the last try is the need itself. That makes five tries.
  EXPECT_EQ(volume_->Sizes, (std::vector<uint64_t>{16 * kMiB, 16 * kMiB - 32768, 16 * kMiB - 65536,
                                                   16 * kMiB - 98304, need}));
  // A free space that cannot be asked shrinks the same way.
  volume_->Sizes.clear();
  volume_->FreeKnown = false;
  EXPECT_EQ(writer_->CheckDiskSpace(need), kSpaceFull);
  EXPECT_EQ(volume_->Sizes.size(), 5u);
  // Free space equal to the wanted size refused by the volume: still steps, no endless loop.
  volume_->Sizes.clear();
  volume_->FreeKnown = true;
  volume_->Free = 16 * kMiB;
  EXPECT_EQ(writer_->CheckDiskSpace(need), kSpaceFull);
  EXPECT_EQ(volume_->Sizes.size(), 5u);
}

TEST_F(WriterSpace, ACallbackAnsweringTrueRetriesTheSameSize) {
  const uint64_t need = 16 * kMiB - 40000;
  WithCallback(1);
  // The count lives in the volume: the writer's release at the fixture's end
  // sets the size once more, after this body's locals are gone.
  volume_->Accepts = [refusals = 2](uint64_t) mutable { return refusals-- <= 0; };
  // 16 MiB is refused and the callback answers true, so the same size is tried again. That is
  // refused too and the callback now answers false, so the writer takes one step down, which is
  // accepted and is still above the need.
  EXPECT_EQ(writer_->CheckDiskSpace(need), kSpaceOk);
  EXPECT_EQ(volume_->Sizes, (std::vector<uint64_t>{16 * kMiB, 16 * kMiB, 16 * kMiB - 32768}));
  EXPECT_EQ(log_.Requests, (std::vector<std::pair<uint64_t, uint64_t>>{{16 * kMiB, need}, {16 * kMiB, need}}));
  EXPECT_EQ(writer_->PreallocatedEnd, 16 * kMiB - 32768);
}

TEST_F(WriterSpace, TheLastTriesAtTheNeedGoOnWhileTheCallbackAnswersTrue) {
  const uint64_t need = 5 * kMiB;
  volume_->Free = 1 * kMiB;
  WithCallback(3);
  volume_->Accepts = [](uint64_t) { return false; };
  EXPECT_EQ(writer_->CheckDiskSpace(need), kSpaceFull);
  // 16 MiB (a true answer, then the free space below the need), then the
  // need three times: two true answers, then false.
  EXPECT_EQ(volume_->Sizes, (std::vector<uint64_t>{16 * kMiB, need, need, need}));
  // The three true answers go to the first three requests, and the fourth gets false and ends the
  // tries. The wanted size drops to the need while the required size stays the same.
  EXPECT_EQ(log_.Requests, (std::vector<std::pair<uint64_t, uint64_t>>{
                               {16 * kMiB, need}, {need, need}, {need, need}, {need, need}}));
}

TEST_F(WriterSpace, AVolumeThatThrowsGivesFour) {
  volume_->Accepts = [](uint64_t) -> bool { throw std::runtime_error("volume gone"); };
  // The exception does not leave CheckDiskSpace. It is reported like a full volume and reserves
  // nothing.
  EXPECT_EQ(writer_->CheckDiskSpace(kMiB), kSpaceFull);
  EXPECT_EQ(writer_->PreallocatedEnd, 0u);
}

TEST_F(WriterSpace, OpenDeviceOnAFullVolumeRaises112AndLeavesTheFileClosed) {
  // A reference of the test's own, so the file can still be examined after the writer has let go
  // of it.
  const Zantor::ReferencePointer<TDBIBackupFile> stream = writer_->Stream;
  writer_->Stream = nullptr;
  volume_->Free = kMiB;
  // The need of 0x151000 bytes is 1,380,352, just over 1 MiB, so it is refused, while the cut to 0
  // is accepted.
  volume_->Accepts = [](uint64_t size) { return size <= kMiB; };
  try {
    writer_->OpenDevice(stream.Get(), 0, 0, nullptr, 0, 0, nullptr, nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const Zantor::SystemException& error) {
    // 112 is the Win32 error code for a full disk.
    EXPECT_EQ(error.ErrorCode(), 112);
    EXPECT_NE(std::string(error.Message()).find("TZBKBackupWriter::OpenDevice"), std::string::npos) << error.Message();
  }
  EXPECT_EQ(writer_->Stream.Get(), nullptr);
  EXPECT_EQ(stream->Size(), 0u);  // no header written
  // 16 MiB, then (the free space below the need) the need 0x151000, then the cut to 0 at the close.
  EXPECT_EQ(volume_->Sizes, (std::vector<uint64_t>{16 * kMiB, 0x151000, 0}));
}

TEST_F(WriterSpace, OpenDeviceWhoseHeaderCannotBeWrittenRaisesAndLeavesTheDeviceClosed) {
  writer_->Stream = nullptr;
  const std::string name = temp_ / "read-only.bak";
  // Creates the empty file first, because kOpenExisting does not create one.
  std::ofstream(name) << "";
  // Open for reading only: the header's write fails.
  const Zantor::ReferencePointer<TDBIBackupFile> stream(
      new TDBIBackupFile(std::u16string(name.begin(), name.end()), Zantor::kGenericRead, 0, Zantor::kOpenExisting, 0));
  EXPECT_ANY_THROW(writer_->OpenDevice(stream.Get(), 0, 0, nullptr, 0, 0, nullptr, nullptr));
  EXPECT_EQ(writer_->Stream.Get(), nullptr) << "a device whose start failed is not held open";
}

TEST_F(WriterSpace, OpenDeviceWritesTheHeaderAndTheUserBlockAndCloseCutsAtThePosition) {
  const Zantor::ReferencePointer<TDBIBackupFile> stream = writer_->Stream;
  writer_->Stream = nullptr;
  std::vector<uint8_t> block(5000);
  for (size_t i = 0; i < block.size(); ++i) block[i] = uint8_t(i * 13 + 5);
  EXPECT_EQ(writer_->OpenDevice(stream.Get(), 0, 0, nullptr, 0, uint32_t(block.size()), block.data(), nullptr), 0);
  // The header takes 4096 bytes, and the user block of 5000 bytes is rounded up to 8192.
  EXPECT_EQ(writer_->Position, 4096u + 8192u);
  EXPECT_EQ(writer_->Header.Version, 1000u);
  EXPECT_EQ(writer_->Header.UserBlockReserved, 8192u);
  EXPECT_EQ(writer_->Header.UserBlockLength, 5000u);
  EXPECT_EQ(writer_->PreallocatedEnd, 16 * kMiB);
  writer_->CloseDevice();
  EXPECT_EQ(writer_->Stream.Get(), nullptr);
  // Closing gives back the unused part of the 16 MiB reservation and leaves the file ending at the
  // position, 12288.
  EXPECT_EQ(volume_->Sizes.back(), 4096u + 8192u);
  std::vector<uint8_t> stored(5000);
  stream->SeekTo(4096);
  stream->ReadBuffer(stored.data(), 5000);
  EXPECT_EQ(stored, block);
}

TEST(SampleSpace, TheEstimateAndItsOverflow) {
  struct Case {
    uint64_t position, units, length, slots;
    bool ok;
    uint64_t needed;
  };
  // The position, the pending units in whole blocks of 4096 and the length plus 15 are added and
  // rounded up to 4096. Then come another 4096 and 0x41000 for each open slot. One unit takes 4096
  // and 300 units take 8192.
  const Case cases[] = {
      {4096, 0, 0, 0, true, 12288},                        // 4096 + 15 -> 8192, + 4096
      {4096, 1, 1, 0, true, 16384},                        // + 4096 pending, + 1 + 15 -> 12288, + 4096
      {5000, 300, 100, 2, true, 16384 + 4096 + 2 * 0x41000},  // 5000 + 8192 + 115 -> 16384
      {0, 0, ~0ULL - 10, 0, false, 0},                     // the length passes 64 bits
      {~0ULL - 8191, 0, 0, 0, false, 0},                   // the rounding passes 64 bits
      {0, 1ULL << 61, 0, 0, false, 0},                     // the pending units
      {0, 0, 0, 1ULL << 60, false, 0},                     // the open slots
  };
  for (const Case& c : cases) {
    uint64_t needed = 0;
    EXPECT_EQ(SampleSpaceNeeded(c.position, c.units, c.length, c.slots, needed), c.ok) << c.position << " " << c.length;
    // The result is compared only on success, since a sum past 64 bits has no usable value.
    if (c.ok) {
      EXPECT_EQ(needed, c.needed) << c.position;
    }
  }
}

TEST_F(WriterSpace, ThrottleSleepsTheDebtUpToSixSeconds) {
  writer_->SetFileLimits(0, 100000);
  writer_->StartTimer();
  writer_->Position += kMiB;
  counter_ += 10000000;  // one second
  writer_->Throttle();
  // 1 MiB at 100,000 bytes a second is worth 10.48576 s. One second has passed, which leaves a
  // debt of 9.48576 s, and a single sleep is capped at 6 s.
  EXPECT_EQ(volume_->Sleeps, std::vector<uint32_t>{6000});
  EXPECT_NEAR(writer_->ThrottleDebt, 9.48576, 1e-9);
  // Each call starts a new measuring period, so the same bytes are not charged twice.
  EXPECT_EQ(writer_->TimerStartPosition, writer_->Position);
  EXPECT_EQ(writer_->TimerStart, counter_);
  // The debt carries over: 0.5 s later with nothing written the writer still owes.
  counter_ += 5000000;
  writer_->Throttle();
  // The sleep itself does not reduce the debt, only clock time does: 9.48576 less 0.5 is 8.98576
  // s, so the cap applies again.
  EXPECT_EQ(volume_->Sleeps, (std::vector<uint32_t>{6000, 6000}));
  // Behind the rate by a little: no sleep under 0.1 s.
  counter_ += 89850000;
  writer_->Throttle();
  // Another 8.985 s of clock time leaves 0.00076 s.
  EXPECT_NEAR(writer_->ThrottleDebt, 0.00076, 1e-9);
  EXPECT_EQ(volume_->Sleeps.size(), 2u);
}

TEST_F(WriterSpace, ThrottleCreditIsFlooredAtTwentySeconds) {
  writer_->SetFileLimits(0, 100000);
  writer_->StartTimer();
  counter_ += 300000000;  // 30 s idle
  writer_->Throttle();
  // Thirty idle seconds would give a credit of 30 s. The floor of 20 s bounds how large a burst
  // may follow a long pause.
  EXPECT_DOUBLE_EQ(writer_->ThrottleDebt, -20.0);
  writer_->Position += 2 * kMiB;  // 20.97152 s worth at once
  writer_->Throttle();
  // 20.97152 s of writing less the credit of 20 s is 0.97152 s, cut to whole milliseconds.
  EXPECT_EQ(volume_->Sleeps, std::vector<uint32_t>{971});
}

TEST_F(WriterSpace, NoRateNeverSleeps) {
  writer_->SetFileLimits(0, 0);
  writer_->StartTimer();
  writer_->Position += 100 * kMiB;
  writer_->Throttle();
  EXPECT_TRUE(volume_->Sleeps.empty());
  // With a rate of 0 no debt builds up either, so a rate set later does not start with one.
  EXPECT_EQ(writer_->ThrottleDebt, 0.0);
}

}  // namespace

namespace {

TEST(SystemVolume, ReservesCutsAndAnswersTheFoldersFreeSpace) {
  compat::testing::TempDir temp;
  const std::string name = temp / "out.bak";
  Zantor::ReferencePointer<TDBIBackupFile> file(new TDBIBackupFile(
      std::u16string(name.begin(), name.end()), Zantor::kGenericRead | Zantor::kGenericWrite, 0,
      Zantor::kCreateAlways, 0));
  TBackupSystemVolume volume;
  ASSERT_TRUE(volume.SetSize(*file, 3 * kMiB));
  EXPECT_EQ(file->Size(), 3 * kMiB);
  // The same call grows and cuts the file, and the size is taken to the byte without rounding.
  ASSERT_TRUE(volume.SetSize(*file, 12345));
  EXPECT_EQ(file->Size(), 12345u);
  uint64_t free_bytes = 0;
  ASSERT_TRUE(volume.FreeSpace(*file, free_bytes));
  EXPECT_GT(free_bytes, 0u);
  // Far beyond any volume: refused, the file as it was.
  EXPECT_FALSE(volume.SetSize(*file, 1ULL << 62));
  EXPECT_EQ(file->Size(), 12345u);
}

}  // namespace
