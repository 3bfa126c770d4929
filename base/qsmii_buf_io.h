// The two abstract interfaces of the telegram buffer: CQSMIIBufGeneric, the raw
// operations (values without a tag), and CQSMIIBufIO, the tagged field operations.
// CTCPBuffer (base/tcp_buffer.h) implements the raw ones, CQSMIIBuf
// (base/qsmii_buf.h) the tagged ones. Frame and tag layout: base/telegram_frame.h.
//
// Raw reads return 0, or 3 leaving everything as it is when too few bytes remain.
// Tagged reads return 0, 1 when the tag does not match (bit 7 clear included) and
// 3 when too few bytes remain or the value does not fit; a failed read consumes
// nothing. Writers return 0; growing past the telegram limit throws EException.
#pragma once

#include <cstdint>

class CBasicString;
class CStaticString;
struct TQsmNativeDateTime;

class CQSMIIBufGeneric {
public:
    virtual ~CQSMIIBufGeneric() = default;

    virtual int32_t WriteRawInt64(int64_t value) = 0;
    virtual int32_t WriteRawInt32(int32_t value) = 0;
    virtual int32_t WriteRawInt16(int16_t value) = 0;
    virtual int32_t WriteRawInt8(int8_t value) = 0;
    virtual int32_t ReadRawInt64(int64_t& value) = 0;
    virtual int32_t ReadRawInt32(int32_t& value) = 0;
    virtual int32_t ReadRawInt16(int16_t& value) = 0;
    virtual int32_t ReadRawInt8(int8_t& value) = 0;
    virtual int32_t WriteRawUInt64(uint64_t value) = 0;
    virtual int32_t WriteRawUInt32(uint32_t value) = 0;
    virtual int32_t WriteRawUInt16(uint16_t value) = 0;
    virtual int32_t WriteRawUInt8(uint8_t value) = 0;
    // int32 length k, then k characters and a terminating zero.
    virtual int32_t ReadRawString(CBasicString& text) = 0;
    virtual int32_t WriteRawString(const CBasicString& text) = 0;
    virtual int32_t ReadRawUInt64(uint64_t& value) = 0;
    virtual int32_t ReadRawUInt32(uint32_t& value) = 0;
    virtual int32_t ReadRawUInt16(uint16_t& value) = 0;
    virtual int32_t ReadRawUInt8(uint8_t& value) = 0;

    virtual bool IsEmpty() const = 0;
    // Bytes written while building, bytes not yet read while parsing.
    virtual int32_t GetLength() const = 0;
    // The next int32 without consuming it; 0 when fewer than four bytes remain.
    virtual int32_t PeekInt32() const = 0;
    // 0 when nothing remains or the tag is code with bit 7 set (then consumed);
    // 1 when bits 0-4 differ; 2 when they match but bit 7 is clear.
    virtual int32_t ExpectTag(uint8_t code) = 0;
    // 0 when nothing remains; 1 when bits 0-4 differ; else consumes the tag,
    // stores tag AND 0xE0 in flags and returns 0.
    virtual int32_t ReadTag(uint8_t code, uint8_t& flags) = 0;
    virtual int32_t WriteBytes(const void* data, int32_t count) = 0;
    // Non-zero when fewer than count bytes remain; a null data skips them.
    virtual int32_t ReadBytes(void* data, int32_t count) = 0;
    // Length of the block (code 20) that comes next, or 3; consumes nothing.
    virtual int32_t PeekBlockLength() = 0;
    // Clears the buffer; true when nothing had been left in it.
    virtual bool Discard() = 0;
    virtual bool ExpectInt32(int32_t value) = 0;
    // Ends a parse: clears the buffer; with bytes left logs the lost-data line and
    // returns status, or 6 when status is 0.
    virtual int32_t CheckConsumed(int32_t status) = 0;
    virtual bool SaveMark() = 0;
    virtual bool PeekBytes(void* data, int32_t count) const = 0;
    virtual bool RestoreMark() = 0;
    virtual bool Skip(int32_t count) = 0;
    virtual uint8_t* GetPosition() = 0;
};

class CQSMIIBufIO : public CQSMIIBufGeneric {
public:
    virtual int32_t WriteInt64(int64_t value) = 0;
    virtual int32_t WriteInt32(int32_t value) = 0;
    virtual int32_t WriteInt16(int16_t value) = 0;
    virtual int32_t WriteInt8(int8_t value) = 0;
    virtual int32_t WriteUInt64(uint64_t value) = 0;
    virtual int32_t WriteUInt32(uint32_t value) = 0;
    virtual int32_t WriteUInt16(uint16_t value) = 0;
    virtual int32_t WriteUInt8(uint8_t value) = 0;
    virtual int32_t WriteValue32(const void* value4) = 0;
    virtual int32_t WriteValue64(const void* value8) = 0;
    virtual int32_t WriteTimeStamp(const TQsmNativeDateTime& stamp) = 0;
    virtual int32_t WriteTypedBlock(const void* data, int32_t kind, int32_t length) = 0;
    virtual int32_t WriteBlock(const void* data, int32_t length) = 0;
    // Tag, kind and length; hands back where the length bytes go.
    virtual int32_t ReserveTypedBlock(uint8_t*& room, int32_t kind, int32_t length) = 0;
    virtual int32_t ReserveBlock(uint8_t*& room, int32_t length) = 0;

    virtual int32_t ReadInt64(int64_t& value) = 0;
    virtual int32_t ReadInt32(int32_t& value) = 0;
    virtual int32_t ReadInt16(int16_t& value) = 0;
    virtual int32_t ReadInt8(int8_t& value) = 0;
    virtual int32_t ReadUInt64(uint64_t& value) = 0;
    virtual int32_t ReadUInt32(uint32_t& value) = 0;
    virtual int32_t ReadUInt16(uint16_t& value) = 0;
    virtual int32_t ReadUInt8(uint8_t& value) = 0;
    virtual int32_t ReadValue32(void* value4) = 0;
    virtual int32_t ReadValue64(void* value8) = 0;
    virtual int32_t ReadTimeStamp(TQsmNativeDateTime& stamp) = 0;
    // 3 (length 0) when the block is longer than room.
    virtual int32_t ReadTypedBlock(void* buffer, int32_t& kind, int32_t& length, int32_t room) = 0;
    virtual int32_t ReadBlock(void* buffer, int32_t& length, int32_t room) = 0;
    // Hands back a pointer to the bytes inside the buffer and skips them.
    virtual int32_t ReferTypedBlock(int32_t& kind, int32_t& length, const uint8_t*& data) = 0;
    virtual int32_t ReferBlock(int32_t& length, const uint8_t*& data) = 0;

    // Flag-taking writers: the tag is (flags AND 0xE0) OR code.
    virtual int32_t WriteInt64F(int64_t value, uint8_t flags) = 0;
    virtual int32_t WriteInt32F(int32_t value, uint8_t flags) = 0;
    virtual int32_t WriteInt16F(int16_t value, uint8_t flags) = 0;
    virtual int32_t WriteInt8F(int8_t value, uint8_t flags) = 0;
    virtual int32_t WriteUInt64F(uint64_t value, uint8_t flags) = 0;
    virtual int32_t WriteUInt32F(uint32_t value, uint8_t flags) = 0;
    virtual int32_t WriteUInt16F(uint16_t value, uint8_t flags) = 0;
    virtual int32_t WriteUInt8F(uint8_t value, uint8_t flags) = 0;
    virtual int32_t WriteValue32F(const void* value4, uint8_t flags) = 0;
    virtual int32_t WriteValue64F(const void* value8, uint8_t flags) = 0;
    virtual int32_t WriteTimeStampF(const TQsmNativeDateTime& stamp, uint8_t flags) = 0;
    virtual int32_t WriteBlockF(const void* data, int32_t length, uint8_t flags) = 0;
    virtual int32_t ReserveTypedBlockF(uint8_t*& room, int32_t kind, int32_t length, uint8_t flags) = 0;
    virtual int32_t ReserveBlockF(uint8_t*& room, int32_t length, uint8_t flags) = 0;
    virtual int32_t WriteTypedBlockF(const void* data, int32_t kind, int32_t length, uint8_t flags) = 0;

    // Flag-taking readers: any flags are accepted and handed back (tag AND 0xE0).
    virtual int32_t ReadInt64F(int64_t& value, uint8_t& flags) = 0;
    virtual int32_t ReadInt32F(int32_t& value, uint8_t& flags) = 0;
    virtual int32_t ReadInt16F(int16_t& value, uint8_t& flags) = 0;
    virtual int32_t ReadInt8F(int8_t& value, uint8_t& flags) = 0;
    virtual int32_t ReadUInt64F(uint64_t& value, uint8_t& flags) = 0;
    virtual int32_t ReadUInt32F(uint32_t& value, uint8_t& flags) = 0;
    virtual int32_t ReadUInt16F(uint16_t& value, uint8_t& flags) = 0;
    virtual int32_t ReadUInt8F(uint8_t& value, uint8_t& flags) = 0;
    virtual int32_t ReadValue32F(void* value4, uint8_t& flags) = 0;
    virtual int32_t ReadValue64F(void* value8, uint8_t& flags) = 0;
    virtual int32_t ReadTimeStampF(TQsmNativeDateTime& stamp, uint8_t& flags) = 0;
    virtual int32_t ReadBlockF(void* buffer, int32_t& length, int32_t room, uint8_t& flags) = 0;
    virtual int32_t ReadTypedBlockF(void* buffer, int32_t& kind, int32_t& length, int32_t room,
                                    uint8_t& flags) = 0;
    virtual int32_t ReferTypedBlockF(int32_t& kind, int32_t& length, const uint8_t*& data,
                                     uint8_t& flags) = 0;
    virtual int32_t ReferBlockF(int32_t& length, const uint8_t*& data, uint8_t& flags) = 0;

    virtual int32_t WriteBool(bool value) = 0;
    virtual int32_t ReadBool(bool& value) = 0;
    virtual int32_t WriteBoolF(bool value, uint8_t flags) = 0;
    virtual int32_t ReadBoolF(bool& value, uint8_t& flags) = 0;

    // Strings: tag 17, int32 length k, k characters and a zero byte. Readers with
    // a limit cut longer texts to it (never inside a UTF-8 sequence) and skip the rest.
    // ReadText writes at most limit characters and a zero into buffer (limit + 1 bytes).
    virtual int32_t ReadText(char* buffer, int32_t limit, int32_t& length) = 0;
    virtual int32_t WriteText(const char* text) = 0;
    virtual int32_t WriteStaticString(const CStaticString& text) = 0;
    virtual int32_t ReadStaticString(CStaticString& text) = 0;
    virtual int32_t ReadStringLimited(CBasicString& text, int32_t limit) = 0;
    virtual int32_t WriteStringLimited(const CBasicString& text, int32_t limit) = 0;
    virtual int32_t ReadString(CBasicString& text) = 0;
    virtual int32_t WriteString(const CBasicString& text) = 0;
    virtual int32_t WriteTextF(const char* text, uint8_t flags) = 0;
    virtual int32_t WriteStaticStringF(const CStaticString& text, uint8_t flags) = 0;
    virtual int32_t WriteStringLimitedF(const CBasicString& text, int32_t limit, uint8_t flags) = 0;
    virtual int32_t WriteStringF(const CBasicString& text, uint8_t flags) = 0;
    virtual int32_t ReadTextF(char* buffer, int32_t limit, int32_t& length, uint8_t& flags) = 0;
    virtual int32_t ReadStaticStringF(CStaticString& text, uint8_t& flags) = 0;
    virtual int32_t ReadStringLimitedAs(CBasicString& text, int32_t limit, uint8_t code) = 0;
    virtual int32_t ReadStringAs(CBasicString& text, uint8_t code) = 0;

    virtual int32_t WriteBegin() = 0;
    virtual int32_t WriteEnd() = 0;
    virtual int32_t ReadEnd() = 0;
    virtual int32_t ReadBegin() = 0;

    // Clears the buffer and writes the raw command word: id with bit 24 set when
    // request is true, cleared otherwise.
    virtual int32_t StartCommand(uint32_t id, bool request) = 0;
};
