// Setup files written from a setup's tree (header bytes, CRCs, the buffered
// writes, file mode) and trees cloned between setups.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "compat/tests/temp_dir.h"
#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/setup_file_stream.h"
#include "platform/dbi/registry/tests/setup_file_writer.h"
#include "platform/dbi/registry/tests/tree_test_util.h"

namespace {

using Zantor::TreeBytes;
using Zantor::TPlxRegistry;

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

uint32_t U32At(const std::string& bytes, size_t offset) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

std::string Le32(uint32_t value) {
  return std::string(reinterpret_cast<const char*>(&value), 4);
}

class SetupFileSaveTest : public ::testing::Test {
 protected:
  std::string Path(const char* name = "saved.set") const { return dir_ / name; }

  compat::testing::TempDir dir_;
};

TEST_F(SetupFileSaveTest, AnEmptyTreeGivesTheHeaderAndTheBareRootRecord) {
  const Zantor::Guid root = Zantor::TestGuid(7);
  CPlxCommonRegistry setup;
  setup.Clear(&root);
  setup.SaveToFile(Path(), 0x55544553);
  const std::string bytes = FileBytes(Path());
  ASSERT_EQ(bytes.size(), 512u + 30u);
  const std::string data = bytes.substr(512);
  // Type 1, no name, the GUID, two words and no items.
  EXPECT_EQ(data, std::string("\x01\x00", 2) + std::string(reinterpret_cast<const char*>(&root), 16) +
                      std::string(12, '\0'));
  EXPECT_EQ(bytes.substr(0, 24), "PLXR" + Le32(1) + "SETU" + Le32(512) + Le32(30) + Le32(SetupFileCrc(data.data(), 30)));
  EXPECT_EQ(bytes.substr(24, 484), std::string(484, '\0'));
  EXPECT_EQ(U32At(bytes, 508), SetupFileCrc(bytes.data(), 508));
  struct stat st{};
  ASSERT_EQ(stat(Path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(setup.FileTag(), 0x55544553);

  CPlxCommonRegistry loaded;
  loaded.GetNode("/Old", true);
  loaded.Clear();
  int32_t tag = 0;
  loaded.LoadFromFile(Path(), tag, false);
  EXPECT_EQ(tag, 0x55544553);
  EXPECT_EQ(loaded.Root()->NodeGuid(), root);
  EXPECT_EQ(loaded.Root()->ValueCount() + loaded.Root()->SubNodeCount(), 0);
}

TEST_F(SetupFileSaveTest, SaveThenLoadGivesAnEqualTreeAndTag) {
  CPlxCommonRegistry setup;
  for (int i = 0; i < 600; ++i) {
    Zantor::TPlxRegNode* node = setup.GetNode(("/Channels/C" + std::to_string(i)).c_str(), true);
    node->WriteInt32("Number", i);
    node->WriteString("Name", std::string(200, static_cast<char>('a' + i % 26)).c_str());
  }
  const std::string before = TreeBytes(setup);
  ASSERT_GT(before.size(), 2u * kSetupFileBufferSize);  // several flushed blocks
  for (const int32_t tag : {0x55544553, 0x7FFFFFFF, INT32_MIN, 0}) {
    SCOPED_TRACE(tag);
    setup.GetNode("/Channels/C5")->SetModified();
    setup.SaveToFile(Path(), tag);
    EXPECT_FALSE(setup.GetNode("/Channels/C5")->Modified());  // saving clears the marks
    const std::string bytes = FileBytes(Path());
    EXPECT_EQ(bytes.substr(512), before);
    EXPECT_EQ(U32At(bytes, 16), before.size());
    EXPECT_EQ(U32At(bytes, 20), SetupFileCrc(before.data(), before.size()));
    CPlxCommonRegistry loaded;
    int32_t content_tag = 1;
    loaded.LoadFromFile(Path(), content_tag, false);
    EXPECT_EQ(content_tag, tag);
    EXPECT_EQ(loaded.FileTag(), tag);
    EXPECT_EQ(TreeBytes(loaded), before);
  }
}

TEST_F(SetupFileSaveTest, ExactlyOneBufferOfDataWaitsForTheClose) {
  // A tree whose binary form is exactly 0xC000 bytes.
  CPlxCommonRegistry setup;
  setup.GetNode("/D", true)->WriteBytes("B", "", 0);
  const size_t bare = TreeBytes(setup).size();
  const std::string payload(kSetupFileBufferSize - bare, 'z');
  setup.GetNode("/D")->WriteBytes("B", payload.data(), static_cast<uint32_t>(payload.size()));
  const std::string data = TreeBytes(setup);
  ASSERT_EQ(data.size(), kSetupFileBufferSize);
  setup.SaveToFile(Path(), 5);
  const std::string bytes = FileBytes(Path());
  ASSERT_EQ(bytes.size(), 512u + kSetupFileBufferSize);
  EXPECT_EQ(U32At(bytes, 16), kSetupFileBufferSize);
  EXPECT_EQ(U32At(bytes, 20), SetupFileCrc(data.data(), data.size()));
  EXPECT_EQ(bytes.substr(512), data);

  // The stream on its own: a full buffer is written only when more bytes arrive or on close.
  {
    CSetupFileOutStream out(Path("direct.set"), 9);
    out.Write(payload.data(), 0);
    const std::string block(kSetupFileBufferSize, 'q');
    out.Write(block.data(), static_cast<uint32_t>(block.size()));
    EXPECT_EQ(FileBytes(Path("direct.set")).size(), 512u);
    out.Write("r", 1);
    EXPECT_EQ(FileBytes(Path("direct.set")).size(), 512u + kSetupFileBufferSize);
    out.Close();
    const std::string written = FileBytes(Path("direct.set"));
    ASSERT_EQ(written.size(), 512u + kSetupFileBufferSize + 1);
    EXPECT_EQ(U32At(written, 16), kSetupFileBufferSize + 1);
    const std::string all = block + "r";
    EXPECT_EQ(U32At(written, 20), SetupFileCrc(all.data(), all.size()));
  }
}

TEST_F(SetupFileSaveTest, AnUnclosedFileKeepsThePreliminaryHeader) {
  // A file that truncates an older, readable one and is left unclosed, as by a failed save.
  CPlxCommonRegistry setup;
  setup.GetNode("/A", true)->WriteInt32("X", 1);
  setup.SaveToFile(Path(), 1);
  chmod(Path().c_str(), 0644);
  {
    CSetupFileOutStream out(Path(), 0x54455358);
    out.Write("abc", 3);
    const std::string bytes = FileBytes(Path());
    ASSERT_EQ(bytes.size(), 512u);
    EXPECT_EQ(bytes.substr(0, 16), "PLXR" + Le32(1) + "XSET" + Le32(512));
    EXPECT_EQ(bytes.substr(16), std::string(496, '\0'));
    struct stat st{};
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // narrowed on truncation
  }
  EXPECT_EQ(FileBytes(Path()).size(), 512u);
  CPlxCommonRegistry loaded;
  int32_t tag = 0;
  Zantor::ExpectRegistryError([&] { loaded.LoadFromFile(Path(), tag, false); }, 1003,
                              "CSetupFileInStream::CSetupFileInStream. Registry stream read error. Corrupt HeaderCRC");
}

TEST_F(SetupFileSaveTest, OpenAndWriteFailuresRaiseSystemErrors) {
  CPlxCommonRegistry setup;
  try {
    setup.SaveToFile(dir_ / "missing/x.set", 1);
    ADD_FAILURE() << "saved";
  } catch (const Zantor::SystemException& e) {
    EXPECT_EQ(e.ErrorCode(), 2);  // ENOENT
    EXPECT_NE(std::string(e.what()).find("THugeFileStream::CheckedOpen: file create/open error!"), std::string::npos);
  }
  // A device that takes no bytes: the header write fails.
  try {
    CSetupFileOutStream out("/dev/full", 1);
    ADD_FAILURE() << "opened";
  } catch (const Zantor::SystemException& e) {
    EXPECT_NE(std::string(e.what()).find("THugeStream::WriteBuffer"), std::string::npos) << e.what();
  }
}

TEST_F(SetupFileSaveTest, CloneReplacesTheTargetByTheChainAndSubtree) {
  const Zantor::Guid root = Zantor::TestGuid(3);
  CPlxCommonRegistry source;
  source.Clear(&root);
  source.GetNode("/A", true)->WriteInt32("X", 1);
  source.GetNode("/A/B", true)->WriteInt32("Y", 2);
  source.GetNode("/A/B/C", true)->WriteInt32("Z", 3);
  source.GetNode("/Other", true);
  source.Root()->ClearModified();
  source.GetNode("/A/B")->SetModified();
  const std::string whole = TreeBytes(source);

  CPlxCommonRegistry target;
  target.GetNode("/Stale/Node", true)->WriteInt32("S", 9);
  source.CloneTo(nullptr, "/");
  source.CloneTo(&target, "/");
  EXPECT_EQ(TreeBytes(target), whole);
  EXPECT_EQ(target.GetNode("/Stale"), nullptr);
  EXPECT_EQ(target.Root()->NodeGuid(), root);
  EXPECT_TRUE(target.GetNode("/A/B/C")->Modified());  // new to the emptied target
  EXPECT_TRUE(source.GetNode("/A/B")->Modified());    // the source's marks stay
  EXPECT_FALSE(source.GetNode("/A")->Modified());

  // A subtree: the ancestors without their values, the subtree whole.
  source.CloneTo(&target, "/A/B");
  EXPECT_EQ(target.GetNode("/Other"), nullptr);
  EXPECT_EQ(target.GetNode("/A")->ValueCount(), 0);
  EXPECT_EQ(target.GetNode("/A/B")->ReadInt32("Y"), 2);
  EXPECT_EQ(target.GetNode("/A/B/C")->ReadInt32("Z"), 3);
  EXPECT_EQ(target.GetNode("/A")->NodeGuid(), source.GetNode("/A")->NodeGuid());

  // A missing path: the chain to the last existing node, which comes without items.
  source.CloneTo(&target, "/A/Missing/Deeper");
  EXPECT_EQ(target.GetNode("/A")->ValueCount() + target.GetNode("/A")->SubNodeCount(), 0);
  EXPECT_EQ(target.GetNode("/Other"), nullptr);
  EXPECT_EQ(target.Root()->SubNodeCount(), 1);

  // Into itself: the tree stays.
  source.CloneTo(&source, "");
  EXPECT_EQ(TreeBytes(source), whole);
}

}  // namespace
