#include "platform/dbi/registry/setup/typed_record.h"

#include <algorithm>
#include <cstring>

#include "platform/dbi/registry/var_size_value.h"

using Zantor::TPlxRegNode;

namespace {

// A signed integer member of 1, 2, 4 or 8 bytes.
int64_t LoadInteger(const uint8_t* at, uint32_t size) {
  switch (size) {
    case 1: {
      int8_t v;
      std::memcpy(&v, at, 1);
      return v;
    }
    case 2: {
      int16_t v;
      std::memcpy(&v, at, 2);
      return v;
    }
    case 4: {
      int32_t v;
      std::memcpy(&v, at, 4);
      return v;
    }
    default: {
      int64_t v;
      std::memcpy(&v, at, 8);
      return v;
    }
  }
}

// The low bits of the number into a member of 1, 2, 4 or 8 bytes.
void StoreInteger(uint8_t* at, uint32_t size, int64_t number) {
  switch (size) {
    case 1: {
      const auto v = static_cast<int8_t>(number);
      std::memcpy(at, &v, 1);
      break;
    }
    case 2: {
      const auto v = static_cast<int16_t>(number);
      std::memcpy(at, &v, 2);
      break;
    }
    case 4: {
      const auto v = static_cast<int32_t>(number);
      std::memcpy(at, &v, 4);
      break;
    }
    default:
      std::memcpy(at, &number, 8);
      break;
  }
}

bool IsInteger(Zantor::TPlxRegNodeType type) {
  return type == Zantor::ntBool || (type >= Zantor::ntInt8 && type <= Zantor::ntGenerator);
}

void StoreReal(uint8_t* at, const TPlxRecordField& field, double value) {
  if (field.type == Zantor::ntFloat) {
    const auto f = static_cast<float>(value);
    std::memcpy(at, &f, sizeof f);
  } else {
    std::memcpy(at, &value, sizeof value);
  }
}

double LoadReal(const uint8_t* at, const TPlxRecordField& field) {
  if (field.type == Zantor::ntFloat) {
    float f;
    std::memcpy(&f, at, sizeof f);
    return f;
  }
  double d;
  std::memcpy(&d, at, sizeof d);
  return d;
}

void SetFieldDefault(const TPlxRecordField& field, uint8_t* at) {
  if (field.type == Zantor::ntNode) {
    SetRecordDefaults(*field.record, at);
  } else if (field.type == Zantor::ntBytes) {
    std::memset(at, 0, field.size);
  } else if (IsInteger(field.type)) {
    StoreInteger(at, field.size, field.type == Zantor::ntBool ? (field.integer_default != 0) : field.integer_default);
  } else {
    StoreReal(at, field, field.real_default);
  }
}

// The stored value into the member; false when it is not stored in full.
bool ReadStored(const TPlxRegNode& node, const Zantor::TPlxRegBase& value, const TPlxRecordField& field,
                uint8_t* at) {
  if (field.type == Zantor::ntBytes) {
    const Zantor::TPlxRegVarSizeData* data = Zantor::AsVarSize(&value);
    const uint32_t count = std::min(field.size, data->Size());
    if (count > 0) std::memcpy(at, data->Data(), count);
    std::memset(at + count, 0, field.size - count);
    return data->Size() == field.size;
  }
  if (field.type == Zantor::ntBool) {
    StoreInteger(at, field.size, node.ReadBool(field.name) ? 1 : 0);
  } else if (IsInteger(field.type)) {
    StoreInteger(at, field.size, node.ReadInt64(field.name));
  } else {
    StoreReal(at, field, node.ReadDouble(field.name));
  }
  return true;
}

bool HoldsDefault(const TPlxRecordField& field, const uint8_t* at) {
  if (field.type == Zantor::ntBool) return (LoadInteger(at, field.size) != 0) == (field.integer_default != 0);
  if (IsInteger(field.type)) {
    uint8_t fitted[8];
    StoreInteger(fitted, field.size, field.integer_default);
    return LoadInteger(at, field.size) == LoadInteger(fitted, field.size);
  }
  uint8_t fitted[8];
  StoreReal(fitted, field, field.real_default);
  return LoadReal(at, field) == LoadReal(fitted, field);
}

}  // namespace

void SetRecordDefaults(const TPlxRecordTable& table, void* record) {
  auto* base = static_cast<uint8_t*>(record);
  for (size_t i = 0; i < table.count; ++i) SetFieldDefault(table.fields[i], base + table.fields[i].offset);
}

bool TPlxRecordReader::Enter(const char* name) {
  const TPlxRegNode* sub = Node() != nullptr ? Node()->FindSubNode(name) : nullptr;
  if (sub == nullptr) return false;
  path_.push_back(sub);
  return true;
}

bool TPlxRecordReader::Leave() {
  if (path_.size() == 1) return false;
  path_.pop_back();
  return true;
}

bool TPlxRecordReader::ReadFields(const TPlxRecordTable& table, void* record) {
  auto* base = static_cast<uint8_t*>(record);
  bool complete = true;
  for (size_t i = 0; i < table.count; ++i) {
    const TPlxRecordField& field = table.fields[i];
    uint8_t* at = base + field.offset;
    if (field.type == Zantor::ntNode) {
      complete = ReadRecord(field.name, *field.record, at) && complete;
      continue;
    }
    const Zantor::TPlxRegBase* value = Node() != nullptr ? Node()->FindValue(field.name) : nullptr;
    if (missing_ == TMissing::kKeep && value != nullptr && value->Type() == Zantor::ntBytes &&
        field.type == Zantor::ntBytes && Zantor::AsVarSize(value)->Size() == 0) {
      complete = false;
      continue;
    }
    if (value == nullptr || value->Type() != field.type) {
      if (missing_ == TMissing::kDefault) SetFieldDefault(field, at);
      // A field stored only when it differs from its default is complete absent.
      if (value != nullptr || (field.flags & kFieldOmitDefault) == 0) complete = false;
      continue;
    }
    complete = ReadStored(*Node(), *value, field, at) && complete;
  }
  return complete;
}

bool TPlxRecordReader::ReadRecord(const char* name, const TPlxRecordTable& table, void* record) {
  if (!Enter(name)) {
    if (missing_ == TMissing::kDefault) SetRecordDefaults(table, record);
    return false;
  }
  const bool complete = ReadFields(table, record);
  Leave();
  return complete;
}

void TPlxRecordWriter::Enter(const char* name) { path_.push_back(Node()->GetSubNode(name, true)); }

bool TPlxRecordWriter::Leave() {
  if (path_.size() == 1) return false;
  path_.pop_back();
  return true;
}

void TPlxRecordWriter::WriteFields(const TPlxRecordTable& table, const void* record) {
  const auto* base = static_cast<const uint8_t*>(record);
  TPlxRegNode* node = Node();
  for (size_t i = 0; i < table.count; ++i) {
    const TPlxRecordField& field = table.fields[i];
    const uint8_t* at = base + field.offset;
    if (field.type == Zantor::ntNode) {
      WriteRecord(field.name, *field.record, at);
      continue;
    }
    if ((field.flags & kFieldOmitDefault) != 0 && HoldsDefault(field, at)) {
      node->DeleteValue(field.name);
      continue;
    }
    switch (field.type) {
      case Zantor::ntBool:
        node->WriteBool(field.name, LoadInteger(at, field.size) != 0);
        break;
      case Zantor::ntInt8:
        node->WriteInt8(field.name, static_cast<int8_t>(LoadInteger(at, field.size)));
        break;
      case Zantor::ntInt16:
        node->WriteInt16(field.name, static_cast<int16_t>(LoadInteger(at, field.size)));
        break;
      case Zantor::ntInt32:
        node->WriteInt32(field.name, static_cast<int32_t>(LoadInteger(at, field.size)));
        break;
      case Zantor::ntInt64:
        node->WriteInt64(field.name, LoadInteger(at, field.size));
        break;
      case Zantor::ntGenerator:
        node->WriteGenerator(field.name, LoadInteger(at, field.size));
        break;
      case Zantor::ntFloat:
        node->WriteFloat(field.name, static_cast<float>(LoadReal(at, field)));
        break;
      case Zantor::ntDouble:
        node->WriteDouble(field.name, LoadReal(at, field));
        break;
      default:
        node->WriteBytes(field.name, at, field.size, Zantor::ntBytes);
        break;
    }
  }
}

void TPlxRecordWriter::WriteRecord(const char* name, const TPlxRecordTable& table, const void* record) {
  Enter(name);
  WriteFields(table, record);
  Leave();
}
