// The reader's buffered file under the media processor's callbacks, over
// real files; the checks against the stand-in.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/media/mpeg_reader_stream.h"
#include "platform/dbi/media/tests/media_folder.h"

namespace {

constexpr uint32_t kMiB = 1 << 20;

class ReaderFile : public MediaFolder {
 protected:
  // A file whose byte at offset i is (i * 7 + i / 65536) & 255.
  std::string PatternFile(const char* name, size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 65536) & 255);
    std::ofstream(Path(name), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
  }
};

std::string Read(CMpegReaderStream& stream, uint32_t length) {
  std::string bytes(length, '\0');
  bytes.resize(stream.BufferedRead(bytes.data(), length));
  return bytes;
}

TEST_F(ReaderFile, BufferedReadsSeeksAndTellsFollowTheFile) {
  const std::string file = PatternFile("pattern.bin", 2 * kMiB + kMiB / 2);
  CMpegReaderStream stream(Wide(Path("pattern.bin")));
  const struct {
    bool seek;
    uint64_t value;  // bytes to read, or the seek target
  } steps[] = {
      {false, 10},          {false, kMiB - 10},  // exactly the first buffer
      {false, kMiB + 100},                        // across a refill
      {true, kMiB + 50},                          // back into the buffered range
      {false, 200},         {true, 2 * kMiB + 50},   // the end of the buffered range, P
      {false, 17},          {true, 0},               // outside: the file is positioned
      {false, 3 * kMiB},                             // up to the end
      {false, 5},           {true, 5 * kMiB},        // past the end
      {false, 5},
  };
  uint64_t position = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE((step.seek ? "seek " : "read ") + std::to_string(step.value) + " at " + std::to_string(position));
    if (step.seek) {
      stream.BufferedSeek(step.value);
      position = step.value;
    } else {
      const uint64_t available = position < file.size() ? file.size() - position : 0;
      const std::string expected = file.substr(std::min<uint64_t>(position, file.size()),
                                               std::min<uint64_t>(step.value, available));
      EXPECT_EQ(Read(stream, static_cast<uint32_t>(step.value)), expected);
      position += expected.size();
    }
    EXPECT_EQ(stream.BufferedTell(), position);
  }
}

// The reader over a real file, counting its file reads and seeks.
class CountingReader : public CMpegReaderStream {
 public:
  using CMpegReaderStream::CMpegReaderStream;
  uint32_t Read(void* buffer, uint32_t count) override {
    ++reads;
    return CMpegReaderStream::Read(buffer, count);
  }
  uint64_t Seek(int64_t distance, int origin) override {
    ++seeks;
    return CMpegReaderStream::Seek(distance, origin);
  }
  uint64_t FilePosition() { return static_cast<uint64_t>(lseek(Handle(), 0, SEEK_CUR)); }

  int reads = 0;
  int seeks = 0;
};

TEST_F(ReaderFile, ASeekInsideTheBufferedRangeReadsNoFile) {
  const std::string file = PatternFile("changing.bin", 3 * kMiB);
  CountingReader stream(Wide(Path("changing.bin")));
  EXPECT_EQ(Read(stream, 10), file.substr(0, 10));
  EXPECT_EQ(stream.BufferedTell(), 10u);
  EXPECT_EQ(stream.FilePosition(), kMiB);  // the buffer holds the first MiB
  EXPECT_EQ(stream.reads, 1);
  // Changed bytes on disk stay unseen while they are read from the buffer.
  const int writer = open(Path("changing.bin").c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const std::string changed(16, 'X');
  ASSERT_EQ(pwrite(writer, changed.data(), changed.size(), 4), 16);
  ASSERT_EQ(pwrite(writer, changed.data(), changed.size(), kMiB), 16);
  close(writer);
  stream.BufferedSeek(0);
  EXPECT_EQ(Read(stream, 8), file.substr(0, 8));
  EXPECT_EQ(stream.reads, 1);
  EXPECT_EQ(stream.seeks, 0);
  // At P nothing of the buffer is left: the next read refills without a seek.
  stream.BufferedSeek(kMiB);
  EXPECT_EQ(stream.BufferedTell(), kMiB);
  EXPECT_EQ(Read(stream, 16), changed);
  EXPECT_EQ(stream.reads, 2);
  EXPECT_EQ(stream.seeks, 0);
  // Outside the buffered range the file is positioned once.
  stream.BufferedSeek(4);
  EXPECT_EQ(stream.seeks, 1);
  EXPECT_EQ(stream.FilePosition(), 4u);
  EXPECT_EQ(Read(stream, 16), changed);
  EXPECT_EQ(stream.reads, 3);
}

TEST_F(ReaderFile, ACallbackErrorIsKeptAndLaterCallbacksFailAtOnce) {
  const int directory = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  CMpegReaderStream stream(directory);
  char buffer[16];
  EXPECT_EQ(CMpegReaderStream::ReadCallback(&stream, buffer, sizeof buffer), 0u);  // read(2): EISDIR
  EXPECT_TRUE(stream.CallbackFailed());
  EXPECT_EQ(CMpegReaderStream::TellCallback(&stream), -1);
  EXPECT_FALSE(CMpegReaderStream::ProgressCallback(&stream));
  try {
    stream.RaiseCallbackError();
    ADD_FAILURE() << "no error kept";
  } catch (const Zantor::ZantorException& error) {
    EXPECT_NE(error.Message().find("THugeHandleStream::Read"), std::string::npos) << error.Message();
  }
  EXPECT_FALSE(stream.CallbackFailed());
  // Without an error the callbacks answer; a seek the file cannot take is kept.
  EXPECT_TRUE(CMpegReaderStream::ProgressCallback(&stream));
  EXPECT_EQ(CMpegReaderStream::TellCallback(&stream), 0);
  CMpegReaderStream::SeekCallback(&stream, 0, 0x80000000);
  EXPECT_TRUE(stream.CallbackFailed());
  EXPECT_THROW(stream.RaiseCallbackError(), Zantor::ZantorException);
}

TEST_F(ReaderFile, ChecksRunThroughTheMediaProcessor) {
  setenv("HALCYRA_LIB_DIR", PLXMEDIA_STANDIN_DIR, 1);
  // An empty container of the stand-in's encoder.
  std::string container = "PMPV";
  container.append(20, '\0');
  container += "PEND";
  container.append(4, '\0');
  std::ofstream(Path("empty.pmpv"), std::ios::binary) << container;
  const int fd = open(Path("empty.pmpv").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lseek(fd, 12, SEEK_SET), 12);
  CMpegReaderStream stream(fd);
  std::vector<std::string> texts;
  EXPECT_EQ(stream.GetSequenceInformation([&](std::string_view text) { texts.emplace_back(text); }), 0);
  EXPECT_EQ(texts, std::vector<std::string>{"format=pmpv;frames=0"});
  EXPECT_EQ(stream.FileSize(), container.size());
  struct Asked {
    std::vector<std::vector<int64_t>> calls;
    bool answer = true;
  } asked;
  const TMpegReaderProgressCallback progress = [](void* user, int64_t position, int64_t size) {
    auto& self = *static_cast<Asked*>(user);
    self.calls.push_back({position, size});
    return self.answer;
  };
  EXPECT_EQ(stream.AuthenticateSequence(3, progress, &asked), 0);
  EXPECT_EQ(asked.calls, (std::vector<std::vector<int64_t>>{{0, 32}}));
  asked.answer = false;
  EXPECT_EQ(stream.AuthenticateSequence(3, progress, &asked), 4);
  // The progress callback belongs to its check only.
  EXPECT_TRUE(stream.AskProgress());
  // Each check starts from the file's start, wherever reading left it.
  ASSERT_EQ(Read(stream, 6), container.substr(0, 6));
  std::vector<std::u16string> wide;
  EXPECT_EQ(stream.GetSequenceInformationW([&](std::u16string_view text) { wide.emplace_back(text); }), 0);
  EXPECT_EQ(wide, std::vector<std::u16string>{u"format=pmpv;frames=0"});
  unsetenv("HALCYRA_LIB_DIR");
}

}  // namespace
