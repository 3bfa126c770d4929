// The export file, its MPEG-2 raw stream and the encoder's callbacks, over
// real files in a temporary folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/media/encoder_wrapper.h"
#include "platform/dbi/media/mpeg_export_stream.h"
#include "platform/dbi/media/mpeg_raw_stream.h"
#include "platform/dbi/media/tests/media_folder.h"

using namespace std::string_literals;

namespace {

class ExportFolder : public MediaFolder {};

// Runs body, which must raise a framework error whose message holds `text`; returns its code.
template <class Body>
int32_t ExpectRaises(Body&& body, const std::string& text) {
  try {
    body();
  } catch (const Zantor::ZantorException& error) {
    EXPECT_NE(error.Message().find(text), std::string::npos) << error.Message();
    return error.ErrorCode();
  }
  ADD_FAILURE() << "nothing raised; expected " << text;
  return -1;
}

TMpegExportSequenceParams Sequence(uint32_t type, uint32_t height = 576) {
  TMpegExportSequenceParams params{};
  params.Size = sizeof params;
  params.ExportType = type;
  params.Width = 704;
  params.Height = height;
  params.Quality = 100;
  params.FrameRate = 25.0;
  return params;
}

TMpegExportImageParams Image(uint32_t kind, const void* data, uint32_t size, int64_t time, int64_t next_time) {
  TMpegExportImageParams image{};
  image.Size = sizeof image;
  image.ImageKind = kind;
  image.Plane0 = data;
  image.DataSize = size;
  image.Time = time;
  image.NextTime = next_time;
  return image;
}

// One record of packed media: a 16-byte media block header (header length at
// byte 10, record length at byte 12), the payload, the index and the trailer.
std::string PackedRecord(const std::string& payload) {
  std::string data(16, '\0');
  data[10] = 16;
  const uint32_t length = static_cast<uint32_t>(16 + payload.size());
  std::memcpy(&data[12], &length, 4);
  data += payload;
  const uint32_t index_and_trailer[3] = {0, 0, 1};
  data.append(reinterpret_cast<const char*>(index_and_trailer), sizeof index_and_trailer);
  return data;
}

// The writer writes frame pictures: 40 ms each at 25 Hz, 33.3 ms at 30 Hz.
TEST(RepeatCountTest, FramesUntilTheNextPictureRoundedAndCapped) {
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const struct {
    int64_t time, next_time;
    bool ntsc;
    int32_t frames;
  } cases[] = {
      {1000, 1000, false, 1},  {1000, 999, false, 1},   {1000, 1040, false, 1},  {1000, 1080, false, 2},
      {0, 59, false, 1},       {0, 60, false, 2},       {0, 19, false, 0},       {0, 20, false, 1},
      {0, 33, true, 1},        {0, 34, true, 1},        {0, 67, true, 2},        {0, 16, true, 0},
      {0, 45000, false, 750},  {0, 45000, true, 900},   {0, 30000, true, 900},   {kMin, kMax, false, 750},
      {kMax, kMin, true, 1},   {-20, 0, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.time) + " -> " + std::to_string(c.next_time) + (c.ntsc ? " NTSC" : " PAL"));
    EXPECT_EQ(CMpegRawStream::RepeatCount(c.time, c.next_time, c.ntsc), c.frames);
  }
}

TEST_F(ExportFolder, EachImageKindReachesTheWriterAsItsFrameKind) {
  const std::string intra = "\x00\x00\x01\x00INTRA"s;
  const std::string predicted = "\x00\x00\x01\x00PRED"s;
  const std::string packed = PackedRecord("WXYZ");
  const std::string sequence_header = "\x00\x00\x01\xB3"s;
  const std::string end_code = "\x00\x00\x01\xB7\x00\x00"s;
  const struct {
    uint32_t image_kind;
    const std::string& data;
    bool header_before;  // a sequence header precedes the data (intra frames)
    std::string expected_tail;
  } cases[] = {
      {1, intra, true, intra},
      {2, predicted, false, predicted},
      {3, packed, false, "WXYZ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("image kind " + std::to_string(c.image_kind));
    const std::string path = Path("kind.mpg");
    {
      CMpegExportStream stream(Wide(path), 0);
      stream.StartSequence(Sequence(kExportTypeMpeg2));
      const TMpegExportImageParams image =
          Image(c.image_kind, c.data.data(), static_cast<uint32_t>(c.data.size()), 0, 0);
      EXPECT_EQ(stream.PutImage(image).counter, 1);
      stream.StopSequence();
    }
    const std::string file = Contents(path);
    EXPECT_EQ(file.rfind(sequence_header, 0) == 0, c.header_before);  // starts with one
    // Packed records leave no end code; pass-through ends with the closing picture.
    if (c.image_kind == 3) {
      EXPECT_EQ(file, c.expected_tail);
    } else {
      EXPECT_NE(file.find(c.expected_tail), std::string::npos);
      EXPECT_EQ(file.substr(file.size() - end_code.size()), end_code);
    }
    EXPECT_EQ(CMpegRawStream::FrameKind(c.image_kind), static_cast<int32_t>(c.image_kind) + 1);
  }
  for (uint32_t other : {0u, 4u, 99u}) EXPECT_EQ(CMpegRawStream::FrameKind(other), 0);
}

TEST_F(ExportFolder, RawPictureCountsItsFramesAndTheUserTextIsKeptFromTheStart) {
  std::vector<uint8_t> planes(704 * 576 * 3 / 2, 128);
  TMpegExportImageParams image = Image(0, planes.data(), 0, 0, 40);
  image.Plane1 = planes.data() + 704 * 576;
  image.Plane2 = planes.data() + 704 * 576 * 5 / 4;
  const std::string path = Path("raw.mpg");
  {
    CMpegExportStream stream(Wide(path), 0);
    char text[] = "camera 7";
    TMpegExportSequenceParams params = Sequence(kExportTypeMpeg2);
    params.UserText = text;
    stream.StartSequence(params);
    std::memset(text, 'X', sizeof text - 1);  // the caller's buffer changes after the start
    const CMpegExportStream::PictureResult first = stream.PutImage(image);
    EXPECT_EQ(first.counter, 1);
    EXPECT_DOUBLE_EQ(first.frame_duration, 40.0);
    image.Time = 40;
    image.NextTime = 120;
    EXPECT_EQ(stream.PutImage(image).counter, 3);
    image.Time = 120;
    EXPECT_EQ(stream.PutImage(image).counter, 4);  // NextTime before Time: one frame
    // A raw picture without its planes is refused before anything is written.
    const uint64_t size = stream.Size();
    image.Plane2 = nullptr;
    ExpectRaises([&] { stream.PutImage(image); }, "Parameter Plane2 invalid in function CMpegRawStream::PutImage");
    EXPECT_EQ(stream.Size(), size);
  }
  const std::string file = Contents(path);
  EXPECT_NE(file.find("camera 7"), std::string::npos);
  EXPECT_EQ(file.find("XXXXXXXX"), std::string::npos);
}

TEST_F(ExportFolder, FrameDurationFollowsTheLineCount) {
  const struct {
    uint32_t height;
    double duration;
  } cases[] = {{576, 40.0}, {288, 40.0}, {480, 1000.0 / 30}, {240, 1000.0 / 30}, {720, 40.0}};
  CMpegExportStream stream(Wide(Path("durations.mpg")), 0);
  for (const auto& c : cases) {
    CMpegRawStream raw(stream, Sequence(kExportTypeMpeg2, c.height));
    EXPECT_EQ(raw.FrameDuration(), c.duration) << c.height;
  }
}

TEST_F(ExportFolder, AHeldFileIsNeitherOpenedNorTruncated) {
  const std::string path = Path("held.mpg");
  {
    CMpegExportStream first(Wide(path), 0);
    first.WriteOut("kept", 4);
    EXPECT_EQ(ExpectRaises([&] { CMpegExportStream second(Wide(path), 0); },
                           "THugeFileStream::CheckedOpen: file create/open error!"),
              32);  // a sharing violation
    EXPECT_EQ(Contents(path), "kept");
  }
  // Released with the first export: a new one makes the file new.
  CMpegExportStream again(Wide(path), 0);
  EXPECT_EQ(Contents(path), "");
  EXPECT_THROW(CMpegExportStream(Wide(Path("missing/x.mpg")), 0), Zantor::SystemException);
}

TEST_F(ExportFolder, CallbacksWriteSeekAndTellTheExportFile) {
  const std::string path = Path("callbacks.bin");
  CMpegExportStream stream(Wide(path), 0);
  void* context = &stream;
  EXPECT_EQ(CVideoEncoderWrapper::WriteCallback(context, "abcdef", 6), 6u);
  EXPECT_EQ(CVideoEncoderWrapper::TellCallback(context), 6);
  EXPECT_EQ(CVideoEncoderWrapper::SeekCallback(context, 2, 0), 2);
  EXPECT_EQ(CVideoEncoderWrapper::WriteCallback(context, "XY", 2), 2u);
  EXPECT_EQ(CVideoEncoderWrapper::WriteCallback(context, nullptr, 0), 0u);  // nothing to write
  EXPECT_EQ(CVideoEncoderWrapper::TellCallback(context), 4);
  // The offset's high word: beyond 4 GiB.
  EXPECT_EQ(CVideoEncoderWrapper::SeekCallback(context, 5, 1), int64_t{0x100000005});
  EXPECT_EQ(CVideoEncoderWrapper::TellCallback(context), int64_t{0x100000005});
  EXPECT_FALSE(stream.CallbackFailed());
  stream.SeekOut(6);
  stream.Truncate();
  EXPECT_EQ(Contents(path), "abXYef");
}

TEST_F(ExportFolder, AFailedCallbackIsKeptAndRaisedOnce) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  CMpegExportStream stream(full);
  void* context = &stream;
  EXPECT_EQ(CVideoEncoderWrapper::WriteCallback(context, "abc", 3), 0u);
  EXPECT_TRUE(stream.CallbackFailed());
  // Later callbacks of the same encoder call fail at once.
  EXPECT_EQ(CVideoEncoderWrapper::TellCallback(context), -1);
  EXPECT_EQ(CVideoEncoderWrapper::SeekCallback(context, 0, 0), -1);
  EXPECT_EQ(ExpectRaises([&] { stream.RaiseCallbackError(); }, "THugeStream::WriteBuffer"), 112);  // disk full
  EXPECT_FALSE(stream.CallbackFailed());
  EXPECT_NO_THROW(stream.RaiseCallbackError());
  EXPECT_EQ(CVideoEncoderWrapper::TellCallback(context), 0);
}

TEST_F(ExportFolder, AWriteErrorOfTheRawStreamLeavesTheSequenceToBeStopped) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0);
  CMpegExportStream stream(full);
  stream.StartSequence(Sequence(kExportTypeMpeg2));
  const std::string frame = "\x00\x00\x01\x00PRED"s;
  const TMpegExportImageParams image = Image(2, frame.data(), static_cast<uint32_t>(frame.size()), 0, 0);
  for (int attempt = 0; attempt < 2; ++attempt) {
    ExpectRaises([&] { stream.PutImage(image); }, "THugeStream::WriteBuffer");
    EXPECT_TRUE(stream.SequenceRunning());
  }
  // The closing data cannot be written either; the sequence goes all the same.
  EXPECT_THROW(stream.StopSequence(), Zantor::SystemException);
  EXPECT_FALSE(stream.SequenceRunning());
}

TEST_F(ExportFolder, AnUnknownTypeStopsTheRunningSequenceAndStartsNone) {
  const std::string path = Path("types.mpg");
  CMpegExportStream stream(Wide(path), 0);
  for (uint32_t type : {7u, 8u, 0xFFFFFFFFu}) {
    stream.StartSequence(Sequence(kExportTypeMpeg2));
    const std::string frame = "\x00\x00\x01\x00PRED"s;
    stream.PutImage(Image(2, frame.data(), static_cast<uint32_t>(frame.size()), 0, 0));
    const uint64_t before = stream.Size();
    ExpectRaises([&] { stream.StartSequence(Sequence(type)); }, "PlxMpegExport_StartSequence: Invalid parameter.");
    EXPECT_FALSE(stream.SequenceRunning());
    EXPECT_GT(stream.Size(), before);  // the closing data of the first sequence
  }
}

TEST_F(ExportFolder, EncoderSettingsCarryTheSequenceAndCopiesOfItsPointers) {
  setenv("HALCYRA_LIB_DIR", PLXMEDIA_STANDIN_DIR, 1);
  CMpegExportStream stream(Wide(Path("encoded.bin")), 0);
  char text[] = "lobby";
  uint8_t key[CVideoEncoderWrapper::kSigningKeySize];
  std::memset(key, 0x5A, sizeof key);
  TMpegExportSequenceParams params = Sequence(2, 288);
  params.Width = 352;
  params.EncoderMode = 3;
  params.Quality = 55;
  params.EncoderOption = 9;
  params.FrameRate = 12.5;
  params.EncoderFlag = 1;
  params.Authenticity = 0;
  params.UserText = text;
  params.SigningKey = key;
  CVideoEncoderWrapper encoder(stream, params, 1);
  std::memset(text, 0, sizeof text);
  std::memset(key, 0, sizeof key);
  const TVideoEncoderSettings& settings = encoder.Settings();
  EXPECT_EQ(settings.Size, 96u);
  EXPECT_EQ(settings.Codec, 1u);
  EXPECT_EQ(settings.EncoderMode, 3u);
  EXPECT_EQ(settings.Width, 352u);
  EXPECT_EQ(settings.Height, 288u);
  EXPECT_EQ(settings.Quality, 55);
  EXPECT_EQ(settings.EncoderOption, 9u);
  EXPECT_EQ(settings.FrameRate, 12.5);
  EXPECT_EQ(settings.EncoderFlag, 1);
  EXPECT_EQ(settings.Authenticity, 0);
  EXPECT_STREQ(settings.UserText, "lobby");
  ASSERT_NE(settings.SigningKey, nullptr);
  EXPECT_EQ(static_cast<const uint8_t*>(settings.SigningKey)[707], 0x5A);
  EXPECT_EQ(settings.CallbackContext, &stream);
  // Without a text or key the record names none.
  params.UserText = nullptr;
  params.SigningKey = nullptr;
  CVideoEncoderWrapper bare(stream, params, 0);
  EXPECT_EQ(bare.Settings().UserText, nullptr);
  EXPECT_EQ(bare.Settings().SigningKey, nullptr);
  unsetenv("HALCYRA_LIB_DIR");
}

}  // namespace
