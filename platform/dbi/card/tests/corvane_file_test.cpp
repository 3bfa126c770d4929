#include "platform/dbi/card/corvane_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/card/sibling_files.h"

namespace CorvaneCard {
namespace {

namespace fs = std::filesystem;

const Guid kCard = Zantor::GuidFromText("{11111111-2222-3333-4444-555555555555}");

class CardFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("HALCYRA_TEST_DIR");
    std::string pattern = (base && *base ? std::string(base) : fs::temp_directory_path().string()) + "/cardXXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }

  // A sparse card file with its header page.
  void CardFile(const std::string& name, const Guid& file, uint64_t size = kMinSiblingSize) const {
    uint8_t page[kSmallPage];
    BuildFileHeaderPage(page, kCard, file, 0);
    std::ofstream out(Path(name), std::ios::binary);
    out.write(reinterpret_cast<const char*>(page), sizeof(page));
    out.close();
    fs::resize_file(Path(name), size);
  }

  std::vector<uint8_t> Bytes(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  std::string dir_;
};

Guid FileGuid(uint32_t n) {
  Guid guid = Zantor::GuidFromText("{aaaaaaaa-bbbb-cccc-dddd-000000000000}");
  guid.data1 = n;
  return guid;
}

TEST(SiblingPaths, ExtensionAndFileName) {
  struct Row {
    const char* path;
    const char* without_extension;
    const char* name;
  };
  const Row rows[] = {
      {"a/b.c", "a/b", "b.c"},
      {"a.d/b", "a.d/b", "b"},
      {"/x/b.c.d", "/x/b.c", "b.c.d"},
      {"PIXOVANE.ZBK", "PIXOVANE", "PIXOVANE.ZBK"},
      {"dir/", "dir/", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(RemoveFileExtension(row.path), row.without_extension);
    EXPECT_EQ(ExtractFileName(row.path), row.name);
  }
}

TEST_F(CardFolder, SiblingsHaveTheBaseNameInAnyCaseAndAnExtension) {
  for (const char* name : {"PIXOVANE.ZBK", "pixovane.zb0", "PixoVane.", "PIXOVANE", "PIXOVANEX.ZB1", "XPIXOVANE.ZB2"}) {
    std::ofstream(Path(name)) << "x";
  }
  fs::create_directory(Path("PIXOVANE.DIR"));
  std::vector<std::string> found = FindSiblingFiles(Path("PIXOVANE.ZBK"));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{Path("PIXOVANE.ZBK"), Path("PixoVane."), Path("pixovane.zb0")}));
  EXPECT_TRUE(FindSiblingFiles(Path("missing/PIXOVANE.ZBK")).empty());
}

TEST_F(CardFolder, AtMost255Siblings) {
  CardFile("PIXOVANE.ZBK", FileGuid(0));
  for (uint32_t n = 1; n <= 257; ++n) CardFile("PIXOVANE." + std::to_string(n), FileGuid(n));
  TCorvaneFile file;
  ASSERT_EQ(file.Open(Zantor::AnsiToWide(Path("PIXOVANE.ZBK")), 3), 0u);
  EXPECT_EQ(file.Siblings().size(), 255u);
  EXPECT_TRUE(file.ReadOnly());
  file.Close();
  EXPECT_TRUE(file.Siblings().empty());
  EXPECT_EQ(file.CardId(), Guid{});
}

TEST_F(CardFolder, ASiblingHeldByAWriterFailsTheScan) {
  CardFile("PIXOVANE.ZBK", FileGuid(0));
  CardFile("PIXOVANE.ZB0", FileGuid(1));
  TCorvaneFile writer;
  ASSERT_EQ(writer.Open(Zantor::AnsiToWide(Path("PIXOVANE.ZB0")), 0), 0u);
  TCorvaneFile reader;
  EXPECT_EQ(reader.Open(Zantor::AnsiToWide(Path("PIXOVANE.ZBK")), 3), kErrorSharingViolation);
  EXPECT_EQ(reader.Handle(), -1);
  EXPECT_EQ(reader.Open(Zantor::AnsiToWide(Path("PIXOVANE.ZBK")), 1), 0u);
}

TEST_F(CardFolder, OversizedImageIsRefusedBeforeAnyWrite) {
  CardFile("PIXOVANE.ZBK", FileGuid(0));
  const std::vector<uint8_t> before = Bytes("PIXOVANE.ZBK");
  TCorvaneFile file;
  ASSERT_EQ(file.Open(Zantor::AnsiToWide(Path("PIXOVANE.ZBK")), 0), 0u);
  const std::vector<uint8_t> image(kMaxFirmwareSize + 1, 0x5A);
  const uint8_t id[16] = {1, 2, 3};
  try {
    file.UpdateFirmware(image.data(), uint32_t(image.size()), id);
    FAIL() << "no exception";
  } catch (const Zantor::SystemException& e) {
    EXPECT_EQ(e.ErrorCode(), 87);
    EXPECT_NE(e.Message().find("TCorvaneFile::UpdateFirmware"), std::string::npos);
  }
  file.Close();
  EXPECT_EQ(Bytes("PIXOVANE.ZBK"), before);
}

TEST_F(CardFolder, FirmwareSizeBeyondTheFileReadsAsMissing) {
  CardFile("PIXOVANE.ZBK", FileGuid(0), kFirmwareImageOffset + 4096);
  const uint8_t id[16] = {9, 9, 9};
  for (const uint32_t size : {4097u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    uint8_t content[32] = {};
    std::memcpy(content, &size, 4);
    content[5] = 0x04;  // start sector 0x400
    std::memcpy(content + 16, id, 16);
    uint8_t page[kSmallPage];
    BuildPage(page, PageKind::kFirmware, kCard, FileGuid(0), content, sizeof(content));
    {
      std::fstream out(Path("PIXOVANE.ZBK"), std::ios::binary | std::ios::in | std::ios::out);
      out.seekp(KindInfo(PageKind::kFirmware).position);
      out.write(reinterpret_cast<const char*>(page), sizeof(page));
    }
    TCorvaneFile file;
    ASSERT_EQ(file.Open(Zantor::AnsiToWide(Path("PIXOVANE.ZBK")), 1), 0u);
    std::vector<uint8_t> image;
    uint8_t read_id[16] = {};
    EXPECT_FALSE(file.ReadFirmware(image, read_id));
    EXPECT_TRUE(image.empty());
    EXPECT_TRUE(file.ReadFirmwareID(read_id));
    EXPECT_EQ(read_id[0], 9);
  }
}

TEST(CardPages, StreamTaskKeepsOtherSlotsAndStoresTheOptions) {
  uint8_t page[kSmallPage];
  const Guid file = FileGuid(7);
  const uint8_t task[kTaskSlotSize] = {0x11};
  ApplyStreamTask(page, kCard, file, task, nullptr, 2);
  EXPECT_TRUE(IsValidPage(page, kSmallPage, kCard, file, PageKind::kStreamTasks));
  EXPECT_EQ(page[kTaskSlotsAt + 2 * kTaskSlotSize], 0x11);
  uint8_t options[kStreamOptionsSize];
  for (uint32_t i = 0; i < kStreamOptionsSize; ++i) options[i] = uint8_t(i + 1);
  ApplyStreamTask(page, kCard, file, task, options, 7);
  EXPECT_EQ(page[kTaskSlotsAt + 2 * kTaskSlotSize], 0x11);
  EXPECT_EQ(page[kTaskWordAAt], 1);
  EXPECT_EQ(page[kTaskOptionBytesAt], 5);
  EXPECT_EQ(page[kTaskWordBAt + 3], 12);
  EXPECT_EQ(std::count(page + kTaskWordAAt + 4, page + kSmallPage, 0), 20);
  // Another file's page starts fresh.
  ApplyStreamTask(page, kCard, FileGuid(8), nullptr, nullptr, 0);
  EXPECT_EQ(std::count(page + kContentOffset, page + kSmallPage, 0), int(kSmallPage - kContentOffset));
}

TEST(CardPages, Rc4PermutationOfKnownKey) {
  // The first output bytes of RC4 with the key "Key" are EB 9F 77 81: run the
  // generator over the permutation.
  uint8_t s[256];
  Rc4Permutation(reinterpret_cast<const uint8_t*>("Key"), 3, s);
  uint8_t i = 0, j = 0, out[4];
  for (uint8_t& byte : out) {
    i = uint8_t(i + 1);
    j = uint8_t(j + s[i]);
    std::swap(s[i], s[j]);
    byte = s[uint8_t(s[i] + s[j])];
  }
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{0xEB, 0x9F, 0x77, 0x81}));
}

}  // namespace
}  // namespace CorvaneCard
