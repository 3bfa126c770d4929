#include "compat/debug_pipe.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "compat/run_dir.h"
#include "temp_dir.h"

namespace compat {
namespace {

class DebugPipeTest : public ::testing::Test {
 protected:
  testing::TempDir temp_;
  testing::ScopedEnv env_{"HALCYRA_RUN_DIR", temp_ / "run"};
};

TEST_F(DebugPipeTest, LineArrivesAsOneDatagramEndedByNul) {
  EXPECT_EQ(DebugPipePath(), temp_ / "run/TAVI_DEBUGOUTPUT_NAMED_PIPE");
  UnixDatagramReceiver raw(DebugPipePath());
  ASSERT_TRUE(raw.valid()) << raw.error();
  ASSERT_TRUE(SendDebugPipeLine("### ERROR: no setup\n"));
  auto datagram = raw.Receive(5000);
  ASSERT_TRUE(datagram.has_value());
  EXPECT_EQ(*datagram, std::string("### ERROR: no setup\n\0", 21));
}

TEST_F(DebugPipeTest, ReceiverReturnsLinesInOrderWithoutTheNul) {
  DebugPipeReceiver receiver;
  ASSERT_TRUE(receiver.valid()) << receiver.error();
  struct stat st{};
  ASSERT_EQ(stat(receiver.path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  for (const char* line : {"one", "", "three"}) ASSERT_TRUE(SendDebugPipeLine(line));
  for (const char* line : {"one", "", "three"}) {
    auto got = receiver.Receive(5000);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, line);
  }
  EXPECT_FALSE(receiver.Receive(0).has_value());
}

TEST_F(DebugPipeTest, LongLineIsCutOnACharacterBoundary) {
  DebugPipeReceiver receiver;
  ASSERT_TRUE(receiver.valid()) << receiver.error();
  std::string line(1022, 'a');
  line += "\xC3\xA4zzz";  // 'ä' would take bytes 1023 and 1024
  ASSERT_TRUE(SendDebugPipeLine(line));
  auto got = receiver.Receive(5000);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, std::string(1022, 'a'));
}

TEST_F(DebugPipeTest, WithoutListenerTheLineIsDroppedAtOnce) {
  EXPECT_FALSE(SendDebugPipeLine("nobody listens"));
  {
    DebugPipeReceiver gone;
    ASSERT_TRUE(gone.valid());
  }
  EXPECT_NE(access(DebugPipePath().c_str(), F_OK), 0) << "socket file removed with its receiver";
  EXPECT_FALSE(SendDebugPipeLine("still nobody"));
}

TEST_F(DebugPipeTest, FullQueueNeverBlocksTheSender) {
  DebugPipeReceiver receiver;
  ASSERT_TRUE(receiver.valid());
  const std::string line(1000, 'x');
  int sent = 0;
  bool dropped = false;
  for (int i = 0; i < 100000 && !dropped; ++i) {
    if (SendDebugPipeLine(line)) {
      ++sent;
    } else {
      dropped = true;
    }
  }
  EXPECT_TRUE(dropped);
  EXPECT_GT(sent, 0);
}

TEST_F(DebugPipeTest, StaleSocketIsReplacedButOtherFilesAreNot) {
  {
    // A receiver of a crashed process leaves its socket file behind.
    UnixDatagramReceiver crashed(DebugPipePath());
    ASSERT_TRUE(crashed.valid());
    std::string copy = temp_ / "keep";
    ASSERT_EQ(link(crashed.path().c_str(), copy.c_str()), 0);
  }
  ASSERT_EQ(rename((temp_ / "keep").c_str(), DebugPipePath().c_str()), 0);
  DebugPipeReceiver receiver;
  EXPECT_TRUE(receiver.valid()) << receiver.error();

  std::string plain = temp_ / "plain";
  std::ofstream(plain) << "data";
  UnixDatagramReceiver refused(plain);
  EXPECT_FALSE(refused.valid());
  std::ifstream in(plain);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "data");
}

TEST(UnixDatagramTest, OverlongPathIsRefused) {
  UnixDatagramReceiver receiver("/tmp/" + std::string(200, 'p'));
  EXPECT_FALSE(receiver.valid());
  UnixDatagramSender sender;
  EXPECT_FALSE(sender.Send("/tmp/" + std::string(200, 'p'), "x"));
}

}  // namespace
}  // namespace compat
