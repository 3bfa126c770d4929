#include "framework/base/registry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "framework/base/text_convert.h"

namespace Zantor {

namespace {

constexpr uint32_t kReadAccess = kKeyQueryValue;
constexpr uint32_t kWriteAccess = kKeyQueryValue | kKeySetValue;

std::string Narrow(std::u16string_view text) {
  return WideToUtf8(text);
}

std::string JoinPath(std::string_view parent, std::string_view sub) {
  if (parent.empty()) return std::string(sub);
  if (sub.empty()) return std::string(parent);
  std::string path(parent);
  path += '\\';
  path += sub;
  return path;
}

uint32_t LittleEndian32(const std::string& data) {
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(data[i]);
  return value;
}

uint32_t BigEndian32(const std::string& data) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = (value << 8) | static_cast<uint8_t>(data[i]);
  return value;
}

int64_t LittleEndian64(const std::string& data) {
  uint64_t value = 0;
  for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(data[i]);
  return static_cast<int64_t>(value);
}

std::string Bytes(uint64_t value, size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

template <typename Char>
bool ParseDecimalText(std::basic_string_view<Char> text, int32_t& out) {
  size_t at = 0;
  while (at < text.size() && text[at] >= 1 && text[at] <= 32) ++at;
  if (at == text.size()) return false;
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') {
    negative = text[at] == '-';
    ++at;
  }
  if (at == text.size()) return false;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    const Char c = text[at];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    if (value > int64_t{1} << 31) return false;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return false;
  out = static_cast<int32_t>(value);
  return true;
}

bool WriteValue(const compat::RegistryKey& key, std::string_view name, compat::RegistryType type,
                std::string data) {
  compat::RegistryValue value;
  value.type = type;
  value.data = std::move(data);
  return key.WriteValue(name, value) == compat::RegistryStatus::kOk;
}

// Integer write in the representation an existing value has.
bool WriteIntegerValue(const TRegKey& key, std::string_view name, int32_t value) {
  if (!key.IsOpen()) return false;
  std::string data;
  switch (key.Query(name, data)) {
    case kRegSz:
    case kRegExpandSz:
      return key.SetString(name, std::to_string(value));
    case kRegBinary:
      return key.SetBinary(name, static_cast<uint32_t>(value));
    case kRegQword:
      return key.SetQword(name, static_cast<uint64_t>(static_cast<int64_t>(value)));
    default:
      return key.SetDword(name, static_cast<uint32_t>(value));
  }
}

}  // namespace

uint32_t ApplyRegistryView(uint32_t access) {
  return (access & kKeyViewMask) ? access : access | kKeyWow64_64Key;
}

RegistryHandle RegistryHandle::Root(RegistryRoot root) {
  RegistryHandle handle;
  compat::RegistryKey::Open(root, "", &handle.key);
  handle.predefined = true;
  return handle;
}

RegistryHandle OpenOrCreateKey(const RegistryHandle& parent, std::string_view sub_key, uint32_t /*access*/,
                               bool create) {
  RegistryHandle handle;
  if (!parent) return handle;
  if (sub_key.empty()) return RegistryHandle{parent.key, false};
  if (create) {
    parent.key.CreateSubKey(sub_key, &handle.key);
  } else {
    parent.key.OpenSubKey(sub_key, &handle.key);
  }
  return handle;
}

RegistryHandle OpenOrCreateKey(const RegistryHandle& parent, std::u16string_view sub_key, uint32_t access,
                               bool create) {
  return OpenOrCreateKey(parent, std::string_view(Narrow(sub_key)), access, create);
}

std::string ExpandEnvironmentString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 256);
  size_t at = 0;
  while (at < text.size()) {
    const size_t open = text.find('%', at);
    if (open == std::string_view::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(at, open - at));
    const std::string name(text.substr(open + 1, close - open - 1));
    const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value != nullptr) {
      out += value;
    } else {
      out.append(text.substr(open, close - open + 1));
    }
    at = close + 1;
  }
  out.append(text.substr(std::min(at, text.size())));
  return out;
}

std::u16string ExpandEnvironmentString(std::u16string_view text) {
  return Utf8ToWide(ExpandEnvironmentString(std::string_view(Narrow(text))));
}

bool ParseDecimal(std::string_view text, int32_t& out) {
  return ParseDecimalText(text, out);
}

bool ParseDecimal(std::u16string_view text, int32_t& out) {
  return ParseDecimalText(text, out);
}

TRegKey::TRegKey(const RegistryHandle& parent, std::string_view sub_key, uint32_t parent_access, bool write) {
  Open(parent, sub_key, parent_access, write);
}

TRegKey::TRegKey(const RegistryHandle& parent, std::u16string_view sub_key, uint32_t parent_access,
                 bool write) {
  Open(parent, Narrow(sub_key), parent_access, write);
}

void TRegKey::Open(const RegistryHandle& parent, std::string_view sub_key, uint32_t parent_access,
                   bool write) {
  const uint32_t view = parent_access & kKeyViewMask;
  access_ = ApplyRegistryView((write ? kWriteAccess : kReadAccess) | view);
  const uint32_t needed = access_ & ~kKeyViewMask;
  if (sub_key.empty() && parent && (parent_access & needed) == needed) {
    borrowed_ = true;
    key_ = parent;
    return;
  }
  key_ = OpenOrCreateKey(parent, sub_key, access_, write);
}

uint32_t TRegKey::Query(std::string_view name, std::string& data) const {
  data.clear();
  if (!key_) return 0;
  compat::RegistryValue value;
  if (key_.key.QueryValue(name, &value) != compat::RegistryStatus::kOk) return 0;
  data = std::move(value.data);
  const auto type = static_cast<uint32_t>(value.type);
  if (type == kRegSz || type == kRegExpandSz) {
    if (!data.empty() && data.back() == '\0') data.pop_back();
  } else if (type == kRegMultiSz) {
    const size_t n = data.size();
    if (n >= 2 && data[n - 1] == '\0' && data[n - 2] == '\0') {
      data.pop_back();
    } else if (n == 0 || data[n - 1] != '\0') {
      data.push_back('\0');
    }
  }
  return type == kRegNone ? 0 : type;
}

bool TRegKey::SetDword(std::string_view name, uint32_t value) const {
  return key_ && WriteValue(key_.key, name, compat::RegistryType::kDword, Bytes(value, 4));
}

bool TRegKey::SetQword(std::string_view name, uint64_t value) const {
  return key_ && WriteValue(key_.key, name, compat::RegistryType::kQword, Bytes(value, 8));
}

bool TRegKey::SetBinary(std::string_view name, uint32_t value) const {
  return key_ && WriteValue(key_.key, name, compat::RegistryType::kBinary, Bytes(value, 4));
}

bool TRegKey::SetString(std::string_view name, std::string_view text) const {
  return key_ && key_.key.WriteString(name, text) == compat::RegistryStatus::kOk;
}

bool TRegKey::EnumValueNames(std::vector<std::string>& names) const {
  names.clear();
  if (!key_) return false;
  std::vector<compat::RegistryValue> values;
  if (key_.key.EnumValues(&values) != compat::RegistryStatus::kOk) return false;
  for (compat::RegistryValue& value : values) names.push_back(std::move(value.name));
  return true;
}

uint32_t RegistryValueToInteger(uint32_t type, const std::string& data, int32_t& out) {
  switch (type) {
    case kRegSz:
      return ParseDecimal(std::string_view(data), out) ? type : 0;
    case kRegExpandSz:
      return ParseDecimal(std::string_view(ExpandEnvironmentString(data)), out) ? type : 0;
    case kRegBinary:
    case kRegDword:
      if (data.size() != 4) return 0;
      out = static_cast<int32_t>(LittleEndian32(data));
      return type;
    case kRegDwordBigEndian:
      if (data.size() != 4) return 0;
      out = static_cast<int32_t>(BigEndian32(data));
      return type;
    case kRegQword: {
      if (data.size() != 8) return 0;
      const int64_t value = LittleEndian64(data);
      if (value < INT32_MIN || value > INT32_MAX) return 0;
      out = static_cast<int32_t>(value);
      return type;
    }
    default:
      return 0;
  }
}

uint32_t RegistryValueToString(uint32_t type, const std::string& data, std::string& out) {
  switch (type) {
    case kRegSz:
    case kRegMultiSz:
      out = data;
      return type;
    case kRegExpandSz:
      out = ExpandEnvironmentString(data);
      return type;
    case kRegDword:
      if (data.size() != 4) return 0;
      out = std::to_string(LittleEndian32(data));
      return type;
    case kRegDwordBigEndian:
      if (data.size() != 4) return 0;
      out = std::to_string(BigEndian32(data));
      return type;
    case kRegQword:
      if (data.size() != 8) return 0;
      out = std::to_string(LittleEndian64(data));
      return type;
    default:
      return 0;
  }
}

TWindowsRegistry::TWindowsRegistry(std::u16string_view sub_key)
    : TWindowsRegistry(kLocalMachine, sub_key, kKeyQueryValue | kKeyWow64_64Key) {}

TWindowsRegistry::TWindowsRegistry(RegistryRoot root, std::u16string_view sub_key, uint32_t access, bool create)
    : TWindowsRegistry(root, std::string_view(Narrow(sub_key)), access, create) {}

TWindowsRegistry::TWindowsRegistry(RegistryRoot root, std::string_view sub_key, uint32_t access, bool create)
    : access_(ApplyRegistryView(access)) {
  key_ = OpenOrCreateKey(RegistryHandle::Root(root), sub_key, access_, create);
}

TWindowsRegistry::TWindowsRegistry(RegistryRoot root, uint32_t access)
    : access_(ApplyRegistryView(access)), key_(RegistryHandle::Root(root)) {}

bool TWindowsRegistry::KeyExists(std::u16string_view sub_key) const {
  return TRegKey(key_, sub_key, access_, false).IsOpen();
}

uint32_t TWindowsRegistry::ReadInteger(std::string_view sub_key, std::string_view name, int32_t& out,
                                       int32_t def) const {
  TRegKey key(key_, sub_key, access_, false);
  std::string data;
  const uint32_t type = RegistryValueToInteger(key.Query(name, data), data, out);
  if (type == 0) out = def;
  return type;
}

uint32_t TWindowsRegistry::ReadInteger(std::u16string_view sub_key, std::u16string_view name, int32_t& out,
                                       int32_t def) const {
  return ReadInteger(std::string_view(Narrow(sub_key)), std::string_view(Narrow(name)), out, def);
}

uint32_t TWindowsRegistry::ReadBool(std::string_view sub_key, std::string_view name, bool& out, bool def) const {
  int32_t value = 0;
  const uint32_t type = ReadInteger(sub_key, name, value, 0);
  out = type == 0 ? def : value != 0;
  return type;
}

uint32_t TWindowsRegistry::ReadBool(std::u16string_view sub_key, std::u16string_view name, bool& out,
                                    bool def) const {
  return ReadBool(std::string_view(Narrow(sub_key)), std::string_view(Narrow(name)), out, def);
}

uint32_t TWindowsRegistry::ReadString(std::string_view sub_key, std::string_view name, std::string& out) const {
  TRegKey key(key_, sub_key, access_, false);
  std::string data;
  const uint32_t type = RegistryValueToString(key.Query(name, data), data, out);
  if (type == 0) out.clear();
  return type;
}

uint32_t TWindowsRegistry::ReadString(std::u16string_view sub_key, std::u16string_view name, std::u16string& out,
                                      std::u16string_view def) const {
  std::string text;
  const uint32_t type = ReadString(std::string_view(Narrow(sub_key)), std::string_view(Narrow(name)), text);
  out = type == 0 ? std::u16string(def) : Utf8ToWide(text);
  return type;
}

uint32_t TWindowsRegistry::ReadString(std::u16string_view name, std::u16string& out,
                                      std::u16string_view def) const {
  return ReadString(std::u16string_view(), name, out, def);
}

bool TWindowsRegistry::WriteInteger(std::string_view sub_key, std::string_view name, int32_t value) const {
  return WriteIntegerValue(TRegKey(key_, sub_key, access_, true), name, value);
}

bool TWindowsRegistry::WriteInteger(std::u16string_view sub_key, std::u16string_view name, int32_t value) const {
  return WriteInteger(std::string_view(Narrow(sub_key)), std::string_view(Narrow(name)), value);
}

bool TWindowsRegistry::WriteString(std::string_view sub_key, std::string_view name, std::string_view text) const {
  return TRegKey(key_, sub_key, access_, true).SetString(name, text);
}

bool TWindowsRegistry::WriteWideString(std::u16string_view sub_key, std::u16string_view name,
                                       std::u16string_view text) const {
  return TRegKey(key_, sub_key, access_, true).SetString(Narrow(name), Narrow(text));
}

bool TWindowsRegistry::DeleteValue(std::string_view sub_key, std::string_view name) const {
  const TRegKey key(key_, sub_key, access_, false);
  return key.IsOpen() && key.Handle().key.DeleteValue(name) == compat::RegistryStatus::kOk;
}

bool TWindowsRegistry::DeleteKey(std::string_view sub_key, int32_t mode) const {
  if (!key_ || sub_key.empty()) return false;
  compat::RegistryKey key;
  if (key_.key.OpenSubKey(sub_key, &key) != compat::RegistryStatus::kOk) return false;
  if (mode == 1 || mode == 2) {
    std::vector<std::string> keys;
    if (key.EnumSubKeys(&keys) != compat::RegistryStatus::kOk || !keys.empty()) return false;
    std::vector<compat::RegistryValue> values;
    if (mode == 2 && (key.EnumValues(&values) != compat::RegistryStatus::kOk || !values.empty())) return false;
  }
  return key_.key.DeleteSubKeyTree(sub_key) == compat::RegistryStatus::kOk;
}

RegistryKey::RegistryKey(std::string_view path, uint32_t access) : RegistryKey(kLocalMachine, path, access) {}

RegistryKey::RegistryKey(RegistryRoot root, std::string_view path, uint32_t access)
    : root_(root), path_(path), registry_(root, path, access) {}

void RegistryKey::Close() {
  registry_.Close();
}

bool RegistryKey::ReadInteger(const char* sub_key, const char* name, int32_t& out, int32_t def) const {
  return registry_.ReadInteger(std::string_view(sub_key ? sub_key : ""), std::string_view(name ? name : ""), out,
                               def) != 0;
}

bool RegistryKey::ReadNumber(const char* sub_key, const char* name, int32_t& out, int32_t def) const {
  return ReadInteger(sub_key, name, out, def);
}

bool RegistryKey::ReadBool(const char* sub_key, const char* name, bool& out, bool def) const {
  return registry_.ReadBool(std::string_view(sub_key ? sub_key : ""), std::string_view(name ? name : ""), out,
                            def) != 0;
}

bool RegistryKey::WriteInteger(const char* sub_key, const char* name, int32_t value) const {
  const TWindowsRegistry target(root_, std::string_view(JoinPath(path_, sub_key ? sub_key : "")),
                                kKeyWrite | (registry_.Access() & kKeyViewMask), true);
  return target.WriteInteger(std::string_view(), std::string_view(name ? name : ""), value);
}

int32_t ReadRegistryInteger(RegistryRoot root, std::string_view path, uint32_t access, std::string_view name,
                            int32_t def) {
  int32_t value = def;
  TWindowsRegistry(root, path, access).ReadInteger(std::string_view(), name, value, def);
  return value;
}

}  // namespace Zantor
