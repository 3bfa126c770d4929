#include "framework/base/line_writer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace Zantor {
namespace {

// A pipe whose read end a thread drains until end of file.
class DrainedPipe {
 public:
  DrainedPipe() {
    EXPECT_EQ(pipe(fds_), 0);
    reader_ = std::thread([this] {
      char buffer[4096];
      for (;;) {
        const ssize_t n = read(fds_[0], buffer, sizeof buffer);
        if (n <= 0) break;
        got_.append(buffer, static_cast<size_t>(n));
      }
    });
  }
  ~DrainedPipe() {
    CloseWriteEnd();
    if (reader_.joinable()) reader_.join();
    close(fds_[0]);
  }
  int fd() const { return fds_[1]; }
  void CloseWriteEnd() {
    if (fds_[1] >= 0) close(fds_[1]);
    fds_[1] = -1;
  }
  // Everything written, once the write end is closed.
  const std::string& All() {
    CloseWriteEnd();
    reader_.join();
    return got_;
  }

 private:
  int fds_[2] = {-1, -1};
  std::thread reader_;
  std::string got_;
};

std::string LineOf(int thread, int number) {
  // Lengths vary so that lines straddle batch and queue limits.
  return "t" + std::to_string(thread) + " " + std::to_string(number) + " " + std::string(number % 37, 'x') + "\n";
}

// Every line whole, each thread's lines all there and in the order written.
void ExpectAllInOrder(const std::string& output, int threads, int lines) {
  std::map<int, int> next;
  std::istringstream in(output);
  std::string line;
  int count = 0;
  while (std::getline(in, line)) {
    int thread = -1;
    int number = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "t%d %d", &thread, &number), 2) << line;
    ASSERT_EQ(line + "\n", LineOf(thread, number));
    ASSERT_EQ(number, next[thread]) << "thread " << thread;
    next[thread] = number + 1;
    ++count;
  }
  EXPECT_EQ(count, threads * lines);
  for (int t = 0; t < threads; ++t) EXPECT_EQ(next[t], lines) << "thread " << t;
}

// A line queued as it is or formatted straight into the queue.
void WriteEitherWay(LineWriter& writer, int fd, const std::string& line, bool formatted) {
  if (!formatted) return writer.Write(fd, line);
  writer.WriteFormatted(
      fd, line.size(), [](const void* context, std::string& out) { out += *static_cast<const std::string*>(context); },
      &line);
}

TEST(LineWriterTest, LinesFromSeveralThreadsArriveWholeAndInOrder) {
  constexpr int kThreads = 4;
  constexpr int kLines = 3000;
  // Queue limits: roomy; smaller than many lines, so callers keep writing the queue themselves.
  for (const size_t limit : {LineWriter::kDefaultByteLimit, size_t{512}, size_t{16}}) {
    SCOPED_TRACE(limit);
    DrainedPipe pipe;
    {
      LineWriter writer(limit);
      std::vector<std::thread> writers;
      for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([&writer, &pipe, t] {
          for (int n = 0; n < kLines; ++n) WriteEitherWay(writer, pipe.fd(), LineOf(t, n), n % 2 == 1);
        });
      }
      for (std::thread& thread : writers) thread.join();
      // Flush returns only when everything is out: the pipe closes right after.
      writer.Flush();
      pipe.CloseWriteEnd();
    }
    ExpectAllInOrder(pipe.All(), kThreads, kLines);
  }
}

TEST(LineWriterTest, DescriptorsKeepTheirOwnLinesAndTheWriterEmptiesAtItsEnd) {
  DrainedPipe first;
  DrainedPipe second;
  {
    LineWriter writer;
    for (int n = 0; n < 500; ++n) {
      WriteEitherWay(writer, n % 3 == 0 ? second.fd() : first.fd(), LineOf(n % 3 == 0 ? 1 : 0, n), n % 4 < 2);
    }
  }
  std::string expect_first;
  std::string expect_second;
  for (int n = 0; n < 500; ++n) (n % 3 == 0 ? expect_second : expect_first) += LineOf(n % 3 == 0 ? 1 : 0, n);
  EXPECT_EQ(first.All(), expect_first);
  EXPECT_EQ(second.All(), expect_second);
}

// A formatter that adds nothing or fails leaves the lines around it as they were.
TEST(LineWriterTest, AnEmptyOrFailingFormatLeavesTheQueueAsItWas) {
  DrainedPipe first;
  DrainedPipe second;
  const auto nothing = [](const void*, std::string&) {};
  const auto failing = [](const void*, std::string& out) {
    out += "half a line";
    throw std::runtime_error("format");
  };
  for (const size_t limit : {LineWriter::kDefaultByteLimit, size_t{4}}) {
    LineWriter writer(limit);
    writer.Write(first.fd(), "a\n");
    writer.WriteFormatted(second.fd(), 16, nothing, nullptr);
    EXPECT_THROW(writer.WriteFormatted(second.fd(), 16, failing, nullptr), std::runtime_error);
    writer.Write(first.fd(), "b\n");
    EXPECT_THROW(writer.WriteFormatted(first.fd(), 16, failing, nullptr), std::runtime_error);
    writer.Write(second.fd(), "c\n");
    writer.Flush();
  }
  EXPECT_EQ(first.All(), "a\nb\na\nb\n");
  EXPECT_EQ(second.All(), "c\nc\n");
}

TEST(LineWriterTest, AForkedChildWritesByItself) {
  DrainedPipe pipe;
  LineWriter writer;
  writer.Write(pipe.fd(), "parent before\n");
  writer.Flush();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No writer thread exists here: the line must be out before _exit.
    writer.Write(pipe.fd(), "child\n");
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  writer.Write(pipe.fd(), "parent after\n");
  writer.Flush();
  EXPECT_EQ(pipe.All(), "parent before\nchild\nparent after\n");
}

int64_t CpuMicroseconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

// Lines arriving every few tens of microseconds must not keep the thread busy
// between them (a thread that polls for them takes a whole core).
TEST(LineWriterTest, TheThreadStaysIdleBetweenTricklingLines) {
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(null_fd, 0);
  {
    LineWriter writer;
    writer.Write(null_fd, "start\n");
    writer.Flush();
    const int64_t process_before = CpuMicroseconds(RUSAGE_SELF);
    const int64_t caller_before = CpuMicroseconds(RUSAGE_THREAD);
    const auto start = std::chrono::steady_clock::now();
    const timespec pause{0, 50000};
    int lines = 0;
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(200)) {
      writer.Write(null_fd, LineOf(0, lines++));
      nanosleep(&pause, nullptr);
    }
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    const int64_t others = (CpuMicroseconds(RUSAGE_SELF) - process_before) - (CpuMicroseconds(RUSAGE_THREAD) - caller_before);
    EXPECT_LT(others, wall.count() / 4) << lines << " lines in " << wall.count() << " us";
  }
  close(null_fd);
}

}  // namespace
}  // namespace Zantor
