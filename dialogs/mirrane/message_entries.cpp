#include "dialogs/mirrane/message_entries.h"

#include <cstring>

#include "dialogs/mirrane/export_guard.h"

namespace MrvPLC {

namespace {

// A value entry: the flag byte and, when it is set, parts(buffer), which says
// whether the parts were read whole and only then writes the value outputs.
template <class Parts>
bool ReadEntry(CInternalDlgsMessageBuffer& buffer, bool* present, Parts parts) {
  Put(present, false);
  bool flag = false;
  if (buffer.ReadFlag(flag) && flag && parts()) Put(present, true);
  return buffer.Valid();
}

template <class T>
bool ReadPlain(CInternalDlgsMessageBuffer& buffer, bool* present, T* value,
               bool (CInternalDlgsMessageBuffer::*read)(T&)) {
  return ReadEntry(buffer, present, [&] {
    T read_value{};
    if (!(buffer.*read)(read_value)) return false;
    Put(value, read_value);
    return true;
  });
}

template <class Char>
bool ReadTextEntry(CInternalDlgsMessageBuffer& buffer, bool* present, const Char** value, const Char* empty,
                   bool (CInternalDlgsMessageBuffer::*read)(const Char*&)) {
  Put(value, empty);
  return ReadEntry(buffer, present, [&] {
    const Char* text = empty;
    const bool ok = (buffer.*read)(text);
    Put(value, text);
    return ok;
  });
}

// An id of type Id (read by `read`), an int32 when number is not null, and a wide name.
template <class Id>
bool ReadNamedEntry(CInternalDlgsMessageBuffer& buffer, bool* present, Id* id, const char16_t** name,
                    bool (CInternalDlgsMessageBuffer::*read)(Id&), int32_t* number = nullptr) {
  return ReadEntry(buffer, present, [&] {
    Id read_id{};
    int32_t read_number = 0;
    const char16_t* text = kEmptyWideText;
    if (!(buffer.*read)(read_id)) return false;
    if (number != nullptr && !buffer.ReadInt32(read_number)) return false;
    const bool ok = buffer.ReadWideString(text);
    Put(name, text);
    if (!ok) return false;
    Put(id, read_id);
    Put(number, read_number);
    return true;
  });
}

template <class Parts>
bool WriteEntry(CInternalDlgsMessageBuffer& buffer, bool present, bool has_input, Parts parts) {
  if (present && !has_input) return false;
  buffer.WriteFlag(present);
  if (present) parts();
  return buffer.Valid();
}

}  // namespace

std::u16string CopyWideText(const char16_t* text) {
  std::u16string copy;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  for (size_t i = 0;; i += sizeof(char16_t)) {
    char16_t unit;
    std::memcpy(&unit, bytes + i, sizeof unit);
    if (unit == 0) return copy;
    copy.push_back(unit);
  }
}

bool WriteActionInfoEntry(CInternalDlgsMessageBuffer& buffer, int32_t action_code, bool with_comment,
                          const char16_t* comment) {
  buffer.WriteInt32(kMessageBufferVersion);
  buffer.WriteInt32(action_code);
  const bool stored = with_comment && comment != nullptr && comment[0] != 0;
  buffer.WriteFlag(stored);
  if (stored) buffer.WriteWideString(comment);
  return buffer.Valid();
}

void ReadActionInfoEntry(CInternalDlgsMessageBuffer& buffer, int32_t* action_code, bool* comment_present,
                         const char16_t** comment) {
  Put(action_code, MRVACTDLGS_NO_ACTION_CODE);
  Put(comment_present, false);
  Put(comment, nullptr);
  int32_t version = 0;
  int32_t code = 0;
  buffer.ReadInt32(version);
  buffer.ReadInt32(code);
  if (buffer.Valid() && version != kMessageBufferVersion) buffer.Invalidate();
  bool flag = false;
  const char16_t* text = nullptr;
  if (buffer.Valid() && buffer.ReadFlag(flag) && flag) buffer.ReadWideString(text);
  if (!buffer.Valid()) return;
  Put(action_code, code);
  Put(comment_present, flag);
  Put(comment, flag ? text : nullptr);
}

bool ReadInt32Entry(CInternalDlgsMessageBuffer& buffer, bool* present, int32_t* value) {
  return ReadPlain(buffer, present, value, &CInternalDlgsMessageBuffer::ReadInt32);
}

bool WriteInt32Entry(CInternalDlgsMessageBuffer& buffer, bool present, int32_t value) {
  return WriteEntry(buffer, present, true, [&] { buffer.WriteInt32(value); });
}

bool ReadInt64Entry(CInternalDlgsMessageBuffer& buffer, bool* present, int64_t* value) {
  return ReadPlain(buffer, present, value, &CInternalDlgsMessageBuffer::ReadInt64);
}

bool WriteInt64Entry(CInternalDlgsMessageBuffer& buffer, bool present, const int64_t* value) {
  return WriteEntry(buffer, present, value != nullptr, [&] { buffer.WriteInt64(*value); });
}

bool ReadDoubleEntry(CInternalDlgsMessageBuffer& buffer, bool* present, double* value) {
  return ReadPlain(buffer, present, value, &CInternalDlgsMessageBuffer::ReadDouble);
}

bool WriteDoubleEntry(CInternalDlgsMessageBuffer& buffer, bool present, const double* value) {
  return WriteEntry(buffer, present, value != nullptr, [&] { buffer.WriteDouble(*value); });
}

bool ReadDateTimeEntry(CInternalDlgsMessageBuffer& buffer, bool* present, TZantorDateTimeRecord* value) {
  return ReadPlain(buffer, present, value, &CInternalDlgsMessageBuffer::ReadDateTime);
}

bool WriteDateTimeEntry(CInternalDlgsMessageBuffer& buffer, bool present, const TZantorDateTimeRecord* value) {
  return WriteEntry(buffer, present, value != nullptr, [&] { buffer.WriteDateTime(*value); });
}

bool ReadGuidEntry(CInternalDlgsMessageBuffer& buffer, bool* present, MrvGuid* value) {
  return ReadPlain(buffer, present, value, &CInternalDlgsMessageBuffer::ReadGuid);
}

bool WriteGuidEntry(CInternalDlgsMessageBuffer& buffer, bool present, const MrvGuid* value) {
  return WriteEntry(buffer, present, value != nullptr, [&] { buffer.WriteGuid(*value); });
}

bool ReadStringEntry(CInternalDlgsMessageBuffer& buffer, bool* present, const char** value) {
  return ReadTextEntry(buffer, present, value, kEmptyText, &CInternalDlgsMessageBuffer::ReadString);
}

bool WriteStringEntry(CInternalDlgsMessageBuffer& buffer, bool present, const char* value) {
  return WriteEntry(buffer, present, true, [&] { buffer.WriteString(value); });
}

bool ReadWideStringEntry(CInternalDlgsMessageBuffer& buffer, bool* present, const char16_t** value) {
  return ReadTextEntry(buffer, present, value, kEmptyWideText, &CInternalDlgsMessageBuffer::ReadWideString);
}

bool WriteWideStringEntry(CInternalDlgsMessageBuffer& buffer, bool present, const char16_t* value) {
  return WriteEntry(buffer, present, true, [&] { buffer.WriteWideString(value); });
}

bool ReadBoolEntry(CInternalDlgsMessageBuffer& buffer, bool* present, bool* value) {
  return ReadPlain(buffer, present, value, &CInternalDlgsMessageBuffer::ReadFlag);
}

bool WriteBoolEntry(CInternalDlgsMessageBuffer& buffer, bool present, bool value) {
  return WriteEntry(buffer, present, true, [&] { buffer.WriteFlag(value); });
}

bool ReadMediaChannelEntry(CInternalDlgsMessageBuffer& buffer, bool* present, int64_t* id, int32_t* number,
                           const char16_t** name) {
  int32_t unwanted = 0;  // the number is read also when the caller does not want it
  return ReadNamedEntry(buffer, present, id, name, &CInternalDlgsMessageBuffer::ReadInt64,
                        number != nullptr ? number : &unwanted);
}

bool WriteMediaChannelEntry(CInternalDlgsMessageBuffer& buffer, bool present, const int64_t* id, int32_t number,
                            const char16_t* name) {
  return WriteEntry(buffer, present, id != nullptr, [&] {
    buffer.WriteInt64(*id);
    buffer.WriteInt32(number);
    buffer.WriteWideString(name);
  });
}

bool ReadResourceEntry(CInternalDlgsMessageBuffer& buffer, bool* present, MrvGuid* id, const char16_t** name) {
  return ReadNamedEntry(buffer, present, id, name, &CInternalDlgsMessageBuffer::ReadGuid);
}

bool WriteResourceEntry(CInternalDlgsMessageBuffer& buffer, bool present, const MrvGuid* id, const char16_t* name) {
  return WriteEntry(buffer, present, id != nullptr, [&] {
    buffer.WriteGuid(*id);
    buffer.WriteWideString(name);
  });
}

bool ReadEventTypeEntry(CInternalDlgsMessageBuffer& buffer, bool* present, int64_t* id, const char16_t** name) {
  return ReadNamedEntry(buffer, present, id, name, &CInternalDlgsMessageBuffer::ReadInt64);
}

bool WriteEventTypeEntry(CInternalDlgsMessageBuffer& buffer, bool present, const int64_t* id, const char16_t* name) {
  return WriteEntry(buffer, present, id != nullptr, [&] {
    buffer.WriteInt64(*id);
    buffer.WriteWideString(name);
  });
}

}  // namespace MrvPLC
