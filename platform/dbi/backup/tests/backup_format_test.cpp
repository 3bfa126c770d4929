/*
 * Pins the backup format's stored bytes and limits: GUIDs, record sizes, one Samples record packed
 * by an independent peer, and the packed references to variable parts. Expected bytes are written
 * as hex and compared with the raw memory of the structs, so a changed field order, width or
 * packing fails here. The reference tests cover encoding in both directions, the values refused by
 * the encoders, and the clipping that UsablePart applies to a decoded reference.
 */
#include "platform/dbi/backup/backup_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/backup/checksums.h"
#include "platform/dbi/backup/variable_parts.h"

namespace {

// Two digits make one byte, in the order written: "0300f03f" gives 03 00 f0 3f. An odd last digit
// is dropped.
std::vector<uint8_t> FromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Copies the object's memory as it stands, so T must be trivially copyable, and padding would show
// up in the comparison.
template <class T>
std::vector<uint8_t> BytesOf(const T& value) {
  std::vector<uint8_t> out(sizeof value);
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

TEST(BackupFormat, GuidsInTheirStoredForm) {
  EXPECT_EQ(std::vector<uint8_t>(kBackupFormatGuid.begin(), kBackupFormatGuid.end()),
            FromHex("2635a8ab6313884192bfa48aec475dee"));
  EXPECT_EQ(std::vector<uint8_t>(kBackupTrailerGuid.begin(), kBackupTrailerGuid.end()),
            FromHex("b2100e8a009c0c4a947f2faf619e4b91"));
  EXPECT_EQ(std::vector<uint8_t>(kCompatSlotGuid.begin(), kCompatSlotGuid.end()),
            FromHex("326781b968daf346a25f080f09f62c8f"));
}

TEST(BackupFormat, TableDirectoryAndRecordSizes) {
  // This is the order of the file's table kinds, where VCAData is last with 5. The SQL table ids
  // differ: there VCAData is 3. Both arrays have six entries, so a kind added to the directory
  // needs one in each.
  const char* names[] = {"Samples", "Events", "EventData", "EventTypes", "MediaChannels", "VCAData"};
  const uint32_t sizes[] = {72, 64, 168, 32, 48, 96};
  for (uint32_t kind = 0; kind < kBackupTableCount; ++kind) {
    EXPECT_EQ(kBackupTableDirectory[kind].kind, kind);
    EXPECT_STREQ(kBackupTableDirectory[kind].name, names[kind]);
    EXPECT_EQ(PlxRecordSize(kind), sizes[kind]);
  }
  // 6 is the first number past the last kind; an unknown kind has size 0 and does not throw.
  EXPECT_EQ(PlxRecordSize(6), 0u);
  const uint32_t older[] = {80, 64, 144, 32, 32, 0, 0};
  for (uint32_t type = 0; type < 7; ++type) EXPECT_EQ(MirraneCompatibility::CompatRecordSize(type), older[type]);
}

// Written by the peer (tests/acceptance/plx_backup_peer.py pack_record) with
// SampleID 0x123456789ABC, ChannelID 2^48 - 1, TimeStamp -2, Time
// (0x0102030405 ms, bias -60), blob 1000 bytes at unit 77, media bytes 1, 2,
// 3, 0x84, EventTypeIDs (0x3FF00, 3), EventIDs (0x3FEE0, 256), prehistory
// 9 and 10, BackLink 11, RingNo 5, ring byte 0x83.
const char kPeerSamplesRecord[] =
    "47550a82bc9a78563412fffffffffffffeffffffffffffff050403020100c4ffe80300004d000000010203840300f03f0001ee3f09000000"
    "00000a00000000000b00000000000583";

TEST(BackupFormat, PeerPackedSamplesRecordReadsThroughTheStruct) {
  const std::vector<uint8_t> bytes = FromHex(kPeerSamplesRecord);
  // Must hold before the copy below, which reads sizeof r bytes from the vector.
  ASSERT_EQ(bytes.size(), sizeof(TPlxSamplesRecord));
  TPlxSamplesRecord r;
  std::memcpy(&r, bytes.data(), sizeof r);
  // The checksum covers everything after its own four bytes at the start of the record.
  EXPECT_EQ(r.Crc32c, BackupCrc32c(bytes.data() + 4, bytes.size() - 4));
  EXPECT_EQ(r.SampleID.Value(), 0x123456789ABCu);
  EXPECT_EQ(r.ChannelID.Value(), 0xFFFFFFFFFFFFu);
  EXPECT_EQ(r.TimeStamp, -2);
  EXPECT_EQ(r.Time.Milliseconds(), 0x0102030405u);
  EXPECT_EQ(r.Time.Bias, -60);
  EXPECT_EQ(r.SampleDataLength, 1000u);
  EXPECT_EQ(r.SampleDataUnit, 77u);
  EXPECT_EQ(r.MediaClass, 1);
  EXPECT_EQ(r.MediaSubClass, 2);
  EXPECT_EQ(r.DifferentialType, 3);
  EXPECT_EQ(r.MediaFlags, 0x84);
  // The stored bytes 03 00 f0 3f read as 0x3FF00003, little-endian: the low 12 bits are the count
  // 3, the upper 20 the offset 0x3FF00.
  EXPECT_EQ(DecodeShortReference(r.EventTypeIDs), (TVariablePart{0x3FF00, 3}));
  EXPECT_EQ(DecodeShortReference(r.EventIDs), (TVariablePart{0x3FEE0, 256}));
  // The record stores the event type's id before the event's id, the reverse of the column order
  // in the SQL schema; 9 and 10 differ so that a swap is noticed.
  EXPECT_EQ(r.PrehistEventTypeID.Value(), 9u);
  EXPECT_EQ(r.PrehistEventID.Value(), 10u);
  EXPECT_EQ(r.BackLink.Value(), 11u);
  EXPECT_EQ(r.RingNo, 5);
  EXPECT_EQ(r.RingArchiveLevel, 0x83);
  // And back to the same bytes.
  EXPECT_EQ(BytesOf(r), bytes);
}

TEST(BackupReferences, EncodeToTheStoredBytesAndBack) {
  // Five bytes hold 20 bits of count and 20 of offset: 14 00 00 f0 3f is 0x3FF0000014, thus count
  // 0x14 = 20 and offset 0x3FF00.
  const TLongReference long_ref = EncodeLongReference(0x3FF00, 20);
  EXPECT_EQ(BytesOf(long_ref), FromHex("140000f03f"));
  EXPECT_EQ(DecodeLongReference(long_ref), (TVariablePart{0x3FF00, 20}));
  const uint32_t short_ref = EncodeShortReference(0x3FF00, 3);
  EXPECT_EQ(BytesOf(short_ref), FromHex("0300f03f"));
  EXPECT_EQ(DecodeShortReference(short_ref), (TVariablePart{0x3FF00, 3}));
  // The older form has 16 bits for each half and stores the offset divided by 4: 0xFFF8 / 4 =
  // 0x3FFE, the bytes fe 3f.
  const auto older = EncodeCompatReference(0xFFF8, 7);
  EXPECT_EQ(BytesOf(older), FromHex("0700fe3f"));
  EXPECT_EQ(DecodeCompatReference(older), (TVariablePart{0xFFF8, 7}));
  // The widest values of each form.
  EXPECT_EQ(DecodeLongReference(EncodeLongReference(0xFFFFF, 0xFFFFF)), (TVariablePart{0xFFFFF, 0xFFFFF}));
  EXPECT_EQ(DecodeShortReference(EncodeShortReference(0xFFFFF, 0xFFF)), (TVariablePart{0xFFFFF, 0xFFF}));
  // 0x3FFFC is 0xFFFF * 4, the highest offset that 16 bits can express in steps of 4.
  EXPECT_EQ(DecodeCompatReference(EncodeCompatReference(0x3FFFC, 0xFFFF)), (TVariablePart{0x3FFFC, 0xFFFF}));
}

TEST(BackupReferences, ValuesOutsideTheFormAreRefused) {
  EXPECT_THROW(EncodeShortReference(1u << 20, 1), Zantor::ZantorException);
  // 4096 needs 13 bits and the short form's count has 12, so it must throw and not spill into the
  // offset.
  EXPECT_THROW(EncodeShortReference(0, 4096), Zantor::ZantorException);
  EXPECT_THROW(EncodeLongReference(1u << 20, 1), Zantor::ZantorException);
  EXPECT_THROW(EncodeLongReference(0, 1u << 20), Zantor::ZantorException);
  EXPECT_THROW(EncodeCompatReference(6, 1), Zantor::ZantorException);
  EXPECT_THROW(EncodeCompatReference(0x40000, 1), Zantor::ZantorException);
}

TEST(BackupReferences, UsablePartsStayInsideTheDataArea) {
  struct Case {
    TVariablePart part;
    uint32_t element, max, records_end, size;
    bool usable;
    uint32_t count;
  };
  // The count is cut to the whole elements that fit and then to max: from 0x3FF00 there are 256
  // bytes left, 256 / 6 = 42. An offset below records_end, an offset at or past the size, or an
  // element size of 0 refuses the part. One byte before the end is still usable, with count 0.
  const Case cases[] = {
      {{0x3FF00, 3}, 6, 256, 720, kSlotDataSize, true, 3},
      {{0x3FF00, 300}, 6, 256, 720, kSlotDataSize, true, 42},   // 256 bytes left
      {{0x30000, 300}, 6, 256, 720, kSlotDataSize, true, 256},  // capped
      {{kSlotDataSize - 60, 300}, 6, 256, 720, kSlotDataSize, true, 10},
      {{700, 1}, 6, 256, 720, kSlotDataSize, false, 0},  // inside the record area
      {{720, 1}, 6, 256, 720, kSlotDataSize, true, 1},
      {{kSlotDataSize, 1}, 2, 1024, 0, kSlotDataSize, false, 0},
      {{0xFFFFF, 4095}, 2, 1024, 0, kSlotDataSize, false, 0},
      {{kSlotDataSize - 1, 5}, 2, 1024, 0, kSlotDataSize, true, 0},  // no whole unit left
      {{0x100, 20000}, 1, 16000, 0x100, kSlotDataSize, true, 16000},
      {{0x100, 5}, 0, 16000, 0x100, kSlotDataSize, false, 0},
  };
  for (const Case& c : cases) {
    const auto usable = UsablePart(c.part, c.element, c.max, c.records_end, c.size);
    ASSERT_EQ(usable.has_value(), c.usable) << c.part.Offset;
    if (usable) {
      // Clipping lowers the count but leaves the offset as it was.
      EXPECT_EQ(usable->Offset, c.part.Offset);
      EXPECT_EQ(usable->Count, c.count) << c.part.Offset;
      EXPECT_LE(uint64_t(usable->Offset) + uint64_t(usable->Count) * c.element, c.size);
    }
  }
}

}  // namespace
