// CTaviTransferBuffer: the cursor over a caller's byte area through which every
// message is written and read. Two encodings derive from it: the binary one
// (bin_transfer_buffer.h) and the text one (ascii_transfer_buffer.h).
//
// The ok flag latches: it starts true, every failing operation clears it and
// nothing sets it again. In the binary encoding every parameter operation starts
// with the separator, which returns the ok flag, so nothing is written or read
// after the first failure. Read operations return false on failure; callers test
// every result (a bool word outside the word lists fails the read but leaves the
// ok flag set).
//
// Operations that an encoding does not support (names in binary, type ids in
// text) throw EException("NotAllowed"); embedded messages that cannot be
// converted throw EException("DontUnderstand").
#pragma once

#include <cstdint>
#include <string>

#include "base/time_stamp.h"

namespace TaviAPI_Namespace {

// Capacities of the readers, NUL included: a string parameter holds at most 511
// bytes, a name token at most 99.
constexpr int32_t TAVI_STRING_CAPACITY = 512;
constexpr int32_t TAVI_NAME_CAPACITY = 100;

// A GUID as its 16 bytes in memory order (first three fields little-endian).
struct TTaviGuid {
    uint8_t Bytes[16];
};

// A byte block carried as an embedded message. Reading replaces the contents,
// freeing the old bytes first when they are owned, and leaves the block owning
// the new bytes.
class TTaviDataBlock {
public:
    TTaviDataBlock() = default;
    TTaviDataBlock(const TTaviDataBlock&) = delete;
    TTaviDataBlock& operator=(const TTaviDataBlock&) = delete;
    ~TTaviDataBlock() { Clear(); }

    // Owned copy of size bytes.
    void Assign(const uint8_t* data, int32_t size);
    // Refers to bytes owned by someone else.
    void Refer(const uint8_t* data, int32_t size);
    void Clear();

    const uint8_t* Data() const { return m_data; }
    int32_t Size() const { return m_size; }
    bool Owned() const { return m_owned; }

private:
    bool m_owned = false;
    uint8_t* m_data = nullptr;
    int32_t m_size = 0;
};

// Opaque handle of a foreign action (recording product or platform library).
using TForeignActionHandle = void*;

class CTaviTransferBuffer {
public:
    CTaviTransferBuffer(uint8_t* data, int32_t size, bool text);
    CTaviTransferBuffer(const CTaviTransferBuffer&) = delete;
    CTaviTransferBuffer& operator=(const CTaviTransferBuffer&) = delete;
    virtual ~CTaviTransferBuffer();

    bool IsOk() const { return m_ok; }
    bool IsText() const { return m_text; }
    // Next byte to read or write; after writing, the used length.
    int32_t Position() const { return m_position; }
    int32_t Size() const { return m_size; }
    const uint8_t* Data() const { return m_data; }

    // Primitives.
    virtual bool ReadSeparator() = 0;
    virtual bool WriteSeparator() = 0;
    virtual bool ReadInt8(int8_t& value) = 0;
    virtual bool ReadInt16(int16_t& value) = 0;
    virtual bool ReadInt32(int32_t& value) = 0;
    virtual bool ReadInt64(int64_t& value) = 0;
    virtual bool WriteInt8(int8_t value) = 0;
    virtual bool WriteInt16(int16_t value) = 0;
    virtual bool WriteInt32(int32_t value) = 0;
    virtual bool WriteInt64(int64_t value) = 0;
    // Reads a string into buffer (capacity bytes, NUL included); fails when it
    // does not fit.
    virtual bool ReadString(char* buffer, int32_t capacity) = 0;
    // Writes at most 511 bytes of text, cut at a UTF-8 sequence boundary.
    virtual bool WriteString(const char* text) = 0;
    // The same for a text whose size is known and that has a NUL at text[size]
    // (a std::string's c_str()); the text still ends at its first NUL.
    virtual bool WriteSizedString(const char* text, size_t) { return WriteString(text); }
    virtual bool ReadToken(char* buffer, int32_t capacity) = 0;
    virtual bool WriteToken(const char* text) = 0;

    // Message header: kind, sender, recipient (the text encoding carries only the
    // kind, given by the name's prefix, and reads 0 for both ids).
    virtual bool ReadHeader(int32_t& kind, int64_t& sender, int64_t& recipient) = 0;
    virtual bool WriteHeader(int32_t kind, int64_t sender, int64_t recipient) = 0;

    // Type ids of the binary encoding, one pair per message family.
    virtual bool ReadActionType(int32_t& type_id) = 0;
    virtual bool WriteActionType(int32_t type_id) = 0;
    virtual bool ReadStateQueryType(int32_t& type_id) = 0;
    virtual bool WriteStateQueryType(int32_t type_id) = 0;
    virtual bool ReadStateAnswerType(int32_t& type_id) = 0;
    virtual bool WriteStateAnswerType(int32_t type_id) = 0;
    virtual bool ReadDataBaseQueryType(int32_t& type_id) = 0;
    virtual bool WriteDataBaseQueryType(int32_t type_id) = 0;
    virtual bool ReadDataBaseAnswerType(int32_t& type_id) = 0;
    virtual bool WriteDataBaseAnswerType(int32_t type_id) = 0;

    // Names of the text encoding, kind prefix included.
    virtual bool ReadName(char* buffer, int32_t capacity) = 0;
    virtual bool WriteName(const char* name) = 0;

    virtual bool ReadParamsBegin() = 0;
    virtual bool ReadParamsEnd() = 0;
    virtual bool WriteParamsBegin() = 0;
    virtual bool WriteParamsEnd() = 0;

    // Typed parameters: separator, then the value.
    bool ReadStringParam(char* buffer, int32_t capacity) { return ReadSeparator() && ReadString(buffer, capacity); }
    bool ReadStringParam(std::string& value, int32_t capacity = TAVI_STRING_CAPACITY);
    bool WriteStringParam(const char* text) { return WriteSeparator() && WriteString(text); }
    bool WriteStringParam(const std::string& text) {
        return WriteSeparator() && WriteSizedString(text.c_str(), text.size());
    }

    virtual bool ReadCharParam(char& value) = 0;
    virtual bool WriteCharParam(char value) = 0;
    virtual bool ReadGuidParam(TTaviGuid& value) = 0;
    virtual bool WriteGuidParam(const TTaviGuid& value) = 0;
    virtual bool ReadBoolParam(bool& value) = 0;
    virtual bool WriteBoolParam(bool value) = 0;
    // A time stamp: milliseconds of the day and day number.
    virtual bool ReadTimeStampParam(int32_t& milliseconds, int32_t& day) = 0;
    virtual bool WriteTimeStampParam(int32_t milliseconds, int32_t day) = 0;
    bool ReadTimeStampParam(TQsmNativeDateTime& stamp) { return ReadTimeStampParam(stamp.Time, stamp.Date); }
    bool WriteTimeStampParam(const TQsmNativeDateTime& stamp) { return WriteTimeStampParam(stamp.Time, stamp.Date); }
    // An embedded message; the block holds its binary form in both encodings.
    virtual bool ReadMessageParam(TTaviDataBlock& block) = 0;
    virtual bool WriteMessageParam(const TTaviDataBlock& block) = 0;
    // Foreign actions: separator, then the library's binary or text form. A
    // handle read here belongs to the caller. The plain reads pass code 1 to the
    // library, the second variants code 2.
    bool ReadMrvActionParam(TForeignActionHandle& handle) { return ReadForeign(false, 1, handle); }
    bool WriteMrvActionParam(TForeignActionHandle handle) { return WriteForeign(false, handle); }
    bool ReadPlxActionParam(TForeignActionHandle& handle) { return ReadForeign(true, 1, handle); }
    bool WritePlxActionParam(TForeignActionHandle handle) { return WriteForeign(true, handle); }
    bool ReadMrvActionParam2(TForeignActionHandle& handle) { return ReadForeign(false, 2, handle); }
    bool WriteMrvActionParam2(TForeignActionHandle handle) { return WriteForeign(false, handle); }
    bool ReadPlxActionParam2(TForeignActionHandle& handle) { return ReadForeign(true, 2, handle); }
    bool WritePlxActionParam2(TForeignActionHandle handle) { return WriteForeign(true, handle); }

    // A parameter that occupies nothing in either encoding (no separator).
    bool ReadNothing() { return true; }
    bool WriteNothing() { return true; }

    // Integer parameters: separator and a raw int32 or int64 in both encodings.
    // The names record what the parameter means.
    bool ReadInt32Param(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadResourceNumberParam(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadInt64Param(int64_t& v) { return ReadSeparator() && ReadInt64(v); }
    bool ReadVideoInputParam(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadVideoOutputParam(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadVideoInputParam2(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadVideoInputParam3(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadSwitchModeParam(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadClientKindParam(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadResourceTypeParam(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadReasonParam(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadUserIdParam(int64_t& v) { return ReadSeparator() && ReadInt64(v); }
    bool ReadInt32Param2(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadMonitorGroupParam(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadQsmEventTypeParam(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadQsmEventIdParam(int64_t& v) { return ReadSeparator() && ReadInt64(v); }
    bool ReadEventTypeParam(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadEventIdParam(int64_t& v) { return ReadSeparator() && ReadInt64(v); }
    bool ReadAlarmTypeParam(int32_t& v) { return ReadSeparator() && ReadInt32(v); }
    bool ReadAlarmIdParam(int64_t& v) { return ReadSeparator() && ReadInt64(v); }

    bool WriteInt32Param(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteResourceNumberParam(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteInt64Param(int64_t v) { return WriteSeparator() && WriteInt64(v); }
    bool WriteVideoInputParam(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteVideoOutputParam(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteVideoInputParam2(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteVideoInputParam3(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteSwitchModeParam(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteClientKindParam(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteResourceTypeParam(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteReasonParam(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteUserIdParam(int64_t v) { return WriteSeparator() && WriteInt64(v); }
    bool WriteInt32Param2(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteMonitorGroupParam(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteQsmEventTypeParam(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteQsmEventIdParam(int64_t v) { return WriteSeparator() && WriteInt64(v); }
    bool WriteEventTypeParam(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteEventIdParam(int64_t v) { return WriteSeparator() && WriteInt64(v); }
    bool WriteAlarmTypeParam(int32_t v) { return WriteSeparator() && WriteInt32(v); }
    bool WriteAlarmIdParam(int64_t v) { return WriteSeparator() && WriteInt64(v); }

protected:
    // Clears the ok flag and returns false.
    bool Fail() {
        m_ok = false;
        return false;
    }
    int32_t Remaining() const { return m_size - m_position; }
    // The foreign-action operations of both encodings (platform: PlxActions,
    // else MrvActions).
    bool ReadForeign(bool platform, int32_t code, TForeignActionHandle& handle);
    bool WriteForeign(bool platform, TForeignActionHandle handle);
    // Copies count bytes to the position, or fails when they do not fit.
    bool PutBytes(const void* bytes, int32_t count);
    // Copies count bytes from the position, or fails when fewer remain.
    bool GetBytes(void* bytes, int32_t count);

    uint8_t* m_data;
    int32_t m_size;
    bool m_ok = true;
    int32_t m_position = 0;
    bool m_text;
};

}  // namespace TaviAPI_Namespace
