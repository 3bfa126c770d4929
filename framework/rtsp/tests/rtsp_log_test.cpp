#include "framework/rtsp/rtsp_log.h"

#include <dirent.h>

#include <fstream>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/buffer_pool.h"
#include "framework/rtsp/header_value.h"

namespace Zantor {
namespace {

constexpr const char* kKey = "SOFTWARE\\Quandrel\\Test\\RtspLog";

class RtspLogTest : public ::testing::Test {
 protected:
  RtspLogTest() {
    compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, kKey, &key_);
    key_.WriteDword("Log.EnableLog", 1);
    key_.WriteString("Log.PathToLog", folder_.path());
  }

  // The log with the disk reporting `free_percent` % free: how full the
  // machine's disk is never decides what a test sees.
  void UseFreeShare(RtspLogFile& log, uint64_t free_percent) {
    log.SetDiskQuery([free_percent](const std::string&, uint64_t& free_units, uint64_t& total_units) {
      free_units = free_percent * 1000;
      total_units = 100 * 1000;
      return true;
    });
  }

  std::string FileText(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  uint32_t StoredDword(const char* name) {
    compat::RegistryValue value;
    EXPECT_EQ(key_.QueryValue(name, &value), compat::RegistryStatus::kOk) << name;
    EXPECT_EQ(value.type, compat::RegistryType::kDword) << name;
    uint32_t number = 0;
    for (size_t i = value.data.size(); i-- > 0;) number = number << 8 | static_cast<uint8_t>(value.data[i]);
    return number;
  }

  compat::testing::TempDir registry_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", registry_.path()};
  compat::testing::TempDir folder_;
  compat::RegistryKey key_;
};

TEST_F(RtspLogTest, DiskLimitDecidesWhetherLinesAreWritten) {
  const struct {
    int32_t stored_limit;
    uint64_t free_percent;
    int32_t limit_in_effect;
    bool written;
  } cases[] = {
      {90, 5, 90, false}, {90, 10, 90, false}, {90, 11, 90, true}, {96, 5, 95, false},
      {96, 6, 95, true},  {200, 5, 95, false}, {-3, 10, 90, false}, {-3, 11, 90, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "limit " << c.stored_limit << ", free " << c.free_percent << " %");
    key_.WriteDword("Log.PercentageLimitationOfDiscSpace", static_cast<uint32_t>(c.stored_limit));
    RtspLogFile log(kKey);
    UseFreeShare(log, c.free_percent);
    log.ReadSettings("Log.EnableLog");
    EXPECT_EQ(log.DiskLimit(), c.limit_in_effect);
    EXPECT_EQ(static_cast<int32_t>(StoredDword("Log.PercentageLimitationOfDiscSpace")), c.limit_in_effect);
    // With too little space the file record is not even made.
    log.Open(false, "disk.txt", "");
    EXPECT_EQ(log.WriteLine("line", false), c.written);
    EXPECT_EQ(log.HasDiskSpace(), c.written);
    log.Close();
    EXPECT_EQ(FileText("disk.txt").empty(), !c.written);
    std::remove((folder_ / "disk.txt").c_str());
  }
}

TEST_F(RtspLogTest, FailedDiskQueryMeansNoSpace) {
  RtspLogFile log(kKey);
  log.ReadSettings("Log.EnableLog");
  log.Open(false, "x.txt", "");
  log.SetDiskQuery([](const std::string&, uint64_t&, uint64_t&) { return false; });
  EXPECT_FALSE(log.HasDiskSpace());
  EXPECT_FALSE(log.WriteLine("line", false));
}

TEST_F(RtspLogTest, MissingValuesAppearWithTheirDefaults) {
  key_.DeleteValue("Log.EnableLog");
  key_.DeleteValue("Log.PathToLog");
  RtspLogFile log(kKey);
  log.ReadSettings("Log.EnableLog");
  EXPECT_FALSE(log.Enabled());
  EXPECT_TRUE(log.DetailsEnabled());
  EXPECT_EQ(StoredDword("Log.EnableLog"), 0u);
  EXPECT_EQ(StoredDword("Log.EnableDetails"), 1u);
  EXPECT_EQ(StoredDword("Log.PercentageLimitationOfDiscSpace"), 90u);
  compat::RegistryValue path;
  ASSERT_EQ(key_.QueryValue("Log.PathToLog", &path), compat::RegistryStatus::kOk);
  EXPECT_EQ(path.type, compat::RegistryType::kString);
  EXPECT_EQ(path.data, "");
  // Switched off: no record, nothing written.
  log.Open(false, "off.txt", "");
  EXPECT_EQ(log.FileName(), "");
  EXPECT_FALSE(log.WriteLine("line", false));
}

TEST_F(RtspLogTest, LinesCarryTheDateAndEndWithCrLfAndAFileIsContinued) {
  {
    std::ofstream(folder_ / "lines.txt", std::ios::binary) << "before\r\n";
  }
  RtspLogFile log(kKey);
  UseFreeShare(log, 50);
  log.ReadSettings("Log.EnableLog");
  log.Open(false, "lines.txt", "");
  EXPECT_EQ(log.FileName(), folder_ / "lines.txt");
  EXPECT_TRUE(log.WriteLine("first", false));
  EXPECT_TRUE(log.WriteLine("a detail", true));
  EXPECT_TRUE(log.WriteLine("url rtsp://user:secret@10.0.0.1:554/x and http://h/p", false));
  log.Close();
  const std::string text = FileText("lines.txt");
  const std::string date = R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2},\d{3} GMT[+-]\d{2}:\d{2} )";
  EXPECT_TRUE(std::regex_match(text, std::regex("before\r\n" + date + "first\r\n" + date + "a detail\r\n" + date +
                                                "url rtsp://\\*\\*\\*@10\\.0\\.0\\.1:554/x and http://h/p\r\n")))
      << text;
  EXPECT_EQ(text.find("secret"), std::string::npos);
}

TEST_F(RtspLogTest, DetailLinesNeedTheDetailsSwitch) {
  key_.WriteDword("Log.EnableDetails", 0);
  RtspLogFile log(kKey);
  UseFreeShare(log, 50);
  log.ReadSettings("Log.EnableLog");
  log.Open(false, "details.txt", "");
  EXPECT_FALSE(log.WriteLine("detail", true));
  EXPECT_TRUE(log.WriteLine("ordinary", false));
  log.Close();
  const std::string text = FileText("details.txt");
  EXPECT_EQ(text.find("detail"), std::string::npos);
  EXPECT_NE(text.find("ordinary\r\n"), std::string::npos);
}

TEST_F(RtspLogTest, PathSettingWithoutSlashAndNoRecordBeforeOpen) {
  RtspLogFile log(kKey);
  UseFreeShare(log, 50);
  EXPECT_FALSE(log.WriteLine("before the settings", false));
  log.ReadSettings("Log.EnableLog");
  EXPECT_FALSE(log.WriteLine("before open", false));
  log.Open(false, "a.txt", "ignored");
  EXPECT_EQ(log.FileName(), folder_.path() + "/a.txt");
  // Switching the log off and opening drops the record.
  log.SetEnabled(false);
  log.Open(false, "b.txt", "");
  EXPECT_EQ(log.FileName(), "");
}

TEST(MaskUrlUserInfoTest, UserInformationOfEveryUrlIsHidden) {
  const struct {
    const char* text;
    const char* masked;
  } cases[] = {
      {"rtsp://u:pw@10.1.2.3/x", "rtsp://***@10.1.2.3/x"},
      {"rtsp://10.1.2.3/x@y", "rtsp://10.1.2.3/x@y"},
      {"rtsp://a@b@host:554", "rtsp://***@host:554"},
      {"DESCRIBE rtsp://u:p@h/s RTSP/1.0 and rtsp://v:q@g", "DESCRIBE rtsp://***@h/s RTSP/1.0 and rtsp://***@g"},
      {"no url here", "no url here"},
      {"rtsp://", "rtsp://"},
      {"user@host without scheme", "user@host without scheme"},
  };
  for (const auto& c : cases) EXPECT_EQ(MaskUrlUserInfo(c.text), c.masked) << c.text;
}

Buffer::PtrType TextBuffer(const std::string& text) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  buffer->Append(text.data(), text.size());
  return buffer;
}

TEST(FindHeaderValueTest, ValuesAndOffsets) {
  const std::string answer = "RTSP/1.0 200 OK\r\nSession: 1234;timeout=60\r\n\r\n";
  const struct {
    std::string data;
    const char* key;
    const char* terminator;
    int32_t start;
    int32_t offset;
    std::string value;
  } cases[] = {
      {answer, "Session: ", "\r\n", 0, 26, "1234;timeout=60"},
      {answer, "Session: ", ";", 0, 26, "1234"},
      {answer, "CSeq: ", "\r\n", 0, 0, ""},
      {answer, "Session: ", "\r\n", 27, 0, ""},  // the key lies before the start
      {"RTSP/1.0 200 OK\r\nSession: ", "Session: ", "\r\n", 0, 0, ""},
      {"Session: 77", "Session: ", "\r\n", 0, 9, "77"},  // runs to the end of the data
      {"Session: \r\n", "Session: ", "\r\n", 0, 9, ""},  // empty before the terminator
      {answer, "Session: ", "\r\n", -1, 0, ""},
      {answer, "Session: ", "\r\n", 500, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.data + " / " + c.key);
    const Buffer::PtrType buffer = TextBuffer(c.data);
    std::string value = "old";
    EXPECT_EQ(FindHeaderValue(buffer.Get(), c.key, c.terminator, value, c.start), c.offset);
    EXPECT_EQ(value, c.value);
  }
}

TEST(FindHeaderValueTest, NullArgumentsGiveNothing) {
  const Buffer::PtrType buffer = TextBuffer("Session: 1\r\n");
  std::string value = "old";
  EXPECT_EQ(FindHeaderValue(nullptr, "Session: ", "\r\n", value, 0), 0);
  EXPECT_EQ(value, "");
  EXPECT_EQ(FindHeaderValue(buffer.Get(), nullptr, "\r\n", value, 0), 0);
  EXPECT_EQ(FindHeaderValue(buffer.Get(), "Session: ", nullptr, value, 0), 0);
}

}  // namespace
}  // namespace Zantor
