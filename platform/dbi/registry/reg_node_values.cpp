// Typed reads and writes of TPlxRegNode.
#include <algorithm>
#include <cstring>

#include "framework/base/text_convert.h"
#include "platform/dbi/registry/reg_node.h"
#include "platform/dbi/registry/reg_name.h"
#include "platform/dbi/registry/registry_error.h"
#include "platform/dbi/registry/var_size_value.h"

namespace Zantor {

namespace {

constexpr uint64_t kMillisecondsMask = (uint64_t(1) << 48) - 1;

uint32_t Slot32(const TPlxRegBase* value) {
  return static_cast<const TPlxRegValue32*>(value)->slot;
}
uint64_t Slot64(const TPlxRegBase* value) {
  return static_cast<const TPlxRegValue64*>(value)->slot;
}

[[noreturn]] void CastError(const TPlxRegBase* value, TPlxRegNodeType requested) {
  RaiseCastError(NodeTypeName(value->Type()), NodeTypeName(requested));
}

// The value when it has the type; else the cast error.
const TPlxRegBase* Only(const TPlxRegBase* value, TPlxRegNodeType type) {
  if (value->Type() != type) CastError(value, type);
  return value;
}

// ntInt8 to ntGenerator as a sign-extended 64-bit number.
bool StoredInteger(const TPlxRegBase* value, int64_t* out) {
  switch (value->Type()) {
    case ntInt8:
      *out = static_cast<int8_t>(Slot32(value));
      return true;
    case ntInt16:
      *out = static_cast<int16_t>(Slot32(value));
      return true;
    case ntInt32:
      *out = static_cast<int32_t>(Slot32(value));
      return true;
    case ntInt64:
    case ntGenerator:
      *out = static_cast<int64_t>(Slot64(value));
      return true;
    default:
      return false;
  }
}

// Every integer type, the low bits kept.
template <typename T>
T ReadInteger(const TPlxRegBase* value, TPlxRegNodeType requested) {
  int64_t number = 0;
  if (!StoredInteger(value, &number)) CastError(value, requested);
  return static_cast<T>(number);
}

double ReadReal(const TPlxRegBase* value, TPlxRegNodeType requested) {
  int64_t number = 0;
  if (StoredInteger(value, &number)) return static_cast<double>(number);
  if (value->Type() == ntFloat) {
    float f;
    const uint32_t bits = Slot32(value);
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  if (value->Type() == ntDouble) {
    double d;
    const uint64_t bits = Slot64(value);
    std::memcpy(&d, &bits, sizeof d);
    return d;
  }
  CastError(value, requested);
}

// Floating inequality: a NaN always differs, -0 equals +0.
template <typename Real, typename Slot>
bool RealsDiffer(Slot stored_bits, Slot given_bits) {
  static_assert(sizeof(Real) == sizeof(Slot));
  Real stored;
  Real given;
  std::memcpy(&stored, &stored_bits, sizeof stored);
  std::memcpy(&given, &given_bits, sizeof given);
  return !(stored == given);
}

template <typename T>
uint64_t Bits(T value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof value);
  return bits;
}

}  // namespace

// Reads ---------------------------------------------------------------------

bool TPlxRegNode::ReadBool(const char* name, const bool* def, bool* absent) const {
  return ReadTyped(name, def, absent, [](const TPlxRegBase* v) { return (Slot32(Only(v, ntBool)) & 0xFF) != 0; });
}

int8_t TPlxRegNode::ReadInt8(const char* name, const int8_t* def, bool* absent) const {
  return ReadTyped(name, def, absent, [](const TPlxRegBase* v) { return ReadInteger<int8_t>(v, ntInt8); });
}

int16_t TPlxRegNode::ReadInt16(const char* name, const int16_t* def, bool* absent) const {
  return ReadTyped(name, def, absent, [](const TPlxRegBase* v) { return ReadInteger<int16_t>(v, ntInt16); });
}

int32_t TPlxRegNode::ReadInt32(const char* name, const int32_t* def, bool* absent) const {
  return ReadTyped(name, def, absent, [](const TPlxRegBase* v) { return ReadInteger<int32_t>(v, ntInt32); });
}

int64_t TPlxRegNode::ReadInt64(const char* name, const int64_t* def, bool* absent) const {
  return ReadTyped(name, def, absent, [](const TPlxRegBase* v) { return ReadInteger<int64_t>(v, ntInt64); });
}

uint64_t TPlxRegNode::ReadFileTime(const char* name, const uint64_t* def, bool* absent) const {
  return ReadTyped(name, def, absent, [](const TPlxRegBase* v) { return Slot64(Only(v, ntFileTime)); });
}

TZantorDateTime TPlxRegNode::ReadDateTime(const char* name, const TZantorDateTime* def, bool* absent) const {
  return ReadTyped(name, def, absent, [](const TPlxRegBase* v) {
    const uint64_t bits = Slot64(Only(v, ntDateTime));
    return TZantorDateTime(static_cast<int64_t>(bits & kMillisecondsMask), static_cast<int16_t>(bits >> 48));
  });
}

float TPlxRegNode::ReadFloat(const char* name, const float* def, bool* absent) const {
  return ReadTyped(name, def, absent,
                   [](const TPlxRegBase* v) { return static_cast<float>(ReadReal(v, ntFloat)); });
}

double TPlxRegNode::ReadDouble(const char* name, const double* def, bool* absent) const {
  return ReadTyped(name, def, absent, [](const TPlxRegBase* v) { return ReadReal(v, ntDouble); });
}

void TPlxRegNode::ReadString(const char* name, std::string& out, const std::string* def, bool* absent) const {
  const TPlxRegBase* value = FindValue(name, def != nullptr, absent);
  if (value == nullptr) {
    out = *def;
    return;
  }
  if (value->Type() != ntString && value->Type() != ntBytes) CastError(value, ntString);
  const TPlxRegVarSizeData* data = AsVarSize(value);
  out.assign(reinterpret_cast<const char*>(data->Data()), data->Size());
}

std::u16string TPlxRegNode::ReadWideStringValue(const char* name, const std::u16string* def, bool* absent) const {
  const TPlxRegBase* value = FindValue(name, def != nullptr, absent);
  if (value == nullptr) return *def;
  const TPlxRegVarSizeData* data = AsVarSize(value);
  const auto* bytes = data != nullptr ? reinterpret_cast<const char*>(data->Data()) : nullptr;
  switch (value->Type()) {
    case ntString:
    case ntBytes:
      return AnsiToWide(std::string_view(bytes, data->Size()));
    case ntWideString:
    case ntWords: {
      std::u16string out(data->Size() / 2, u'\0');
      if (!out.empty()) std::memcpy(out.data(), bytes, out.size() * 2);
      return out;
    }
    default:
      CastError(value, ntWideString);
  }
}

uint32_t TPlxRegNode::ReadBytes(const char* name, void* buffer, uint32_t size) const {
  const TPlxRegBase* value = FindValue(name, false);
  const TPlxRegVarSizeData* data = AsVarSize(value);
  if (data == nullptr) CastError(value, ntBytes);
  const uint32_t count = std::min(size, data->Size());
  if (count > 0) std::memcpy(buffer, data->Data(), count);
  return count;
}

uint32_t TPlxRegNode::ReadWords(const char* name, uint16_t* buffer, uint32_t count) const {
  const TPlxRegBase* value = FindValue(name, false);
  if (value->Type() != ntWideString && value->Type() != ntWords) CastError(value, ntWords);
  const TPlxRegVarSizeData* data = AsVarSize(value);
  const uint64_t bytes = std::min<uint64_t>(uint64_t(count) * 2, data->Size());
  if (bytes > 0) std::memcpy(buffer, data->Data(), bytes);
  return static_cast<uint32_t>(bytes / 2);
}

TPlxRegNode* TPlxRegNode::ReadLink(const char* name, TPlxRegNode* const* def, bool* absent) const {
  const TPlxRegBase* value = FindValue(name, def != nullptr, absent);
  if (value == nullptr) return *def;
  if (!IsLinkType(value->Type())) RaiseCastError(NodeTypeName(value->Type()), kAnyLinkTypeName);
  return ResolveLinkByGuid(static_cast<const TPlxRegLink*>(value));
}

void TPlxRegNode::ReadVariant(const char* name, TPlxRegVariant& out, const TPlxRegVariant* def, bool* absent) const {
  const TPlxRegBase* value = FindValue(name, def != nullptr, absent);
  if (value == nullptr) {
    out = *def;
    return;
  }
  value->ValueAsVariant(out);
}

int64_t TPlxRegNode::ReadGenerator(const char* name, bool increment, const int64_t* initial, bool* absent) {
  TPlxRegBase* value = FindValue(name, initial != nullptr || increment, absent);
  if (value == nullptr) {
    value = WritableOrRaise(name, ntGenerator);
    static_cast<TPlxRegValue64*>(value)->slot = initial != nullptr ? static_cast<uint64_t>(*initial) : 0;
  } else if (value->Type() != ntGenerator) {
    CastError(value, ntGenerator);
  }
  uint64_t& slot = static_cast<TPlxRegValue64*>(value)->slot;
  const int64_t current = static_cast<int64_t>(slot);
  if (increment) {
    SetModified();
    slot = slot + 1;
  }
  return current;
}

// Writes --------------------------------------------------------------------

TPlxRegBase* TPlxRegNode::WritableValue(const char* name, TPlxRegNodeType type, bool* created) {
  int32_t index = 0;
  if (created) *created = false;
  if (TPlxRegBase* value = FindValueItem(name, &index)) {
    if (value->Type() == type) return value;
    values_.Delete(index);
    TPlxRegDestroyValue(value);
  }
  if (FindSubNodeItem(name, &index) != nullptr) return nullptr;
  Zantor::CheckName(name);  // raises, unlike TPlxRegBase::CheckName
  TPlxRegBase* value = TPlxRegNewValue(type, name);
  InsertValue(value);
  SetModified();
  if (created) *created = true;
  return value;
}

TPlxRegBase* TPlxRegNode::WritableOrRaise(const char* name, TPlxRegNodeType type, bool* created) {
  TPlxRegBase* value = WritableValue(name, type, created);
  if (value == nullptr) throw EMrvRegistry(kTextValueNameTaken, kRegistryNameTaken);
  return value;
}

void TPlxRegNode::StoreSlot32(const char* name, TPlxRegNodeType type, uint32_t bits) {
  bool created = false;
  auto* value = static_cast<TPlxRegValue32*>(WritableOrRaise(name, type, &created));
  const bool changed = type == ntFloat ? RealsDiffer<float>(value->slot, bits) : value->slot != bits;
  // A new value takes every bit (-0.0 is not lost to the comparison).
  if (!changed && !created) return;
  value->slot = bits;
  SetModified();
}

void TPlxRegNode::StoreSlot64(const char* name, TPlxRegNodeType type, uint64_t bits) {
  bool created = false;
  auto* value = static_cast<TPlxRegValue64*>(WritableOrRaise(name, type, &created));
  bool changed = value->slot != bits;
  if (type == ntDateTime) {
    changed = (value->slot & kMillisecondsMask) != (bits & kMillisecondsMask);
  } else if (type == ntDouble) {
    changed = RealsDiffer<double>(value->slot, bits);
  }
  // A new value takes every bit (a date's bias, -0.0).
  if (!changed && !created) return;
  value->slot = bits;
  SetModified();
}

void TPlxRegNode::StoreVarSize(const char* name, TPlxRegNodeType type, const void* data, uint32_t size) {
  if (AsVarSize(WritableOrRaise(name, type))->Write(data, size)) SetModified();
}

void TPlxRegNode::WriteBool(const char* name, bool value) {
  StoreSlot32(name, ntBool, value ? 1 : 0);
}

void TPlxRegNode::WriteInt8(const char* name, int8_t value) {
  StoreSlot32(name, ntInt8, static_cast<uint8_t>(value));
}

void TPlxRegNode::WriteInt16(const char* name, int16_t value) {
  StoreSlot32(name, ntInt16, static_cast<uint16_t>(value));
}

void TPlxRegNode::WriteInt32(const char* name, int32_t value) {
  StoreSlot32(name, ntInt32, static_cast<uint32_t>(value));
}

void TPlxRegNode::WriteInt64(const char* name, int64_t value) {
  StoreSlot64(name, ntInt64, static_cast<uint64_t>(value));
}

void TPlxRegNode::WriteGenerator(const char* name, int64_t value) {
  StoreSlot64(name, ntGenerator, static_cast<uint64_t>(value));
}

void TPlxRegNode::WriteFileTime(const char* name, uint64_t value) {
  StoreSlot64(name, ntFileTime, value);
}

void TPlxRegNode::WriteDateTime(const char* name, const TZantorDateTime& value) {
  StoreSlot64(name, ntDateTime, value.UTCMilliseconds() | uint64_t(static_cast<uint16_t>(value.Bias())) << 48);
}

void TPlxRegNode::WriteFloat(const char* name, float value) {
  StoreSlot32(name, ntFloat, static_cast<uint32_t>(Bits(value)));
}

void TPlxRegNode::WriteDouble(const char* name, double value) {
  StoreSlot64(name, ntDouble, Bits(value));
}

void TPlxRegNode::WriteString(const char* name, const char* text, int32_t length) {
  if (text == nullptr) length = 0;
  if (length < 0) length = static_cast<int32_t>(std::strlen(text));
  StoreVarSize(name, ntString, text, static_cast<uint32_t>(length));
}

void TPlxRegNode::WriteWideString(const char* name, const char16_t* text, int32_t count) {
  if (text == nullptr) count = 0;
  if (count < 0) count = static_cast<int32_t>(std::char_traits<char16_t>::length(text));
  StoreVarSize(name, ntWideString, text, static_cast<uint32_t>(count) * 2);
}

void TPlxRegNode::WriteBytes(const char* name, const void* data, uint32_t size, int32_t type) {
  if (type != ntString && type != ntBytes) {
    throw EMrvRegistry("TPlxRegNode::WriteBytes: Invalid node type.", kRegistryInvalidType);
  }
  StoreVarSize(name, static_cast<TPlxRegNodeType>(type), data, size);
}

void TPlxRegNode::WriteWords(const char* name, const uint16_t* data, uint32_t count, int32_t type) {
  if (type != ntWideString && type != ntWords) {
    throw EMrvRegistry("TPlxRegNode::WriteWords: Invalid node type.", kRegistryInvalidType);
  }
  StoreVarSize(name, static_cast<TPlxRegNodeType>(type), data, count * 2);
}

void TPlxRegNode::WriteVariant(const char* name, const TPlxRegVariant& value) {
  const auto type = static_cast<TPlxRegNodeType>(value.type);
  switch (value.type) {
    case ntBool:
      StoreSlot32(name, type, value.bool_value);
      return;
    case ntInt8:
      StoreSlot32(name, type, static_cast<uint8_t>(value.int8_value));
      return;
    case ntInt16:
      StoreSlot32(name, type, static_cast<uint16_t>(value.int16_value));
      return;
    case ntInt32:
    case ntFloat:
      StoreSlot32(name, type, static_cast<uint32_t>(value.int32_value));
      return;
    case ntInt64:
    case ntGenerator:
    case ntFileTime:
    case ntDateTime:
    case ntDouble:
      StoreSlot64(name, type, static_cast<uint64_t>(value.int64_value));
      return;
    case ntString:
      WriteString(name, static_cast<const char*>(value.buffer.data), value.buffer.count);
      return;
    case ntBytes:
      WriteBytes(name, value.buffer.data, static_cast<uint32_t>(value.buffer.count), ntBytes);
      return;
    case ntWideString:
      WriteWideString(name, static_cast<const char16_t*>(value.buffer.data), value.buffer.count);
      return;
    case ntWords:
      WriteWords(name, static_cast<const uint16_t*>(value.buffer.data), static_cast<uint32_t>(value.buffer.count),
                 ntWords);
      return;
    case ntLinkPliStrictIntegrity:
    case ntLinkPliSetLinkNull:
    case ntLinkPliDeleteLink:
    case ntLinkPliDeleteNode:
      if (!WriteLink(name, type, value.node != nullptr ? &value.node->NodeGuid() : &NullLinkGuid)) {
        throw EMrvRegistry(kTextValueNameTaken, kRegistryNameTaken);
      }
      return;
    default:
      throw EMrvRegistry("TPlxRegNode::WriteVariant: Invalid node type.", kRegistryInvalidType);
  }
}

}  // namespace Zantor
