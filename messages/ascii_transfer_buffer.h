// CTaviASCIITransferBuffer: the text encoding of messages, for example
// "CrossSwitch(12,3,0)" and a terminating NUL. The kind is the name's prefix
// (none: action, "@" activity, "?" state query, "!" state answer, "??" database
// query, "?#" database filter, "!!" database answer). Numbers are decimal ("0x"
// hexadecimal accepted when reading); strings are quoted, with '"' and '\'
// written as \" and \\; bools are "true" and "false"; GUIDs are quoted registry
// forms; time stamps quoted "YYYY/MM/DD hh:mm:ss,mmm" texts. White space is
// accepted before every element when reading and never written. Type ids are
// not allowed.
#pragma once

#include "messages/transfer_buffer.h"

namespace TaviAPI_Namespace {

class CTaviASCIITransferBuffer : public CTaviTransferBuffer {
public:
    // For writing, size is the capacity; for reading, the number of valid
    // characters (a NUL ends the text earlier).
    CTaviASCIITransferBuffer(char* data, int32_t size);
    ~CTaviASCIITransferBuffer() override;

    bool ReadSeparator() override;
    bool WriteSeparator() override;
    bool ReadInt8(int8_t& value) override;
    bool ReadInt16(int16_t& value) override;
    bool ReadInt32(int32_t& value) override;
    bool ReadInt64(int64_t& value) override;
    bool WriteInt8(int8_t value) override { return WriteInt64(value); }
    bool WriteInt16(int16_t value) override { return WriteInt64(value); }
    bool WriteInt32(int32_t value) override { return WriteInt64(value); }
    bool WriteInt64(int64_t value) override;
    bool ReadString(char* buffer, int32_t capacity) override;
    bool WriteString(const char* text) override;
    bool WriteSizedString(const char* text, size_t size) override;
    bool ReadToken(char* buffer, int32_t capacity) override;
    bool WriteToken(const char* text) override;

    bool ReadHeader(int32_t& kind, int64_t& sender, int64_t& recipient) override;
    bool WriteHeader(int32_t kind, int64_t sender, int64_t recipient) override;

    bool ReadActionType(int32_t& type_id) override;
    bool WriteActionType(int32_t type_id) override;
    bool ReadStateQueryType(int32_t& type_id) override;
    bool WriteStateQueryType(int32_t type_id) override;
    bool ReadStateAnswerType(int32_t& type_id) override;
    bool WriteStateAnswerType(int32_t type_id) override;
    bool ReadDataBaseQueryType(int32_t& type_id) override;
    bool WriteDataBaseQueryType(int32_t type_id) override;
    bool ReadDataBaseAnswerType(int32_t& type_id) override;
    bool WriteDataBaseAnswerType(int32_t type_id) override;

    bool ReadName(char* buffer, int32_t capacity) override { return ReadToken(buffer, capacity); }
    bool WriteName(const char* name) override { return WriteToken(name); }

    bool ReadParamsBegin() override { return ReadChar('('); }
    bool ReadParamsEnd() override { return ReadChar(')'); }
    bool WriteParamsBegin() override { return PutBytes("(", 1); }
    // ")" and a NUL, both counted in the used length.
    bool WriteParamsEnd() override { return PutBytes(")", 2); }

    bool ReadCharParam(char& value) override;
    bool WriteCharParam(char value) override;
    bool ReadGuidParam(TTaviGuid& value) override;
    bool WriteGuidParam(const TTaviGuid& value) override;
    // A word outside the two lists gives false with the ok flag still set.
    bool ReadBoolParam(bool& value) override;
    bool WriteBoolParam(bool value) override;
    bool ReadTimeStampParam(int32_t& milliseconds, int32_t& day) override;
    bool WriteTimeStampParam(int32_t milliseconds, int32_t day) override;
    bool ReadMessageParam(TTaviDataBlock& block) override;
    bool WriteMessageParam(const TTaviDataBlock& block) override;

    // Skips white space and gives the token at the position, advancing over it;
    // false for an empty token (the ok flag stays).
    virtual bool ReadRawToken(const char*& start, int32_t& length);
    // Advances over white space; fails when the ok flag is already false or the
    // end of the text is reached.
    virtual bool SkipWhiteSpace();

private:
    bool AtEnd() const { return m_position >= m_size || m_data[m_position] == 0; }
    char Peek(int32_t offset = 0) const;
    bool ReadChar(char expected);
    // A quoted string into text (at most capacity - 1 characters).
    bool ReadQuoted(std::string& text, int32_t capacity);
    bool WriteQuoted(const char* text, size_t length);

    bool m_first_element = true;
};

// Parses a time stamp text: "YYYY/MM/DD hh:mm:ss,mmm", then "hh:mm:ss,mmm" (no
// date), then the locale's date and time. False when none fits or the date or
// time is invalid.
bool ParseTimeStampText(const char* text, int32_t& milliseconds, int32_t& day);

}  // namespace TaviAPI_Namespace
