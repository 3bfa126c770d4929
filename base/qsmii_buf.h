// CQSMIIBuf: the telegram buffer with the tagged field operations (tag byte and
// value, see base/telegram_frame.h) on top of CTCPBuffer's raw ones. Every
// connection owns one and uses it for the telegram it sends and the one it
// receives.
#pragma once

#include "base/tcp_buffer.h"

class CQSMIIBuf : public CTCPBuffer {
public:
    CQSMIIBuf() = default;
    ~CQSMIIBuf() override = default;

    int32_t WriteInt64(int64_t value) override;
    int32_t WriteInt32(int32_t value) override;
    int32_t WriteInt16(int16_t value) override;
    int32_t WriteInt8(int8_t value) override;
    int32_t WriteUInt64(uint64_t value) override;
    int32_t WriteUInt32(uint32_t value) override;
    int32_t WriteUInt16(uint16_t value) override;
    int32_t WriteUInt8(uint8_t value) override;
    int32_t WriteValue32(const void* value4) override;
    int32_t WriteValue64(const void* value8) override;
    int32_t WriteTimeStamp(const TQsmNativeDateTime& stamp) override;
    int32_t WriteTypedBlock(const void* data, int32_t kind, int32_t length) override;
    int32_t WriteBlock(const void* data, int32_t length) override;
    int32_t ReserveTypedBlock(uint8_t*& room, int32_t kind, int32_t length) override;
    int32_t ReserveBlock(uint8_t*& room, int32_t length) override;

    int32_t ReadInt64(int64_t& value) override;
    int32_t ReadInt32(int32_t& value) override;
    int32_t ReadInt16(int16_t& value) override;
    int32_t ReadInt8(int8_t& value) override;
    int32_t ReadUInt64(uint64_t& value) override;
    int32_t ReadUInt32(uint32_t& value) override;
    int32_t ReadUInt16(uint16_t& value) override;
    int32_t ReadUInt8(uint8_t& value) override;
    int32_t ReadValue32(void* value4) override;
    int32_t ReadValue64(void* value8) override;
    int32_t ReadTimeStamp(TQsmNativeDateTime& stamp) override;
    int32_t ReadTypedBlock(void* buffer, int32_t& kind, int32_t& length, int32_t room) override;
    int32_t ReadBlock(void* buffer, int32_t& length, int32_t room) override;
    int32_t ReferTypedBlock(int32_t& kind, int32_t& length, const uint8_t*& data) override;
    int32_t ReferBlock(int32_t& length, const uint8_t*& data) override;

    int32_t WriteInt64F(int64_t value, uint8_t flags) override;
    int32_t WriteInt32F(int32_t value, uint8_t flags) override;
    int32_t WriteInt16F(int16_t value, uint8_t flags) override;
    int32_t WriteInt8F(int8_t value, uint8_t flags) override;
    int32_t WriteUInt64F(uint64_t value, uint8_t flags) override;
    int32_t WriteUInt32F(uint32_t value, uint8_t flags) override;
    int32_t WriteUInt16F(uint16_t value, uint8_t flags) override;
    int32_t WriteUInt8F(uint8_t value, uint8_t flags) override;
    int32_t WriteValue32F(const void* value4, uint8_t flags) override;
    int32_t WriteValue64F(const void* value8, uint8_t flags) override;
    int32_t WriteTimeStampF(const TQsmNativeDateTime& stamp, uint8_t flags) override;
    int32_t WriteBlockF(const void* data, int32_t length, uint8_t flags) override;
    int32_t ReserveTypedBlockF(uint8_t*& room, int32_t kind, int32_t length, uint8_t flags) override;
    int32_t ReserveBlockF(uint8_t*& room, int32_t length, uint8_t flags) override;
    int32_t WriteTypedBlockF(const void* data, int32_t kind, int32_t length, uint8_t flags) override;

    int32_t ReadInt64F(int64_t& value, uint8_t& flags) override;
    int32_t ReadInt32F(int32_t& value, uint8_t& flags) override;
    int32_t ReadInt16F(int16_t& value, uint8_t& flags) override;
    int32_t ReadInt8F(int8_t& value, uint8_t& flags) override;
    int32_t ReadUInt64F(uint64_t& value, uint8_t& flags) override;
    int32_t ReadUInt32F(uint32_t& value, uint8_t& flags) override;
    int32_t ReadUInt16F(uint16_t& value, uint8_t& flags) override;
    int32_t ReadUInt8F(uint8_t& value, uint8_t& flags) override;
    int32_t ReadValue32F(void* value4, uint8_t& flags) override;
    int32_t ReadValue64F(void* value8, uint8_t& flags) override;
    int32_t ReadTimeStampF(TQsmNativeDateTime& stamp, uint8_t& flags) override;
    int32_t ReadBlockF(void* buffer, int32_t& length, int32_t room, uint8_t& flags) override;
    int32_t ReadTypedBlockF(void* buffer, int32_t& kind, int32_t& length, int32_t room, uint8_t& flags) override;
    int32_t ReferTypedBlockF(int32_t& kind, int32_t& length, const uint8_t*& data, uint8_t& flags) override;
    int32_t ReferBlockF(int32_t& length, const uint8_t*& data, uint8_t& flags) override;

    int32_t WriteBool(bool value) override;
    int32_t ReadBool(bool& value) override;
    int32_t WriteBoolF(bool value, uint8_t flags) override;
    int32_t ReadBoolF(bool& value, uint8_t& flags) override;

    int32_t ReadText(char* buffer, int32_t limit, int32_t& length) override;
    int32_t WriteText(const char* text) override;
    int32_t WriteStaticString(const CStaticString& text) override;
    int32_t ReadStaticString(CStaticString& text) override;
    int32_t ReadStringLimited(CBasicString& text, int32_t limit) override;
    int32_t WriteStringLimited(const CBasicString& text, int32_t limit) override;
    int32_t ReadString(CBasicString& text) override;
    int32_t WriteString(const CBasicString& text) override;
    int32_t WriteTextF(const char* text, uint8_t flags) override;
    int32_t WriteStaticStringF(const CStaticString& text, uint8_t flags) override;
    int32_t WriteStringLimitedF(const CBasicString& text, int32_t limit, uint8_t flags) override;
    int32_t WriteStringF(const CBasicString& text, uint8_t flags) override;
    int32_t ReadTextF(char* buffer, int32_t limit, int32_t& length, uint8_t& flags) override;
    int32_t ReadStaticStringF(CStaticString& text, uint8_t& flags) override;
    int32_t ReadStringLimitedAs(CBasicString& text, int32_t limit, uint8_t code) override;
    int32_t ReadStringAs(CBasicString& text, uint8_t code) override;

    int32_t WriteBegin() override;
    int32_t WriteEnd() override;
    int32_t ReadEnd() override;
    int32_t ReadBegin() override;

    int32_t StartCommand(uint32_t id, bool request) override;

private:
    // flags null: the plain tag check (bit 7 required); else any flags, handed back.
    int32_t ReadTagged(uint8_t code, uint64_t& value, int32_t width, uint8_t* flags);
    // ReadTagged, then set(value) on success.
    template <class Set>
    int32_t ReadAndSet(uint8_t code, int32_t width, uint8_t* flags, Set set)
    {
        uint64_t raw = 0;
        const int32_t status = ReadTagged(code, raw, width, flags);
        if (status == 0)
            set(raw);
        return status;
    }
    int32_t WriteTagged(uint8_t tag, uint64_t value, int32_t width);
    int32_t CheckTag(uint8_t code, uint8_t* flags);
    int32_t WriteBlockHeader(uint8_t tag, const int32_t* kind, int32_t length, uint8_t*& room);
    int32_t ReferBlockBytes(uint8_t code, bool typed, int32_t room, int32_t& kind, int32_t& length,
                            const uint8_t*& data, uint8_t* flags);
    static bool TagMatches(uint8_t tag, uint8_t code, const uint8_t* flags);
    int32_t CopyBlock(uint8_t code, bool typed, void* buffer, int32_t& kind, int32_t& length, int32_t room,
                      uint8_t* flags);
    int32_t WriteChars(uint8_t tag, const char* text, int32_t length);
    // Reads a string field into its bytes: on success data points at the
    // characters kept (at most limit, -1 for none) and kept is their number.
    int32_t ReadChars(uint8_t code, int32_t limit, const uint8_t*& data, int32_t& kept, uint8_t* flags);
};
