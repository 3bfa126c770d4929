#include "actiondb/tab_desc.h"

#include <cstring>
#include <iterator>
#include <string_view>

#include "actiondb/db_bytes.h"
#include "actiondb/db_exception.h"
#include "base/debug_out.h"
#include "compat/utf8.h"

using namespace tavidb;

CDB_Tab_Desc::CDB_Tab_Desc(TDB_PagedFile& file, CDB_ContentsOfAllPages& map, CDB_Tab_Data& data,
                           const TDB_Resolvers& resolvers)
    : CDB_Tab(file, DBID_Desc, map), data_(data), resolvers_(resolvers) {
  name_[0] = description_[0] = 0;
}

CDB_Tab_Desc::~CDB_Tab_Desc() = default;

CDB_TabPage* CDB_Tab_Desc::NewPageObject(bool writable) { return new CDB_TabPage_Desc(PagedFile(), writable); }

void CDB_Tab_Desc::Initialize() {
  resources_.clear();
  clients_.clear();
  event_types_.clear();
  CDB_Tab::Initialize();
  ref_page_.reset(NewPageObject(true));
  AddOwnPage(ref_page_.get());
}

void CDB_Tab_Desc::DeleteAll() {
  CDB_Tab::DeleteAll();
  resources_.clear();
  clients_.clear();
  event_types_.clear();
}

void CDB_Tab_Desc::Initialize_AtPage(CDB_TabPage& page) {
  int32_t count = page.RecordCount();
  for (int32_t i = 0; i < count; ++i) {
    if (page.IsRecordDeleted(i)) continue;
    const uint8_t* r = page.Record(i);
    if (r[kDescReserved] != 0) continue;
    int64_t key = GetI64(r);
    switch (r[kDescType]) {
      case kDescResource:
        resources_.emplace(std::make_pair(r[kDescThing], GetI32(r + kDescThing + 1)), key);
        break;
      case kDescClient:
        clients_.emplace(GetI64(r + kDescThing), key);
        break;
      case kDescEventType:
        event_types_.emplace(GetI32(r + kDescThing), key);
        break;
      default:
        DebugOutError("CDB_Tab_Desc::Initialize_AtPage: Unknown Description-Type\n");
        break;
    }
  }
}

template <class Ask>
int32_t CDB_Tab_Desc::AskTexts(bool present, Ask&& ask) {
  name_[0] = description_[0] = 0;
  if (!present) return DBERR_LOG_ASK_SETUP_IS_NULL;
  bool ok = ask();
  name_[kResolverBufferSize - 1] = description_[kResolverBufferSize - 1] = 0;
  return ok ? 0 : DBERR_LOG_ASK_SETUP_RETURNS_FALSE;
}

int64_t CDB_Tab_Desc::StoreTexts() {
  size_t name_length = std::strlen(name_);
  size_t description_length = std::strlen(description_);
  if (name_length == 0 && description_length == 0) return 0;
  uint8_t buffer[kDescTextsSize] = {};
  std::string_view name = compat::Utf8Prefix(std::string_view(name_, name_length), kDescTextsSize - 2);
  std::memcpy(buffer, name.data(), name.size());
  size_t at = name.size() + 1;
  size_t room = kDescTextsSize - 1 - at;
  std::string_view description;
  if (room > 0) description = compat::Utf8Prefix(std::string_view(description_, description_length), room);
  if (!description.empty()) std::memcpy(buffer + at, description.data(), description.size());
  int32_t length = int32_t(at + description.size() + 1);
  return data_.AddData(buffer, length, DBID_Desc);
}

int64_t CDB_Tab_Desc::WriteRecord(uint8_t type, uint8_t table_kind, int64_t texts, const uint8_t thing[8]) {
  int64_t key = NextKey();
  uint8_t record[kDescRecordSize] = {};
  PutI64(record, key);
  PutI32(record + kDescRefCount, 1);
  record[kDescType] = type;
  record[kDescRefKind] = table_kind;
  PutI64(record + kDescTexts, texts);
  std::memcpy(record + kDescThing, thing, 8);
  AppendRecord(key, record);
  return key;
}

template <class Index, class Ask, class Stale>
int64_t CDB_Tab_Desc::Describe(Index& index, const typename Index::key_type& id, uint8_t type, const uint8_t thing[8],
                               uint8_t table_kind, bool present, Ask&& ask, Stale&& stale) {
  auto found = index.find(id);
  if (found != index.end()) {
    // A key whose record is gone is still handed back, as before.
    if (!AddRef(found->second, table_kind)) stale(found);
    return found->second;
  }
  int32_t result = AskTexts(present, ask);
  int64_t texts = result == 0 ? StoreTexts() : 0;
  int64_t key = WriteRecord(type, table_kind, texts, thing);
  index.emplace(id, key);
  return key;
}

int64_t CDB_Tab_Desc::LogResource(uint8_t kind, int32_t id, uint8_t table_kind) {
  uint8_t thing[8] = {};
  thing[0] = kind;
  PutI32(thing + 1, id);
  return Describe(
      resources_, std::make_pair(kind, id), kDescResource, thing, table_kind, resolvers_.Resource != nullptr,
      [&] { return resolvers_.Resource(resolvers_.Context, kind, id, name_, description_, kResolverBufferSize); },
      [&](auto found) {
        auto list_begin = resources_.lower_bound({kind, INT32_MIN});
        DebugOut("CDB_Tab_Desc::LogResource Kind=%i, ResID=%i, PK=%lld, Index_Kind=%i, Index_ID=%i", kind, id,
                 static_cast<long long>(found->second), int(kind), int(std::distance(list_begin, found)));
      });
}

int64_t CDB_Tab_Desc::LogClient(int64_t client, uint8_t table_kind) {
  uint8_t thing[8] = {};
  PutI64(thing, client);
  return Describe(
      clients_, client, kDescClient, thing, table_kind, resolvers_.Client != nullptr,
      [&] {
        return resolvers_.Client(resolvers_.Context, int32_t(uint64_t(client)), int32_t(uint64_t(client) >> 32),
                                 name_, description_, kResolverBufferSize);
      },
      [&](auto found) {
        DebugOut("CDB_Tab_Desc::LogClient ClientID=%lld, PK=%lld, Index_ID=%i", static_cast<long long>(client),
                 static_cast<long long>(found->second), int(std::distance(clients_.begin(), found)));
      });
}

int64_t CDB_Tab_Desc::LogEventType(int32_t event_type, uint8_t table_kind) {
  uint8_t thing[8] = {};
  PutI32(thing, event_type);
  return Describe(
      event_types_, event_type, kDescEventType, thing, table_kind, resolvers_.EventType != nullptr,
      [&] { return resolvers_.EventType(resolvers_.Context, event_type, name_, description_, kResolverBufferSize); },
      [&](auto found) {
        DebugOut("CDB_Tab_Desc::LogEventType EventTypeID=%i, PK=%lld, Index_ID=%i", event_type,
                 static_cast<long long>(found->second), int(std::distance(event_types_.begin(), found)));
      });
}

bool CDB_Tab_Desc::AddRef(int64_t key, uint8_t table_kind) {
  return AddRefAt(*ref_page_, key, table_kind, kDescRefCount, kDescRefKind);
}

void CDB_Tab_Desc::RemoveFromIndex(const uint8_t* r) {
  switch (r[kDescType]) {
    case kDescResource:
      resources_.erase({r[kDescThing], GetI32(r + kDescThing + 1)});
      break;
    case kDescClient:
      clients_.erase(GetI64(r + kDescThing));
      break;
    case kDescEventType:
      event_types_.erase(GetI32(r + kDescThing));
      break;
    default:
      break;
  }
}

bool CDB_Tab_Desc::Release(int64_t key, bool* dropped) {
  if (dropped) *dropped = false;
  if (key == 0) return true;
  TDB_TabPosition position;
  if (!Locate(kExact, key, *read_page_, &position)) return false;
  const uint8_t* r = read_page_->Record(position.Record);
  if (GetI32(r + kDescRefCount) <= 1) {
    RemoveFromIndex(r);
    int64_t texts = GetI64(r + kDescTexts);
    data_.Release(texts);
  }
  bool gone = ReleaseRefAt(*read_page_, position, kDescRefCount, kDescRefKind);
  if (dropped) *dropped = gone;
  return true;
}

const uint8_t* CDB_Tab_Desc::GetDescription(int64_t key, CDB_TabPage& page) {
  if (key == 0) return nullptr;
  TDB_TabPosition position;
  return Fetch(key, 0, kExact, position, page);
}

bool CDB_Tab_Desc::GetTexts(int64_t key, CDB_TabPage& page, std::string* name, std::string* description) {
  const uint8_t* r = GetDescription(key, page);
  if (!r || r[kDescType] > kDescEventType) return false;
  int64_t texts = GetI64(r + kDescTexts);
  if (texts == 0) return false;
  CDB_TabPagePtr data_page(data_.NewPageObject(false));
  int32_t length = 0;
  const uint8_t* blob = data_.GetData(texts, *data_page, &length);
  if (!blob) return false;
  const void* first_zero = std::memchr(blob, 0, size_t(length));
  if (!first_zero) return false;
  size_t name_length = size_t(static_cast<const uint8_t*>(first_zero) - blob);
  const uint8_t* rest = blob + name_length + 1;
  size_t rest_length = size_t(length) - name_length - 1;
  const void* second_zero = std::memchr(rest, 0, rest_length);
  if (!second_zero) return false;
  size_t description_length = size_t(static_cast<const uint8_t*>(second_zero) - rest);
  if (name_length + description_length + 2 != size_t(length)) return false;
  name->assign(reinterpret_cast<const char*>(blob), name_length);
  description->assign(reinterpret_cast<const char*>(rest), description_length);
  return true;
}
