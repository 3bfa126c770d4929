// The description table (kind 2): the names and descriptions of resources,
// clients and event types as the setup had them when they were first logged.
// One record per thing; later records refer to it and raise its count. Three
// in-memory indexes find a thing's record without reading the file.
//
// Description record (32 bytes, little-endian):
//   0 int64 key   8 int32 reference count   12 uint8 reserved (0)
//   13 uint8 type (0 resource, 1 client, 2 event type)
//   14 uint8 kind of the referencing tables (0: several)   15 zero
//   16 int64 data-table key of the texts (0: none)
//   24 the thing: type 0 uint8 resource kind + int32 id at 25 (unaligned);
//      type 1 int64 client id; type 2 int32 event type id
// Texts blob: name, zero, description, zero (at most 200 bytes in all).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "actiondb/db_callbacks.h"
#include "actiondb/tab_data.h"

namespace tavidb {
constexpr int32_t kDescRecordSize = 32;
constexpr int kDescRefCount = 8;
constexpr int kDescReserved = 12;
constexpr int kDescType = 13;
constexpr int kDescRefKind = 14;
constexpr int kDescTexts = 16;
constexpr int kDescThing = 24;
constexpr uint8_t kDescResource = 0;
constexpr uint8_t kDescClient = 1;
constexpr uint8_t kDescEventType = 2;
// Resource kinds the log path describes.
constexpr uint8_t kResourceAlarmType = 7;
constexpr uint8_t kResourceMonitorGroup = 9;
constexpr int32_t kDescTextsSize = 200;
constexpr int32_t kResolverBufferSize = 2048;
}  // namespace tavidb

class CDB_TabPage_Desc : public CDB_TabPage {
 public:
  CDB_TabPage_Desc(TDB_PagedFile& file, bool writable)
      : CDB_TabPage(file, writable, tavidb::kDescRecordSize, DBID_Desc) {}
};

class CDB_Tab_Desc : public CDB_Tab {
 public:
  CDB_Tab_Desc(TDB_PagedFile& file, CDB_ContentsOfAllPages& map, CDB_Tab_Data& data, const TDB_Resolvers& resolvers);
  ~CDB_Tab_Desc() override;

  CDB_TabPage* NewPageObject(bool writable) override;
  void Initialize() override;
  void DeleteAll() override;

  // The description key of a thing, written (with the resolver's texts) the
  // first time; later calls add a reference.
  int64_t LogResource(uint8_t kind, int32_t id, uint8_t table_kind);
  int64_t LogClient(int64_t client, uint8_t table_kind);
  int64_t LogEventType(int32_t event_type, uint8_t table_kind);

  bool AddRef(int64_t key, uint8_t table_kind);
  // One reference less; the last one removes the index entry and the texts.
  bool Release(int64_t key, bool* dropped = nullptr);
  // The 32 bytes of the record of key, mapped in page; null for none.
  const uint8_t* GetDescription(int64_t key, CDB_TabPage& page);
  bool GetTexts(int64_t key, CDB_TabPage& page, std::string* name, std::string* description);

  size_t IndexedCount() const { return resources_.size() + clients_.size() + event_types_.size(); }

 protected:
  void Initialize_AtPage(CDB_TabPage& page) override;

 private:
  // Asks a resolver; result 0, 312 (no resolver) or 313 (resolver said no).
  template <class Ask>
  int32_t AskTexts(bool present, Ask&& ask);
  // The key of the thing id in index: an added reference, or a new record.
  template <class Index, class Ask, class Stale>
  int64_t Describe(Index& index, const typename Index::key_type& id, uint8_t type, const uint8_t thing[8],
                   uint8_t table_kind, bool present, Ask&& ask, Stale&& stale);
  // Writes the record of a new thing; thing fills bytes 24..31.
  int64_t WriteRecord(uint8_t type, uint8_t table_kind, int64_t texts, const uint8_t thing[8]);
  int64_t StoreTexts();
  void RemoveFromIndex(const uint8_t* record);

  CDB_Tab_Data& data_;
  TDB_Resolvers resolvers_;
  char name_[tavidb::kResolverBufferSize];
  char description_[tavidb::kResolverBufferSize];
  CDB_TabPagePtr ref_page_;
  std::map<std::pair<uint8_t, int32_t>, int64_t> resources_;
  std::map<int64_t, int64_t> clients_;
  std::map<int32_t, int64_t> event_types_;
};
