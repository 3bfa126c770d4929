#include "compat/named_pipe.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>

#include "compat/event.h"
#include "temp_dir.h"

namespace compat {
namespace {

// A client of the pipe: a plain blocking Unix stream socket.
class PipeClient {
 public:
  explicit PipeClient(const std::string& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~PipeClient() { Close(); }
  bool connected() const { return connected_; }
  void Send(const std::string& data) {
    ASSERT_EQ(send(fd_, data.data(), data.size(), MSG_NOSIGNAL), (ssize_t)data.size());
  }
  // Everything up to the server's close.
  std::string ReceiveAll() {
    std::string data;
    char buffer[256];
    ssize_t n;
    while ((n = recv(fd_, buffer, sizeof buffer, 0)) > 0) data.append(buffer, static_cast<size_t>(n));
    return data;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class NamedPipeTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pipe_.Create()) << pipe_.error(); }

  testing::TempDir temp_;
  testing::ScopedEnv env_{"HALCYRA_RUN_DIR", temp_ / "run"};
  NamedPipeServer pipe_{"TEST_PIPE"};
  Event stop_{EventReset::kManual};
};

TEST_F(NamedPipeTest, SocketIsOwnerOnlyAndGoesWithTheServer) {
  struct stat st {};
  ASSERT_EQ(lstat(pipe_.path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(pipe_.path(), temp_ / "run/TEST_PIPE");
  pipe_.Close();
  EXPECT_NE(access(pipe_.path().c_str(), F_OK), 0);
}

TEST_F(NamedPipeTest, ReadsExactlyWhatIsAskedAcrossSplitWrites) {
  PipeClient client(pipe_.path());
  ASSERT_TRUE(client.connected());
  ASSERT_EQ(pipe_.Connect(stop_), PipeResult::kOk);
  EXPECT_EQ(pipe_.peer_uid(), geteuid());
  std::thread writer([&] {
    client.Send("abc");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    client.Send("defgh");
  });
  char first[6] = {};
  EXPECT_EQ(pipe_.Read(first, 5, 5000, stop_), PipeResult::kOk);
  writer.join();
  EXPECT_EQ(std::string(first, 5), "abcde");
  char rest[3] = {};
  EXPECT_EQ(pipe_.Read(rest, 3, 5000, stop_), PipeResult::kOk);
  EXPECT_EQ(std::string(rest, 3), "fgh");
  EXPECT_EQ(pipe_.Write("answer", 6, 5000, stop_), PipeResult::kOk);
  pipe_.Disconnect();
  EXPECT_EQ(client.ReceiveAll(), "answer");
}

TEST_F(NamedPipeTest, ReadEndsOnTimeoutCloseAndStop) {
  {
    PipeClient client(pipe_.path());
    ASSERT_EQ(pipe_.Connect(stop_), PipeResult::kOk);
    char buffer[4];
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pipe_.Read(buffer, 4, 100, stop_), PipeResult::kTimeout);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    client.Send("ab");
    client.Close();
    EXPECT_EQ(pipe_.Read(buffer, 4, 5000, stop_), PipeResult::kClosed);
  }
  PipeClient client(pipe_.path());
  ASSERT_EQ(pipe_.Connect(stop_), PipeResult::kOk);
  auto read = std::async(std::launch::async, [&] {
    char buffer[4];
    return pipe_.Read(buffer, 4, 60000, stop_);
  });
  stop_.Set();
  EXPECT_EQ(read.get(), PipeResult::kStopped);
  EXPECT_EQ(pipe_.Connect(stop_), PipeResult::kStopped);
}

TEST_F(NamedPipeTest, SecondClientWaitsUntilTheFirstIsLetGo) {
  PipeClient first(pipe_.path());
  PipeClient second(pipe_.path());
  ASSERT_TRUE(first.connected() && second.connected());
  first.Send("1");
  second.Send("2");
  char byte = 0;
  ASSERT_EQ(pipe_.Connect(stop_), PipeResult::kOk);
  ASSERT_EQ(pipe_.Read(&byte, 1, 5000, stop_), PipeResult::kOk);
  EXPECT_EQ(byte, '1');
  ASSERT_EQ(pipe_.Connect(stop_), PipeResult::kOk);
  ASSERT_EQ(pipe_.Read(&byte, 1, 5000, stop_), PipeResult::kOk);
  EXPECT_EQ(byte, '2');
  EXPECT_EQ(first.ReceiveAll(), "");
}

}  // namespace
}  // namespace compat
