// The entries of a message buffer: the action header and one value of each
// kind, a flag byte (present) and, when it is set, the value's parts.
//
// Read calls take (buffer, bool* present, outputs...) and give the buffer's
// valid flag afterwards; *present is true only for a present value read whole,
// and the value outputs are written only then. A text output points to the
// empty text until a text was read, and a compound value's name is written
// once the reading reached it. Write calls append the flag byte and, when it
// is set, the parts; a present value without its input is refused (false)
// before anything is written. Outputs may be null.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/mirrane/message_buffer.h"

namespace MrvPLC {

// Version 2, the code and the comment; the comment is stored only with
// with_comment and a text that is not empty.
bool WriteActionInfoEntry(CInternalDlgsMessageBuffer& buffer, int32_t action_code, bool with_comment,
                          const char16_t* comment);
// *action_code: MRVACTDLGS_NO_ACTION_CODE for another version (which clears
// the valid flag) or a buffer that ran out; *comment: null without a comment.
void ReadActionInfoEntry(CInternalDlgsMessageBuffer& buffer, int32_t* action_code, bool* comment_present,
                         const char16_t** comment);

bool ReadInt32Entry(CInternalDlgsMessageBuffer& buffer, bool* present, int32_t* value);
bool WriteInt32Entry(CInternalDlgsMessageBuffer& buffer, bool present, int32_t value);
bool ReadInt64Entry(CInternalDlgsMessageBuffer& buffer, bool* present, int64_t* value);
bool WriteInt64Entry(CInternalDlgsMessageBuffer& buffer, bool present, const int64_t* value);
bool ReadDoubleEntry(CInternalDlgsMessageBuffer& buffer, bool* present, double* value);
bool WriteDoubleEntry(CInternalDlgsMessageBuffer& buffer, bool present, const double* value);
bool ReadDateTimeEntry(CInternalDlgsMessageBuffer& buffer, bool* present, TZantorDateTimeRecord* value);
bool WriteDateTimeEntry(CInternalDlgsMessageBuffer& buffer, bool present, const TZantorDateTimeRecord* value);
bool ReadGuidEntry(CInternalDlgsMessageBuffer& buffer, bool* present, MrvGuid* value);
bool WriteGuidEntry(CInternalDlgsMessageBuffer& buffer, bool present, const MrvGuid* value);
// The text of an absent value is the empty text.
bool ReadStringEntry(CInternalDlgsMessageBuffer& buffer, bool* present, const char** value);
bool WriteStringEntry(CInternalDlgsMessageBuffer& buffer, bool present, const char* value);
bool ReadWideStringEntry(CInternalDlgsMessageBuffer& buffer, bool* present, const char16_t** value);
bool WriteWideStringEntry(CInternalDlgsMessageBuffer& buffer, bool present, const char16_t* value);
bool ReadBoolEntry(CInternalDlgsMessageBuffer& buffer, bool* present, bool* value);
bool WriteBoolEntry(CInternalDlgsMessageBuffer& buffer, bool present, bool value);
bool ReadMediaChannelEntry(CInternalDlgsMessageBuffer& buffer, bool* present, int64_t* id, int32_t* number,
                           const char16_t** name);
bool WriteMediaChannelEntry(CInternalDlgsMessageBuffer& buffer, bool present, const int64_t* id, int32_t number,
                            const char16_t* name);
bool ReadResourceEntry(CInternalDlgsMessageBuffer& buffer, bool* present, MrvGuid* id, const char16_t** name);
bool WriteResourceEntry(CInternalDlgsMessageBuffer& buffer, bool present, const MrvGuid* id, const char16_t* name);
bool ReadEventTypeEntry(CInternalDlgsMessageBuffer& buffer, bool* present, int64_t* id, const char16_t** name);
bool WriteEventTypeEntry(CInternalDlgsMessageBuffer& buffer, bool present, const int64_t* id, const char16_t* name);

// A copy of a wide text that a read entry handed out (its units need not be
// aligned in the buffer's bytes).
std::u16string CopyWideText(const char16_t* text);

}  // namespace MrvPLC
