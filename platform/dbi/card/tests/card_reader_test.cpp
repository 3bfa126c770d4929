// The card reader's formats (sample IDs, entry rules, slot headers, the index
// page check) and its tables over a card file in memory: positions at and
// beyond a block's records, moves across blocks, the key lookup by sample ID,
// aborts, and the binary search of the vector tables.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <vector>

#include "framework/base/huge_stream.h"
#include "platform/dbi/backup/backup_table.h"
#include "platform/dbi/card/card_page_desc.h"
#include "platform/dbi/card/card_reader.h"
#include "platform/dbi/card/card_tables.h"
#include "platform/dbi/data/vector_table.h"
#include "platform/dbi/server/card_format.h"
#include "platform/dbi/server/plx_server.h"
#include "platform/dbi/sql/catalog.h"
#include "platform/dbi/sql/record_buffer.h"
#include "platform/dbi/sql/session.h"
#include "platform/dbi/sql/testing/test_abort_handler.h"

namespace {

using namespace CorvaneCard;
using Zantor::ReferencePointer;
using Zantor::Sql::CSQLSession;
using Zantor::Sql::CTableCursor;

const Guid kCard{0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77}};
const Guid kFile{0xAAAAAAAA, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};

TEST(CardIds, SampleEventAndBackLinkIds) {
  struct Case {
    uint32_t sequence, page, entry;
    uint64_t id;
  } const cases[] = {
      {1, 0, 0, 65537},         {1, 2, 3, 67597},      {0x10001, 3, 5, 0x100010C15}, {1, 64, 0, 0},
      {1, 0, 128, 0},           {0, 0, 0, 1},          {0xFFFFFFFF, 63, 127, 0xFFFFFFFFFDFDu},
      {0x12345, 0x3F, 0x7F, 0x12345FDFD},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CardSampleId(c.sequence, c.page, c.entry), c.id) << c.sequence << " " << c.page << " " << c.entry;
  }
  EXPECT_EQ(CardEventId(65537), 65536u);
  EXPECT_EQ(CardEventId(0x100010C15), 0x100010C14u);
  TCardIndexEntry entry;
  entry.BackLinkSequence = 1, entry.BackLinkPage = 2, entry.BackLinkEntry = 3;
  EXPECT_EQ(CardBackLinkId(entry), 67597u);
  EXPECT_EQ(CardSectorAddress(3, 0x4000 + 7), 0x0300000000004007u);
  EXPECT_EQ(CardAddressFile(0x0300000000004007u), 3u);
  EXPECT_EQ(CardAddressSector(0x0300000000004007u), 0x4007u);
}

TEST(CardEntries, TakenByClassSectorAndSize) {
  struct Case {
    uint8_t media_class;
    uint16_t sector;
    uint32_t size;
    bool taken;
  } const cases[] = {
      {0, 0, 0, true},          {1, 0x3FFF, 0x1FF, true}, {2, 0, 10, false},          {255, 0, 10, false},
      {1, 0x4000, 0, false},    {1, 0, 0x7FFFFF, true},   {1, 0, 0x800000, false},    {1, 1, 0x7FFE00, false},
      {1, 1, 0x7FFDFF, true},   {1, 0x3FFF, 0x200, false},
  };
  for (const Case& c : cases) {
    TCardIndexEntry entry;
    entry.MediaClass = c.media_class, entry.StartSector = c.sector, entry.SlotSize = c.size;
    EXPECT_EQ(EntryIsTaken(entry), c.taken) << int(c.media_class) << " " << c.sector << " " << c.size;
  }
}

std::vector<uint8_t> Slot(uint32_t magic, uint8_t media_class, uint32_t size, uint64_t ms, uint32_t at34) {
  std::vector<uint8_t> slot(size < 0x38 ? 0x38 : size, 0x5A);
  std::memcpy(slot.data(), &magic, 4);
  slot[8] = media_class;
  std::memcpy(slot.data() + 12, &size, 4);
  std::memcpy(slot.data() + 16, &ms, 6);
  std::memcpy(slot.data() + 0x34, &at34, 4);
  return slot;
}

TEST(CardSlots, HeaderProbeAndWholeRead) {
  TCardIndexEntry entry;
  entry.MediaClass = 1, entry.SlotSize = 600;
  entry.Time.Low = 0x89ABCDEF, entry.Time.High = 0x0123, entry.Time.Bias = 60;
  const uint64_t ms = 0x012389ABCDEF;
  struct Case {
    std::vector<uint8_t> slot;
    bool header, whole;
  } const cases[] = {
      {Slot(0xAAAAAAAA, 1, 600, ms, 9999), true, true},
      {Slot(0xAAAAAAAF, 1, 600, ms, 0), true, true},
      {Slot(0xAAAAAAB0, 1, 600, ms, 0), false, false},
      {Slot(0xAAAAAAA9, 1, 600, ms, 0), false, false},
      {Slot(0xAAAAAAAA, 0, 600, ms, 0), false, true},     // class 0, u32 at 0x34 below the size
      {Slot(0xAAAAAAAA, 1, 601, ms, 0), false, false},    // another size than read
      {Slot(0xAAAAAAAA, 1, 600, ms + 1, 0), false, true},  // another time
      {Slot(0xAAAAAAAA, 1, 600, ms | 0x1000000000000, 0), true, true},  // only 48 bits compared
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    std::vector<uint8_t> slot = cases[i].slot;
    EXPECT_EQ(SlotHeaderMatches(slot.data(), entry), cases[i].header) << i;
    slot.resize(600, 0);
    EXPECT_EQ(SlotIsWhole(slot.data(), 600), cases[i].whole) << i;
  }
  // Class 0 is whole only with the u32 at 0x34 below the size.
  EXPECT_FALSE(SlotIsWhole(Slot(0xAAAAAAAA, 0, 600, ms, 600).data(), 600));
  EXPECT_TRUE(SlotIsWhole(Slot(0xAAAAAAAA, 0, 600, ms, 599).data(), 600));
  EXPECT_FALSE(SlotIsWhole(Slot(0xAAAAAAAA, 1, 20, ms, 0).data(), 20));
}

// Index page k of a block with the entries, its CRC set.
TCardIndexPage IndexPage(uint32_t sequence, uint32_t block, uint8_t k, const std::vector<TCardIndexEntry>& entries) {
  TCardIndexPage page;
  std::memcpy(page.Kind, &kDataPageKind, 16);
  page.Sequence = sequence, page.BlockIndex = block, page.PageNumber = k;
  page.EntryCount = uint8_t(entries.size());
  for (size_t i = 0; i < entries.size() && i < kMaxIndexEntries; ++i) page.Entries[i] = entries[i];
  std::memcpy(page.FileGuid, &kFile, 16);
  std::memcpy(page.CardGuid, &kCard, 16);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&page);
  page.Crc = Crc16(bytes + 0x14, kIndexPageSize - 0x14);
  return page;
}

TEST(CardIndexPage, FieldsAtTheirOffsets) {
  const TCardIndexPage page = IndexPage(77, 5, 3, {});
  const auto* bytes = reinterpret_cast<const uint8_t*>(&page);
  EXPECT_EQ(bytes[0x14], 77);
  EXPECT_EQ(bytes[0x18], 5);
  EXPECT_EQ(bytes[0x1C], 3);
  EXPECT_TRUE(IsValidDataPageAt(bytes, 5, 77, 3, kFile, kCard));
  struct Case {
    size_t offset;
    bool valid;
  } const cases[] = {{0x00, false}, {0x10, true}, {0x12, false}, {0x14, false}, {0x18, false}, {0x1C, false},
                     {0x1D, false}, {0x100, false}, {0xFE0, false}, {0xFF0, false}, {0xFFF, false}};
  for (const Case& c : cases) {
    TCardIndexPage changed = page;
    reinterpret_cast<uint8_t*>(&changed)[c.offset] ^= 0x40;
    EXPECT_EQ(IsValidDataPageAt(reinterpret_cast<const uint8_t*>(&changed), 5, 77, 3, kFile, kCard), c.valid)
        << std::hex << c.offset;
  }
}

// A card file of two blocks: block 1 (sequence 4) with three samples, block 2
// (sequence 2) with two, the second of them during motion.
class CardTables : public ::testing::Test {
 protected:
  void SetUp() override {
    const int fd = memfd_create("card-table", 0);
    ASSERT_GE(fd, 0);
    uint8_t header[kSmallPage];
    BuildFileHeaderPage(header, kCard, kFile, 1);
    Put(fd, header, sizeof header, 0);
    AddBlock(fd, 1, 4, 3, 0);
    AddBlock(fd, 2, 2, 2, 1);
    ASSERT_EQ(ftruncate(fd, off_t(3 * kBlockSize)), 0);
    stream_ = new Zantor::THugeHandleStream(fd);
    ASSERT_EQ(OpenCardFile(reader_, &catalog_, stream_.Get(), nullptr, nullptr, nullptr), 0);
    samples_ = dynamic_cast<TBackupTableBase*>(catalog_.FindTable("Samples"));
    ASSERT_NE(samples_, nullptr);
  }

  static void Put(int fd, const void* data, size_t size, uint64_t at) {
    ASSERT_EQ(pwrite(fd, data, size, off_t(at)), ssize_t(size));
  }

  // `count` samples of 600 bytes two sectors apart; those from `motion_from` on with the motion bit.
  void AddBlock(int fd, uint32_t block, uint32_t sequence, uint32_t count, uint32_t motion_from) {
    std::vector<TCardIndexEntry> entries(count);
    for (uint32_t i = 0; i < count; ++i) {
      TCardIndexEntry& e = entries[i];
      e.Time.Low = 1000 * sequence + i, e.SlotSize = 600, e.StartSector = uint16_t(2 * i), e.MediaClass = 1;
      e.MediaFlags = i >= motion_from && sequence == 2 ? kMotionFlag : 0;
      e.BackLinkPage = 0xFF, e.BackLinkEntry = 0xFF;
      const std::vector<uint8_t> slot = Slot(0xAAAAAAAA, 1, 600, e.Time.Low, 0);
      Put(fd, slot.data(), 600, block * kBlockSize + e.StartSector * 512);
    }
    const TCardIndexPage page = IndexPage(sequence, block, 0, entries);
    Put(fd, &page, sizeof page, (block + 1) * kBlockSize - kIndexPageSize);
  }

  CTableCursor& Cursor(const char* text) {
    Zantor::Sql::TSqlError error;
    EXPECT_TRUE(catalog_.OpenSession(text, session_, error)) << text;
    CTableCursor& cursor = *session_->Statement.Analysis.Cursors.front();
    cursor.Statement = &session_->Statement;
    return cursor;
  }

  Zantor::Sql::CSQLCatalog catalog_{u"card-table-test"};
  ReferencePointer<Zantor::THugeHandleStream> stream_;
  ReferencePointer<TDBILocalDevice> reader_;
  ReferencePointer<CSQLSession> session_;
  TBackupTableBase* samples_ = nullptr;
};

TEST_F(CardTables, PositionsWithinAndAcrossBlocks) {
  CTableCursor& cursor = Cursor("select * from Samples");
  const Zantor::FileTime now{};
  struct Case {
    int32_t direction;
    int64_t from;
    bool found;
    int64_t to;
  } const cases[] = {
      // Blocks in sequence order: block 0 is the one of sequence 2 (two records).
      {TSqlCustomTable::kReadFirst, 0, true, BackupRowPosition(0, 0)},
      {TSqlCustomTable::kReadAt, BackupRowPosition(0, 1), true, BackupRowPosition(0, 1)},
      {TSqlCustomTable::kReadAt, BackupRowPosition(0, 2), false, BackupRowPosition(0, 2)},
      {TSqlCustomTable::kReadAt, BackupRowPosition(2, 0), false, BackupRowPosition(2, 0)},
      {TSqlCustomTable::kReadNext, BackupRowPosition(0, 1), true, BackupRowPosition(1, 0)},
      {TSqlCustomTable::kReadPrior, BackupRowPosition(1, 0), true, BackupRowPosition(0, 1)},
      {TSqlCustomTable::kReadLast, 0, true, BackupRowPosition(1, 2)},
      {TSqlCustomTable::kReadNext, BackupRowPosition(1, 2), false, BackupRowPosition(1, 2)},
      {TSqlCustomTable::kReadPrior, BackupRowPosition(0, 0), false, BackupRowPosition(0, 0)},
  };
  for (const Case& c : cases) {
    int64_t position = c.from;
    EXPECT_EQ(samples_->ReadRow(c.direction, now, position, cursor), c.found) << c.direction << " " << c.from;
    if (c.found) {
      EXPECT_EQ(position, c.to) << c.direction << " " << c.from;
    }
  }
}

TEST_F(CardTables, LocateBySampleId) {
  CTableCursor& cursor = Cursor("select * from Samples");
  const int64_t second = int64_t(CardSampleId(4, 0, 1));
  bool found = false;
  int64_t record = 0;
  EXPECT_TRUE(samples_->Locate(&second, found, record, false, session_->Statement, cursor));
  EXPECT_TRUE(found);
  EXPECT_EQ(record, BackupRowPosition(1, 1));
  const int64_t missing = int64_t(CardSampleId(4, 0, 3));
  EXPECT_TRUE(samples_->Locate(&missing, found, record, false, session_->Statement, cursor));
  EXPECT_FALSE(found);
  // An abort during the scan: not found.
  Zantor::Sql::CTestAbortHandler abort;
  abort.SetAbortLevel(0);
  const CSQLSession::AbortAttachment attached(*session_, &abort);
  EXPECT_TRUE(samples_->Locate(&second, found, record, false, session_->Statement, cursor));
  EXPECT_FALSE(found);
}

TEST_F(CardTables, AbortBeforeAndBetweenRecords) {
  CTableCursor& cursor = Cursor("select * from Samples");
  const Zantor::FileTime now{};
  Zantor::Sql::CTestAbortHandler abort;
  const CSQLSession::AbortAttachment attached(*session_, &abort);
  int64_t position = Zantor::Sql::kBeforeFirst;
  bool found = false;
  EXPECT_TRUE(samples_->MoveRow(TSqlCustomTable::kMoveNext, position, found, cursor));
  EXPECT_TRUE(samples_->MoveRow(TSqlCustomTable::kMoveNext, position, found, cursor));
  EXPECT_EQ(position, BackupRowPosition(0, 1));
  // Asked between two rows: the move ends as aborted, a direct fetch raises.
  abort.SetAbortLevel(0);
  EXPECT_FALSE(samples_->MoveRow(TSqlCustomTable::kMoveNext, position, found, cursor));
  EXPECT_FALSE(found);
  EXPECT_THROW(samples_->ReadRow(TSqlCustomTable::kReadNext, now, position, cursor), TSqlAbortException);
}

TEST_F(CardTables, EventsAndSlotsOfTheReader) {
  auto& reader = dynamic_cast<TPlxCardReader&>(*reader_);
  ASSERT_EQ(reader.Events().size(), 1u);
  const uint64_t motion = CardSampleId(2, 0, 1);
  EXPECT_EQ(reader.Events()[0].EventID.Value(), CardEventId(motion));
  EXPECT_EQ(reader.Events()[0].StopHintID.Value(), motion);
  EXPECT_EQ(reader.Events()[0].StopTime.Milliseconds(), 2001u);
  std::vector<uint8_t> slot(600);
  const uint64_t block = reader.Blocks()[1]->SectorAddress;
  EXPECT_EQ(block, CardSectorAddress(0, kBlockSectors));
  EXPECT_TRUE(reader.ReadBlock(slot.data(), 600, block + 2, 0, 0));
  EXPECT_EQ(slot, Slot(0xAAAAAAAA, 1, 600, 4001, 0));
  EXPECT_FALSE(reader.ReadBlock(slot.data(), 600, block + 1, 0, 0));
  EXPECT_FALSE(reader.ReadBlock(slot.data(), 600, CardSectorAddress(1, kBlockSectors + 2), 0, 0));
  EXPECT_FALSE(reader.ReadBlock(slot.data(), 599, block + 2, 0, 0));
  uint8_t id[16];
  bool valid = false;
  EXPECT_EQ(reader.ReadAttachedBlock(kAttachedCardIdentifiers, id, valid), nullptr);
  EXPECT_FALSE(valid);
  reader.Close();
  EXPECT_FALSE(reader.IsOpen());
  EXPECT_FALSE(reader.ReadBlock(slot.data(), 600, block + 2, 0, 0));
  EXPECT_FALSE(reader.GetFileIdentity(id, valid));
}

// Records of 10 bytes keyed at byte 4.
class KeyedRecords final : public TSqlVectorTable {
 public:
  explicit KeyedRecords(std::vector<uint64_t> keys) : TSqlVectorTable("Keyed") {
    for (uint64_t key : keys) {
      std::array<uint8_t, 10> record{};
      std::memcpy(record.data() + 4, &key, 6);
      records_.push_back(record);
    }
  }

 protected:
  size_t RecordCount() const override { return records_.size(); }
  const uint8_t* RecordAt(size_t i) const override { return records_[i].data(); }
  void WriteRow(const uint8_t*, Zantor::Sql::CTableRecordBuffer&) const override {}

 private:
  std::vector<std::array<uint8_t, 10>> records_;
};

TEST(VectorTable, NeighboursByBinarySearch) {
  KeyedRecords table({10, 20, 30, 0x100000000});
  CTableCursor cursor(&table);
  const Zantor::FileTime now{};
  using T = TSqlCustomTable;
  struct Case {
    int32_t direction;
    int64_t from;
    bool found;
    int64_t to;
  } const cases[] = {
      {T::kReadFirst, 99, true, 10},
      {T::kReadLast, 99, true, 0x100000000},
      {T::kReadNext, Zantor::Sql::kBeforeFirst, true, 10},
      {T::kReadNext, 10, true, 20},
      {T::kReadNext, 15, true, 20},
      {T::kReadNext, 30, true, 0x100000000},
      {T::kReadNext, 0x100000000, false, 0},
      {T::kReadNext, Zantor::Sql::kAfterLast, false, 0},
      {T::kReadPrior, Zantor::Sql::kAfterLast, true, 0x100000000},
      {T::kReadPrior, 20, true, 10},
      {T::kReadPrior, 25, true, 20},
      {T::kReadPrior, 10, false, 0},
      {T::kReadPrior, Zantor::Sql::kBeforeFirst, false, 0},
      {T::kReadAt, 30, true, 30},
      {T::kReadAt, 31, false, 0},
      {T::kReadAt, 0x200000000, false, 0},
  };
  for (const Case& c : cases) {
    int64_t position = c.from;
    EXPECT_EQ(table.ReadRow(c.direction, now, position, cursor), c.found) << c.direction << " " << c.from;
    if (c.found) {
      EXPECT_EQ(position, c.to) << c.direction << " " << c.from;
    }
  }
  KeyedRecords empty({});
  CTableCursor empty_cursor(&empty);
  int64_t position = Zantor::Sql::kBeforeFirst;
  EXPECT_FALSE(empty.ReadRow(T::kReadFirst, now, position, empty_cursor));
  EXPECT_FALSE(empty.ReadRow(T::kReadNext, now, position, empty_cursor));
}

}  // namespace
