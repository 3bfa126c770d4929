#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/tests/temp_dir.h"
#include "framework/base/exception.h"
#include "framework/base/guid.h"
#include "platform/dbi/server/card_format.h"

namespace {

using namespace CorvaneCard;

Guid MakeId(const char* text) {
  Guid guid;
  return Zantor::StrToGuid(text, guid);
}

const Guid kCard = MakeId("{11111111-2222-3333-4444-555555555555}");
const Guid kOtherCard = MakeId("{99999999-2222-3333-4444-555555555555}");
const Guid kFile = MakeId("{AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE}");

uint16_t Get16(const uint8_t* at) { return uint16_t(at[0] | at[1] << 8); }
uint32_t Get32(const uint8_t* at) { return uint32_t(Get16(at)) | uint32_t(Get16(at + 2)) << 16; }

TEST(CardCrc, Xmodem) {
  const char* check = "123456789";
  EXPECT_EQ(Crc16(reinterpret_cast<const uint8_t*>(check), 9), 0x31C3);
  EXPECT_EQ(Crc16(nullptr, 0), 0);
}

TEST(CardPage, KindsPositionsAndSizes) {
  struct Row {
    PageKind kind;
    const char* guid;
    uint32_t size;
    uint32_t position;
  };
  const Row rows[] = {
      {PageKind::kFileHeader, "{F898CBAD-EDA9-4386-8EB8-0B888D9EB5DA}", 512, 0},
      {PageKind::kFirmware, "{E898CBAD-EDA9-4386-8EB8-0B888D9EB5DA}", 512, 512},
      {PageKind::kCardIdentifiers, "{1C66E9E6-6201-4FAE-A1BC-A188A2F27200}", 512, 1024},
      {PageKind::kCryptKey, "{90FC7191-6D41-40F7-B3B5-1BE1BAB12E0E}", 512, 1536},
      {PageKind::kDeviceInformation, "{B5A9683A-3F3E-42EF-AF45-4B5732927D36}", 512, 7168},
      {PageKind::kOfflineDateTime, "{5C021B70-EF93-4BD5-809D-9CE17C4B7DD4}", 512, 7680},
      {PageKind::kStreamTasks, "{D898CBAD-EDA9-4386-8EB8-0B888D9EB5DA}", 512, 8192},
      {PageKind::kActivityDetection, "{C898CBAD-EDA9-4386-8EB8-0B888D9EB5DA}", 4096, 8704},
      {PageKind::kVideoMotionDetection, "{B898CBAD-EDA9-4386-8EB8-0B888D9EB5DA}", 4096, 12800},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.guid);
    const PageKindInfo& info = KindInfo(row.kind);
    EXPECT_EQ(info.guid, MakeId(row.guid));
    EXPECT_EQ(info.size, row.size);
    EXPECT_EQ(info.position, row.position);
    std::vector<uint8_t> page(info.size, 0xEE);
    const std::vector<uint8_t> content(info.content, 0x5A);
    BuildPage(page.data(), row.kind, kCard, kFile, content.data(), content.size());
    EXPECT_EQ(std::memcmp(page.data(), &info.guid, 16), 0);
    EXPECT_EQ(std::vector<uint8_t>(page.begin() + 16 + 2, page.begin() + 32), std::vector<uint8_t>(14, 0));
    EXPECT_EQ(std::memcmp(page.data() + 32, &kFile, 16), 0);
    EXPECT_EQ(std::memcmp(page.data() + 48, &kCard, 16), 0);
    EXPECT_EQ(page[64 + info.content - 1], 0x5A);
    if (64 + info.content < info.size) {
      EXPECT_EQ(page[64 + info.content], 0);
    }
    EXPECT_EQ(Get16(page.data() + 16), Crc16(page.data() + 18, info.size - 18));
    EXPECT_TRUE(IsValidPage(page.data(), info.size, kCard, kFile, row.kind));
  }
}

TEST(CardPage, ChecksFailOnCrcIdentifierAndKind) {
  uint8_t page[512];
  BuildFileHeaderPage(page, kCard, kFile, 1);
  EXPECT_EQ(Get16(page + 64), 512);
  EXPECT_EQ(Get16(page + 66), 16384);
  EXPECT_EQ(Get16(page + 68), 1);
  EXPECT_EQ(Get16(page + 70), 48);
  EXPECT_TRUE(IsValidPage(page, 512, kCard, kFile, PageKind::kFileHeader));
  EXPECT_FALSE(IsValidPage(page, 512, kOtherCard, kFile, PageKind::kFileHeader));
  EXPECT_FALSE(IsValidPage(page, 512, kCard, kOtherCard, PageKind::kFileHeader));
  EXPECT_FALSE(IsValidPage(page, 512, kCard, kFile, PageKind::kFirmware));
  page[200] ^= 1;
  EXPECT_FALSE(IsValidPage(page, 512, kCard, kFile, PageKind::kFileHeader));
  // Bytes 16 and 17 hold the CRC; nothing before 18 is covered.
  page[200] ^= 1;
  page[20] = 7;
  EXPECT_FALSE(IsValidPage(page, 512, kCard, kFile, PageKind::kFileHeader));
}

TEST(CardPage, FileHeaderAndCardIdentifier) {
  uint8_t page[512];
  BuildFileHeaderPage(page, kCard, kFile, 1024);
  EXPECT_TRUE(IsValidFileHeader(page));
  Guid expected{};
  EXPECT_TRUE(CheckCardIdentifier(page, expected));
  EXPECT_EQ(expected, kCard);
  EXPECT_TRUE(CheckCardIdentifier(page, expected));
  Guid other = kOtherCard;
  EXPECT_FALSE(CheckCardIdentifier(page, other));
  EXPECT_EQ(other, kOtherCard);

  BuildFileHeaderPage(page, kCard, kFile, 1025);
  EXPECT_FALSE(IsValidFileHeader(page));
  Guid none{};
  EXPECT_FALSE(CheckCardIdentifier(page, none));
  EXPECT_EQ(none, Guid{});

  const uint16_t wrong_values[] = {511, 16383};
  for (int i = 0; i < 2; ++i) {
    uint8_t content[8] = {0x00, 0x02, 0x00, 0x40, 0x01, 0x00, 48, 0};
    content[i * 2] = uint8_t(wrong_values[i]);
    content[i * 2 + 1] = uint8_t(wrong_values[i] >> 8);
    BuildPage(page, PageKind::kFileHeader, kCard, kFile, content, sizeof(content));
    EXPECT_FALSE(IsValidFileHeader(page)) << i;
  }
}

TEST(CardPage, FirmwareCryptKeyAndOfflinePages) {
  uint8_t page[512];
  const std::vector<uint8_t> image = {1, 2, 3, 4, 5};
  uint8_t id[16];
  for (int i = 0; i < 16; ++i) id[i] = uint8_t(0xA0 + i);
  BuildFirmwarePage(page, kCard, kFile, image.data(), uint32_t(image.size()), id);
  EXPECT_EQ(Get32(page + 64), 5u);
  EXPECT_EQ(Get32(page + 68), 1024u);
  EXPECT_EQ(Get16(page + 72), Crc16(image.data(), image.size()));
  EXPECT_EQ(std::memcmp(page + 80, id, 16), 0);
  EXPECT_TRUE(IsValidPage(page, 512, kCard, kFile, PageKind::kFirmware));
  BuildFirmwarePage(page, kCard, kFile, nullptr, 0, id);
  EXPECT_EQ(std::vector<uint8_t>(page + 64, page + 512), std::vector<uint8_t>(448, 0));

  uint8_t key[256];
  std::memset(key, 0x77, sizeof(key));
  BuildCryptKeyPage(page, kCard, kFile, 1, key);
  EXPECT_EQ(Get32(page + 64), 1u);
  EXPECT_EQ(page[255], 0);
  EXPECT_EQ(page[256], 0x77);
  EXPECT_EQ(page[511], 0x77);

  BuildOfflineDateTimePage(page, kCard, kFile, 0x01020304, -1);
  EXPECT_EQ(Get32(page + 64), 0x01020304u);
  EXPECT_EQ(Get32(page + 68), 0xFFFFFFFFu);
  EXPECT_TRUE(IsValidPage(page, 512, kCard, kFile, PageKind::kOfflineDateTime));
}

TEST(CardPage, RefreshAndStreamTasks) {
  uint8_t page[512];
  const std::vector<uint8_t> ids(448, 0x11);
  BuildPage(page, PageKind::kCardIdentifiers, kCard, kFile, ids.data(), ids.size());
  RefreshPageCrc(page, 512, kOtherCard);
  EXPECT_TRUE(IsValidPage(page, 512, kCard, kOtherCard, PageKind::kCardIdentifiers));
  EXPECT_FALSE(IsValidPage(page, 512, kCard, kFile, PageKind::kCardIdentifiers));

  uint8_t tasks[512];
  std::memset(tasks, 0xCC, sizeof(tasks));
  EXPECT_FALSE(InitStreamTaskPage(tasks, kCard, kFile));
  EXPECT_EQ(tasks[72], 0);
  tasks[72] = 9;  // a slot
  SetPageCrc(tasks, 512);
  EXPECT_TRUE(InitStreamTaskPage(tasks, kCard, kFile));
  EXPECT_EQ(tasks[72], 9);
  // Another file's page is started anew.
  EXPECT_FALSE(InitStreamTaskPage(tasks, kCard, kOtherCard));
  EXPECT_EQ(tasks[72], 0);
}

std::vector<uint8_t> DataPage(int32_t block, int32_t sequence, uint8_t index, const Guid& id1, const Guid& id2) {
  std::vector<uint8_t> page(4096, 0x3C);
  std::memcpy(page.data(), &kDataPageKind, 16);
  std::memcpy(page.data() + 20, &sequence, 4);
  std::memcpy(page.data() + 24, &block, 4);
  page[28] = index;
  std::memcpy(page.data() + 4064, &id1, 16);
  std::memcpy(page.data() + 4080, &id2, 16);
  const uint16_t crc = Crc16(page.data() + 20, 4076);
  page[18] = uint8_t(crc);
  page[19] = uint8_t(crc >> 8);
  return page;
}

TEST(CardDataPage, OwnLayout) {
  EXPECT_EQ(kDataPageKind, MakeId("{7898CBAD-EDA9-4386-8EB8-0B888D9EB5DA}"));
  std::vector<uint8_t> page = DataPage(5, 77, 0, kCard, kFile);
  EXPECT_TRUE(IsValidDataPage(page.data(), 77, kCard, kFile));
  EXPECT_TRUE(IsValidDataPageAt(page.data(), 5, 77, 0, kCard, kFile));
  EXPECT_FALSE(IsValidDataPageAt(page.data(), 6, 77, 0, kCard, kFile));
  EXPECT_FALSE(IsValidDataPage(page.data(), 78, kCard, kFile));
  EXPECT_FALSE(IsValidDataPage(page.data(), 77, kFile, kCard));
  page[16] ^= 0xFF;  // not covered
  page[17] ^= 0xFF;
  EXPECT_TRUE(IsValidDataPage(page.data(), 77, kCard, kFile));
  page[3000] ^= 1;
  EXPECT_FALSE(IsValidDataPage(page.data(), 77, kCard, kFile));

  page = DataPage(5, 77, 3, kCard, kFile);
  EXPECT_FALSE(IsValidDataPage(page.data(), 77, kCard, kFile));
  EXPECT_TRUE(IsValidDataPageAt(page.data(), 5, 77, 3, kCard, kFile));
}

// Boot stream blocks: {address, count, flags} and the payload unless zero fill.
struct Block {
  uint32_t address;
  uint32_t count;
  uint16_t flags;
  std::vector<uint8_t> payload;
};

std::vector<uint8_t> BootStream(const std::vector<Block>& blocks) {
  std::vector<uint8_t> out;
  for (const Block& b : blocks) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(b.address >> (8 * i)));
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(b.count >> (8 * i)));
    out.push_back(uint8_t(b.flags));
    out.push_back(uint8_t(b.flags >> 8));
    out.insert(out.end(), b.payload.begin(), b.payload.end());
  }
  return out;
}

std::vector<uint8_t> CountingBytes(size_t n, uint8_t first) {
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i < n; ++i) out[i] = uint8_t(first + i);
  return out;
}

TEST(CardFirmware, FindFirmwareIdCases) {
  struct Case {
    const char* name;
    std::vector<Block> blocks;
    bool found;
    uint8_t first;  // the identifier's first byte
  };
  const Case cases[] = {
      {"identifier then final", {{kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x10)}, {0, 0, 0x8000, {}}}, true, 0x10},
      {"identifier in the final block", {{kFirmwareIdAddress, 20, 0x8000, CountingBytes(20, 0x30)}}, true, 0x30},
      {"two identifiers, the last wins",
       {{kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x10)},
        {0x1000, 4, 0, CountingBytes(4, 0)},
        {kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x50)},
        {0, 0, 0x8000, {}}},
       true,
       0x50},
      {"15 bytes are not an identifier", {{kFirmwareIdAddress, 15, 0, CountingBytes(15, 0x10)}, {0, 0, 0x8000, {}}}, false, 0},
      {"zero fill with a count beyond the image",
       {{kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x10)}, {0x2000, 0x7FFFFFFF, 1, {}}, {0, 0, 0x8000, {}}},
       true,
       0x10},
      {"no final block", {{kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x10)}}, false, 0},
      {"final block without identifier", {{0x1000, 4, 0x8000, CountingBytes(4, 0)}}, false, 0},
      {"count beyond the image", {{kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x10)}, {0, 1000, 0x8000, CountingBytes(10, 0)}},
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> image = BootStream(c.blocks);
    uint8_t id[16] = {};
    EXPECT_EQ(FindFirmwareId(image.data(), image.size(), id), c.found);
    if (c.found) {
      EXPECT_EQ(id[0], c.first);
    }
  }
  // Fewer than 10 bytes at the end: out of bytes.
  std::vector<uint8_t> image = BootStream({{kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x10)}});
  image.resize(image.size() + 9, 0xFF);
  uint8_t id[16];
  EXPECT_FALSE(FindFirmwareId(image.data(), image.size(), id));
}

// The scan gives the identifier of an identifier block also where the stream
// does not end in a final block; only FindFirmwareId asks for the whole stream.
TEST(CardFirmware, ScanFindsTheIdentifierWithoutAFinalBlock) {
  const struct {
    const char* name;
    std::vector<Block> blocks;
    bool found;
    bool final;
    uint8_t first;
  } cases[] = {
      {"no final block", {{kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x10)}}, true, false, 0x10},
      {"then a block beyond the image",
       {{kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x20)}, {0, 1000, 0, CountingBytes(10, 0)}}, true, false, 0x20},
      {"final", {{kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x30)}, {0, 0, 0x8000, {}}}, true, true, 0x30},
      {"after the final block", {{0, 0, 0x8000, {}}, {kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x40)}}, false, true, 0},
      {"an identifier block beyond the image", {{kFirmwareIdAddress, 20, 0, CountingBytes(18, 0x50)}}, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> image = BootStream(c.blocks);
    uint8_t id[16] = {};
    bool final = !c.final;
    EXPECT_EQ(ScanFirmwareId(image.data(), image.size(), id, &final), c.found);
    EXPECT_EQ(final, c.final);
    EXPECT_EQ(id[0], c.first);
    EXPECT_EQ(FindFirmwareId(image.data(), image.size(), id), c.found && c.final);
  }
}

std::string ErrorOf(const std::vector<uint8_t>& image, uint32_t length) {
  uint8_t id[16];
  try {
    UpdateCorvaneFirmware(image.data(), length, id);
  } catch (const Zantor::SystemException& e) {
    EXPECT_EQ(e.ErrorCode(), 87);
    return e.Message();
  }
  return "";
}

TEST(CardFirmware, UpdateChecksSizeAndIdentifier) {
  std::vector<uint8_t> image = BootStream({{kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x10)}});
  const size_t filler = kMaxFirmwareSize - image.size() - 10 - 10;
  image = BootStream({{kFirmwareIdAddress, 16, 0, CountingBytes(16, 0x10)},
                      {0x1000, uint32_t(filler), 0, std::vector<uint8_t>(filler, 0)},
                      {0, 0, 0x8000, {}}});
  ASSERT_EQ(image.size(), kMaxFirmwareSize);
  uint8_t id[16];
  UpdateCorvaneFirmware(image.data(), uint32_t(image.size()), id);
  EXPECT_EQ(id[15], 0x1F);

  image.push_back(0);
  EXPECT_NE(ErrorOf(image, uint32_t(image.size())).find("UpdateCorvaneFirmware: FirmwareSize too large."),
            std::string::npos);
  const std::vector<uint8_t> short_id = BootStream({{kFirmwareIdAddress, 15, 0, CountingBytes(15, 0)}, {0, 0, 0x8000, {}}});
  EXPECT_NE(ErrorOf(short_id, uint32_t(short_id.size()))
                .find("UpdateCorvaneFirmware: Invalid Firmware or FirmwareID not found."),
            std::string::npos);
  // No image: no firmware, identifier zero.
  std::memset(id, 0xFF, sizeof(id));
  UpdateCorvaneFirmware(nullptr, 0, id);
  EXPECT_EQ(std::vector<uint8_t>(id, id + 16), std::vector<uint8_t>(16, 0));
}

TEST(CardVolume, SetVolumeSizeTable) {
  struct Row {
    uint64_t total;
    bool accepted;
    uint8_t per_cluster;
    uint32_t fat;
    uint32_t stored = 0;  // the stored total when the FAT cannot hold every cluster
  };
  const Row rows[] = {
      {66600, false, 0, 0},          {66601, true, 1, 512, 66592},  {131072, true, 1, 1008},
      {532480, true, 1, 4095, 532382}, {532481, true, 8, 519},      {16777216, true, 8, 16352, 16777170},
      {16777217, true, 16, 8184},    {0xFFFF0000ull, true, 64, 524152, 4294901394u},  {0xFFFF0001ull, false, 0, 0},
      {0x100000000ull + 70000, false, 0, 0}, {200000, true, 1, 1538, 199972},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.total);
    uint8_t boot[512];
    InitBootSector(boot, 0x12345678);
    ASSERT_EQ(SetVolumeSize(boot, row.total), row.accepted);
    if (!row.accepted) {
      EXPECT_EQ(BootSectorsPerCluster(boot), 0);
      continue;
    }
    EXPECT_EQ(BootSectorsPerCluster(boot), row.per_cluster);
    EXPECT_EQ(BootFatSize(boot), row.fat);
    const uint32_t stored = row.stored ? row.stored : uint32_t(row.total);
    EXPECT_EQ(Get32(boot + 32), stored);
    EXPECT_EQ(Get16(boot + 22), 0);
    // Every data cluster has its FAT entry.
    EXPECT_LE((stored - 34 - 2 * row.fat) / row.per_cluster, uint64_t(row.fat) * 128 - 2);
  }
}

TEST(CardVolume, BootSectorFsInfoAndDirectoryEntry) {
  uint8_t boot[512];
  InitBootSector(boot, 0xCAFEBABE, {512, 32, 64, 8192});
  const uint8_t head[] = {0xEB, 0x58, 0x90, 'M', 'S', 'D', 'O', 'S', '5', '.', '0'};
  EXPECT_EQ(std::memcmp(boot, head, sizeof(head)), 0);
  EXPECT_EQ(Get16(boot + 11), 512);
  EXPECT_EQ(Get16(boot + 14), 34);
  EXPECT_EQ(boot[16], 2);
  EXPECT_EQ(Get16(boot + 17), 0);
  EXPECT_EQ(boot[21], 0xF8);
  EXPECT_EQ(Get16(boot + 24), 32);
  EXPECT_EQ(Get16(boot + 26), 64);
  EXPECT_EQ(Get32(boot + 28), 8192u);
  EXPECT_EQ(Get32(boot + 44), 2u);
  EXPECT_EQ(Get16(boot + 48), 1);
  EXPECT_EQ(Get16(boot + 50), 6);
  EXPECT_EQ(std::vector<uint8_t>(boot + 52, boot + 64), std::vector<uint8_t>(12, 0));
  EXPECT_EQ(boot[64], 0);
  EXPECT_EQ(boot[66], 0x29);
  EXPECT_EQ(Get32(boot + 67), 0xCAFEBABEu);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(boot + 71), 11), "NO NAME    ");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(boot + 82), 8), "FAT32   ");
  EXPECT_EQ(boot[510], 0x55);
  EXPECT_EQ(boot[511], 0xAA);

  uint8_t info[512];
  InitFsInfoSector(info);
  EXPECT_EQ(Get32(info), 0x41615252u);
  EXPECT_EQ(std::vector<uint8_t>(info + 4, info + 484), std::vector<uint8_t>(480, 0));
  EXPECT_EQ(Get32(info + 484), 0x61417272u);
  EXPECT_EQ(Get32(info + 488), 0xFFFFFFFFu);
  EXPECT_EQ(Get32(info + 492), 0xFFFFFFFFu);
  EXPECT_EQ(Get32(info + 508), 0xAA550000u);

  uint8_t entry[32];
  InitDirectoryEntry(entry, "REC00001DAT", 1048576, 0x00012345, 0x5A21, 0x6C40);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(entry), 11), "REC00001DAT");
  EXPECT_EQ(entry[11], 0x20);
  EXPECT_EQ(entry[12], 0);
  EXPECT_EQ(entry[13], 0);
  for (int at : {14, 22}) EXPECT_EQ(Get16(entry + at), 0x6C40) << at;
  for (int at : {16, 18, 24}) EXPECT_EQ(Get16(entry + at), 0x5A21) << at;
  EXPECT_EQ(Get16(entry + 20), 0x0001);
  EXPECT_EQ(Get16(entry + 26), 0x2345);
  EXPECT_EQ(Get32(entry + 28), 1048576u);
}

TEST(CardVolume, SectorAccessOnAnImageFile) {
  compat::testing::TempDir dir;
  const std::string path = dir.path() + "/card.img";
  {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_EQ(::ftruncate(fd, 4096), 0);
    ::close(fd);
  }
  int volume = kInvalidVolume;
  ASSERT_EQ(OpenVolume(path, volume), 0u);
  EXPECT_EQ(LockVolume(volume), 0u);
  // A second open of the same file cannot lock it while the first holds it.
  int second = kInvalidVolume;
  ASSERT_EQ(OpenVolume(path, second), 0u);
  EXPECT_NE(LockVolume(second), 0u);
  CloseVolume(second);

  std::vector<uint8_t> data(1024);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  EXPECT_EQ(WriteSectors(volume, 512, data.data(), uint32_t(data.size())), 0u);
  uint8_t sector[512];
  EXPECT_EQ(ReadSector(volume, 1024, sector), 0u);
  EXPECT_EQ(std::memcmp(sector, data.data() + 512, 512), 0);
  // Past the end: a short read.
  EXPECT_EQ(ReadSector(volume, 4096 - 100, sector), 87u);
  EXPECT_EQ(ReadSector(volume, -512, sector), 87u);
  CloseVolume(volume);
  EXPECT_EQ(ReadSector(kInvalidVolume, 0, sector), 6u);

  // A device that takes no byte: the system error, not a short transfer.
  if (::access("/dev/full", W_OK) == 0) {
    ASSERT_EQ(OpenVolume("/dev/full", volume), 0u);
    EXPECT_EQ(WriteSectors(volume, 0, data.data(), 512), 112u);
    CloseVolume(volume);
  }
  EXPECT_EQ(OpenVolume(dir.path() + "/missing.img", volume), 2u);
  EXPECT_EQ(volume, kInvalidVolume);
  CloseVolume(volume);
}

}  // namespace
