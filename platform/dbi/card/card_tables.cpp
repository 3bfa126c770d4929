#include "platform/dbi/card/card_tables.h"

#include <algorithm>
#include <cstring>

#include "platform/dbi/backup/row_from_record.h"
#include "platform/dbi/backup/table_schemas.h"
#include "platform/dbi/backup/variable_parts.h"
#include "platform/dbi/card/card_reader.h"
#include "platform/dbi/sql/catalog.h"

using Zantor::Sql::CTableRecordBuffer;

namespace CorvaneCard {

namespace {

constexpr uint32_t kMaxReferenceLength = 1024;

template <class Record>
Record RecordFrom(const uint8_t* bytes) {
  Record record;
  std::memcpy(static_cast<void*>(&record), bytes, sizeof record);
  return record;
}

}  // namespace

// ---- TEventsTable ----

TEventsTable::TEventsTable(std::string_view name, TPlxCardReader& reader) : TSqlVectorTable(name), reader_(&reader) {}

TEventsTable::~TEventsTable() = default;

size_t TEventsTable::RecordCount() const { return reader_->Events().size(); }

const uint8_t* TEventsTable::RecordAt(size_t i) const {
  return reinterpret_cast<const uint8_t*>(&reader_->Events()[i]);
}

void TEventsTable::WriteRow(const uint8_t* record, CTableRecordBuffer& row) const {
  RowFromRecord(RecordFrom<TPlxEventsRecord>(record), TSlotDataArea{}, row);
}

// ---- TCardOneRowTable ----

TCardOneRowTable::TCardOneRowTable(std::string_view name, std::u16string_view first, std::u16string_view second)
    : TSqlVectorTable(name) {
  const uint32_t offsets[2] = {kFirstTextAt, kSecondTextAt};
  const std::u16string_view texts[2] = {first, second};
  for (int i = 0; i < 2; ++i) {
    const uint32_t length = uint32_t(std::min<size_t>(texts[i].size(), kMaxTextChars));
    for (uint32_t c = 0; c < length; ++c) {
      base_[offsets[i] + 2 * c] = uint8_t(texts[i][c]);
      base_[offsets[i] + 2 * c + 1] = uint8_t(texts[i][c] >> 8);
    }
    references_[i] = EncodeShortReference(offsets[i], std::min(length, kMaxReferenceLength));
  }
}

TSlotDataArea TCardOneRowTable::BaseArea() const {
  TSlotDataArea area;
  area.Start = base_;
  area.Size = kBaseSize;
  area.RecordsEnd = kFirstTextAt;
  return area;
}

TEventTypesTable::TEventTypesTable(std::string_view name, std::u16string_view card_name,
                                   std::u16string_view card_description)
    : TCardOneRowTable(name, u"Corvane - Motion event",
                       std::u16string(card_name) + u" (" + std::u16string(card_description) + u")") {
  record_.EventTypeID = TDbeInt48::FromBits(1);
  record_.EventName = FirstReference();
  record_.Description = SecondReference();
}

void TEventTypesTable::WriteRow(const uint8_t* record, CTableRecordBuffer& row) const {
  RowFromRecord(RecordFrom<TPlxEventTypesRecord>(record), BaseArea(), row);
}

TMediaChannelsTable::TMediaChannelsTable(std::string_view name, std::u16string_view card_name,
                                         std::u16string_view card_description)
    : TCardOneRowTable(name, card_name, card_description) {
  record_.ChannelID = TDbeInt48::FromBits(1);
  record_.GlobalNumber = 1;
  record_.ChannelName = FirstReference();
  record_.Description = SecondReference();
}

void TMediaChannelsTable::WriteRow(const uint8_t* record, CTableRecordBuffer& row) const {
  RowFromRecord(RecordFrom<TPlxMediaChannelsRecord>(record), BaseArea(), row);
}

// ---- CreateTables ----

void CreateTables(Zantor::Sql::CSQLCatalog& catalog, TPlxCardReader& reader) {
  catalog.ClearTables();
  const auto routines = BackupRegisterRoutines(true);
  const auto schemas = BackupTableSchemas();
  const auto add = [&](int32_t table, Zantor::Sql::CTableDef* created) { routines[size_t(table)](catalog, created); };
  add(kBackupSamples, new TCardReaderTable(schemas[kBackupSamples].name, reader, reader.SampleSlots()));
  add(kBackupEvents, new TEventsTable(schemas[kBackupEvents].name, reader));
  add(kBackupEventData, new TSqlEmptyTable(schemas[kBackupEventData].name));
  add(kBackupVCAData, new TSqlEmptyTable(schemas[kBackupVCAData].name));
  add(kBackupEventTypes,
      new TEventTypesTable(schemas[kBackupEventTypes].name, reader.CardName(), reader.CardDescription()));
  add(kBackupMediaChannels,
      new TMediaChannelsTable(schemas[kBackupMediaChannels].name, reader.CardName(), reader.CardDescription()));
}

}  // namespace CorvaneCard
