// The configuration tree exports of a node's values: the value list, the
// typed readers with their defaults and the writers.
#include <cstdint>
#include <cstring>
#include <string>

#include "framework/base/date_time.h"
#include "framework/base/exception.h"
#include "framework/base/guid.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/string_callback.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/registry/node_type.h"
#include "platform/dbi/registry/reg_variant.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/var_size_value.h"
#include "platform/dbi/setup/exports_nodes.h"

static_assert(sizeof(TPlxRegVariant) == sizeof(Zantor::TPlxRegVariant));
static_assert(offsetof(TPlxRegVariant, Value) == offsetof(Zantor::TPlxRegVariant, int64_value));

namespace {

using Zantor::TPlxRegNode;
using Zantor::TZantorDateTime;

std::string TextOf(const char* text) { return text != nullptr ? text : ""; }

constexpr uint64_t kMillisecondsMask = (uint64_t{1} << 48) - 1;

// The 8 bytes of a date-time: the milliseconds low, the bias in the top 16 bits.
TZantorDateTime DateTimeOf(uint64_t bits) {
  return TZantorDateTime(static_cast<int64_t>(bits & kMillisecondsMask), static_cast<int16_t>(bits >> 48));
}
uint64_t BitsOf(const TZantorDateTime& value) {
  return (value.UTCMilliseconds() & kMillisecondsMask) | (uint64_t{static_cast<uint16_t>(value.Bias())} << 48);
}

Zantor::TPlxRegVariant TreeVariant(const TPlxRegVariant& value) {
  Zantor::TPlxRegVariant out;
  std::memcpy(&out, &value, sizeof out);
  return out;
}

void PutVariant(TPlxRegVariant* out, const Zantor::TPlxRegVariant& value) {
  if (out != nullptr) std::memcpy(out, &value, sizeof *out);
}

// A value as a variant (a link as its node in the tree).
Zantor::TPlxRegVariant VariantOf(const Zantor::TPlxRegBase* value) {
  Zantor::TPlxRegVariant variant;
  value->ValueAsVariant(variant);
  return variant;
}

// A caller's size or count with its memory: a negative count, or memory
// missing for a positive one, is refused.
uint32_t Checked(const ExportCall& call, int32_t count, const char* count_name, const void* memory,
                 const char* memory_name) {
  if (count < 0) Zantor::ThrowInvalidParameter(count_name, call.ExportName());
  if (memory == nullptr && count > 0) Zantor::ThrowInvalidParameter(memory_name, call.ExportName());
  return static_cast<uint32_t>(count);
}

// The typed reader of a value with the exports' default and flag.
template <class Out, class Tree, class Read>
bool ReadExport(const char* export_name, TPlxRegNodeHandle node, const char* name, Out* value, const Out* def,
                bool* default_used, Read read) {
  return ExportGuard(export_name, [&] {
    bool absent = false;
    Tree tree_default{};
    const Tree* tree_def = nullptr;
    if (def != nullptr) {
      tree_default = static_cast<Tree>(*def);
      tree_def = &tree_default;
    }
    const Tree result = read(*NodeOf(node), TextOf(name).c_str(), tree_def, &absent);
    PutResult(value, static_cast<Out>(result));
    PutResult(default_used, absent);
  });
}

template <class Value, class Write>
bool WriteExport(const char* export_name, TPlxRegNodeHandle node, const char* name, Value value, Write write) {
  return ExportGuard(export_name, [&] { write(*NodeOf(node), TextOf(name).c_str(), value); });
}

// The stored bytes of a variable-size value; null for another type.
const Zantor::TPlxRegVarSizeData* VarSizeValue(const TPlxRegNode& node, const char* name) {
  return Zantor::AsVarSize(node.FindValue(name, false));
}

const uint8_t* BytesOf(const Zantor::TPlxRegVarSizeData* data) {
  return static_cast<const uint8_t*>(static_cast<const void*>(data->Data()));
}

bool CallsBack(const void* callback, const void* user) { return callback != nullptr && user != nullptr; }

#define PLX_READ_INTEGER(Export, Out, Tree, Method)                                                        \
  PLXDBI_API bool Export(TPlxRegNodeHandle node, const char* name, Out* value, const Out* def,            \
                         bool* default_used) {                                                             \
    return ReadExport<Out, Tree>(#Export, node, name, value, def, default_used,                           \
                                 [](const TPlxRegNode& n, const char* v, const Tree* d, bool* a) {         \
                                   return n.Method(v, d, a);                                               \
                                 });                                                                       \
  }

}  // namespace

// ---- The value list ----

PLXDBI_API bool PlxRegNode_DeleteValue(TPlxRegNodeHandle node, const char* name, bool* deleted) {
  return ExportGuard("PlxRegNode_DeleteValue",
                     [&] { PutResult(deleted, NodeOf(node)->DeleteValue(TextOf(name).c_str())); });
}

PLXDBI_API bool PlxRegNode_RenameValue(TPlxRegNodeHandle node, const char* name, const char* new_name) {
  return ExportGuard("PlxRegNode_RenameValue",
                     [&] { NodeOf(node)->RenameValue(TextOf(name).c_str(), TextOf(new_name).c_str()); });
}

PLXDBI_API bool PlxRegNode_ValueExists(TPlxRegNodeHandle node, const char* name, bool* exists) {
  return ExportGuard("PlxRegNode_ValueExists",
                     [&] { PutResult(exists, NodeOf(node)->FindValue(TextOf(name).c_str()) != nullptr); });
}

PLXDBI_API bool PlxRegNode_ValueCount(TPlxRegNodeHandle node, int32_t* count) {
  return ExportGuard("PlxRegNode_ValueCount", [&] { PutResult(count, NodeOf(node)->ValueCount()); });
}

PLXDBI_API bool PlxRegNode_GetValueInfoByName(TPlxRegNodeHandle node, const char* name, TPlxRegVariant* value,
                                              int32_t* index) {
  return ExportGuard("PlxRegNode_GetValueInfoByName", [&] {
    const TPlxRegNode* owner = NodeOf(node);
    const std::string wanted = TextOf(name);
    const Zantor::TPlxRegBase* found = owner->FindValue(wanted.c_str());
    int32_t position = -1;
    for (int32_t i = 0; found != nullptr && i < owner->ValueCount(); ++i) {
      if (owner->Value(i) == found) position = i;
    }
    if (found != nullptr) {
      PutVariant(value, VariantOf(found));
    }
    PutResult(index, position);
  });
}

PLXDBI_API bool PlxRegNode_GetValueInfoByIndex(TPlxRegNodeHandle node, int32_t index, TPlxRegVariant* value,
                                               TPlxDBIStringCallbackA callback, void* user) {
  return ExportGuard("PlxRegNode_GetValueInfoByIndex", [&] {
    const TPlxRegNode* owner = NodeOf(node);
    const Zantor::TPlxRegBase* found = owner->Value(index);
    PutVariant(value, VariantOf(found));
    DeliverString(callback, user, found->Name());
  });
}

// ---- Readers ----

PLXDBI_API bool PlxRegNode_ReadVariant(TPlxRegNodeHandle node, const char* name, TPlxRegVariant* value,
                                       const TPlxRegVariant* def, bool* default_used) {
  return ExportGuard("PlxRegNode_ReadVariant", [&] {
    bool absent = false;
    Zantor::TPlxRegVariant tree_default{};
    if (def != nullptr) tree_default = TreeVariant(*def);
    Zantor::TPlxRegVariant out{};
    NodeOf(node)->ReadVariant(TextOf(name).c_str(), out, def != nullptr ? &tree_default : nullptr, &absent);
    PutVariant(value, out);
    PutResult(default_used, absent);
  });
}

PLX_READ_INTEGER(PlxRegNode_ReadBool, bool, bool, ReadBool)
PLX_READ_INTEGER(PlxRegNode_ReadUInt8, uint8_t, int8_t, ReadInt8)
PLX_READ_INTEGER(PlxRegNode_ReadInt8, uint8_t, int8_t, ReadInt8)
PLX_READ_INTEGER(PlxRegNode_ReadUInt16, uint16_t, int16_t, ReadInt16)
PLX_READ_INTEGER(PlxRegNode_ReadInt16, uint16_t, int16_t, ReadInt16)
PLX_READ_INTEGER(PlxRegNode_ReadUInt32, uint32_t, int32_t, ReadInt32)
PLX_READ_INTEGER(PlxRegNode_ReadInt32, uint32_t, int32_t, ReadInt32)
PLX_READ_INTEGER(PlxRegNode_ReadInt64, int64_t, int64_t, ReadInt64)
PLX_READ_INTEGER(PlxRegNode_ReadFloat, float, float, ReadFloat)
PLX_READ_INTEGER(PlxRegNode_ReadDouble, double, double, ReadDouble)
PLX_READ_INTEGER(PlxRegNode_ReadFileTime, uint64_t, uint64_t, ReadFileTime)

PLXDBI_API bool PlxRegNode_ReadDateTime(TPlxRegNodeHandle node, const char* name, uint64_t* value,
                                        const uint64_t* def, bool* default_used) {
  return ExportGuard("PlxRegNode_ReadDateTime", [&] {
    bool absent = false;
    const TZantorDateTime tree_default = def != nullptr ? DateTimeOf(*def) : TZantorDateTime();
    const TZantorDateTime result =
        NodeOf(node)->ReadDateTime(TextOf(name).c_str(), def != nullptr ? &tree_default : nullptr, &absent);
    PutResult(value, BitsOf(result));
    PutResult(default_used, absent);
  });
}

PLXDBI_API bool PlxRegNode_ReadLink(TPlxRegNodeHandle node, const char* name, TPlxRegNodeHandle* value,
                                    TPlxRegNodeHandle def, bool* default_used) {
  return ExportGuard("PlxRegNode_ReadLink", [&] {
    bool absent = false;
    const bool has_default = def != reinterpret_cast<TPlxRegNodeHandle>(intptr_t{-1});
    TPlxRegNode* const tree_default = static_cast<TPlxRegNode*>(def);
    TPlxRegNode* const linked =
        NodeOf(node)->ReadLink(TextOf(name).c_str(), has_default ? &tree_default : nullptr, &absent);
    PutResult(value, HandleOf(linked));
    PutResult(default_used, absent);
  });
}

PLXDBI_API bool PlxRegNode_ReadGenerator(TPlxRegNodeHandle node, const char* name, bool increment, int64_t* value,
                                         const int64_t* def, bool* default_used) {
  return ExportGuard("PlxRegNode_ReadGenerator", [&] {
    bool absent = false;
    const int64_t drawn = NodeOf(node)->ReadGenerator(TextOf(name).c_str(), increment, def, &absent);
    PutResult(value, drawn);
    PutResult(default_used, absent);
  });
}

PLXDBI_API bool PlxRegNode_ReadString(TPlxRegNodeHandle node, const char* name, TPlxDBIStringCallbackA callback,
                                      void* user, const char* def, bool* default_used) {
  return ExportGuard("PlxRegNode_ReadString", [&] {
    bool absent = false;
    const std::string tree_default = TextOf(def);
    std::string text;
    NodeOf(node)->ReadString(TextOf(name).c_str(), text, def != nullptr ? &tree_default : nullptr, &absent);
    if (CallsBack(reinterpret_cast<const void*>(callback), user)) DeliverString(callback, user, text);
    PutResult(default_used, absent);
  });
}

PLXDBI_API bool PlxRegNode_ReadWideString(TPlxRegNodeHandle node, const char* name, TPlxDBIStringCallbackW callback,
                                          void* user, const char16_t* def, bool* default_used) {
  return ExportGuard("PlxRegNode_ReadWideString", [&] {
    bool absent = false;
    const std::u16string tree_default = def != nullptr ? std::u16string(def) : std::u16string();
    const std::u16string text = NodeOf(node)->ReadWideStringValue(
        TextOf(name).c_str(), def != nullptr ? &tree_default : nullptr, &absent);
    if (CallsBack(reinterpret_cast<const void*>(callback), user)) DeliverString(callback, user, text);
    PutResult(default_used, absent);
  });
}

PLXDBI_API bool PlxRegNode_ReadBytes(TPlxRegNodeHandle node, const char* name, void* buffer, int32_t size,
                                     int32_t* copied) {
  return ExportGuard("PlxRegNode_ReadBytes", [&](const ExportCall& call) {
    const uint32_t room = Checked(call, size, "Size", buffer, "Buffer");
    const TPlxRegNode* owner = NodeOf(node);
    PutResult(copied, owner->ReadBytes(TextOf(name).c_str(), buffer, room));
  });
}

PLXDBI_API bool PlxRegNode_ReadWords(TPlxRegNodeHandle node, const char* name, uint16_t* buffer, int32_t count,
                                     int32_t* copied) {
  return ExportGuard("PlxRegNode_ReadWords", [&](const ExportCall& call) {
    const uint32_t room = Checked(call, count, "Count", buffer, "Buffer");
    const TPlxRegNode* owner = NodeOf(node);
    PutResult(copied, owner->ReadWords(TextOf(name).c_str(), buffer, room));
  });
}

PLXDBI_API bool PlxRegNode_ReadBytesV(TPlxRegNodeHandle node, const char* name, TPlxDBIBlobCallback callback,
                                      void* user) {
  return ExportGuard("PlxRegNode_ReadBytesV", [&] {
    const TPlxRegNode* owner = NodeOf(node);
    const std::string value_name = TextOf(name);
    const Zantor::TPlxRegVarSizeData* data = VarSizeValue(*owner, value_name.c_str());
    const bool calls = CallsBack(reinterpret_cast<const void*>(callback), user);
    if (data == nullptr) {
      if (calls) callback(user, nullptr, nullptr);
      Zantor::RaiseCastError(Zantor::NodeTypeName(owner->FindValue(value_name.c_str())->Type()),
                             Zantor::NodeTypeName(Zantor::ntBytes));
    }
    if (calls) callback(user, BytesOf(data), BytesOf(data) + data->Size());
  });
}

PLXDBI_API bool PlxRegNode_ReadWordsV(TPlxRegNodeHandle node, const char* name, TPlxRegWordsCallback callback,
                                      void* user) {
  return ExportGuard("PlxRegNode_ReadWordsV", [&] {
    const TPlxRegNode* owner = NodeOf(node);
    const std::string value_name = TextOf(name);
    const Zantor::TPlxRegVarSizeData* data = VarSizeValue(*owner, value_name.c_str());
    const bool calls = CallsBack(reinterpret_cast<const void*>(callback), user);
    const int type = owner->FindValue(value_name.c_str())->Type();
    if (type != Zantor::ntWideString && type != Zantor::ntWords) {
      if (calls) callback(user, nullptr, nullptr);
      Zantor::RaiseCastError(Zantor::NodeTypeName(type), Zantor::NodeTypeName(Zantor::ntWords));
    }
    if (calls) {
      const auto* first = static_cast<const uint16_t*>(static_cast<const void*>(data->Data()));
      callback(user, first, first + data->Size() / 2);
    }
  });
}

// ---- Writers ----

PLXDBI_API bool PlxRegNode_WriteVariant(TPlxRegNodeHandle node, const char* name, const TPlxRegVariant* value) {
  return ExportGuard("PlxRegNode_WriteVariant", [&](const ExportCall& call) {
    TPlxRegNode* owner = NodeOf(node);
    if (value == nullptr) Zantor::ThrowInvalidParameter("Value", call.ExportName());
    const Zantor::TPlxRegVariant variant = TreeVariant(*value);
    if (Zantor::IsLinkType(variant.type)) NodeOrNull(variant.node);
    if ((variant.type == Zantor::ntBytes || variant.type == Zantor::ntWords) && variant.buffer.count < 0) {
      Zantor::ThrowInvalidParameter("Value.Count", call.ExportName());
    }
    owner->WriteVariant(TextOf(name).c_str(), variant);
  });
}

PLXDBI_API bool PlxRegNode_WriteBool(TPlxRegNodeHandle node, const char* name, bool value) {
  return WriteExport("PlxRegNode_WriteBool", node, name, value,
                     [](TPlxRegNode& n, const char* v, bool x) { n.WriteBool(v, x); });
}

#define PLX_WRITE(Export, Arg, Method, Tree)                                                                 \
  PLXDBI_API bool Export(TPlxRegNodeHandle node, const char* name, Arg value) {                             \
    return WriteExport(#Export, node, name, value,                                                          \
                       [](TPlxRegNode& n, const char* v, Arg x) { n.Method(v, static_cast<Tree>(x)); });    \
  }

PLX_WRITE(PlxRegNode_WriteUInt8, uint8_t, WriteInt8, int8_t)
PLX_WRITE(PlxRegNode_WriteInt8, uint8_t, WriteInt8, int8_t)
PLX_WRITE(PlxRegNode_WriteUInt16, uint16_t, WriteInt16, int16_t)
PLX_WRITE(PlxRegNode_WriteInt16, uint16_t, WriteInt16, int16_t)
PLX_WRITE(PlxRegNode_WriteUInt32, uint32_t, WriteInt32, int32_t)
PLX_WRITE(PlxRegNode_WriteInt32, uint32_t, WriteInt32, int32_t)
PLX_WRITE(PlxRegNode_WriteInt64, int64_t, WriteInt64, int64_t)
PLX_WRITE(PlxRegNode_WriteFileTime, uint64_t, WriteFileTime, uint64_t)
PLX_WRITE(PlxRegNode_WriteFloat, float, WriteFloat, float)
PLX_WRITE(PlxRegNode_WriteDouble, double, WriteDouble, double)
PLX_WRITE(PlxRegNode_CreateGenerator, int64_t, WriteGenerator, int64_t)

PLXDBI_API bool PlxRegNode_WriteDateTime(TPlxRegNodeHandle node, const char* name, const uint64_t* value) {
  return ExportGuard("PlxRegNode_WriteDateTime", [&](const ExportCall& call) {
    TPlxRegNode* owner = NodeOf(node);
    if (value == nullptr) Zantor::ThrowInvalidParameter("Value", call.ExportName());
    owner->WriteDateTime(TextOf(name).c_str(), DateTimeOf(*value));
  });
}

PLXDBI_API bool PlxRegNode_WriteString(TPlxRegNodeHandle node, const char* name, const char* text, int32_t length) {
  return ExportGuard("PlxRegNode_WriteString", [&] {
    TPlxRegNode* owner = NodeOf(node);
    owner->WriteString(TextOf(name).c_str(), text != nullptr ? text : "", text != nullptr ? length : 0);
  });
}

PLXDBI_API bool PlxRegNode_WriteWideString(TPlxRegNodeHandle node, const char* name, const char16_t* text,
                                           int32_t count) {
  return ExportGuard("PlxRegNode_WriteWideString", [&] {
    TPlxRegNode* owner = NodeOf(node);
    owner->WriteWideString(TextOf(name).c_str(), text != nullptr ? text : u"", text != nullptr ? count : 0);
  });
}

PLXDBI_API bool PlxRegNode_WriteBytes(TPlxRegNodeHandle node, const char* name, const void* data, int32_t size,
                                      int32_t type) {
  return ExportGuard("PlxRegNode_WriteBytes", [&](const ExportCall& call) {
    TPlxRegNode* owner = NodeOf(node);
    const std::string value_name = TextOf(name);
    // The tree refuses another type before anything is stored.
    if (type != Zantor::ntString && type != Zantor::ntBytes) owner->WriteBytes(value_name.c_str(), nullptr, 0, type);
    if (type == Zantor::ntString && size < 0) {
      owner->WriteString(value_name.c_str(), data != nullptr ? static_cast<const char*>(data) : "", -1);
      return;
    }
    const uint32_t bytes = Checked(call, size, "Size", data, "Data");
    owner->WriteBytes(value_name.c_str(), data, bytes, type);
  });
}

PLXDBI_API bool PlxRegNode_WriteWords(TPlxRegNodeHandle node, const char* name, const uint16_t* data, int32_t count,
                                      int32_t type) {
  return ExportGuard("PlxRegNode_WriteWords", [&](const ExportCall& call) {
    TPlxRegNode* owner = NodeOf(node);
    if (type != Zantor::ntWideString && type != Zantor::ntWords) owner->WriteWords(TextOf(name).c_str(), nullptr, 0, type);
    const uint32_t units = Checked(call, count, "Count", data, "Data");
    owner->WriteWords(TextOf(name).c_str(), data, units, type);
  });
}

PLXDBI_API bool PlxRegNode_CreateLink(TPlxRegNodeHandle node, const char* name, TPlxRegNodeHandle linked,
                                      int32_t rule) {
  return ExportGuard("PlxRegNode_CreateLink", [&] {
    TPlxRegNode* owner = NodeOf(node);
    owner->CreateLink(TextOf(name).c_str(), NodeOrNull(linked), rule);
  });
}

PLXDBI_API bool PlxRegNode_CreateLinkByGuid(TPlxRegNodeHandle node, const char* name, const uint8_t* id,
                                            int32_t rule) {
  return ExportGuard("PlxRegNode_CreateLinkByGuid", [&] {
    TPlxRegNode* owner = NodeOf(node);
    Zantor::Guid guid;
    if (id != nullptr) std::memcpy(&guid, id, sizeof guid);
    owner->CreateLink(TextOf(name).c_str(), id != nullptr ? &guid : nullptr, rule);
  });
}
