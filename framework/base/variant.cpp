#include "framework/base/variant.h"

#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "framework/base/variant_text.h"

namespace Zantor {

namespace {

using VariantExceptions::VariantInvalidTypeException;

// Stream reads of variable-size values take the bytes as they arrive, so a
// count read from outside never sizes an allocation by itself.
constexpr uint32_t kStreamChunk = 0x10000;

template <class T> constexpr uint8_t kCodeOf = 0;
template <> constexpr uint8_t kCodeOf<bool> = kVariantBool;
template <> constexpr uint8_t kCodeOf<char> = kVariantChar;
template <> constexpr uint8_t kCodeOf<unsigned char> = kVariantUInt8;
template <> constexpr uint8_t kCodeOf<signed char> = kVariantInt8;
template <> constexpr uint8_t kCodeOf<int16_t> = kVariantInt16;
template <> constexpr uint8_t kCodeOf<uint16_t> = kVariantUInt16;
template <> constexpr uint8_t kCodeOf<uint32_t> = kVariantUInt32;
template <> constexpr uint8_t kCodeOf<int32_t> = kVariantInt32;
template <> constexpr uint8_t kCodeOf<int64_t> = kVariantInt64;
template <> constexpr uint8_t kCodeOf<uint64_t> = kVariantInt64;  // written and converted as code 8
template <> constexpr uint8_t kCodeOf<float> = kVariantFloat;
template <> constexpr uint8_t kCodeOf<double> = kVariantDouble;
template <> constexpr uint8_t kCodeOf<std::string> = kVariantString;
template <> constexpr uint8_t kCodeOf<std::u16string> = kVariantWString;
template <> constexpr uint8_t kCodeOf<BinaryData> = kVariantBinaryData;
template <> constexpr uint8_t kCodeOf<BlobPtr> = kVariantBlobPtr;
template <> constexpr uint8_t kCodeOf<FileTime> = kVariantFileTime;
template <> constexpr uint8_t kCodeOf<TZantorDateTime> = kVariantDateTime;
template <> constexpr uint8_t kCodeOf<VariantReferencePointer> = kVariantReferencePointer;
template <> constexpr uint8_t kCodeOf<Guid> = kVariantGuid;
template <> constexpr uint8_t kCodeOf<VariantLong> = kVariantLong;

template <class T>
constexpr bool kVariable = std::is_same_v<T, std::string> || std::is_same_v<T, std::u16string> ||
                           std::is_same_v<T, BinaryData> || std::is_same_v<T, BlobPtr>;

[[noreturn]] void InvalidStringLength() {
  ThrowBufferException("invalid string length in buffer");
}

void CheckCount(const std::string&, uint32_t count) {
  if (count == 0) InvalidStringLength();
}
void CheckCount(const std::u16string&, uint32_t count) {
  if (count < 2 || count % 2 != 0) InvalidStringLength();
}
void CheckCount(const BinaryData&, uint32_t) {}
void CheckCount(const BlobPtr&, uint32_t) {}

uint32_t DataSize(const std::string& value) {
  if (value.size() >= 0xFFFFFFFFu) ThrowOutOfMemory(uint64_t(value.size()) + 1, "FlatMemory");
  return uint32_t(value.size() + 1);
}
uint32_t DataSize(const std::u16string& value) {
  if (value.size() >= 0x7FFFFFFFu) ThrowOutOfMemory(uint64_t(value.size()) * 2 + 2, "FlatMemory");
  return uint32_t(value.size() * 2 + 2);
}
uint32_t DataSize(const BinaryData& value) { return value.Size(); }
uint32_t DataSize(const BlobPtr& value) { return value.Size(); }

// The count's bytes of a variable-size value, read on from a stream or buffer.
void WriteVariable(const std::string& value, uint8_t* out) { std::memcpy(out, value.c_str(), value.size() + 1); }
void WriteVariable(const std::u16string& value, uint8_t* out) {
  std::memcpy(out, value.c_str(), value.size() * 2 + 2);
}
void WriteVariable(const BinaryData& value, uint8_t* out) {
  if (value.Size() > 0) std::memcpy(out, value.Data(), value.Size());
}
void WriteVariable(const BlobPtr& value, uint8_t* out) {
  if (value.Size() > 0) std::memcpy(out, value.Data(), value.Size());
}

void ReadVariable(std::string& value, const uint8_t* data, uint32_t count) {
  value.assign(reinterpret_cast<const char*>(data), count - 1);
}
void ReadVariable(std::u16string& value, const uint8_t* data, uint32_t count) {
  std::u16string read(count / 2 - 1, u'\0');
  if (!read.empty()) std::memcpy(read.data(), data, read.size() * 2);
  value.swap(read);
}
void ReadVariable(BinaryData& value, const uint8_t* data, uint32_t count) { value.SetBytes(data, count); }
// Points into the source memory without owning it.
void ReadVariable(BlobPtr& value, const uint8_t* data, uint32_t count) { value = BlobPtr(data, count); }

// A stream's copy of a blob owns its bytes.
void ReadStreamed(BlobPtr& value, const std::vector<uint8_t>& bytes) {
  BlobPtr blob = BlobPtr::Allocate(uint32_t(bytes.size()));
  if (!bytes.empty()) std::memcpy(blob.Data(), bytes.data(), bytes.size());
  value = blob;
}
template <class T>
void ReadStreamed(T& value, const std::vector<uint8_t>& bytes) {
  ReadVariable(value, bytes.data(), uint32_t(bytes.size()));
}

template <class T>
uint32_t DataSizeOf(const void* value) {
  if constexpr (kVariable<T>) {
    return DataSize(*static_cast<const T*>(value));
  } else if constexpr (std::is_same_v<T, VariantReferencePointer>) {
    return 4;
  } else {
    return sizeof(T);
  }
}

template <class T>
void WriteDataOf(const void* value, uint8_t* out) {
  if constexpr (kVariable<T>) {
    WriteVariable(*static_cast<const T*>(value), out);
  } else if constexpr (std::is_same_v<T, VariantReferencePointer>) {
    std::memset(out, 0, 4);  // no address leaves the process
  } else if constexpr (std::is_same_v<T, bool>) {
    *out = *static_cast<const bool*>(value) ? 1 : 0;
  } else {
    static_assert(std::endian::native == std::endian::little && std::is_trivially_copyable_v<T>);
    std::memcpy(out, value, sizeof(T));
  }
}

template <class T>
void ReadDataOf(void* value, const uint8_t* data, uint32_t count) {
  if constexpr (kVariable<T>) {
    T& target = *static_cast<T*>(value);
    CheckCount(target, count);
    ReadVariable(target, data, count);
  } else if constexpr (std::is_same_v<T, VariantReferencePointer>) {
    throw VariantInvalidTypeException();  // an address from elsewhere is never an object
  } else if constexpr (std::is_same_v<T, bool>) {
    *static_cast<bool*>(value) = *data != 0;
  } else {
    if (count != sizeof(T)) throw VariantInvalidTypeException();
    std::memcpy(value, data, sizeof(T));
  }
}

template <class T>
void WriteStreamOf(const void* value, IVariantByteStream& stream) {
  const uint32_t size = DataSizeOf<T>(value);
  if constexpr (kVariable<T>) stream.Write(&size, 4);
  std::vector<uint8_t> bytes(size);
  WriteDataOf<T>(value, bytes.data());
  stream.Write(bytes.data(), size);
}

template <class T>
void ReadStreamOf(void* value, IVariantByteStream& stream) {
  if constexpr (kVariable<T>) {
    uint32_t count = 0;
    stream.Read(&count, 4);
    CheckCount(*static_cast<T*>(value), count);
    std::vector<uint8_t> bytes;
    for (uint32_t done = 0; done < count;) {
      const uint32_t piece = count - done < kStreamChunk ? count - done : kStreamChunk;
      bytes.resize(size_t(done) + piece);
      stream.Read(bytes.data() + done, piece);
      done += piece;
    }
    ReadStreamed(*static_cast<T*>(value), bytes);
  } else {
    uint8_t bytes[sizeof(T) < 4 ? 4 : sizeof(T)];
    const uint32_t size = DataSizeOf<T>(value);
    stream.Read(bytes, size);
    ReadDataOf<T>(value, bytes, size);
  }
}

}  // namespace

template <class T>
const VariantTypeOps& VariantOpsOf() {
  static const VariantTypeOps ops = {
      &typeid(T),
      [](void* value) { static_cast<T*>(value)->~T(); },
      kCodeOf<T>,
      [](const void* value, std::string& out) { VariantText::ToText(*static_cast<const T*>(value), out); },
      [](void* value, const std::string& text) { VariantText::FromText(*static_cast<T*>(value), text); },
      &DataSizeOf<T>,
      kVariable<T> ? -1 : int32_t(DataSizeOf<T>(nullptr)),
      &WriteDataOf<T>,
      &ReadDataOf<T>,
      &ReadStreamOf<T>,
      &WriteStreamOf<T>,
      [](void* target, const void* source) {
        if (target != nullptr) new (target) T(*static_cast<const T*>(source));
      },
  };
  return ops;
}

template const VariantTypeOps& VariantOpsOf<bool>();
template const VariantTypeOps& VariantOpsOf<char>();
template const VariantTypeOps& VariantOpsOf<unsigned char>();
template const VariantTypeOps& VariantOpsOf<signed char>();
template const VariantTypeOps& VariantOpsOf<int16_t>();
template const VariantTypeOps& VariantOpsOf<uint16_t>();
template const VariantTypeOps& VariantOpsOf<uint32_t>();
template const VariantTypeOps& VariantOpsOf<int32_t>();
template const VariantTypeOps& VariantOpsOf<int64_t>();
template const VariantTypeOps& VariantOpsOf<uint64_t>();
template const VariantTypeOps& VariantOpsOf<float>();
template const VariantTypeOps& VariantOpsOf<double>();
template const VariantTypeOps& VariantOpsOf<std::string>();
template const VariantTypeOps& VariantOpsOf<std::u16string>();
template const VariantTypeOps& VariantOpsOf<BinaryData>();
template const VariantTypeOps& VariantOpsOf<BlobPtr>();
template const VariantTypeOps& VariantOpsOf<FileTime>();
template const VariantTypeOps& VariantOpsOf<TZantorDateTime>();
template const VariantTypeOps& VariantOpsOf<VariantReferencePointer>();
template const VariantTypeOps& VariantOpsOf<Guid>();
template const VariantTypeOps& VariantOpsOf<VariantLong>();

Variant::Variant(const Variant& other) {
  if (other.ops_ != nullptr) {
    other.ops_->copy_construct(storage_, other.storage_);
    ops_ = other.ops_;
  }
}

Variant& Variant::operator=(const Variant& other) {
  if (this == &other) return *this;
  Destroy();
  if (other.ops_ != nullptr) {
    other.ops_->copy_construct(storage_, other.storage_);
    ops_ = other.ops_;
  }
  return *this;
}

void Variant::Destroy() {
  if (ops_ == nullptr) return;
  const VariantTypeOps* ops = ops_;
  ops_ = nullptr;
  ops->destroy(storage_);
}

const VariantTypeOps& Variant::Ops() const {
  if (ops_ == nullptr) throw VariantInvalidTypeException();
  return *ops_;
}

Variant Variant::CreateFromTypeCode(uint32_t code) {
  switch (code) {
    case kVariantBool: return Variant(false);
    case kVariantChar: return Variant(char(0));
    case kVariantUInt8: return Variant(static_cast<unsigned char>(0));
    case kVariantInt8: return Variant(static_cast<signed char>(0));
    case kVariantInt16: return Variant(int16_t(0));
    case kVariantUInt16: return Variant(uint16_t(0));
    case kVariantUInt32: return Variant(uint32_t(0));
    case kVariantInt32: return Variant(int32_t(0));
    case kVariantInt64: return Variant(int64_t(0));
    case kVariantFloat: return Variant(0.0f);
    case kVariantDouble: return Variant(0.0);
    case kVariantString: return Variant(std::string());
    case kVariantWString: return Variant(std::u16string());
    case kVariantBinaryData: return Variant(BinaryData());
    case kVariantBlobPtr: return Variant(BlobPtr());
    case kVariantFileTime: return Variant(FileTime());
    case kVariantDateTime: return Variant(TZantorDateTime());
    case kVariantReferencePointer: return Variant(VariantReferencePointer());
    case kVariantGuid: return Variant(Guid());
    case kVariantLong: return Variant(VariantLong(0));
    case kVariantUInt64: return Variant(uint64_t(0));
    default: throw VariantInvalidTypeException();
  }
}

void Variant::WriteToBuffer(Buffer& buffer) const {
  const VariantTypeOps& ops = Ops();
  const uint32_t size = ops.data_size(storage_);
  const size_t header = ops.fixed_size < 0 ? 5 : 1;
  const uint32_t offset = buffer.Reserve(header + size_t(size));
  uint8_t* out = buffer.Data() + offset;
  out[0] = ops.type_code;
  if (ops.fixed_size < 0) std::memcpy(out + 1, &size, 4);
  if (size > 0) ops.write_data(storage_, out + header);
}

void Variant::ReadFromBuffer(Buffer* buffer, uint32_t tag) {
  if (buffer == nullptr) return;
  *this = CreateFromTypeCode(tag);
  const int32_t fixed = ops_->fixed_size;
  const uint32_t count = fixed < 0 ? buffer->ReadRawUInt32() : uint32_t(fixed);
  const uint32_t offset = buffer->ReadInPlace(count);
  ops_->read_data(storage_, buffer->Data() + offset, count);
}

void Variant::WriteToStream(IVariantByteStream& stream) const {
  Ops().write_stream(storage_, stream);
}

void Variant::ReadFromStream(IVariantByteStream& stream) {
  Ops().read_stream(storage_, stream);
}

void Variant::ToText(std::string& out) const {
  Ops().to_text(storage_, out);
}

void Variant::FromText(const std::string& text) {
  Ops().from_text(storage_, text);
}

}  // namespace Zantor
