// The data set and data packet exports: statements, open and close, field
// descriptions, the packet transfers with their state, accept and abort,
// bookmarks and the typed field reads.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/critical_section.h"
#include "framework/base/date_time.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/data/field_defs.h"
#include "platform/dbi/data/field_values.h"
#include "platform/dbi/data/packet_reader.h"
#include "platform/dbi/exports/creating_exports.h"
#include "platform/dbi/exports/export_arguments.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/exports/string_callback.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/plx_server.h"
#include "platform/dbi/sql/vocabulary.h"

static_assert(sizeof(TPlxFieldDesc) == sizeof(TSQLFieldDef));
static_assert(offsetof(TPlxFieldDesc, Attribute1) == offsetof(TSQLFieldDef, Attribute1));
static_assert(offsetof(TPlxFieldDesc, Attribute2) == offsetof(TSQLFieldDef, Attribute2));
static_assert(offsetof(TPlxFieldDesc, Index) == offsetof(TSQLFieldDef, Index));
static_assert(offsetof(TPlxFieldDesc, TableName) == offsetof(TSQLFieldDef, TableName));
static_assert(offsetof(TPlxFieldDesc, FieldName) == offsetof(TSQLFieldDef, FieldName));
static_assert(sizeof(TPlxDBIDateTime) == sizeof(Zantor::TZantorDateTime));

namespace {

namespace sql = Zantor::Sql;

using DataSetPointer = Zantor::ReferencePointer<TPlxDataSet>;
using PacketPointer = Zantor::ReferencePointer<TPlxDataPacket>;

// Abort flags.
constexpr int32_t kAbortSignal = 1;
constexpr int32_t kAbortCancel = 2;
constexpr int32_t kAbortWait = 4;
// How long a cancel with the wait flag waits for the transfer to end.
constexpr int32_t kAbortWaitMs = 30000;

DataSetPointer FindDataSet(uint32_t handle) { return DataObjectHandles().FindAs<TPlxDataSet>(handle); }
PacketPointer FindDataPacket(uint32_t handle) { return DataObjectHandles().FindAs<TPlxDataPacket>(handle); }
Zantor::ReferencePointer<TPlxSQLFieldDefs> FindFieldDefs(uint32_t handle) {
  return DataObjectHandles().FindAs<TPlxSQLFieldDefs>(handle);
}

template <class T>
void Put(T* out, const T& value) {
  if (out != nullptr) *out = value;
}

// Statements are kept as UTF-8: the A forms' bytes (the system code page is
// UTF-8) unchanged, the W forms' converted.
std::string StatementOf(const char* text) { return std::string(CallerText(text, -1)); }
std::string StatementOf(const char16_t* text) {
  return Zantor::WideToMultiByte(Zantor::kCodePageUtf8, 0, CallerText(text, -1));
}

template <class Create>
bool CreateDataObject(const char* export_name, uint32_t server, uint32_t* handle, Create create) {
  return ExportGuard(export_name, handle, [&] {
    RequireOutHandle(handle, export_name);
    const Zantor::ReferencePointer<TPlxServer> owner = ServerHandles().FindAs<TPlxServer>(server);
    return DataObjectHandles().Add(create(*owner));
  });
}

bool DestroyDataObject(const char* export_name, uint32_t handle) {
  return ExportGuard(export_name, [&] { DataObjectHandles().Remove(handle); });
}

template <class Text>
bool SetStatement(const char* export_name, uint32_t handle, const Text* text) {
  return ExportGuard(export_name, [&] { FindDataSet(handle)->SetStatement(StatementOf(text)); });
}

template <class Text>
bool OpenSql(const char* export_name, uint32_t handle, const Text* text, int32_t option) {
  return ExportGuard(export_name, [&] {
    const DataSetPointer data_set = FindDataSet(handle);
    data_set->OpenStatement(StatementOf(text), option);
  });
}

void CopyField(TPlxFieldDesc* out, const TSQLFieldDef& field) {
  if (out != nullptr) std::memcpy(out, &field, sizeof *out);
}

// The names of the W form in UTF-8 for the look-up; the error text is built
// from the caller's UTF-16 names.
struct FieldNames {
  std::string field;
  std::string table;
  bool has_table;

  explicit FieldNames(const char* field_name, const char* table_name)
      : field(CallerText(field_name, -1)), table(CallerText(table_name, -1)), has_table(table_name != nullptr) {}
  explicit FieldNames(const char16_t* field_name, const char16_t* table_name)
      : field(Zantor::WideToUtf8(CallerText(field_name, -1))),
        table(Zantor::WideToUtf8(CallerText(table_name, -1))),
        has_table(table_name != nullptr) {}
};

[[noreturn]] void RaiseNotFound(const char* field_name, const char* table_name) {
  RaiseFieldNotFound(field_name, table_name);
}
[[noreturn]] void RaiseNotFound(const char16_t* field_name, const char16_t* table_name) {
  RaiseFieldNotFoundW(field_name, table_name);
}

template <class Text>
bool FindField(const char* export_name, uint32_t handle, TPlxFieldDesc* out, const Text* field_name,
               const Text* table_name, uint8_t* found) {
  return ExportGuard(export_name, [&] {
    const auto fields = FindFieldDefs(handle);
    const FieldNames names(field_name, table_name);
    TSQLFieldDef field;
    const bool matched = fields->FindField(field, names.field.c_str(), names.has_table ? names.table.c_str() : nullptr);
    if (!matched && found == nullptr) RaiseNotFound(field_name, table_name);
    if (matched) CopyField(out, field);
    Put(found, uint8_t(matched ? 1 : 0));
  });
}

// The packet takes its lock to ask the transfer to stop and waits without
// it, so that other callers of the packet are not held up by the wait.
void AbortPacket(TPlxDataPacket& packet, int32_t flags) {
  if ((flags & kAbortCancel) != 0 && packet.PendingTransfer() != TPlxDataPacket::kNoTransfer) {
    packet.Abort(false, (flags & kAbortWait) != 0 ? kAbortWaitMs : 0);
  }
  if ((flags & kAbortSignal) != 0) packet.CancelEvent().Set();
}

// A transfer start: the packet, then the data set; the new transfer's handle
// goes to `transfer`.
template <class Start>
bool StartTransfer(const char* export_name, uint32_t handle, uint32_t data_set, int32_t* transfer, Start start) {
  return ExportGuard(export_name, [&] {
    const PacketPointer packet = FindDataPacket(handle);
    const DataSetPointer set = FindDataSet(data_set);
    Put(transfer, int32_t(start(*packet, *set)));
  });
}

template <class Text>
constexpr int32_t EncodingOf() {
  return sizeof(Text) == 1 ? kStatementAnsi : kStatementUtf16;
}

template <class Text>
bool Fetch(const char* export_name, uint32_t handle, uint32_t data_set, int32_t* transfer, const Text* text,
           int32_t mode, const TPlxFetchParams* params) {
  return StartTransfer(export_name, handle, data_set, transfer, [&](TPlxDataPacket& packet, TPlxDataSet& set) {
    return packet.Fetch(set, EncodingOf<Text>(), text, mode, params, TPlxBookmark{});
  });
}

template <class Text>
bool LocateWhere(const char* export_name, uint32_t handle, uint32_t data_set, int32_t* transfer,
                 const Text* condition, int32_t mode, const TPlxFetchParams* params) {
  return StartTransfer(export_name, handle, data_set, transfer, [&](TPlxDataPacket& packet, TPlxDataSet& set) {
    return packet.LocateWhere(set, EncodingOf<Text>(), condition, mode, params, packet.PositionOf(TPlxBookmark{}));
  });
}

template <class Text>
bool ExecuteSql(const char* export_name, uint32_t handle, int32_t* transfer, const Text* statement,
                const TPlxFetchParams* params, int32_t mode) {
  return ExportGuard(export_name, [&] {
    const PacketPointer packet = FindDataPacket(handle);
    Put(transfer, int32_t(packet->ExecuteSql(EncodingOf<Text>(), statement, mode, params, TPlxBookmark{})));
  });
}

// ---- Field access ----

// Under the packet's lock: the field's value (null for NULL) after the index
// checks, handed to `read`, which answers whether a value is present.
template <class Read>
bool AccessField(const char* export_name, uint32_t handle, int32_t record, int32_t field, uint8_t* present,
                 Read read) {
  return ExportGuard(export_name, [&] {
    const PacketPointer packet = FindDataPacket(handle);
    bool has_value;
    {
      Zantor::ScopedLock guard(packet->Lock());
      int32_t type = 0;
      const uint8_t* value = packet->FieldValue(record, field, type);
      has_value = read(*packet, value, type);
    }
    Put(present, uint8_t(has_value ? 1 : 0));
  });
}

// A read of the field layer into `out`, written on success.
template <class T>
bool ReadField(const char* export_name, bool (*read)(const uint8_t*, int32_t, T&), uint32_t handle, int32_t record,
               int32_t field, T* out, uint8_t* present) {
  T result{};
  return AccessField(export_name, handle, record, field, present,
                     [&](const TPlxDataPacket&, const uint8_t* value, int32_t type) {
                       const bool has_value = read(value, type, result);
                       Put(out, result);
                       return has_value;
                     });
}

// A getter of the packet that answers whether the value was not NULL.
template <class Getter>
bool PresentFrom(const char* export_name, uint32_t handle, uint8_t* present, Getter get) {
  return ExportGuard(export_name, [&] {
    const PacketPointer packet = FindDataPacket(handle);
    const bool has_value = get(*packet);
    Put(present, uint8_t(has_value ? 1 : 0));
  });
}

// The bytes of a String, Int64Vector or Blob value.
TPlxValueData BlobOf(const uint8_t* value, int32_t type) {
  switch (type) {
    case sql::kTypeString: {
      TPlxValueData units = StringUnits(value);
      units.Size *= sizeof(char16_t);
      return units;
    }
    case sql::kTypeVector:
      return VectorData(value);
    case sql::kTypeBlob:
      return BlobData(value);
    default:
      RaiseFieldTypeMismatch("AsBlob", type);
  }
}

}  // namespace

extern "C" {

// ---- Data sets ----

PLXDBI_API bool PlxServer_CreateDataSet(uint32_t server, uint32_t* handle) {
  return CreateDataObject("PlxServer_CreateDataSet", server, handle,
                          [](TPlxServer& owner) { return owner.CreateDataSet(); });
}

PLXDBI_API bool PlxDataSet_Destroy(uint32_t handle) { return DestroyDataObject("PlxDataSet_Destroy", handle); }

PLXDBI_API bool PlxDataSet_SetSQLStatementA(uint32_t handle, const char* statement) {
  return SetStatement("PlxDataSet_SetSQLStatementA", handle, statement);
}

PLXDBI_API bool PlxDataSet_SetSQLStatementW(uint32_t handle, const char16_t* statement) {
  return SetStatement("PlxDataSet_SetSQLStatementW", handle, statement);
}

PLXDBI_API bool PlxDataSet_GetSQLStatementA(uint32_t handle, TPlxDBIStringCallbackA callback, void* user) {
  return ExportGuard("PlxDataSet_GetSQLStatementA", [&] {
    // UTF-8 is the system code page.
    DeliverString(callback, user, FindDataSet(handle)->Statement());
  });
}

PLXDBI_API bool PlxDataSet_GetSQLStatementW(uint32_t handle, TPlxDBIStringCallbackW callback, void* user) {
  return ExportGuard("PlxDataSet_GetSQLStatementW", [&] {
    DeliverString(callback, user, Zantor::Utf8ToWide(FindDataSet(handle)->Statement()));
  });
}

PLXDBI_API bool PlxDataSet_Open(uint32_t handle, int32_t option) {
  return ExportGuard("PlxDataSet_Open", [&] {
    const DataSetPointer data_set = FindDataSet(handle);
    Zantor::ScopedLock guard(data_set->Lock());
    data_set->OpenStatement(data_set->Statement(), option);
  });
}

PLXDBI_API bool PlxDataSet_OpenSqlA(uint32_t handle, const char* statement, int32_t option) {
  return OpenSql("PlxDataSet_OpenSqlA", handle, statement, option);
}

PLXDBI_API bool PlxDataSet_OpenSqlW(uint32_t handle, const char16_t* statement, int32_t option) {
  return OpenSql("PlxDataSet_OpenSqlW", handle, statement, option);
}

PLXDBI_API bool PlxDataSet_Close(uint32_t handle) {
  return ExportGuard("PlxDataSet_Close", [&] { FindDataSet(handle)->DoClose(); });
}

PLXDBI_API bool PlxDataSet_Kind(uint32_t handle, int32_t* kind) {
  return ExportGuard("PlxDataSet_Kind", [&] { Put(kind, FindDataSet(handle)->Kind()); });
}

PLXDBI_API bool PlxDataSet_FieldCount(uint32_t handle, int32_t* count) {
  return ExportGuard("PlxDataSet_FieldCount", [&] {
    const auto fields = FindFieldDefs(handle);
    Zantor::ScopedLock guard(fields->Lock());
    Put(count, static_cast<int32_t>(fields->Count()));
  });
}

PLXDBI_API bool PlxDataSet_FieldByIndex(uint32_t handle, TPlxFieldDesc* field, int32_t index) {
  return ExportGuard("PlxDataSet_FieldByIndex", [&] {
    const auto fields = FindFieldDefs(handle);
    Zantor::ScopedLock guard(fields->Lock());
    if (index < 0 || static_cast<size_t>(index) >= fields->Count()) {
      RaiseEDBI(kTextFieldIndexOutOfRange, kFieldIndexOutOfRange);
    }
    CopyField(field, fields->Field(static_cast<size_t>(index)));
  });
}

PLXDBI_API bool PlxDataSet_FindField(uint32_t handle, TPlxFieldDesc* field, const char* field_name,
                                     const char* table_name, uint8_t* found) {
  return FindField("PlxDataSet_FindField", handle, field, field_name, table_name, found);
}

PLXDBI_API bool PlxDataSet_FindFieldW(uint32_t handle, TPlxFieldDesc* field, const char16_t* field_name,
                                      const char16_t* table_name, uint8_t* found) {
  return FindField("PlxDataSet_FindFieldW", handle, field, field_name, table_name, found);
}

// ---- Data packets ----

PLXDBI_API bool PlxServer_CreateDataPacket(uint32_t server, uint32_t* handle) {
  return CreateDataObject("PlxServer_CreateDataPacket", server, handle,
                          [](TPlxServer& owner) { return owner.CreateDataPacket(); });
}

PLXDBI_API bool PlxDataPacket_Destroy(uint32_t handle) { return DestroyDataObject("PlxDataPacket_Destroy", handle); }

PLXDBI_API bool PlxDataPacket_Abort(uint32_t handle, uint8_t wait) {
  return ExportGuard("PlxDataPacket_Abort", [&] {
    AbortPacket(*FindDataPacket(handle), wait != 0 ? kAbortCancel | kAbortWait : kAbortCancel | kAbortSignal);
  });
}

PLXDBI_API bool PlxDataPacket_AbortEx(uint32_t handle, int32_t flags) {
  return ExportGuard("PlxDataPacket_AbortEx", [&] { AbortPacket(*FindDataPacket(handle), flags); });
}

PLXDBI_API bool PlxDataPacket_Clear(uint32_t handle) {
  return ExportGuard("PlxDataPacket_Clear", [&] { FindDataPacket(handle)->Reset(0); });
}

PLXDBI_API bool PlxDataPacket_State(uint32_t handle, TPlxDataPacketState* state) {
  return ExportGuard("PlxDataPacket_State", [&] {
    TPlxDataPacketState current;
    FindDataPacket(handle)->State(current);
    Put(state, current);
  });
}

PLXDBI_API bool PlxDataPacket_Accept(uint32_t handle, TPlxDataPacketState* result, uint8_t* completed,
                                     int32_t timeout_ms) {
  return ExportGuard("PlxDataPacket_Accept", [&] {
    TPlxDataPacketState state;
    const bool done = FindDataPacket(handle)->WaitForTransfer(state, timeout_ms);
    Put(result, state);
    Put(completed, uint8_t(done ? 1 : 0));
  });
}

PLXDBI_API bool PlxDataPacket_FetchA(uint32_t handle, uint32_t data_set, int32_t* transfer, const char* text,
                                     int32_t mode, const TPlxFetchParams* params, TPlxDBIStringCallbackA, void*) {
  return Fetch("PlxDataPacket_FetchA", handle, data_set, transfer, text, mode, params);
}

PLXDBI_API bool PlxDataPacket_FetchW(uint32_t handle, uint32_t data_set, int32_t* transfer, const char16_t* text,
                                     int32_t mode, const TPlxFetchParams* params, TPlxDBIStringCallbackW, void*) {
  return Fetch("PlxDataPacket_FetchW", handle, data_set, transfer, text, mode, params);
}

PLXDBI_API bool PlxDataPacket_LocateWhereA(uint32_t handle, uint32_t data_set, int32_t* transfer,
                                           const char* condition, int32_t mode, const TPlxFetchParams* params,
                                           TPlxDBIStringCallbackA, void*) {
  return LocateWhere("PlxDataPacket_LocateWhereA", handle, data_set, transfer, condition, mode, params);
}

PLXDBI_API bool PlxDataPacket_LocateWhereW(uint32_t handle, uint32_t data_set, int32_t* transfer,
                                           const char16_t* condition, int32_t mode, const TPlxFetchParams* params,
                                           TPlxDBIStringCallbackW, void*) {
  return LocateWhere("PlxDataPacket_LocateWhereW", handle, data_set, transfer, condition, mode, params);
}

PLXDBI_API bool PlxDataPacket_LocateBookmark(uint32_t handle, uint32_t data_set, int32_t* transfer,
                                             const void* bookmark, int32_t length, int32_t mode,
                                             const TPlxFetchParams* params) {
  return StartTransfer("PlxDataPacket_LocateBookmark", handle, data_set, transfer,
                       [&](TPlxDataPacket& packet, TPlxDataSet& set) {
                         return packet.LocateBookmark(set, TPlxBookmark{length, bookmark}, mode, params);
                       });
}

PLXDBI_API bool PlxDataPacket_ExecuteSqlA(uint32_t handle, int32_t* transfer, const char* statement,
                                          const TPlxFetchParams* params, int32_t mode, TPlxDBIStringCallbackA,
                                          void*) {
  return ExecuteSql("PlxDataPacket_ExecuteSqlA", handle, transfer, statement, params, mode);
}

PLXDBI_API bool PlxDataPacket_ExecuteSqlW(uint32_t handle, int32_t* transfer, const char16_t* statement,
                                          const TPlxFetchParams* params, int32_t mode, TPlxDBIStringCallbackW,
                                          void*) {
  return ExecuteSql("PlxDataPacket_ExecuteSqlW", handle, transfer, statement, params, mode);
}

PLXDBI_API bool PlxDataPacket_Bookmark(uint32_t handle, int32_t record, TPlxBookmarkCallback callback, void* user) {
  return ExportGuard("PlxDataPacket_Bookmark", [&] { FindDataPacket(handle)->Bookmark(record, callback, user); });
}

// ---- Field access ----

PLXDBI_API bool PlxDataPacket_IsNull(uint32_t handle, int32_t record, int32_t field, uint8_t* is_null) {
  uint8_t present = 0;
  return AccessField("PlxDataPacket_IsNull", handle, record, field, &present,
                     [&](const TPlxDataPacket&, const uint8_t* value, int32_t) {
                       Put(is_null, uint8_t(value == nullptr ? 1 : 0));
                       return value != nullptr;
                     });
}

PLXDBI_API bool PlxDataPacket_AsBool(uint32_t handle, int32_t record, int32_t field, uint8_t* value,
                                     uint8_t* present) {
  return ReadField("PlxDataPacket_AsBool", AsBool, handle, record, field, value, present);
}

PLXDBI_API bool PlxDataPacket_AsByte(uint32_t handle, int32_t record, int32_t field, uint8_t* value,
                                     uint8_t* present) {
  return ReadField("PlxDataPacket_AsByte", AsByte, handle, record, field, value, present);
}

PLXDBI_API bool PlxDataPacket_AsWord(uint32_t handle, int32_t record, int32_t field, uint16_t* value,
                                     uint8_t* present) {
  return ReadField("PlxDataPacket_AsWord", AsWord, handle, record, field, value, present);
}

PLXDBI_API bool PlxDataPacket_AsDWord(uint32_t handle, int32_t record, int32_t field, uint32_t* value,
                                      uint8_t* present) {
  return ReadField("PlxDataPacket_AsDWord", AsDWord, handle, record, field, value, present);
}

PLXDBI_API bool PlxDataPacket_AsInt(uint32_t handle, int32_t record, int32_t field, int32_t* value,
                                    uint8_t* present) {
  return ReadField("PlxDataPacket_AsInt", AsInt, handle, record, field, value, present);
}

PLXDBI_API bool PlxDataPacket_AsInt64(uint32_t handle, int32_t record, int32_t field, int64_t* value,
                                      uint8_t* present) {
  return ReadField("PlxDataPacket_AsInt64", AsInt64, handle, record, field, value, present);
}

PLXDBI_API bool PlxDataPacket_AsFloat(uint32_t handle, int32_t record, int32_t field, double* value,
                                      uint8_t* present) {
  return ReadField("PlxDataPacket_AsFloat", AsFloat, handle, record, field, value, present);
}

PLXDBI_API bool PlxDataPacket_AsDateTime(uint32_t handle, int32_t record, int32_t field, TPlxDBIDateTime* value,
                                         uint8_t* present) {
  Zantor::TZantorDateTime time;
  return AccessField("PlxDataPacket_AsDateTime", handle, record, field, present,
                     [&](const TPlxDataPacket&, const uint8_t* stored, int32_t type) {
                       const bool has_value = AsDateTime(stored, type, time);
                       if (value != nullptr) std::memcpy(value, &time, sizeof *value);
                       return has_value;
                     });
}

PLXDBI_API bool PlxDataPacket_AsInt64Vector(uint32_t handle, int32_t record, int32_t field,
                                            TPlxInt64VectorCallback callback, void* user, uint8_t* present) {
  return PresentFrom("PlxDataPacket_AsInt64Vector", handle, present, [&](const TPlxDataPacket& packet) {
    return packet.AsInt64Vector(record, field, callback, user);
  });
}

PLXDBI_API bool PlxDataPacket_AsAnsiString(uint32_t handle, int32_t record, int32_t field,
                                           TPlxDBIStringCallbackA callback, void* user, uint8_t* present) {
  return PresentFrom("PlxDataPacket_AsAnsiString", handle, present, [&](const TPlxDataPacket& packet) {
    return packet.AsAnsiString(record, field, callback, user);
  });
}

PLXDBI_API bool PlxDataPacket_AsWideString(uint32_t handle, int32_t record, int32_t field,
                                           TPlxDBIStringCallbackW callback, void* user, uint8_t* present) {
  return PresentFrom("PlxDataPacket_AsWideString", handle, present, [&](const TPlxDataPacket& packet) {
    return packet.AsWideString(record, field, callback, user);
  });
}

PLXDBI_API bool PlxDataPacket_AsBlob(uint32_t handle, int32_t record, int32_t field, uint8_t keep,
                                     TPlxBlobRecord* blob, uint8_t* present) {
  return AccessField("PlxDataPacket_AsBlob", handle, record, field, present,
                     [&](const TPlxDataPacket& packet, const uint8_t* value, int32_t type) {
                       TPlxBlobRecord result{0, nullptr};
                       if (value != nullptr) {
                         const TPlxValueData data = BlobOf(value, type);
                         if (keep != 0 && data.Data != nullptr) TDBIBufferList::AddRef(data.Data, packet.ResultBuffer());
                         result = {static_cast<int32_t>(data.Size), data.Data};
                       }
                       Put(blob, result);
                       return value != nullptr;
                     });
}

}  // extern "C"
