#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/dbi/registry/node_type.h"
#include "platform/dbi/registry/reg_node.h"

// Typed records: a caller's plain struct stored as one sub-node of its owner,
// one value per field under the field's name. A record is described once as
// a table of fields; the one reader and the one writer below serve every
// record through its table.
//
//   struct TProfileJpeg { uint8_t VideoSubClass; ...; int32_t HSize; };
//   constexpr TPlxRecordField kJpegFields[] = {
//       IntegerField("VideoSubClass", Zantor::ntInt8, PLX_RECORD_MEMBER(TProfileJpeg, VideoSubClass), 3),
//       IntegerField("HSize", Zantor::ntInt32, PLX_RECORD_MEMBER(TProfileJpeg, HSize), 704)};
//   constexpr TPlxRecordTable kJpeg = RecordTable(kJpegFields, sizeof(TProfileJpeg));
//   static_assert(IsValidRecordTable(kJpeg));

struct TPlxRecordTable;

// The writer deletes the field's value while the field holds its default.
inline constexpr uint32_t kFieldOmitDefault = 1;

struct TPlxRecordField {
  const char* name;
  // ntBool (a member of 1 or 4 bytes), ntInt8, ntInt16, ntInt32, ntInt64 and
  // ntGenerator (a member of the type's width), ntFloat, ntDouble, ntBytes (a
  // byte array); ntNode: a nested record in the sub-node of the name.
  Zantor::TPlxRegNodeType type;
  uint32_t offset;
  uint32_t size;
  int64_t integer_default;  // ntBool, the integers
  double real_default;      // ntFloat, ntDouble
  const TPlxRecordTable* record;  // ntNode
  uint32_t flags;
};

struct TPlxRecordTable {
  const TPlxRecordField* fields;
  size_t count;
  size_t record_size;
};

// The offset and size arguments of a field of the record.
#define PLX_RECORD_MEMBER(Record, member) offsetof(Record, member), sizeof(Record::member)

constexpr TPlxRecordField IntegerField(const char* name, Zantor::TPlxRegNodeType type, size_t offset, size_t size,
                                       int64_t default_value, uint32_t flags = 0) {
  return {name, type, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), default_value, 0.0, nullptr, flags};
}

constexpr TPlxRecordField RealField(const char* name, Zantor::TPlxRegNodeType type, size_t offset, size_t size,
                                    double default_value, uint32_t flags = 0) {
  return {name, type, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), 0, default_value, nullptr, flags};
}

// Zeros by default.
constexpr TPlxRecordField BytesField(const char* name, size_t offset, size_t size) {
  return {name, Zantor::ntBytes, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), 0, 0.0, nullptr, 0};
}

constexpr TPlxRecordField NestedField(const char* name, size_t offset, size_t size, const TPlxRecordTable& record) {
  return {name, Zantor::ntNode, static_cast<uint32_t>(offset), static_cast<uint32_t>(size), 0, 0.0, &record, 0};
}

template <size_t N>
constexpr TPlxRecordTable RecordTable(const TPlxRecordField (&fields)[N], size_t record_size) {
  return {fields, N, record_size};
}

namespace record_detail {

constexpr bool IsValidWidth(const TPlxRecordField& field) {
  switch (field.type) {
    case Zantor::ntBool:
      return field.size == 1 || field.size == 4;
    case Zantor::ntInt8:
      return field.size == 1;
    case Zantor::ntInt16:
      return field.size == 2;
    case Zantor::ntInt32:
    case Zantor::ntFloat:
      return field.size == 4;
    case Zantor::ntInt64:
    case Zantor::ntGenerator:
    case Zantor::ntDouble:
      return field.size == 8;
    case Zantor::ntBytes:
      return field.size > 0;
    default:
      return false;
  }
}

}  // namespace record_detail

// Every field named, of a type the reader takes with a member of its width,
// inside the record; nested tables likewise and of their member's size.
constexpr bool IsValidRecordTable(const TPlxRecordTable& table) {
  for (size_t i = 0; i < table.count; ++i) {
    const TPlxRecordField& field = table.fields[i];
    if (field.name == nullptr || field.offset + field.size > table.record_size) return false;
    if (field.type == Zantor::ntNode) {
      if (field.record == nullptr || field.record->record_size != field.size || !IsValidRecordTable(*field.record)) {
        return false;
      }
    } else if (!record_detail::IsValidWidth(field)) {
      return false;
    }
  }
  return true;
}

// Every field of the record at its default (byte arrays zeroed).
void SetRecordDefaults(const TPlxRecordTable& table, void* record);

// A cursor over a record's nodes: the current node and the depth below the
// node it started at.
class TPlxRecordReader {
 public:
  // What a field that is not stored with its type gets.
  enum class TMissing : uint8_t {
    kDefault,
    // The record's content stays: a scalar, a byte array stored empty, and a
    // nested record whose node is absent.
    kKeep,
  };

  // A null node: every Enter fails and every read gives the defaults.
  explicit TPlxRecordReader(const Zantor::TPlxRegNode* node, TMissing missing = TMissing::kDefault)
      : path_{node}, missing_(missing) {}

  const Zantor::TPlxRegNode* Node() const { return path_.back(); }
  uint32_t Depth() const { return static_cast<uint32_t>(path_.size() - 1); }
  // Moves to the named sub-node; false, and the cursor stays, when there is none.
  bool Enter(const char* name);
  // Back to the parent; false at depth 0.
  bool Leave();

  // The fields from the current node: a field takes the stored value only
  // when it exists with exactly the field's node type, else its default (a
  // byte array takes the stored bytes up to its size, the rest zeroed; a
  // nested record absent takes all its defaults). True when every field,
  // nested ones included, was stored with its type and size (or, stored only
  // when not at its default, is absent).
  bool ReadFields(const TPlxRecordTable& table, void* record);
  // The fields from the named sub-node; all defaults (or, kept, the record
  // unchanged) and false without it.
  bool ReadRecord(const char* name, const TPlxRecordTable& table, void* record);

 private:
  std::vector<const Zantor::TPlxRegNode*> path_;
  TMissing missing_;
};

// The writing twin: entering creates the sub-node when absent (code 4 of the
// tree where a value has the name); each field is written with its node type,
// the node marked only where a value changes (code 4 where a sub-node has a
// field's name, the fields before it kept).
class TPlxRecordWriter {
 public:
  // The node must not be null.
  explicit TPlxRecordWriter(Zantor::TPlxRegNode* node) : path_{node} {}

  Zantor::TPlxRegNode* Node() const { return path_.back(); }
  uint32_t Depth() const { return static_cast<uint32_t>(path_.size() - 1); }
  void Enter(const char* name);
  bool Leave();

  void WriteFields(const TPlxRecordTable& table, const void* record);
  void WriteRecord(const char* name, const TPlxRecordTable& table, const void* record);

 private:
  std::vector<Zantor::TPlxRegNode*> path_;
};
