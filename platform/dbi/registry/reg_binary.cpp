// The binary node form of the configuration tree. All numbers little-endian,
// a GUID as its 16 bytes in memory order, names without terminating zero.
//
// Node record (n = name length):
//   0 type 1 | 1 n | 2 name | 2+n GUID (16) | 18+n class word (4)
//   | 22+n second word (4) | 26+n item count (4) = values + sub-nodes
//   | 30+n the value records in list order, then the sub-nodes' node records.
// Value record: type 2-19 (1) | name length (1) | name | payload:
//   ntBool, ntInt8: 1 byte; ntInt16: 2; ntInt32, ntFloat: 4;
//   ntInt64, ntGenerator, ntFileTime, ntDateTime, ntDouble: 8 (ntDateTime:
//   32-bit low milliseconds, 16-bit high milliseconds, 16-bit bias);
//   ntString, ntBytes, ntWideString, ntWords: 32-bit byte count, the bytes;
//   links 14-17: the 16-byte target GUID (NullLinkGuid for none).
// A chain for a path: the header of every node from the root down to the
// addressed node's parent with item count 1, then the addressed node's record.
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/base/exception.h"
#include "platform/dbi/registry/path_segments.h"
#include "platform/dbi/registry/reg_name.h"
#include "platform/dbi/registry/reg_node.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/var_size_value.h"

namespace Zantor {

namespace {

constexpr const char* kTextInvalidSaveType = "TPlxRegNode::SaveNodeItems: Invalid value node type.";
constexpr const char* kTextUnknownLoadType = "TPlxRegNode::LoadNodeAttrs: Unknown node type in registry.";
// The largest piece asked of a stream at once.
constexpr uint32_t kReadPiece = 0x40000000;

template <typename T>
void WriteNumber(TPlxRegOutStream& stream, T value, int size = sizeof(T)) {
  uint8_t bytes[8];
  for (int k = 0; k < size; ++k) bytes[k] = static_cast<uint8_t>(static_cast<uint64_t>(value) >> (8 * k));
  stream.Write(bytes, static_cast<uint32_t>(size));
}

uint64_t ReadNumber(TPlxRegInStream& stream, int size) {
  uint8_t bytes[8];
  stream.Read(bytes, size);
  uint64_t value = 0;
  for (int k = size - 1; k >= 0; --k) value = value << 8 | bytes[k];
  return value;
}

void WriteName(TPlxRegOutStream& stream, const char* name) {
  const size_t length = std::strlen(name);
  WriteNumber<uint8_t>(stream, static_cast<uint8_t>(length));
  stream.Write(name, static_cast<uint32_t>(length));
}

// The name length byte and the name, terminated in out.
// `out` holds kMaxNameLength + 1 bytes.
void ReadName(TPlxRegInStream& stream, char* out) {
  const auto length = static_cast<int32_t>(ReadNumber(stream, 1));
  stream.Read(out, length);
  out[length] = '\0';
}

// Reads count bytes in pieces, so a large count needs no buffer of its size.
void ReadBytes(TPlxRegInStream& stream, uint8_t* data, uint64_t count) {
  while (count > 0) {
    const uint32_t piece = count < kReadPiece ? static_cast<uint32_t>(count) : kReadPiece;
    stream.Read(data, static_cast<int32_t>(piece));
    data += piece;
    count -= piece;
  }
}

// Reads and drops count bytes.
void SkipBytes(TPlxRegInStream& stream, uint64_t count) {
  uint8_t scratch[4096];
  while (count > 0) {
    const uint32_t piece = count < sizeof scratch ? static_cast<uint32_t>(count) : sizeof scratch;
    stream.Read(scratch, static_cast<int32_t>(piece));
    count -= piece;
  }
}

// The count of a var-size payload, checked against what the stream still has.
uint32_t ReadPayloadCount(TPlxRegInStream& stream) {
  const auto count = static_cast<uint32_t>(ReadNumber(stream, 4));
  if (count > stream.Remaining()) stream.RaiseEndOfData();
  return count;
}

// Payload sizes of the fixed-size types 2 to 11.
int FixedPayloadSize(int type) {
  switch (type) {
    case ntBool:
    case ntInt8:
      return 1;
    case ntInt16:
      return 2;
    case ntInt32:
    case ntFloat:
      return 4;
    default:
      return 8;
  }
}

void WriteValue(TPlxRegOutStream& stream, const TPlxRegBase* value) {
  const int type = value->Type();
  if (type < ntBool || type > ntWords) throw EMrvRegistry(kTextInvalidSaveType, kRegistryInvalidType);
  WriteNumber<uint8_t>(stream, static_cast<uint8_t>(type));
  WriteName(stream, value->Name());
  if (IsSlot32Type(type)) {
    WriteNumber(stream, static_cast<const TPlxRegValue32*>(value)->slot, FixedPayloadSize(type));
  } else if (IsSlot64Type(type)) {
    WriteNumber(stream, static_cast<const TPlxRegValue64*>(value)->slot);
  } else if (IsLinkType(type)) {
    stream.Write(&static_cast<const TPlxRegLink*>(value)->Target(), sizeof(Guid));
  } else {
    const TPlxRegVarSizeData* data = AsVarSize(value);
    WriteNumber(stream, data->Size());
    if (data->Size() > 0) stream.Write(data->Data(), data->Size());
  }
}

}  // namespace

void TPlxRegNode::SaveNodeHeader(TPlxRegOutStream& stream, uint32_t item_count) const {
  static_assert(sizeof(Guid) == 16);
  WriteNumber<uint8_t>(stream, ntNode);
  WriteName(stream, name_);
  stream.Write(&guid_, sizeof guid_);
  WriteNumber(stream, class_word_);
  WriteNumber(stream, second_word_);
  WriteNumber(stream, item_count);
}

void TPlxRegNode::SaveNodeItems(TPlxRegOutStream& stream, uint32_t flags) {
  SaveNodeHeader(stream, static_cast<uint32_t>(ValueCount() + SubNodeCount()));
  for (int32_t k = 0; k < ValueCount(); ++k) WriteValue(stream, Value(k));
  for (int32_t k = 0; k < SubNodeCount(); ++k) SubNode(k)->SaveNodeItems(stream, flags);
  if ((flags & kRegSaveKeepMarks) == 0) mark_ = 0;
}

void TPlxRegistry::SaveToStream(TPlxRegOutStream& stream, const char* path, uint32_t flags) {
  TPlxRegNode* node = &root_;
  PathSegments segments(path);
  while (segments.Next()) {
    TPlxRegNode* sub = node->FindSubNode(segments.Segment());
    if ((flags & kRegSaveNoChain) == 0) node->SaveNodeHeader(stream, sub != nullptr ? 1 : 0);
    if (sub == nullptr) return;
    node = sub;
  }
  node->SaveNodeItems(stream, flags);
}

void TPlxRegistry::LoadFromStream(TPlxRegInStream& stream, uint32_t flags) {
  const auto type = static_cast<uint8_t>(ReadNumber(stream, 1));
  char name[kMaxNameLength + 1];
  ReadName(stream, name);
  if (type != ntNode) throw EMrvRegistry(kTextNodeExpected, kRegistryNodeExpected);
  Guid guid;
  stream.Read(&guid, sizeof guid);
  root_.SetNodeID(&guid);
  root_.LoadNodeAttrs(stream, flags);
}

void TPlxRegNode::LoadNodeAttrs(TPlxRegInStream& stream, uint32_t flags) {
  char name[kMaxNameLength + 1];
  LoadNodeAttrs(stream, flags, name);
}

void TPlxRegNode::LoadNodeAttrs(TPlxRegInStream& stream, uint32_t flags, char* name) {
  const auto class_word = static_cast<uint32_t>(ReadNumber(stream, 4));
  const auto second_word = static_cast<uint32_t>(ReadNumber(stream, 4));
  const auto item_count = static_cast<uint32_t>(ReadNumber(stream, 4));
  if (class_word != class_word_ || second_word != second_word_) {
    class_word_ = class_word;
    second_word_ = second_word;
    mark_ = 1;
  } else {
    mark_ = 0;
  }
  for (uint32_t item = 0; item < item_count; ++item) {
    const auto type = static_cast<uint8_t>(ReadNumber(stream, 1));
    ReadName(stream, name);
    if (!LoadItem(stream, flags, type, name)) break;
  }
  if ((flags & kRegLoadKeepMarks) == 0) mark_ = 0;
}

bool TPlxRegNode::LoadItem(TPlxRegInStream& stream, uint32_t flags, uint8_t type, char* name) {
  if (type == ntNode) {
    if ((flags & kRegLoadValuesOnly) != 0) return false;
    Guid guid;
    stream.Read(&guid, sizeof guid);
    TPlxRegNode* sub = FindSubNode(name);
    if (sub == nullptr) {
      sub = NewSubNode(name, &guid);
    } else if (sub->SetNodeID(&guid)) {
      SetModified();
    }
    // The name is not needed any more: the sub-node's items take the buffer.
    sub->LoadNodeAttrs(stream, flags, name);
    return true;
  }
  if (type == ntUnassigned || type > ntWords) throw EMrvRegistry(kTextUnknownLoadType, kRegistryInvalidType);
  if (IsLinkType(type)) {
    Guid target;
    stream.Read(&target, sizeof target);
    WriteLink(name, static_cast<TPlxRegNodeType>(type), &target);
    return true;
  }
  const bool dropped = FindSubNode(name) != nullptr;
  if (IsVarSizeType(type)) {
    if (dropped) {
      SkipBytes(stream, ReadPayloadCount(stream));
    } else {
      AsVarSize(WritableValue(name, static_cast<TPlxRegNodeType>(type)))->LoadValue(stream, this);
    }
    return true;
  }
  const int size = FixedPayloadSize(type);
  const uint64_t bits = ReadNumber(stream, size);
  if (dropped) return true;
  if (size == 8) {
    StoreSlot64(name, static_cast<TPlxRegNodeType>(type), bits);
  } else {
    StoreSlot32(name, static_cast<TPlxRegNodeType>(type), static_cast<uint32_t>(bits));
  }
  return true;
}

void TPlxRegVarSizeData::LoadValue(TPlxRegInStream& stream, TPlxRegNode* node) {
  const uint32_t count = ReadPayloadCount(stream);
  uint8_t* data = nullptr;
  if (count > 0) {
    data = static_cast<uint8_t*>(std::malloc(count));
    if (data == nullptr) {
      const std::string context = "Zantor::TPlxRegVarSizeValue<" + std::to_string(Type()) + ">::LoadValue";
      ThrowOutOfMemory(count, context.c_str());
    }
    try {
      ReadBytes(stream, data, count);
    } catch (...) {
      std::free(data);
      throw;
    }
  }
  if (!node->Modified() && (count != size_ || (count > 0 && std::memcmp(data, data_, count) != 0))) {
    node->SetModified();
  }
  std::free(data_);
  data_ = data;
  size_ = count;
}

}  // namespace Zantor
