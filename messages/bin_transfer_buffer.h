// CTaviBinTransferBuffer: the binary encoding of messages. Integers are
// little-endian; separators and parentheses occupy no bytes; a string is an
// int32 length and its bytes (no NUL); a bool one byte; a GUID its 16 bytes; a
// time stamp two int32 (milliseconds of the day, day number); an embedded
// message an int32 length and its binary form; a foreign action the binary form
// of its library. Names and tokens are not allowed.
#pragma once

#include "messages/transfer_buffer.h"

namespace TaviAPI_Namespace {

class CTaviBinTransferBuffer : public CTaviTransferBuffer {
public:
    // For writing, size is the capacity; for reading, the number of valid bytes.
    CTaviBinTransferBuffer(uint8_t* data, int32_t size);
    ~CTaviBinTransferBuffer() override;

    bool ReadSeparator() override { return m_ok; }
    bool WriteSeparator() override { return m_ok; }
    bool ReadInt8(int8_t& value) override;
    bool ReadInt16(int16_t& value) override;
    bool ReadInt32(int32_t& value) override;
    bool ReadInt64(int64_t& value) override;
    bool WriteInt8(int8_t value) override;
    bool WriteInt16(int16_t value) override;
    bool WriteInt32(int32_t value) override;
    bool WriteInt64(int64_t value) override;
    bool ReadString(char* buffer, int32_t capacity) override;
    bool WriteString(const char* text) override;
    bool ReadToken(char* buffer, int32_t capacity) override;
    bool WriteToken(const char* text) override;

    bool ReadHeader(int32_t& kind, int64_t& sender, int64_t& recipient) override;
    bool WriteHeader(int32_t kind, int64_t sender, int64_t recipient) override;

    bool ReadActionType(int32_t& type_id) override { return ReadInt32(type_id); }
    bool WriteActionType(int32_t type_id) override { return WriteInt32(type_id); }
    bool ReadStateQueryType(int32_t& type_id) override { return ReadInt32(type_id); }
    bool WriteStateQueryType(int32_t type_id) override { return WriteInt32(type_id); }
    bool ReadStateAnswerType(int32_t& type_id) override { return ReadInt32(type_id); }
    bool WriteStateAnswerType(int32_t type_id) override { return WriteInt32(type_id); }
    bool ReadDataBaseQueryType(int32_t& type_id) override { return ReadInt32(type_id); }
    bool WriteDataBaseQueryType(int32_t type_id) override { return WriteInt32(type_id); }
    bool ReadDataBaseAnswerType(int32_t& type_id) override { return ReadInt32(type_id); }
    bool WriteDataBaseAnswerType(int32_t type_id) override { return WriteInt32(type_id); }

    bool ReadName(char* buffer, int32_t capacity) override;
    bool WriteName(const char* name) override;

    bool ReadParamsBegin() override { return m_ok; }
    bool ReadParamsEnd() override { return m_ok; }
    bool WriteParamsBegin() override { return m_ok; }
    bool WriteParamsEnd() override { return m_ok; }

    bool ReadCharParam(char& value) override;
    bool WriteCharParam(char value) override;
    bool ReadGuidParam(TTaviGuid& value) override;
    bool WriteGuidParam(const TTaviGuid& value) override;
    bool ReadBoolParam(bool& value) override;
    bool WriteBoolParam(bool value) override;
    bool ReadTimeStampParam(int32_t& milliseconds, int32_t& day) override;
    bool WriteTimeStampParam(int32_t milliseconds, int32_t day) override;
    bool ReadMessageParam(TTaviDataBlock& block) override;
    bool WriteMessageParam(const TTaviDataBlock& block) override;

private:
};

}  // namespace TaviAPI_Namespace
