// The message buffer exports: the life cycle, the action header and one read
// and one write call per value kind.
#include <limits>
#include <memory>

#include "dialogs/mirrane/export_guard.h"
#include "dialogs/mirrane/live_buffers.h"
#include "dialogs/mirrane/message_buffer.h"
#include "dialogs/mirrane/message_entries.h"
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

// A read entry on a live buffer: *present is false for any other handle.
template <class Body>
bool ReadOn(MRVDLGSBUFFER handle, bool* present, Body body) {
  Put(present, false);
  return WithBuffer(handle, body);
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
    return MrvPLC::WriteActionInfoEntry(buffer, action_code, with_comment, comment);
  });
}

bool MrvActDlgs_ReadActionInfo(MRVDLGSBUFFER handle, int32_t* action_code, bool* comment_present,
                               const char16_t** comment) {
  Put(action_code, MRVACTDLGS_NO_ACTION_CODE);
  Put(comment_present, false);
  Put(comment, nullptr);
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    MrvPLC::ReadActionInfoEntry(buffer, action_code, comment_present, comment);
    return true;
  });
}

bool MrvActDlgs_ReadInt32(MRVDLGSBUFFER handle, bool* present, int32_t* value) {
  return ReadOn(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::ReadInt32Entry(buffer, present, value);
  });
}

bool MrvActDlgs_WriteInt32(MRVDLGSBUFFER handle, bool present, int32_t value) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::WriteInt32Entry(buffer, present, value);
  });
}

bool MrvActDlgs_ReadInt64(MRVDLGSBUFFER handle, bool* present, int64_t* value) {
  return ReadOn(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::ReadInt64Entry(buffer, present, value);
  });
}

bool MrvActDlgs_WriteInt64(MRVDLGSBUFFER handle, bool present, const int64_t* value) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::WriteInt64Entry(buffer, present, value);
  });
}

bool MrvActDlgs_ReadDouble(MRVDLGSBUFFER handle, bool* present, double* value) {
  return ReadOn(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::ReadDoubleEntry(buffer, present, value);
  });
}

bool MrvActDlgs_WriteDouble(MRVDLGSBUFFER handle, bool present, const double* value) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::WriteDoubleEntry(buffer, present, value);
  });
}

bool MrvActDlgs_ReadTZantorDateTime(MRVDLGSBUFFER handle, bool* present, TZantorDateTimeRecord* value) {
  return ReadOn(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::ReadDateTimeEntry(buffer, present, value);
  });
}

bool MrvActDlgs_WriteTZantorDateTime(MRVDLGSBUFFER handle, bool present, const TZantorDateTimeRecord* value) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::WriteDateTimeEntry(buffer, present, value);
  });
}

bool MrvActDlgs_ReadGUID(MRVDLGSBUFFER handle, bool* present, MrvGuid* value) {
  return ReadOn(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::ReadGuidEntry(buffer, present, value);
  });
}

bool MrvActDlgs_WriteGUID(MRVDLGSBUFFER handle, bool present, const MrvGuid* value) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::WriteGuidEntry(buffer, present, value);
  });
}

bool MrvActDlgs_ReadString(MRVDLGSBUFFER handle, bool* present, const char** value) {
  Put(value, MrvPLC::kEmptyText);
  return ReadOn(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::ReadStringEntry(buffer, present, value);
  });
}

bool MrvActDlgs_WriteString(MRVDLGSBUFFER handle, bool present, const char* value) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::WriteStringEntry(buffer, present, value);
  });
}

bool MrvActDlgs_ReadWideString(MRVDLGSBUFFER handle, bool* present, const char16_t** value) {
  Put(value, MrvPLC::kEmptyWideText);
  return ReadOn(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::ReadWideStringEntry(buffer, present, value);
  });
}

bool MrvActDlgs_WriteWideString(MRVDLGSBUFFER handle, bool present, const char16_t* value) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::WriteWideStringEntry(buffer, present, value);
  });
}

bool MrvActDlgs_ReadBool(MRVDLGSBUFFER handle, bool* present, bool* value) {
  return ReadOn(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::ReadBoolEntry(buffer, present, value);
  });
}

bool MrvActDlgs_WriteBool(MRVDLGSBUFFER handle, bool present, bool value) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::WriteBoolEntry(buffer, present, value);
  });
}

bool MrvActDlgs_ReadTMediaChannelID(MRVDLGSBUFFER handle, bool* present, int64_t* id, int32_t* number, const char16_t** name) {
  return ReadOn(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::ReadMediaChannelEntry(buffer, present, id, number, name);
  });
}

bool MrvActDlgs_WriteTMediaChannelID(MRVDLGSBUFFER handle, bool present, const int64_t* id, int32_t number, const char16_t* name) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::WriteMediaChannelEntry(buffer, present, id, number, name);
  });
}

bool MrvActDlgs_ReadTResourceID(MRVDLGSBUFFER handle, bool* present, MrvGuid* id, const char16_t** name) {
  return ReadOn(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::ReadResourceEntry(buffer, present, id, name);
  });
}

bool MrvActDlgs_WriteTResourceID(MRVDLGSBUFFER handle, bool present, const MrvGuid* id, const char16_t* name) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::WriteResourceEntry(buffer, present, id, name);
  });
}

bool MrvActDlgs_ReadTEventTypeID(MRVDLGSBUFFER handle, bool* present, int64_t* id, const char16_t** name) {
  return ReadOn(handle, present, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::ReadEventTypeEntry(buffer, present, id, name);
  });
}

bool MrvActDlgs_WriteTEventTypeID(MRVDLGSBUFFER handle, bool present, const int64_t* id, const char16_t* name) {
  return WithBuffer(handle, [&](CInternalDlgsMessageBuffer& buffer) {
    return MrvPLC::WriteEventTypeEntry(buffer, present, id, name);
  });
}

}  // extern "C"
