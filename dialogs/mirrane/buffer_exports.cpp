// The message buffer exports: the life cycle, the action header and one read
// and one write call per value kind.
#include <limits>
#include <memory>

#include "dialogs/mirrane/export_guard.h"
#include "dialogs/mirrane/live_buffers.h"
#include "dialogs/mirrane/message_buffer.h"
#include "dialogs/mirrane/mrv_actions_dlgs.h"

using MrvPLC::CInternalDlgsMessageBuffer;
using MrvPLC::Guarded;
using MrvPLC::Put;

namespace {

// body(buffer) on a live buffer; false for any other handle and on an exception.
template <class Body>
bool WithBuffer(MRVDLGSBUFFER handle, Body body) {
  return Guarded(false, [&] { return MrvPLC::TheLiveBuffers().With(handle, false, body); });
}

// A value entry: the flag byte and, when it is set, parts(buffer), which says
// whether the parts were read whole and only then writes the value outputs.
template <class Parts>
bool ReadEntry(MRVDLGSBUFFER handle, bool* present, Parts parts) {
  Put(present, false);
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    bool flag = false;
    if (buffer.ReadFlag(flag) && flag && parts(buffer)) Put(present, true);
    return buffer.Valid();
  });
}

template <class T>
bool ReadPlain(MRVDLGSBUFFER handle, bool* present, T* value, bool (CInternalDlgsMessageBuffer::*read)(T&)) {
  return ReadEntry(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    T read_value{};
    if (!(buffer.*read)(read_value)) return false;
    Put(value, read_value);
    return true;
  });
}

// A text output points to the empty text until a text was read.
template <class Char>
bool ReadTextEntry(MRVDLGSBUFFER handle, bool* present, const Char** value, const Char* empty,
              bool (CInternalDlgsMessageBuffer::*read)(const Char*&)) {
  Put(value, empty);
  return ReadEntry(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    const Char* text = empty;
    const bool ok = (buffer.*read)(text);
    Put(value, text);
    return ok;
  });
}

// The flag byte and, when it is set, parts(buffer). A present value without
// its input is refused before anything is written.
template <class Parts>
bool WriteEntry(MRVDLGSBUFFER handle, bool present, bool has_input, Parts parts) {
  if (present && !has_input) return false;
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    buffer.WriteFlag(present);
    if (present) parts(buffer);
    return buffer.Valid();
  });
}

}  // namespace

extern "C" {

MRVDLGSBUFFER MrvActDlgs_CreateReadBuffer(const void* data, int32_t size) {
  if (size < 0 || (data == nullptr && size != 0)) return nullptr;
  return Guarded<MRVDLGSBUFFER>(nullptr, [&] {
    return MrvPLC::TheLiveBuffers().Add(
        std::make_unique<CInternalDlgsMessageBuffer>(data, static_cast<size_t>(size)));
  });
}

MRVDLGSBUFFER MrvActDlgs_CreateWriteBuffer(void) {
  return Guarded<MRVDLGSBUFFER>(
      nullptr, [] { return MrvPLC::TheLiveBuffers().Add(std::make_unique<CInternalDlgsMessageBuffer>()); });
}

bool MrvActDlgs_GetWriteBuffer(MRVDLGSBUFFER handle, const void** data, int32_t* size) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    const std::vector<uint8_t>& bytes = buffer.Bytes();
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
    Put(data, bytes.empty() ? nullptr : static_cast<const void*>(bytes.data()));
    Put(size, static_cast<int32_t>(bytes.size()));
    return true;
  });
}

bool MrvActDlgs_IsValidBuffer(MRVDLGSBUFFER handle, bool* valid) {
  Put(valid, false);
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    Put(valid, buffer.Valid());
    return true;
  });
}

bool MrvActDlgs_DestroyBuffer(MRVDLGSBUFFER handle) {
  if (handle == nullptr) return true;
  return Guarded(false, [&] { return MrvPLC::TheLiveBuffers().Destroy(handle); });
}

bool MrvActDlgs_WriteActionInfo(MRVDLGSBUFFER handle, int32_t action_code, bool with_comment,
                                const char16_t* comment) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    buffer.WriteInt32(MrvPLC::kMessageBufferVersion);
    buffer.WriteInt32(action_code);
    const bool stored = with_comment && comment != nullptr && comment[0] != 0;
    buffer.WriteFlag(stored);
    if (stored) buffer.WriteWideString(comment);
    return buffer.Valid();
  });
}

bool MrvActDlgs_ReadActionInfo(MRVDLGSBUFFER handle, int32_t* action_code, bool* comment_present,
                               const char16_t** comment) {
  Put(action_code, MRVACTDLGS_NO_ACTION_CODE);
  Put(comment_present, false);
  Put(comment, nullptr);
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    int32_t version = 0;
    int32_t code = 0;
    buffer.ReadInt32(version);
    buffer.ReadInt32(code);
    if (buffer.Valid() && version != MrvPLC::kMessageBufferVersion) buffer.Invalidate();
    bool flag = false;
    const char16_t* text = nullptr;
    if (buffer.Valid() && buffer.ReadFlag(flag) && flag) buffer.ReadWideString(text);
    if (buffer.Valid()) {
      Put(action_code, code);
      Put(comment_present, flag);
      Put(comment, flag ? text : nullptr);
    }
    return true;
  });
}

bool MrvActDlgs_ReadInt32(MRVDLGSBUFFER handle, bool* present, int32_t* value) {
  return ReadPlain(handle, present, value, &CInternalDlgsMessageBuffer::ReadInt32);
}

bool MrvActDlgs_WriteInt32(MRVDLGSBUFFER handle, bool present, int32_t value) {
  return WriteEntry(handle, present, true, [&](CInternalDlgsMessageBuffer& buffer) { buffer.WriteInt32(value); });
}

bool MrvActDlgs_ReadInt64(MRVDLGSBUFFER handle, bool* present, int64_t* value) {
  return ReadPlain(handle, present, value, &CInternalDlgsMessageBuffer::ReadInt64);
}

bool MrvActDlgs_WriteInt64(MRVDLGSBUFFER handle, bool present, const int64_t* value) {
  return WriteEntry(handle, present, value != nullptr,
                    [&](CInternalDlgsMessageBuffer& buffer) { buffer.WriteInt64(*value); });
}

bool MrvActDlgs_ReadDouble(MRVDLGSBUFFER handle, bool* present, double* value) {
  return ReadPlain(handle, present, value, &CInternalDlgsMessageBuffer::ReadDouble);
}

bool MrvActDlgs_WriteDouble(MRVDLGSBUFFER handle, bool present, const double* value) {
  return WriteEntry(handle, present, value != nullptr,
                    [&](CInternalDlgsMessageBuffer& buffer) { buffer.WriteDouble(*value); });
}

bool MrvActDlgs_ReadTZantorDateTime(MRVDLGSBUFFER handle, bool* present, TZantorDateTimeRecord* value) {
  return ReadPlain(handle, present, value, &CInternalDlgsMessageBuffer::ReadDateTime);
}

bool MrvActDlgs_WriteTZantorDateTime(MRVDLGSBUFFER handle, bool present, const TZantorDateTimeRecord* value) {
  return WriteEntry(handle, present, value != nullptr,
                    [&](CInternalDlgsMessageBuffer& buffer) { buffer.WriteDateTime(*value); });
}

bool MrvActDlgs_ReadGUID(MRVDLGSBUFFER handle, bool* present, MrvGuid* value) {
  return ReadPlain(handle, present, value, &CInternalDlgsMessageBuffer::ReadGuid);
}

bool MrvActDlgs_WriteGUID(MRVDLGSBUFFER handle, bool present, const MrvGuid* value) {
  return WriteEntry(handle, present, value != nullptr,
                    [&](CInternalDlgsMessageBuffer& buffer) { buffer.WriteGuid(*value); });
}

bool MrvActDlgs_ReadString(MRVDLGSBUFFER handle, bool* present, const char** value) {
  return ReadTextEntry(handle, present, value, MrvPLC::kEmptyText, &CInternalDlgsMessageBuffer::ReadString);
}

bool MrvActDlgs_WriteString(MRVDLGSBUFFER handle, bool present, const char* value) {
  return WriteEntry(handle, present, true, [&](CInternalDlgsMessageBuffer& buffer) { buffer.WriteString(value); });
}

bool MrvActDlgs_ReadWideString(MRVDLGSBUFFER handle, bool* present, const char16_t** value) {
  return ReadTextEntry(handle, present, value, MrvPLC::kEmptyWideText, &CInternalDlgsMessageBuffer::ReadWideString);
}

bool MrvActDlgs_WriteWideString(MRVDLGSBUFFER handle, bool present, const char16_t* value) {
  return WriteEntry(handle, present, true,
                    [&](CInternalDlgsMessageBuffer& buffer) { buffer.WriteWideString(value); });
}

bool MrvActDlgs_ReadBool(MRVDLGSBUFFER handle, bool* present, bool* value) {
  return ReadPlain(handle, present, value, &CInternalDlgsMessageBuffer::ReadFlag);
}

bool MrvActDlgs_WriteBool(MRVDLGSBUFFER handle, bool present, bool value) {
  return WriteEntry(handle, present, true, [&](CInternalDlgsMessageBuffer& buffer) { buffer.WriteFlag(value); });
}

// The compound kinds: a name output is set once the reading reached it.
bool MrvActDlgs_ReadTMediaChannelID(MRVDLGSBUFFER handle, bool* present, int64_t* id, int32_t* number,
                                    const char16_t** name) {
  return ReadEntry(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    int64_t read_id = 0;
    int32_t read_number = 0;
    const char16_t* text = MrvPLC::kEmptyWideText;
    if (!buffer.ReadInt64(read_id) || !buffer.ReadInt32(read_number)) return false;
    const bool ok = buffer.ReadWideString(text);
    Put(name, text);
    if (!ok) return false;
    Put(id, read_id);
    Put(number, read_number);
    return true;
  });
}

bool MrvActDlgs_WriteTMediaChannelID(MRVDLGSBUFFER handle, bool present, const int64_t* id, int32_t number,
                                     const char16_t* name) {
  return WriteEntry(handle, present, id != nullptr, [&](CInternalDlgsMessageBuffer& buffer) {
    buffer.WriteInt64(*id);
    buffer.WriteInt32(number);
    buffer.WriteWideString(name);
  });
}

bool MrvActDlgs_ReadTResourceID(MRVDLGSBUFFER handle, bool* present, MrvGuid* id, const char16_t** name) {
  return ReadEntry(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    MrvGuid read_id{};
    const char16_t* text = MrvPLC::kEmptyWideText;
    if (!buffer.ReadGuid(read_id)) return false;
    const bool ok = buffer.ReadWideString(text);
    Put(name, text);
    if (!ok) return false;
    Put(id, read_id);
    return true;
  });
}

bool MrvActDlgs_WriteTResourceID(MRVDLGSBUFFER handle, bool present, const MrvGuid* id, const char16_t* name) {
  return WriteEntry(handle, present, id != nullptr, [&](CInternalDlgsMessageBuffer& buffer) {
    buffer.WriteGuid(*id);
    buffer.WriteWideString(name);
  });
}

bool MrvActDlgs_ReadTEventTypeID(MRVDLGSBUFFER handle, bool* present, int64_t* id, const char16_t** name) {
  return ReadEntry(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    int64_t read_id = 0;
    const char16_t* text = MrvPLC::kEmptyWideText;
    if (!buffer.ReadInt64(read_id)) return false;
    const bool ok = buffer.ReadWideString(text);
    Put(name, text);
    if (!ok) return false;
    Put(id, read_id);
    return true;
  });
}

bool MrvActDlgs_WriteTEventTypeID(MRVDLGSBUFFER handle, bool present, const int64_t* id, const char16_t* name) {
  return WriteEntry(handle, present, id != nullptr, [&](CInternalDlgsMessageBuffer& buffer) {
    buffer.WriteInt64(*id);
    buffer.WriteWideString(name);
  });
}

}  // extern "C"
