#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <typeinfo>

#include "framework/base/buffer.h"
#include "framework/base/date_time.h"
#include "framework/base/exception.h"
#include "framework/base/guid.h"
#include "framework/base/reference.h"
#include "framework/base/system_time.h"

// Typed values: one value of one of the stored types, its type known at run
// time through a constant operations record per type. The type code is the
// tag of the value's buffer form (buffer.h).

namespace Zantor {

namespace VariantExceptions {

// Error code 0, class value 0, message "VariantException" unless given.
class VariantException : public ZantorException {
 public:
  explicit VariantException(const std::string& message = "VariantException");
};
class VariantStringConversionException : public VariantException {
 public:
  VariantStringConversionException() = default;
};
class VariantStringToValueConversionException : public VariantException {
 public:
  explicit VariantStringToValueConversionException(const std::string& message) : VariantException(message) {}
};
class VariantInvalidTypeException : public VariantException {
 public:
  VariantInvalidTypeException() = default;
};
class VariantBinaryDataException : public VariantException {
 public:
  VariantBinaryDataException() = default;
};

}  // namespace VariantExceptions

// Read and write of a value's stream form; a short read raises.
class IVariantByteStream {
 public:
  virtual void Write(const void* bytes, uint32_t count) = 0;
  virtual void Read(void* bytes, uint32_t count) = 0;

 protected:
  ~IVariantByteStream() = default;
};

// Bytes in a buffer of the pool; no buffer means no bytes. A copy gets its own buffer.
class BinaryData {
 public:
  BinaryData() = default;
  BinaryData(const void* data, uint32_t count);
  BinaryData(const BinaryData& other);
  BinaryData(BinaryData&& other) noexcept = default;
  BinaryData& operator=(const BinaryData& other);
  BinaryData& operator=(BinaryData&& other) noexcept = default;
  ~BinaryData();

  // Reuses the held buffer (cleared first) or takes one from the pool.
  void SetBytes(const void* data, uint32_t count);
  const uint8_t* Data() const { return buffer_ ? buffer_->Data() : nullptr; }
  uint32_t Size() const { return buffer_ ? buffer_->DataSize() : 0; }
  const Buffer::PtrType& GetBuffer() const { return buffer_; }

 private:
  Buffer::PtrType buffer_;
};

// A data pointer and size. An owning blob's data follow a 32-bit reference
// count in a block of their own; a non-owning one points into memory kept
// alive by someone else.
class BlobPtr {
 public:
  BlobPtr() = default;
  BlobPtr(const void* data, uint32_t size) : data_(static_cast<uint8_t*>(const_cast<void*>(data))), size_(size) {}
  BlobPtr(const BlobPtr& other);
  BlobPtr& operator=(const BlobPtr& other);
  ~BlobPtr();

  // A new owning block of the size (count 1), zero-filled.
  static BlobPtr Allocate(uint32_t size);

  uint8_t* Data() const { return data_; }
  uint32_t Size() const { return size_; }
  bool Owning() const { return owning_; }

 private:
  void ReleaseBlock();

  uint8_t* data_ = nullptr;
  uint32_t size_ = 0;
  bool owning_ = false;
};

// A counted reference to any reference-counted object. It never leaves the
// process: its buffer and stream forms carry no address.
class VariantReferencePointer {
 public:
  VariantReferencePointer() = default;
  explicit VariantReferencePointer(VirtualReferenceCountBaseClass* object) : object_(object) {}
  VirtualReferenceCountBaseClass* Get() const { return object_.Get(); }

 private:
  ReferencePointer<VirtualReferenceCountBaseClass> object_;
};

// The signed 32-bit type of code 19, distinct from int32_t (code 7).
enum class VariantLong : int32_t {};

// One constant record per stored type; each operation works on a pointer to
// the value storage.
struct VariantTypeOps {
  const std::type_info* identity;
  void (*destroy)(void* value);
  uint8_t type_code;
  void (*to_text)(const void* value, std::string& out);
  void (*from_text)(void* value, const std::string& text);
  uint32_t (*data_size)(const void* value);
  int32_t fixed_size;  // -1: variable, a uint32 count precedes the data
  void (*write_data)(const void* value, uint8_t* out);
  void (*read_data)(void* value, const uint8_t* data, uint32_t count);
  void (*read_stream)(void* value, IVariantByteStream& stream);
  void (*write_stream)(const void* value, IVariantByteStream& stream);
  void (*copy_construct)(void* target, const void* source);
};

// The record of a stored type: bool, char, unsigned char, signed char,
// int16_t, uint16_t, uint32_t, int32_t, int64_t, float, double, std::string,
// std::u16string, BinaryData, BlobPtr, FileTime, TZantorDateTime,
// VariantReferencePointer, Guid, VariantLong and uint64_t (which reports code 8).
template <class T>
const VariantTypeOps& VariantOpsOf();

class Variant {
 public:
  static constexpr size_t kStorageSize = 32;

  // Holds nothing until a value is set.
  Variant() = default;
  template <class T>
  Variant(const T& value) : ops_(&VariantOpsOf<T>()) {  // NOLINT: implicit like the value
    static_assert(sizeof(T) <= kStorageSize);
    ops_->copy_construct(storage_, &value);
  }
  Variant(const char* text) : Variant(std::string(text ? text : "")) {}                // NOLINT
  Variant(const char16_t* text) : Variant(std::u16string(text ? text : u"")) {}       // NOLINT
  Variant(const Variant& other);
  Variant& operator=(const Variant& other);
  ~Variant() { Destroy(); }

  // The same type is assigned in place; another replaces the value.
  template <class T>
  void Set(const T& value) {
    if (ops_ == &VariantOpsOf<T>()) {
      *reinterpret_cast<T*>(storage_) = value;
    } else {
      Variant other(value);
      *this = other;
    }
  }
  template <class T>
  Variant& operator=(const T& value) {
    Set(value);
    return *this;
  }
  Variant& operator=(const char* text) { return *this = Variant(text); }
  Variant& operator=(const char16_t* text) { return *this = Variant(text); }

  // The default value of the code; above 20 raises VariantInvalidTypeException.
  static Variant CreateFromTypeCode(uint32_t code);

  void Destroy();
  bool IsEmpty() const { return ops_ == nullptr; }
  // An empty variant raises VariantInvalidTypeException.
  uint8_t TypeCode() const { return Ops().type_code; }
  const VariantTypeOps& Ops() const;

  // The stored value when it has that type, else null.
  template <class T>
  const T* TryGet() const {
    return ops_ == &VariantOpsOf<T>() ? reinterpret_cast<const T*>(storage_) : nullptr;
  }
  template <class T>
  T* TryGet() {
    return ops_ == &VariantOpsOf<T>() ? reinterpret_cast<T*>(storage_) : nullptr;
  }
  // Another type raises VariantInvalidTypeException.
  template <class T>
  const T& Get() const {
    const T* value = TryGet<T>();
    if (value == nullptr) throw VariantExceptions::VariantInvalidTypeException();
    return *value;
  }

  // Tag, the count for variable-size types, the data.
  void WriteToBuffer(Buffer& buffer) const;
  // After the tag: replaces the value by one of that type read from the
  // buffer; a failure leaves the tag's default value. A null buffer does nothing.
  void ReadFromBuffer(Buffer* buffer, uint32_t tag);
  void WriteToStream(IVariantByteStream& stream) const;
  void ReadFromStream(IVariantByteStream& stream);

  // The value's own text form and its reading from text.
  void ToText(std::string& out) const;
  void FromText(const std::string& text);

  // Conversions chosen by the type code.
  void ConvertToString(std::string& out) const;
  std::string ConvertToString() const;
  std::u16string ConvertToWString(std::u16string& out) const;
  std::u16string ConvertToWString() const;
  bool ToBool() const;
  uint8_t ToUInt8() const;
  uint32_t ToUInt32() const;
  int32_t ToInt32() const;
  int64_t ToInt64() const;
  Guid ToGuid() const;

  const void* Storage() const { return storage_; }

 private:
  alignas(16) unsigned char storage_[kStorageSize];
  const VariantTypeOps* ops_ = nullptr;
};

}  // namespace Zantor
