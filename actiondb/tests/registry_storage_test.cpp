/*
 * Checks how a database file keeps its setup in two slots, each a 4096-byte header followed by the
 * data. A write stream fills the slot that is not current and commits on Close or destruction, and
 * a read stream opens the valid slot with the higher sequence number. The tests write through the
 * streams, then inspect or damage the raw bytes and open the file anew to see which setup counts.
 * Others record or break the single file writes of a commit, whose order of data before header
 * keeps the previous setup usable. The last one sends a whole registry tree through a slot and
 * back.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "actiondb/db_exception.h"
#include "actiondb/tab_file.h"
#include "setupmodel/registry.h"
#include "test_support.h"

namespace {

// Offsets of the slot headers; the data of a slot begins 4096 bytes further on.
constexpr int64_t kSlot0 = 4096;
constexpr int64_t kSlot1 = 4096 + 0x1000000;
// The header takes its 4096 bytes out of the 0x1000000 of the slot, which leaves 16773120 for
// data.
constexpr int32_t kCapacity = 0x1000000 - 4096;

using Bytes = std::vector<uint8_t>;


// Neighbouring bytes differ by 7, and the shifted term changes the sequence every 512 bytes, so
// data that lands in the wrong block does not compare equal. Pattern(5, 3) gives 3, 10, 17, 24,
// 31.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = uint8_t(seed + i * 7 + (i >> 9));
  return b;
}

// Close commits the setup, so a following ReadSetup on the same file already sees it.
void WriteSetup(CDB_TabFile& file, const Bytes& bytes) {
  auto stream = file.OpenSetupForWrite();
  ASSERT_NE(stream, nullptr);
  stream->Write(bytes.data(), bytes.size());
  stream->Close();
}

// No setup gives nullopt, while a stored setup of length zero gives an empty vector; the tests
// rely on the difference.
std::optional<Bytes> ReadSetup(CDB_TabFile& file) {
  auto stream = file.OpenSetupForRead();
  if (!stream) return std::nullopt;
  Bytes bytes(size_t(stream->Limit()));
  stream->Read(bytes.data(), bytes.size());
  return bytes;
}

// A new file object has nothing remembered from the writing, so the result rests on what the file
// holds.
std::optional<Bytes> ReadSetupAfterReopen(const std::string& path) {
  CDB_TabFile file;
  file.Open(path.c_str());
  return ReadSetup(file);
}

// Returns an empty string when nothing was thrown, so a missing error fails the comparison with
// the expected text. Exceptions of other types pass through.
std::string ErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const EQsmRegistry& e) {
    EXPECT_EQ(e.Category(), 220);
    EXPECT_EQ(e.Code(), 0);
    return e.Message();
  }
  return "";
}

class SetupStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = dir.File("TaviDB.mdb");
    // The temporary object is gone at the end of this statement, before a test opens the file.
    CDB_TabFile().Create(path.c_str(), 0, false);
  }
  TempDir dir;
  std::string path;
};

}  // namespace

// The first setup goes to slot 0 with number 1, the second to slot 1 with 2 and the third to slot
// 0 with 3, so the newest complete setup is never the one overwritten.
TEST_F(SetupStorageTest, WritesAlternateSlotsWithRisingSequenceNumbers) {
  const Bytes first = Pattern(10000, 1), second = Pattern(70001, 2), third = Pattern(5, 3);
  {
    CDB_TabFile file;
    file.Open(path.c_str());
    EXPECT_EQ(file.OpenSetupForRead(), nullptr) << "a new file holds no setup";
    WriteSetup(file, first);
    EXPECT_EQ(ReadSetup(file), first);
    WriteSetup(file, second);
    EXPECT_EQ(ReadSetup(file), second);
  }
  EXPECT_EQ(ReadSetupAfterReopen(path), second);

  // Slot headers as stored: slot 0 holds the first setup, slot 1 the second.
  const struct {
    int64_t offset;
    const Bytes* data;
    uint64_t sequence;
  } slots[] = {{kSlot0, &first, 1}, {kSlot1, &second, 2}};
  for (const auto& s : slots) {
    Bytes h = ReadBytes(path, s.offset, 4096);
    EXPECT_EQ(std::string(h.begin(), h.begin() + 4), "REG1");
    EXPECT_EQ(LeU32(h, 4), 4096u);
    // The header CRC covers bytes 12 to 4095, 4084 in all, and so leaves out itself and the two
    // fields before it.
    EXPECT_EQ(LeU32(h, 8), FileCrc(h.data() + 12, 4084));
    EXPECT_EQ(LeU32(h, 12), s.data->size());
    EXPECT_EQ(LeU64(h, 16), s.sequence);
    EXPECT_EQ(LeU32(h, 24), 1u) << "data CRC present";
    EXPECT_EQ(LeU32(h, 28), FileCrc(s.data->data(), s.data->size()));
    for (size_t i = 32; i < 4096; ++i) ASSERT_EQ(h[i], 0) << i;
    EXPECT_EQ(ReadBytes(path, s.offset + 4096, int64_t(s.data->size())), *s.data);
  }

  CDB_TabFile file;
  file.Open(path.c_str());
  WriteSetup(file, third);
  EXPECT_EQ(LeU64(ReadBytes(path, kSlot0, 4096), 16), 3u) << "the third write goes to slot 0 again";
  EXPECT_EQ(ReadSetup(file), third);
}

TEST_F(SetupStorageTest, SlotCapacityIsTheLimit) {
  CDB_TabFile file;
  file.Open(path.c_str());
  const Bytes full = Pattern(size_t(kCapacity), 9);
  {
    auto stream = file.OpenSetupForWrite();
    EXPECT_EQ(stream->Limit(), kCapacity);
    stream->Write(full.data(), 100);
    uint8_t more = 0;
    // After 100 bytes this write would end one byte past the capacity. It must be refused whole,
    // so that the kCapacity - 100 bytes below still fit exactly.
    EXPECT_EQ(ErrorText([&] { stream->Write(full.data(), kCapacity - 99); }),
              "CDB_RegStream: Registry storage area full during write operation!");
    EXPECT_EQ(stream->Position(), 100) << "a refused write leaves the position";
    stream->Write(full.data() + 100, kCapacity - 100);
    EXPECT_EQ(ErrorText([&] { stream->Write(&more, 1); }),
              "CDB_RegStream: Registry storage area full during write operation!");
    EXPECT_EQ(ErrorText([&] { stream->Read(&more, 1); }), "CDB_RegStream: Not open for read operation!");
    stream->Close();
  }
  auto stream = file.OpenSetupForRead();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Limit(), kCapacity);
  Bytes back(full.size());
  stream->Read(back.data(), kCapacity);
  EXPECT_EQ(back, full);
  uint8_t one = 0;
  EXPECT_EQ(ErrorText([&] { stream->Read(&one, 1); }), "CDB_RegStream: Read beyond end of file!");
  EXPECT_EQ(ErrorText([&] { stream->Write(&one, 1); }), "CDB_RegStream: Not open for write operation!");
}

// A read that asks for too much is refused whole: 301 of 300 bytes moves nothing, and the reads of
// 200 and 100 then reach the end exactly.
TEST_F(SetupStorageTest, ReadingPastTheStoredLengthIsRefused) {
  CDB_TabFile file;
  file.Open(path.c_str());
  WriteSetup(file, Pattern(300, 4));
  auto stream = file.OpenSetupForRead();
  Bytes buffer(301);
  EXPECT_EQ(ErrorText([&] { stream->Read(buffer.data(), 301); }), "CDB_RegStream: Read beyond end of file!");
  EXPECT_EQ(stream->Position(), 0);
  stream->Read(buffer.data(), 200);
  stream->Read(buffer.data() + 200, 100);
  EXPECT_EQ(ErrorText([&] { stream->Read(buffer.data(), 1); }), "CDB_RegStream: Read beyond end of file!");
  // At position 300 the sum of position and SIZE_MAX would wrap round to 299 and look like a valid
  // end.
  EXPECT_EQ(ErrorText([&] { stream->Read(buffer.data(), SIZE_MAX); }), "CDB_RegStream: Read beyond end of file!");
}

TEST_F(SetupStorageTest, AnEmptySetupBecomesCurrent) {
  CDB_TabFile file;
  file.Open(path.c_str());
  WriteSetup(file, Pattern(50, 5));
  // Closing without a write still commits, here a setup of length zero to slot 1. It replaces the
  // 50 bytes as the current one and is not the same as having no setup.
  file.OpenSetupForWrite()->Close();
  auto stream = file.OpenSetupForRead();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Slot(), 1);
  EXPECT_EQ(stream->Limit(), 0);
}

TEST_F(SetupStorageTest, DestroyingAWriteStreamCommitsDiscardDoesNot) {
  CDB_TabFile file;
  file.Open(path.c_str());
  const Bytes kept = Pattern(64, 6), dropped = Pattern(64, 7), committed = Pattern(64, 8);
  WriteSetup(file, kept);
  {
    auto stream = file.OpenSetupForWrite();
    stream->Write(dropped.data(), 64);
    stream->Discard();
  }
  EXPECT_EQ(ReadSetup(file), kept);
  // The kept setup lies in slot 0, so the dropped one would have gone to slot 1, whose data area
  // must still be zero.
  EXPECT_EQ(ReadBytes(path, kSlot1 + 4096, 64), Bytes(64, 0)) << "discarded data is not written";
  {
    auto stream = file.OpenSetupForWrite();
    // There is no Close here; the end of the block destroys the stream, and that commits it.
    stream->Write(committed.data(), 64);
  }
  EXPECT_EQ(ReadSetup(file), committed);
}

TEST_F(SetupStorageTest, ADamagedNewerSlotLeavesTheOlderSetupCurrent) {
  const Bytes older = Pattern(5000, 10), newer = Pattern(6000, 11);
  struct Case {
    const char* name;
    int64_t offset;  // byte to flip, relative to slot 1
  };
  // Offsets below 4096 hit the header and fail its CRC, even in the unused part at 2000. The last
  // two hit the first and last of the 6000 data bytes and fail the data CRC.
  const Case cases[] = {
      {"header crc", 8},  {"header length", 12}, {"header sequence", 16}, {"reserved byte", 2000},
      {"first data byte", 4096}, {"last data byte", 4096 + 5999},
  };
  for (const Case& c : cases) {
    TempDir d;
    std::string p = d.File("TaviDB.mdb");
    CDB_TabFile().Create(p.c_str(), 0, false);
    {
      CDB_TabFile file;
      file.Open(p.c_str());
      WriteSetup(file, older);
      WriteSetup(file, newer);
    }
    Bytes b = ReadBytes(p, kSlot1 + c.offset, 1);
    // Flipping a bit changes the byte whatever its value, which writing a fixed value would not
    // guarantee.
    b[0] ^= 0x40;
    WriteBytesAt(p, kSlot1 + c.offset, b);
    EXPECT_EQ(ReadSetupAfterReopen(p), older) << c.name;

    // The next write replaces the damaged slot, not the current one.
    CDB_TabFile file;
    file.Open(p.c_str());
    auto stream = file.OpenSetupForWrite();
    // With slot 1 invalid the current setup is number 1 in slot 0, so the next write gets slot 1
    // and number 2 once more.
    EXPECT_EQ(stream->Slot(), 1) << c.name;
    EXPECT_EQ(stream->Sequence(), 2) << c.name;
    stream->Discard();
  }
}

TEST_F(SetupStorageTest, BothSlotsDamagedMeansNoSetup) {
  CDB_TabFile file;
  file.Open(path.c_str());
  WriteSetup(file, Pattern(10, 1));
  WriteSetup(file, Pattern(10, 2));
  file.Close();
  // Each slot fails in a different way: slot 0 by a data byte, which was 1 before, and slot 1 by
  // the first letter of its "REG1" mark.
  WriteBytesAt(path, kSlot0 + 4096, {0xEE});
  WriteBytesAt(path, kSlot1, {'X'});
  EXPECT_EQ(ReadSetupAfterReopen(path), std::nullopt);
  file.Open(path.c_str());
  auto stream = file.OpenSetupForWrite();
  // With no valid slot the choice and the numbering start over, as in a new file.
  EXPECT_EQ(stream->Slot(), 0);
  EXPECT_EQ(stream->Sequence(), 1);
}

TEST_F(SetupStorageTest, SlotsWithoutADataCrcAreTakenAsTheyAre) {
  // A slot header as older writers left it: bytes 24..4095 all zero.
  const Bytes setup = Pattern(3000, 12);
  {
    CDB_TabFile file;
    file.Open(path.c_str());
    WriteSetup(file, setup);
  }
  Bytes h = ReadBytes(path, kSlot0, 4096);
  PutLeU32(h, 24, 0);
  PutLeU32(h, 28, 0);
  // This comes last because the header CRC covers the two fields just cleared. Computed earlier,
  // it would not match, and the slot would be rejected.
  PutLeU32(h, 8, FileCrc(h.data() + 12, 4084));
  WriteBytesAt(path, kSlot0, h);
  EXPECT_EQ(ReadSetupAfterReopen(path), setup);
  WriteBytesAt(path, kSlot0 + 4096, {0x00, 0x01});
  Bytes changed = setup;
  changed[0] = 0x00;
  changed[1] = 0x01;
  EXPECT_EQ(ReadSetupAfterReopen(path), changed) << "no data check without the flag";
}

TEST_F(SetupStorageTest, ACommitWritesDataSyncsThenWritesTheHeader) {
  RecordingEnv env;
  CDB_TabFile file(&env);
  file.Open(path.c_str());
  auto stream = file.OpenSetupForWrite();
  Bytes data = Pattern(20000, 13);
  stream->Write(data.data(), data.size());
  // Forgets the operations up to here, so that the recorded order is that of the commit alone.
  env.ops.clear();
  stream->Close();
  std::string order;
  for (const EnvOp& op : env.ops) {
    if (op.kind == 'W') order += op.offset == kSlot0 ? 'H' : (op.offset >= kSlot0 + 4096 ? 'D' : '?');
    if (op.kind == 'S') order += 'S';
  }
  // The first sync puts the data on disk before a header can announce it; the second makes the
  // header itself durable before Close returns. Without the first, a valid header might stand
  // before data that never arrived.
  EXPECT_EQ(order, "DSHS");
}

// A commit cut off at any of its writes leaves either the previous setup or the
// new one current, never a mixture. One whose write failed while the process
// goes on (kFail) never becomes current, also when the storage's own write-back
// would succeed afterwards, and its slot, written in part, is emptied.
TEST_F(SetupStorageTest, AnInterruptedCommitFallsBackToThePreviousSetup) {
  // Setup a takes slot 0 and b slot 1, so b is current and c is written over a. A broken commit
  // can therefore cost a but not b.
  const Bytes a = Pattern(9000, 20), b = Pattern(12000, 21), c = Pattern(15000, 22);
  {
    CDB_TabFile file;
    file.Open(path.c_str());
    WriteSetup(file, a);
    WriteSetup(file, b);
  }
  std::string pristine = dir.File("pristine.mdb");
  CopyFile(path, pristine);
  for (auto fault : {RecordingEnv::Fault::kTear, RecordingEnv::Fault::kFail}) {
    // Write 1 is the data and write 2 the header. A commit has no third write, so at 3 the fault
    // does not strike and c must become current.
    for (int64_t at = 1; at <= 3; ++at) {
      CopyFile(pristine, path);
      RecordingEnv env;
      bool failed = false;
      int64_t slot = 0;
      int64_t writes_after = 0;
      {
        CDB_TabFile file(&env);
        file.Open(path.c_str());
        auto stream = file.OpenSetupForWrite();
        stream->Write(c.data(), c.size());
        slot = stream->Slot() == 0 ? kSlot0 : kSlot1;
        env.FaultAtWrite(at, fault);
        const int64_t before = env.writes;
        try {
          stream->Close();
        } catch (const EException&) {
          failed = true;
        }
        writes_after = env.writes - before;
      }
      // The block above has closed the file, including anything its destructors still wrote,
      // before the result is read.
      std::optional<Bytes> current = ReadSetupAfterReopen(path);
      ASSERT_TRUE(current.has_value());
      if (fault == RecordingEnv::Fault::kFail && at <= 2) {
        EXPECT_TRUE(failed);
        EXPECT_EQ(*current, b) << "a failed commit stays out, fault at write " << at;
        // A fault at 1 gives the failed data write and the emptied header, 2 writes; a fault at 2
        // gives data, failed header and emptied header, 3 writes.
        EXPECT_EQ(writes_after, at + 1) << "after the failed write only the emptied header";
        EXPECT_EQ(ReadBytes(path, slot, 4096), Bytes(4096, 0)) << "fault at write " << at;
      }
      if (at == 1) {
        EXPECT_TRUE(failed);
        EXPECT_EQ(*current, b) << "the data write broke: the header was never written";
      } else {
        // The header write itself: it carries all its fields in its first bytes,
        // so a torn header is either whole or fails its CRC.
        EXPECT_TRUE(*current == b || *current == c) << "fault at write " << at;
      }
      if (at == 3) {
        EXPECT_FALSE(failed) << "a commit makes two writes";
        EXPECT_EQ(*current, c);
      }
    }
  }
  // A header torn inside its first fields fails its CRC.
  for (int64_t keep : {int64_t(4), int64_t(10), int64_t(14), int64_t(20)}) {
    CopyFile(pristine, path);
    RecordingEnv env;
    {
      CDB_TabFile file(&env);
      file.Open(path.c_str());
      auto stream = file.OpenSetupForWrite();
      stream->Write(c.data(), c.size());
      env.FaultAtWrite(2, RecordingEnv::Fault::kTear, keep);
      EXPECT_THROW(stream->Close(), EException);
    }
    EXPECT_EQ(ReadSetupAfterReopen(path), b) << "header torn after " << keep << " bytes";
  }
}

TEST_F(SetupStorageTest, SetupTreeTravelsThroughTheSlotAndBack) {
  TQsmRegistry tree(setfile::kSetupRootName);
  tree.OpenKeyPath("Globals/TRAVO", true)->WriteInt("TCPPort", 7707);
  tree.OpenKeyPath("Users/Sysadmin", true)->WriteString("Name", "Sysadmin");
  // The same tree written to memory serves as the reference for both the stored length and the
  // bytes.
  TRegMemoryStream written("");
  tree.Write(written);
  {
    CDB_TabFile file;
    file.Open(path.c_str());
    auto stream = file.OpenSetupForWrite();
    ASSERT_NE(stream, nullptr);
    tree.Write(*stream);
    stream->Close();
  }
  CDB_TabFile file;
  file.Open(path.c_str());
  auto stream = file.OpenSetupForRead();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->Remaining(), int64_t(written.Written().size()));
  TQsmRegistry back(setfile::kSetupRootName, *stream);
  TRegMemoryStream rewritten("");
  back.Write(rewritten);
  // Comparing the serialized bytes covers names, values and their order without walking the two
  // trees.
  EXPECT_EQ(rewritten.Written(), written.Written());
  // Reading the tree must use up the stored setup exactly, with no byte left behind.
  EXPECT_EQ(stream->Remaining(), 0);
}
