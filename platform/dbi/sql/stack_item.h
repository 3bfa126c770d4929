#pragma once

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// The values a stack program computes with. An item that carries a value
// holds INT64 for every integer type and DOUBLE for FLOAT; the 8-byte value is
// a BOOL in its first byte, an INT64, the bits of a DOUBLE or a DATETIME file
// time (100-ns units since 1601, UTC or local as pushed). A VECTOR owns a block
// of a uint32 count and that many int64 elements.

namespace Zantor::Sql {

struct CStackInstruction;

class CStackItem {
 public:
  // From a raw value of `type` at `value` (stored forms of field_def.h; STRING
  // a zero-terminated UTF-16 text). The value is copied only when neither flag
  // is set, a BOOL always when given. A VECTOR block that cannot be allocated
  // raises the out-of-memory exception "CStackItem::CStackItem".
  CStackItem(const void* value, int32_t type, const CStackInstruction* instruction = nullptr, bool is_null = false,
             bool no_row = false);
  // A STRING with text.
  CStackItem(std::u16string text, const CStackInstruction* instruction = nullptr);
  static CStackItem Bool(bool value, bool no_row = false);
  static CStackItem Int64(int64_t value);
  static CStackItem Double(double value);
  static CStackItem DateTime(int64_t file_time);

  CStackItem(const CStackItem& other);
  CStackItem& operator=(const CStackItem& other);
  CStackItem(CStackItem&&) noexcept = default;
  CStackItem& operator=(CStackItem&&) noexcept = default;
  ~CStackItem() = default;

  bool BoolValue() const { return (value_ & 0xFF) != 0; }
  int64_t Int64Value() const { return static_cast<int64_t>(value_); }
  double DoubleValue() const { return std::bit_cast<double>(value_); }
  uint32_t VectorCount() const;
  int64_t VectorElement(uint32_t index) const;
  const uint8_t* VectorData() const { return vector_.get(); }

  int32_t Type;
  bool IsNull;
  bool NoRow;
  bool HasText = false;
  std::u16string Text;
  const CStackInstruction* Instruction;

 private:
  struct FreeBlock {
    void operator()(uint8_t* block) const { std::free(block); }
  };
  void CopyVector(const uint8_t* source);

  std::unique_ptr<uint8_t, FreeBlock> vector_;
  uint64_t value_ = 0;
};

// The statement's evaluation stack; the top is the back.
using CStackItems = std::vector<CStackItem>;

}  // namespace Zantor::Sql
