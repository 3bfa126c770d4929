#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "framework/base/reference.h"
#include "platform/dbi/backup/backup_format.h"
#include "platform/dbi/backup/backup_table.h"
#include "platform/dbi/backup/index_records.h"
#include "platform/dbi/card/card_sample_row.h"
#include "platform/dbi/data/vector_table.h"

// The six tables of an opened recorder card: "Samples" over the reader's
// blocks (the backup tables' walk, a block per slot, skipped by its index
// record), "Events" over the reader's events, "EventData" and "VCAData"
// without rows, "EventTypes" and "MediaChannels" with one row each made of
// the card's name and description.

namespace Zantor::Sql {
class CSQLCatalog;
}

namespace CorvaneCard {

class TPlxCardReader;

using TCardReaderTable = TDbiBackupTable<TCardFactory, TCardSampleRow, TSamplesIndexRecord>;

// The events vector of the reader, read in place.
class TEventsTable final : public TSqlVectorTable {
 public:
  TEventsTable(std::string_view name, TPlxCardReader& reader);
  ~TEventsTable() override;

 protected:
  size_t RecordCount() const override;
  const uint8_t* RecordAt(size_t i) const override;
  void WriteRow(const uint8_t* record, Zantor::Sql::CTableRecordBuffer& row) const override;

 private:
  Zantor::ReferencePointer<TPlxCardReader> reader_;
};

// One record whose two texts live in the table's own base buffer: the first
// at byte 96, the second at byte 680, each at most 292 UTF-16 characters,
// named by short references (offset << 12 | length).
class TCardOneRowTable : public TSqlVectorTable {
 public:
  static constexpr uint32_t kFirstTextAt = 96;
  static constexpr uint32_t kSecondTextAt = 680;
  static constexpr uint32_t kMaxTextChars = 292;
  static constexpr uint32_t kBaseSize = kSecondTextAt + 2 * kMaxTextChars;

  // The two short references of the stored texts.
  uint32_t FirstReference() const { return references_[0]; }
  uint32_t SecondReference() const { return references_[1]; }
  const uint8_t* Base() const { return base_; }

 protected:
  TCardOneRowTable(std::string_view name, std::u16string_view first, std::u16string_view second);
  size_t RecordCount() const override { return 1; }
  TSlotDataArea BaseArea() const;

 private:
  uint8_t base_[kBaseSize] = {};
  uint32_t references_[2] = {};
};

class TEventTypesTable final : public TCardOneRowTable {
 public:
  TEventTypesTable(std::string_view name, std::u16string_view card_name, std::u16string_view card_description);

 protected:
  const uint8_t* RecordAt(size_t) const override { return reinterpret_cast<const uint8_t*>(&record_); }
  void WriteRow(const uint8_t* record, Zantor::Sql::CTableRecordBuffer& row) const override;

 private:
  TPlxEventTypesRecord record_;
};

class TMediaChannelsTable final : public TCardOneRowTable {
 public:
  TMediaChannelsTable(std::string_view name, std::u16string_view card_name, std::u16string_view card_description);

 protected:
  const uint8_t* RecordAt(size_t) const override { return reinterpret_cast<const uint8_t*>(&record_); }
  void WriteRow(const uint8_t* record, Zantor::Sql::CTableRecordBuffer& row) const override;

 private:
  TPlxMediaChannelsRecord record_;
};

// Clears the catalogue's tables and registers the six card tables over the
// opened reader, each with its column definitions.
void CreateTables(Zantor::Sql::CSQLCatalog& catalog, TPlxCardReader& reader);

}  // namespace CorvaneCard
