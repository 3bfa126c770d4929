#include "framework/base/value_list.h"

#include <cstring>
#include <stdexcept>

namespace Zantor {

namespace {

// Reads a tagged value of any type as narrow text.
std::string ReadName(Buffer& buffer) {
  std::string name;
  buffer.ReadString(name);
  return name;
}

}  // namespace

ValueListException::ValueListException(const std::string& message) : ZantorException(message, 0, 0) {}

void ValueList::Append(Entry&& entry) {
  if (entries_.size() >= 0xFFFFFFFFu) throw std::length_error("list<T> too long");
  entries_.push_back(std::move(entry));
}

void ValueList::Add(const std::string& name, const Variant& value) {
  Append(Entry{name, value});
}

void ValueList::Set(const std::string& name, const Variant& value) {
  for (Entry& entry : entries_) {
    if (entry.name == name) {
      entry.value = value;
      return;
    }
  }
  Add(name, value);
}

ValueList::const_iterator ValueList::Find(const std::string& name) const {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (it->name == name) return it;
  }
  return entries_.end();
}

const Variant* ValueList::FindValue(const std::string& name) const {
  const auto it = Find(name);
  return it == entries_.end() ? nullptr : &it->value;
}

Variant ValueList::Get(const std::string& name) const {
  const Variant* value = FindValue(name);
  if (value == nullptr) throw ValueListException("ValueList.Get: value not found: value name = " + name);
  return *value;
}

void ValueList::Get(const std::string& name, Buffer::PtrType& out) const {
  out.Release();
  if (!TryGetBuffer(name, out))
    throw ValueListException("ValueList.Get(name, Buffer::PtrType): value not found: value name = " + name);
}

bool ValueList::TryGetBool(const std::string& name, bool& out) const {
  const Variant* value = FindValue(name);
  if (value == nullptr) return false;
  out = value->ToBool();
  return true;
}

bool ValueList::TryGetGuid(const std::string& name, Guid& out) const {
  const Variant* value = FindValue(name);
  if (value == nullptr) return false;
  out = value->ToGuid();
  return true;
}

bool ValueList::TryGetInt32(const std::string& name, int32_t& out) const {
  const Variant* value = FindValue(name);
  if (value == nullptr) return false;
  out = value->ToInt32();
  return true;
}

bool ValueList::TryGetByte(const std::string& name, uint8_t& out) const {
  const Variant* value = FindValue(name);
  if (value == nullptr) return false;
  out = value->ToUInt8();
  return true;
}

bool ValueList::TryGetString(const std::string& name, std::string& out) const {
  const Variant* value = FindValue(name);
  if (value == nullptr) return false;
  value->ConvertToString(out);
  return true;
}

bool ValueList::TryGetBinary(const std::string& name, void* out, uint32_t size, uint32_t* length) const {
  const Variant* value = FindValue(name);
  if (value == nullptr) return false;
  const BinaryData& data = value->Get<BinaryData>();
  if (data.Size() > size) throw VariantExceptions::VariantBinaryDataException();
  if (data.Size() > 0) std::memcpy(out, data.Data(), data.Size());
  if (length != nullptr) *length = data.Size();
  return true;
}

bool ValueList::TryGetBuffer(const std::string& name, Buffer::PtrType& out) const {
  const Variant* value = FindValue(name);
  const BinaryData* data = value == nullptr ? nullptr : value->TryGet<BinaryData>();
  if (data == nullptr) return false;
  out = data->GetBuffer();
  return true;
}

void ValueList::WriteToBuffer(Buffer& buffer) const {
  buffer.AppendUInt32(kMagic);
  buffer.WriteString(name_);
  buffer.AppendUInt32(uint32_t(entries_.size()));
  for (const Entry& entry : entries_) {
    buffer.WriteString(entry.name);
    entry.value.WriteToBuffer(buffer);
  }
}

void ValueList::ReadFromBuffer(Buffer& buffer) {
  if (buffer.ReadRawUInt32() != kMagic) throw ValueListException("Wrong value list identifier");
  name_ = ReadName(buffer);
  const uint32_t count = buffer.ReadRawUInt32();
  for (uint32_t i = 0; i < count; ++i) {
    Entry entry;
    entry.name = ReadName(buffer);
    const uint8_t tag = buffer.ReadRawUInt8();
    entry.value.ReadFromBuffer(&buffer, tag);
    Append(std::move(entry));
  }
}

}  // namespace Zantor
