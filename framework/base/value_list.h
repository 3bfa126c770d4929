#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/exception.h"
#include "framework/base/guid.h"
#include "framework/base/variant.h"

// Named lists of named values and their buffer form. All integers little-endian:
//
//   4 bytes   "VLIS" (0x53494C56)
//   tagged    list name, type 11
//   4 bytes   entry count, uint32
//   per entry the name as a tagged type 11 value, then the value as a tagged
//             value of its own type
//
// Nothing follows the last entry.

namespace Zantor {

// Error code 0, class value 0.
class ValueListException : public ZantorException {
 public:
  explicit ValueListException(const std::string& message);
};

class ValueList {
 public:
  static constexpr uint32_t kMagic = 0x53494C56;

  struct Entry {
    std::string name;
    Variant value;
    // The value goes first.
    ~Entry() { value.Destroy(); }
  };
  using Entries = std::list<Entry>;
  using const_iterator = Entries::const_iterator;

  explicit ValueList(std::string name = {}) : name_(std::move(name)) {}
  ValueList(const ValueList& other) = default;
  ValueList& operator=(const ValueList& other) = default;

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  uint32_t Count() const { return uint32_t(entries_.size()); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  // Removes the entries; the name stays.
  void Clear() { entries_.clear(); }

  // Appends at the end; names may repeat. A list holds at most 0xFFFFFFFF
  // entries ("list<T> too long").
  void Add(const std::string& name, const Variant& value);
  void Add(const std::string& name, const std::string& value) { Add(name, Variant(value)); }
  void Add(const std::string& name, const char* value) { Add(name, Variant(value)); }
  void Add(const std::string& name, const std::u16string& value) { Add(name, Variant(value)); }
  void Add(const std::string& name, bool value) { Add(name, Variant(value)); }
  void Add(const std::string& name, int32_t value) { Add(name, Variant(value)); }
  void Add(const std::string& name, uint32_t value) { Add(name, Variant(value)); }
  // Replaces the value of the first entry of that name, or appends one.
  void Set(const std::string& name, const Variant& value);

  // The first entry of exactly that name, or end().
  const_iterator Find(const std::string& name) const;

  // A copy of the first value of that name; a missing one raises
  // "ValueList.Get: value not found: value name = <name>".
  Variant Get(const std::string& name) const;
  // The buffer of a binary value, shared; missing or of another type: the
  // reference is cleared and "ValueList.Get(name, Buffer::PtrType): value not
  // found: value name = <name>" raised.
  void Get(const std::string& name, Buffer::PtrType& out) const;

  // True when found; the value is converted from its stored type.
  bool TryGetBool(const std::string& name, bool& out) const;
  bool TryGetGuid(const std::string& name, Guid& out) const;
  bool TryGetInt32(const std::string& name, int32_t& out) const;
  bool TryGetByte(const std::string& name, uint8_t& out) const;
  bool TryGetString(const std::string& name, std::string& out) const;
  // A binary value into at most `size` bytes: another type raises
  // VariantInvalidTypeException, a longer value VariantBinaryDataException.
  bool TryGetBinary(const std::string& name, void* out, uint32_t size, uint32_t* length) const;
  // The buffer of a binary value, shared; false when missing or of another type.
  bool TryGetBuffer(const std::string& name, Buffer::PtrType& out) const;

  void WriteToBuffer(Buffer& buffer) const;
  // Sets the name and appends the entries read; entries appended before a
  // failure stay. Another magic raises "Wrong value list identifier" with the
  // list unchanged.
  void ReadFromBuffer(Buffer& buffer);

  // Transfer settings carried with the list object, not in its buffer form.
  uint32_t CompressionFlag() const { return compression_flag_; }
  uint32_t CompressionThreshold() const { return compression_threshold_; }
  void SetCompression(uint32_t flag, uint32_t threshold) {
    compression_flag_ = flag;
    compression_threshold_ = threshold;
  }
  // True when a payload of `size` bytes carrying the list should be compressed.
  bool CompressionWanted(uint32_t size) const {
    return compression_flag_ == 1 && (size == 0 || compression_threshold_ == 0 || size >= compression_threshold_);
  }

 private:
  const Variant* FindValue(const std::string& name) const;
  void Append(Entry&& entry);

  Entries entries_;
  std::string name_;
  uint32_t compression_flag_ = 0;
  uint32_t compression_threshold_ = 0;
};

}  // namespace Zantor
