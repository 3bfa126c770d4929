#include "platform/dbi/sql/stack_item.h"

#include <cstring>

#include "framework/base/exception.h"
#include "platform/dbi/sql/vocabulary.h"

namespace Zantor::Sql {

namespace {

template <typename T>
T Load(const void* value) {
  T loaded;
  std::memcpy(&loaded, value, sizeof(loaded));
  return loaded;
}

}  // namespace

CStackItem::CStackItem(const void* value, int32_t type, const CStackInstruction* instruction, bool is_null,
                       bool no_row)
    : Type(type), IsNull(is_null), NoRow(no_row), Instruction(instruction) {
  if (value == nullptr) return;
  if (type == kTypeBool) {
    value_ = Load<uint8_t>(value) != 0 ? 1 : 0;
    return;
  }
  if (is_null || no_row) return;
  switch (type) {
    case kTypeUInt8:
      value_ = Load<uint8_t>(value);
      Type = kTypeInt64;
      break;
    case kTypeUInt16:
      value_ = Load<uint16_t>(value);
      Type = kTypeInt64;
      break;
    case kTypeUInt32:
      value_ = Load<uint32_t>(value);
      Type = kTypeInt64;
      break;
    case kTypeInt16:
      value_ = static_cast<uint64_t>(static_cast<int64_t>(Load<int16_t>(value)));
      Type = kTypeInt64;
      break;
    case kTypeInt32:
      value_ = static_cast<uint64_t>(static_cast<int64_t>(Load<int32_t>(value)));
      Type = kTypeInt64;
      break;
    case kTypeInt64:
    case kTypeDateTime:
    case kTypeDouble:
      value_ = Load<uint64_t>(value);
      break;
    case kTypeFloat:
      value_ = std::bit_cast<uint64_t>(static_cast<double>(Load<float>(value)));
      Type = kTypeDouble;
      break;
    case kTypeString: {
      const auto* units = static_cast<const uint8_t*>(value);
      for (char16_t unit; (unit = Load<char16_t>(units)) != 0; units += sizeof(char16_t)) Text.push_back(unit);
      HasText = true;
      break;
    }
    case kTypeVector:
      CopyVector(static_cast<const uint8_t*>(value));
      break;
    default:  // BLOB
      break;
  }
}

CStackItem::CStackItem(std::u16string text, const CStackInstruction* instruction)
    : Type(kTypeString), IsNull(false), NoRow(false), HasText(true), Text(std::move(text)), Instruction(instruction) {}

CStackItem CStackItem::Bool(bool value, bool no_row) {
  const uint8_t byte = value ? 1 : 0;
  return CStackItem(&byte, kTypeBool, nullptr, false, no_row);
}

CStackItem CStackItem::Int64(int64_t value) {
  return CStackItem(&value, kTypeInt64);
}

CStackItem CStackItem::Double(double value) {
  return CStackItem(&value, kTypeDouble);
}

CStackItem CStackItem::DateTime(int64_t file_time) {
  return CStackItem(&file_time, kTypeDateTime);
}

CStackItem::CStackItem(const CStackItem& other)
    : Type(other.Type),
      IsNull(other.IsNull),
      NoRow(other.NoRow),
      HasText(other.HasText),
      Text(other.Text),
      Instruction(other.Instruction),
      value_(other.value_) {
  if (other.vector_) CopyVector(other.vector_.get());
}

CStackItem& CStackItem::operator=(const CStackItem& other) {
  if (this != &other) *this = CStackItem(other);
  return *this;
}

void CStackItem::CopyVector(const uint8_t* source) {
  const size_t size = size_t{Load<uint32_t>(source)} * sizeof(int64_t) + sizeof(uint32_t);
  auto* block = static_cast<uint8_t*>(std::malloc(size));
  if (block == nullptr) ThrowOutOfMemory(size, "CStackItem::CStackItem");
  std::memcpy(block, source, size);
  vector_.reset(block);
}

uint32_t CStackItem::VectorCount() const {
  return vector_ ? Load<uint32_t>(vector_.get()) : 0;
}

int64_t CStackItem::VectorElement(uint32_t index) const {
  return Load<int64_t>(vector_.get() + sizeof(uint32_t) + size_t{index} * sizeof(int64_t));
}

}  // namespace Zantor::Sql
