// Setup files read into a setup's tree: header and data checks, the buffered
// reads and the bound on value sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "compat/tests/temp_dir.h"
#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/setup_file_stream.h"
#include "platform/dbi/registry/tests/setup_file_writer.h"
#include "platform/dbi/registry/tests/tree_test_util.h"

namespace {

using Zantor::EMrvRegistry;
using Zantor::SetupFileBytes;
using Zantor::TreeBytes;
using Zantor::TPlxRegistry;
using Zantor::WriteFileBytes;

// A small tree: /A with X = 10 and a text.
std::string SmallTree() {
  const Zantor::Guid root = Zantor::TestGuid(1);
  TPlxRegistry tree(&root);
  Zantor::TPlxRegNode* a = tree.GetNode("/A", true);
  a->WriteInt32("X", 10);
  a->WriteString("T", "text");
  return TreeBytes(tree);
}

class SetupFileTest : public ::testing::Test {
 protected:
  std::string File(const std::string& bytes) {
    const std::string path = dir_ / "file.set";
    WriteFileBytes(path, bytes);
    return path;
  }

  compat::testing::TempDir dir_;
};

TEST(SetupFileCrcTest, RawRegisterWithoutInversion) {
  EXPECT_EQ(SetupFileCrc("abc", 3), 0xCADBBE3Du);
  EXPECT_EQ(SetupFileCrc("", 0), 0xFFFFFFFFu);
}

TEST_F(SetupFileTest, LoadsTheTreeAndHandsOutTheContentTag) {
  const std::string tree = SmallTree();
  for (const int32_t tag : {0x55544553, 0x7FFFFFFF, -1}) {
    CPlxCommonRegistry setup;
    int32_t content_tag = 0;
    setup.LoadFromFile(File(SetupFileBytes(tree, tag)), content_tag, false);
    EXPECT_EQ(content_tag, tag);
    EXPECT_EQ(setup.FileTag(), tag);
    EXPECT_EQ(setup.Root()->NodeGuid(), Zantor::TestGuid(1));
    EXPECT_EQ(setup.GetNode("/A")->ReadInt32("X"), 10);
    EXPECT_FALSE(setup.GetNode("/A")->Modified());
  }
  // With marks the loaded nodes stay marked; bytes after the counted data are never read.
  CPlxCommonRegistry setup;
  int32_t content_tag = 0;
  setup.LoadFromFile(File(SetupFileBytes(tree) + "trailing bytes"), content_tag, true);
  EXPECT_TRUE(setup.GetNode("/A")->Modified());
}

TEST_F(SetupFileTest, DamagedFilesFailWithTheirTexts) {
  const std::string tree = SmallTree();
  const std::string good = SetupFileBytes(tree);
  std::string header_changed = good;
  header_changed[9] ^= 1;  // the content tag
  std::string name_changed = good;
  name_changed[good.find('A', 512)] = 'B';  // still a tree
  std::string huge_value = tree;
  // T's count (after type 12, name length 1, "T") announces 0xFFFFFFF0 bytes.
  huge_value.replace(huge_value.find(std::string("\x0c\x01T", 3)) + 3, 4, "\xF0\xFF\xFF\xFF");
  struct Case {
    const char* name;
    std::string bytes;
    int32_t code;  // -1: a system error
    const char* text;
  } cases[] = {
      {"short header", good.substr(0, 511), -1, "THugeStream::ReadBuffer"},
      {"header byte", header_changed, 1003,
       "CSetupFileInStream::CSetupFileInStream. Registry stream read error. Corrupt HeaderCRC"},
      {"cut data", good.substr(0, good.size() - 3), 1001, "CSetupFileInStream: End of file during read operation."},
      {"data byte", name_changed, 1002, "CSetupFileInStream::CloseStream. Registry stream read error. Corrupt Data CRC."},
      {"data size counts more", SetupFileBytes(tree + std::string(10, 'x'), 1, tree.size() + 10), 1002,
       "CSetupFileInStream::CloseStream. Registry stream read error. Corrupt Data CRC."},
      // The CRC is over what the tree read and matches; the size is checked after it.
      {"data size counts less", SetupFileBytes(tree, 1, tree.size() - 1), 1001,
       "CSetupFileInStream::CloseStream. Registry stream read error. Corrupt DataSize."},
      {"huge value", SetupFileBytes(huge_value), 1001, "CSetupFileInStream: End of file during read operation."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPlxCommonRegistry setup;
    int32_t content_tag = 0;
    const std::string path = File(c.bytes);
    if (c.code < 0) {
      try {
        setup.LoadFromFile(path, content_tag, false);
        ADD_FAILURE() << "loaded";
      } catch (const Zantor::SystemException& e) {
        EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << e.what();
      }
    } else {
      Zantor::ExpectRegistryError([&] { setup.LoadFromFile(path, content_tag, false); }, c.code, c.text);
    }
  }
}

TEST_F(SetupFileTest, ValuesAcrossTheReadBuffer) {
  // Values larger than the 0xC000-byte buffer and ones that straddle its end.
  TPlxRegistry tree;
  Zantor::TPlxRegNode* node = tree.GetNode("/Data", true);
  std::string big(100000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + 3);
  node->WriteBytes("Big", big.data(), static_cast<uint32_t>(big.size()));
  for (int i = 0; i < 5000; ++i) node->WriteInt32(("V" + std::to_string(i)).c_str(), i);
  const std::string bytes = TreeBytes(tree);
  ASSERT_GT(bytes.size(), 2u * kSetupFileBufferSize);
  CPlxCommonRegistry setup;
  int32_t tag = 0;
  setup.LoadFromFile(File(SetupFileBytes(bytes)), tag, false);
  std::string read;
  setup.GetNode("/Data")->ReadString("Big", read);
  EXPECT_EQ(read, big);
  EXPECT_EQ(setup.GetNode("/Data")->ReadInt32("V4999"), 4999);
}

TEST_F(SetupFileTest, StreamAccessorsAndMissingFile) {
  CSetupFileInStream stream(File(SetupFileBytes(SmallTree(), 0x54455358)));
  EXPECT_EQ(stream.Magic(), 0x52584C50);  // "PLXR"
  EXPECT_EQ(stream.ContentTag(), 0x54455358);
  EXPECT_EQ(stream.Remaining(), SmallTree().size());
  char first = 0;
  stream.Read(&first, 1);
  EXPECT_EQ(first, 1);  // the root record's type
  EXPECT_EQ(stream.Remaining(), SmallTree().size() - 1);
  // A header that counts more than the file holds: the file bounds what a value may claim.
  CSetupFileInStream overstated(File(SetupFileBytes(std::string(100, 'x'), 1, 0xFFFFFFFF)));
  EXPECT_EQ(overstated.Remaining(), 100u);
  try {
    CSetupFileInStream missing(dir_ / "none.set");
    ADD_FAILURE() << "opened";
  } catch (const Zantor::SystemException& e) {
    EXPECT_EQ(e.ErrorCode(), 2);
    EXPECT_NE(std::string(e.what()).find("THugeFileStream::CheckedOpen: file create/open error!"), std::string::npos);
  }
}

}  // namespace
