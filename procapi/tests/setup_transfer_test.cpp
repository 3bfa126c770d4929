// The setup file transfer against the scripted peer: the exact request
// telegrams, the blocks written to the file and every failure result.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <future>
#include <string>

#include "procapi/setup_transfer.h"
#include "test_connection.h"
#include "test_support.h"

namespace {

// A transfer over a connection logged in at the peer.
class SetupTransfer : public LoggedInTest {
protected:
    void SetUp() override
    {
        LoggedInTest::SetUp();
        char name[] = "/tmp/procapi-setup-XXXXXX";
        fd = mkstemp(name);
        unlink(name);
    }
    void TearDown() override
    {
        if (fd >= 0)
            close(fd);
        LoggedInTest::TearDown();
    }

    std::future<int32_t> Load(int32_t timeout_seconds = SETUP_STEP_TIMEOUT_SECONDS)
    {
        return std::async(std::launch::async, [this, timeout_seconds] {
            return LoadFile(result, medium->connection.MainChannel(), "", fd, timeout_seconds);
        });
    }

    std::string FileText()
    {
        std::string text(64, '\0');
        const ssize_t n = pread(fd, text.data(), text.size(), 0);
        text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return text;
    }

    CCMD_LoadFile result;
    int fd = -1;
};

}  // namespace

TEST_F(SetupTransfer, LoadWritesEveryBlockUntilTheLast)
{
    auto loaded = Load();
    EXPECT_EQ(fake.Recv("main"), "0600ff01" "8101" "910000000000");
    fake.Ask("send main w:0");
    EXPECT_EQ(fake.Recv("main"), "0800ff01" "8101");
    fake.Ask("send main w:0 x:8100 b:616263");
    EXPECT_EQ(fake.Recv("main"), "0800ff01" "8101");
    fake.Ask("send main w:0 x:8101 b:6465");
    EXPECT_EQ(fake.Recv("main"), "0700ff01");
    fake.Ask("send main w:0");
    EXPECT_EQ(loaded.get(), TRANSFER_RESULT_OK);
    EXPECT_EQ(FileText(), "abcde");
}

TEST_F(SetupTransfer, ServerErrorKeepsItsRecordAndStops)
{
    auto loaded = Load();
    fake.Recv("main");
    fake.Ask("send main w:0");
    fake.Recv("main");
    fake.Ask("send main w:ffffffff i:5 i:42 s:no%20setup");
    EXPECT_EQ(loaded.get(), TRANSFER_RESULT_SERVER_ERROR);
    EXPECT_EQ(result.m_firstValue, 5);
    EXPECT_EQ(result.m_errorCode, 42);
    EXPECT_STREQ(result.m_message.Text(), "no setup");
    EXPECT_EQ(fake.Recv("main", 1), "timeout");  // no close after a failure
}

TEST_F(SetupTransfer, MissingBlockIsResultOne)
{
    auto loaded = Load();
    fake.Recv("main");
    fake.Ask("send main w:0");
    fake.Recv("main");
    fake.Ask("send main w:0 x:8101");
    EXPECT_EQ(loaded.get(), TRANSFER_RESULT_FIELD_MISSING);
}

TEST_F(SetupTransfer, NoAnswerInTimeIsResultFour)
{
    auto loaded = Load(1);
    fake.Recv("main");
    EXPECT_EQ(loaded.get(), TRANSFER_RESULT_TIMEOUT);
}

TEST_F(SetupTransfer, LocalFileErrorsAreResultThree)
{
    close(fd);
    fd = open("/dev/null", O_RDONLY);
    auto loaded = Load();
    fake.Recv("main");
    fake.Ask("send main w:0");
    fake.Recv("main");
    fake.Ask("send main w:0 x:8101 b:41");
    EXPECT_EQ(loaded.get(), TRANSFER_RESULT_FILE_ERROR);
    EXPECT_TRUE(LogCapture::Instance().WaitFor("ERROR DURING WRITEFILE"));

    CCMD_StoreFile store;
    EXPECT_EQ(StoreFile(store, medium->connection.MainChannel(), "", -1), TRANSFER_RESULT_FILE_ERROR);
    EXPECT_EQ(LoadFile(result, medium->connection.MainChannel(), "", 12345), TRANSFER_RESULT_FILE_ERROR);
    EXPECT_TRUE(LogCapture::Instance().WaitFor("#### BAD FILE ERROR ####"));
    EXPECT_TRUE(LogCapture::Instance().WaitFor("#### BAD FILE: IO ERROR ####"));
}
