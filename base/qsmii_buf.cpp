#include "base/qsmii_buf.h"

#include <cstring>

#include "base/basic_string.h"
#include "base/static_string.h"
#include "base/telegram_frame.h"
#include "base/time_stamp.h"
#include "compat/utf8.h"

using namespace telegram;

namespace {

uint8_t PlainTag(uint8_t code) { return static_cast<uint8_t>(kTagPlainFlag | code); }
uint8_t FlaggedTag(uint8_t code, uint8_t flags) { return static_cast<uint8_t>((flags & kTagFlagMask) | code); }

uint64_t Load(const void* p, int32_t width)
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    uint64_t v = 0;
    for (int32_t i = 0; i < width; ++i)
        v |= static_cast<uint64_t>(b[i]) << (8 * i);
    return v;
}

void Store(void* p, uint64_t v, int32_t width)
{
    uint8_t* b = static_cast<uint8_t*>(p);
    for (int32_t i = 0; i < width; ++i)
        b[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint64_t StampValue(const TQsmNativeDateTime& stamp)
{
    return static_cast<uint32_t>(stamp.Time) | (static_cast<uint64_t>(static_cast<uint32_t>(stamp.Date)) << 32);
}

void SetStamp(TQsmNativeDateTime& stamp, uint64_t v)
{
    stamp.Time = static_cast<int32_t>(static_cast<uint32_t>(v));
    stamp.Date = static_cast<int32_t>(static_cast<uint32_t>(v >> 32));
}

// The number of characters of text (length bytes) kept under limit without
// splitting a UTF-8 sequence.
int32_t KeptLength(const uint8_t* text, int32_t length, int32_t limit)
{
    if (limit < 0 || length <= limit)
        return length;
    return static_cast<int32_t>(compat::Utf8PrefixLength(
        std::string_view(reinterpret_cast<const char*>(text), static_cast<size_t>(length)),
        static_cast<size_t>(limit)));
}

}  // namespace

// ---- common helpers ----

int32_t CQSMIIBuf::CheckTag(uint8_t code, uint8_t* flags)
{
    if (GetLength() <= 0)
        return kStatusMissing;
    const int32_t status = flags != nullptr ? ReadTag(code, *flags) : ExpectTag(code);
    return status == 0 ? 0 : kStatusWrongTag;
}

int32_t CQSMIIBuf::ReadTagged(uint8_t code, uint64_t& value, int32_t width, uint8_t* flags)
{
    if (GetLength() < 1 + width)
        return kStatusMissing;
    if (CheckTag(code, flags) != 0)
        return kStatusWrongTag;
    value = Load(GetPosition(), width);
    Consume(width);
    return 0;
}

int32_t CQSMIIBuf::WriteTagged(uint8_t tag, uint64_t value, int32_t width)
{
    uint8_t* p = Reserve(1 + width);
    p[0] = tag;
    Store(p + 1, value, width);
    return 0;
}

int32_t CQSMIIBuf::WriteBlockHeader(uint8_t tag, const int32_t* kind, int32_t length, uint8_t*& room)
{
    if (length < 0)
        length = 0;
    const int32_t head = 1 + (kind != nullptr ? 8 : 4);
    uint8_t* p = Reserve(head + length);
    p[0] = tag;
    if (kind != nullptr) {
        Store(p + 1, static_cast<uint32_t>(*kind), 4);
        Store(p + 5, static_cast<uint32_t>(length), 4);
    } else {
        Store(p + 1, static_cast<uint32_t>(length), 4);
    }
    room = p + head;
    return 0;
}

// Checks tag, kind, length and bytes before anything is consumed; a negative
// length, one above room (unsigned; room -1: no limit) or one longer than the
// data left gives 3.
int32_t CQSMIIBuf::ReferBlockBytes(uint8_t code, bool typed, int32_t room, int32_t& kind, int32_t& length,
                                   const uint8_t*& data, uint8_t* flags)
{
    const int32_t head = typed ? 8 : 4;
    if (GetLength() < 1 + head)
        return kStatusMissing;
    const uint8_t* p = GetPosition();
    if (!TagMatches(p[0], code, flags))
        return kStatusWrongTag;
    const uint32_t n = static_cast<uint32_t>(Load(p + 1 + (typed ? 4 : 0), 4));
    if ((room >= 0 && n > static_cast<uint32_t>(room)) || n > static_cast<uint32_t>(GetLength() - 1 - head)) {
        length = 0;
        return kStatusMissing;
    }
    if (flags != nullptr)
        *flags = static_cast<uint8_t>(p[0] & kTagFlagMask);
    if (typed)
        kind = static_cast<int32_t>(Load(p + 1, 4));
    length = static_cast<int32_t>(n);
    data = p + 1 + head;
    Consume(1 + head);
    Skip(length);
    return 0;
}

int32_t CQSMIIBuf::CopyBlock(uint8_t code, bool typed, void* buffer, int32_t& kind, int32_t& length, int32_t room,
                             uint8_t* flags)
{
    const uint8_t* data = nullptr;
    const int32_t status = ReferBlockBytes(code, typed, room < 0 ? 0 : room, kind, length, data, flags);
    if (status == 0 && buffer != nullptr && length > 0)
        std::memcpy(buffer, data, static_cast<size_t>(length));
    return status;
}

bool CQSMIIBuf::TagMatches(uint8_t tag, uint8_t code, const uint8_t* flags)
{
    return (tag & kTagCodeMask) == code && (flags != nullptr || (tag & kTagPlainFlag) != 0);
}

int32_t CQSMIIBuf::WriteChars(uint8_t tag, const char* text, int32_t length)
{
    if (text == nullptr || length < 0)
        length = 0;
    uint8_t* p = Reserve(1 + 4 + length + 1);
    p[0] = tag;
    Store(p + 1, static_cast<uint32_t>(length), 4);
    if (length > 0)
        std::memcpy(p + 5, text, static_cast<size_t>(length));
    p[5 + length] = 0;
    return 0;
}

int32_t CQSMIIBuf::ReadChars(uint8_t code, int32_t limit, const uint8_t*& data, int32_t& kept, uint8_t* flags)
{
    if (GetLength() < 1)
        return kStatusMissing;
    const uint8_t* p = GetPosition();
    const uint8_t tag = p[0];
    if (!TagMatches(tag, code, flags))
        return kStatusWrongTag;
    if (GetLength() < 5)
        return kStatusMissing;
    const int32_t k = static_cast<int32_t>(Load(p + 1, 4));
    if (k < 0 || static_cast<int64_t>(k) + 1 > static_cast<int64_t>(GetLength()) - 5)
        return kStatusMissing;
    if (flags != nullptr)
        *flags = static_cast<uint8_t>(tag & kTagFlagMask);
    data = p + 5;
    kept = KeptLength(data, k, limit);
    Consume(5);
    Skip(k + 1);
    return 0;
}

// ---- fixed-size fields ----

int32_t CQSMIIBuf::WriteInt64(int64_t v) { return WriteTagged(PlainTag(kTagInt64), static_cast<uint64_t>(v), 8); }
int32_t CQSMIIBuf::WriteInt32(int32_t v) { return WriteTagged(PlainTag(kTagInt32), static_cast<uint32_t>(v), 4); }
int32_t CQSMIIBuf::WriteInt16(int16_t v) { return WriteTagged(PlainTag(kTagInt16), static_cast<uint16_t>(v), 2); }
int32_t CQSMIIBuf::WriteInt8(int8_t v) { return WriteTagged(PlainTag(kTagInt8), static_cast<uint8_t>(v), 1); }
int32_t CQSMIIBuf::WriteUInt64(uint64_t v) { return WriteTagged(PlainTag(kTagUInt64), v, 8); }
int32_t CQSMIIBuf::WriteUInt32(uint32_t v) { return WriteTagged(PlainTag(kTagUInt32), v, 4); }
int32_t CQSMIIBuf::WriteUInt16(uint16_t v) { return WriteTagged(PlainTag(kTagUInt16), v, 2); }
int32_t CQSMIIBuf::WriteUInt8(uint8_t v) { return WriteTagged(PlainTag(kTagUInt8), v, 1); }
int32_t CQSMIIBuf::WriteValue32(const void* v) { return WriteTagged(PlainTag(kTagValue32), Load(v, 4), 4); }
int32_t CQSMIIBuf::WriteValue64(const void* v) { return WriteTagged(PlainTag(kTagValue64), Load(v, 8), 8); }
int32_t CQSMIIBuf::WriteTimeStamp(const TQsmNativeDateTime& s)
{
    return WriteTagged(PlainTag(kTagTimeStamp), StampValue(s), 8);
}
int32_t CQSMIIBuf::WriteBool(bool v) { return WriteTagged(PlainTag(kTagBool), v ? 1 : 0, 1); }

int32_t CQSMIIBuf::WriteInt64F(int64_t v, uint8_t f) { return WriteTagged(FlaggedTag(kTagInt64, f), static_cast<uint64_t>(v), 8); }
int32_t CQSMIIBuf::WriteInt32F(int32_t v, uint8_t f) { return WriteTagged(FlaggedTag(kTagInt32, f), static_cast<uint32_t>(v), 4); }
int32_t CQSMIIBuf::WriteInt16F(int16_t v, uint8_t f) { return WriteTagged(FlaggedTag(kTagInt16, f), static_cast<uint16_t>(v), 2); }
int32_t CQSMIIBuf::WriteInt8F(int8_t v, uint8_t f) { return WriteTagged(FlaggedTag(kTagInt8, f), static_cast<uint8_t>(v), 1); }
int32_t CQSMIIBuf::WriteUInt64F(uint64_t v, uint8_t f) { return WriteTagged(FlaggedTag(kTagUInt64, f), v, 8); }
int32_t CQSMIIBuf::WriteUInt32F(uint32_t v, uint8_t f) { return WriteTagged(FlaggedTag(kTagUInt32, f), v, 4); }
int32_t CQSMIIBuf::WriteUInt16F(uint16_t v, uint8_t f) { return WriteTagged(FlaggedTag(kTagUInt16, f), v, 2); }
int32_t CQSMIIBuf::WriteUInt8F(uint8_t v, uint8_t f) { return WriteTagged(FlaggedTag(kTagUInt8, f), v, 1); }
int32_t CQSMIIBuf::WriteValue32F(const void* v, uint8_t f) { return WriteTagged(FlaggedTag(kTagValue32, f), Load(v, 4), 4); }
int32_t CQSMIIBuf::WriteValue64F(const void* v, uint8_t f) { return WriteTagged(FlaggedTag(kTagValue64, f), Load(v, 8), 8); }
int32_t CQSMIIBuf::WriteTimeStampF(const TQsmNativeDateTime& s, uint8_t f)
{
    return WriteTagged(FlaggedTag(kTagTimeStamp, f), StampValue(s), 8);
}
int32_t CQSMIIBuf::WriteBoolF(bool v, uint8_t f) { return WriteTagged(FlaggedTag(kTagBool, f), v ? 1 : 0, 1); }

#define HALCYRA_TAGGED_READ(Name, Type, Code, Width)                                              \
    int32_t CQSMIIBuf::Name(Type& value)                                                          \
    {                                                                                             \
        return ReadAndSet(Code, Width, nullptr, [&](uint64_t raw) { value = static_cast<Type>(raw); }); \
    }                                                                                             \
    int32_t CQSMIIBuf::Name##F(Type& value, uint8_t& flags)                                       \
    {                                                                                             \
        return ReadAndSet(Code, Width, &flags, [&](uint64_t raw) { value = static_cast<Type>(raw); }); \
    }

HALCYRA_TAGGED_READ(ReadInt64, int64_t, kTagInt64, 8)
HALCYRA_TAGGED_READ(ReadInt32, int32_t, kTagInt32, 4)
HALCYRA_TAGGED_READ(ReadInt16, int16_t, kTagInt16, 2)
HALCYRA_TAGGED_READ(ReadInt8, int8_t, kTagInt8, 1)
HALCYRA_TAGGED_READ(ReadUInt64, uint64_t, kTagUInt64, 8)
HALCYRA_TAGGED_READ(ReadUInt32, uint32_t, kTagUInt32, 4)
HALCYRA_TAGGED_READ(ReadUInt16, uint16_t, kTagUInt16, 2)
HALCYRA_TAGGED_READ(ReadUInt8, uint8_t, kTagUInt8, 1)
#undef HALCYRA_TAGGED_READ

int32_t CQSMIIBuf::ReadBool(bool& value)
{
    return ReadAndSet(kTagBool, 1, nullptr, [&](uint64_t raw) { value = raw != 0; });
}

int32_t CQSMIIBuf::ReadBoolF(bool& value, uint8_t& flags)
{
    return ReadAndSet(kTagBool, 1, &flags, [&](uint64_t raw) { value = raw != 0; });
}

int32_t CQSMIIBuf::ReadValue32(void* value4)
{
    return ReadAndSet(kTagValue32, 4, nullptr, [&](uint64_t raw) { Store(value4, raw, 4); });
}

int32_t CQSMIIBuf::ReadValue64(void* value8)
{
    return ReadAndSet(kTagValue64, 8, nullptr, [&](uint64_t raw) { Store(value8, raw, 8); });
}

int32_t CQSMIIBuf::ReadValue32F(void* value4, uint8_t& flags)
{
    return ReadAndSet(kTagValue32, 4, &flags, [&](uint64_t raw) { Store(value4, raw, 4); });
}

int32_t CQSMIIBuf::ReadValue64F(void* value8, uint8_t& flags)
{
    return ReadAndSet(kTagValue64, 8, &flags, [&](uint64_t raw) { Store(value8, raw, 8); });
}

int32_t CQSMIIBuf::ReadTimeStamp(TQsmNativeDateTime& stamp)
{
    return ReadAndSet(kTagTimeStamp, 8, nullptr, [&](uint64_t raw) { SetStamp(stamp, raw); });
}

int32_t CQSMIIBuf::ReadTimeStampF(TQsmNativeDateTime& stamp, uint8_t& flags)
{
    return ReadAndSet(kTagTimeStamp, 8, &flags, [&](uint64_t raw) { SetStamp(stamp, raw); });
}

// ---- blocks ----

int32_t CQSMIIBuf::WriteTypedBlock(const void* data, int32_t kind, int32_t length)
{
    return WriteTypedBlockF(data, kind, length, kTagPlainFlag);
}

int32_t CQSMIIBuf::WriteTypedBlockF(const void* data, int32_t kind, int32_t length, uint8_t flags)
{
    uint8_t* room = nullptr;
    WriteBlockHeader(FlaggedTag(kTagTypedBlock, flags), &kind, length, room);
    if (data != nullptr && length > 0)
        std::memcpy(room, data, static_cast<size_t>(length));
    return 0;
}

int32_t CQSMIIBuf::WriteBlock(const void* data, int32_t length) { return WriteBlockF(data, length, kTagPlainFlag); }

int32_t CQSMIIBuf::WriteBlockF(const void* data, int32_t length, uint8_t flags)
{
    uint8_t* room = nullptr;
    WriteBlockHeader(FlaggedTag(kTagBlock, flags), nullptr, length, room);
    if (data != nullptr && length > 0)
        std::memcpy(room, data, static_cast<size_t>(length));
    return 0;
}

int32_t CQSMIIBuf::ReserveTypedBlock(uint8_t*& room, int32_t kind, int32_t length)
{
    return WriteBlockHeader(PlainTag(kTagTypedBlock), &kind, length, room);
}

int32_t CQSMIIBuf::ReserveTypedBlockF(uint8_t*& room, int32_t kind, int32_t length, uint8_t flags)
{
    return WriteBlockHeader(FlaggedTag(kTagTypedBlock, flags), &kind, length, room);
}

int32_t CQSMIIBuf::ReserveBlock(uint8_t*& room, int32_t length)
{
    return WriteBlockHeader(PlainTag(kTagBlock), nullptr, length, room);
}

int32_t CQSMIIBuf::ReserveBlockF(uint8_t*& room, int32_t length, uint8_t flags)
{
    return WriteBlockHeader(FlaggedTag(kTagBlock, flags), nullptr, length, room);
}

int32_t CQSMIIBuf::ReadTypedBlock(void* buffer, int32_t& kind, int32_t& length, int32_t room)
{
    return CopyBlock(kTagTypedBlock, true, buffer, kind, length, room, nullptr);
}

int32_t CQSMIIBuf::ReadTypedBlockF(void* buffer, int32_t& kind, int32_t& length, int32_t room, uint8_t& flags)
{
    return CopyBlock(kTagTypedBlock, true, buffer, kind, length, room, &flags);
}

int32_t CQSMIIBuf::ReadBlock(void* buffer, int32_t& length, int32_t room)
{
    int32_t kind = 0;
    return CopyBlock(kTagBlock, false, buffer, kind, length, room, nullptr);
}

int32_t CQSMIIBuf::ReadBlockF(void* buffer, int32_t& length, int32_t room, uint8_t& flags)
{
    int32_t kind = 0;
    return CopyBlock(kTagBlock, false, buffer, kind, length, room, &flags);
}

int32_t CQSMIIBuf::ReferTypedBlock(int32_t& kind, int32_t& length, const uint8_t*& data)
{
    return ReferBlockBytes(kTagTypedBlock, true, -1, kind, length, data, nullptr);
}

int32_t CQSMIIBuf::ReferTypedBlockF(int32_t& kind, int32_t& length, const uint8_t*& data, uint8_t& flags)
{
    return ReferBlockBytes(kTagTypedBlock, true, -1, kind, length, data, &flags);
}

int32_t CQSMIIBuf::ReferBlock(int32_t& length, const uint8_t*& data)
{
    int32_t kind = 0;
    return ReferBlockBytes(kTagBlock, false, -1, kind, length, data, nullptr);
}

int32_t CQSMIIBuf::ReferBlockF(int32_t& length, const uint8_t*& data, uint8_t& flags)
{
    int32_t kind = 0;
    return ReferBlockBytes(kTagBlock, false, -1, kind, length, data, &flags);
}

// ---- strings ----

int32_t CQSMIIBuf::WriteText(const char* text)
{
    return WriteChars(PlainTag(kTagString), text, text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0);
}

int32_t CQSMIIBuf::WriteTextF(const char* text, uint8_t flags)
{
    return WriteChars(FlaggedTag(kTagString, flags), text,
                      text != nullptr ? static_cast<int32_t>(std::strlen(text)) : 0);
}

int32_t CQSMIIBuf::WriteStaticString(const CStaticString& text)
{
    return WriteChars(PlainTag(kTagString), text.Text(), text.Length());
}

int32_t CQSMIIBuf::WriteStaticStringF(const CStaticString& text, uint8_t flags)
{
    return WriteChars(FlaggedTag(kTagString, flags), text.Text(), text.Length());
}

int32_t CQSMIIBuf::WriteString(const CBasicString& text)
{
    return WriteChars(PlainTag(kTagString), text.Text(), text.Length());
}

int32_t CQSMIIBuf::WriteStringF(const CBasicString& text, uint8_t flags)
{
    return WriteChars(FlaggedTag(kTagString, flags), text.Text(), text.Length());
}

int32_t CQSMIIBuf::WriteStringLimited(const CBasicString& text, int32_t limit)
{
    return WriteStringLimitedF(text, limit, kTagPlainFlag);
}

int32_t CQSMIIBuf::WriteStringLimitedF(const CBasicString& text, int32_t limit, uint8_t flags)
{
    const int32_t kept = KeptLength(reinterpret_cast<const uint8_t*>(text.Text()), text.Length(),
                                    limit < 0 ? 0 : limit);
    return WriteChars(FlaggedTag(kTagString, flags), text.Text(), kept);
}

namespace {

int32_t CopyOut(char* buffer, const uint8_t* data, int32_t kept, int32_t& length)
{
    if (buffer != nullptr) {
        std::memcpy(buffer, data, static_cast<size_t>(kept));
        buffer[kept] = 0;
    }
    length = kept;
    return 0;
}

void SetBasic(CBasicString& text, const uint8_t* data, int32_t kept)
{
    CBasicString result;
    result.Append(reinterpret_cast<const char*>(data), kept);
    text = result;
}

}  // namespace

int32_t CQSMIIBuf::ReadText(char* buffer, int32_t limit, int32_t& length)
{
    const uint8_t* data = nullptr;
    int32_t kept = 0;
    const int32_t status = ReadChars(kTagString, limit < 0 ? 0 : limit, data, kept, nullptr);
    return status != 0 ? status : CopyOut(buffer, data, kept, length);
}

int32_t CQSMIIBuf::ReadTextF(char* buffer, int32_t limit, int32_t& length, uint8_t& flags)
{
    const uint8_t* data = nullptr;
    int32_t kept = 0;
    const int32_t status = ReadChars(kTagString, limit < 0 ? 0 : limit, data, kept, &flags);
    return status != 0 ? status : CopyOut(buffer, data, kept, length);
}

int32_t CQSMIIBuf::ReadStaticString(CStaticString& text)
{
    const uint8_t* data = nullptr;
    int32_t kept = 0;
    const int32_t status = ReadChars(kTagString, text.Capacity(), data, kept, nullptr);
    if (status == 0)
        text.SetText(reinterpret_cast<const char*>(data), kept);
    return status;
}

int32_t CQSMIIBuf::ReadStaticStringF(CStaticString& text, uint8_t& flags)
{
    const uint8_t* data = nullptr;
    int32_t kept = 0;
    const int32_t status = ReadChars(kTagString, text.Capacity(), data, kept, &flags);
    if (status == 0)
        text.SetText(reinterpret_cast<const char*>(data), kept);
    return status;
}

int32_t CQSMIIBuf::ReadStringLimited(CBasicString& text, int32_t limit)
{
    return ReadStringLimitedAs(text, limit, kTagString);
}

int32_t CQSMIIBuf::ReadStringLimitedAs(CBasicString& text, int32_t limit, uint8_t code)
{
    const uint8_t* data = nullptr;
    int32_t kept = 0;
    const int32_t status = ReadChars(static_cast<uint8_t>(code & kTagCodeMask), limit < 0 ? 0 : limit, data, kept,
                                     nullptr);
    if (status == 0)
        SetBasic(text, data, kept);
    return status;
}

int32_t CQSMIIBuf::ReadString(CBasicString& text) { return ReadStringAs(text, kTagString); }

int32_t CQSMIIBuf::ReadStringAs(CBasicString& text, uint8_t code)
{
    const uint8_t* data = nullptr;
    int32_t kept = 0;
    const int32_t status = ReadChars(static_cast<uint8_t>(code & kTagCodeMask), -1, data, kept, nullptr);
    if (status == 0)
        SetBasic(text, data, kept);
    return status;
}

// ---- markers and the command word ----

int32_t CQSMIIBuf::WriteBegin() { return WriteRawUInt8(PlainTag(kTagBegin)); }

int32_t CQSMIIBuf::WriteEnd() { return WriteRawUInt8(PlainTag(kTagEnd)); }

int32_t CQSMIIBuf::ReadBegin() { return CheckTag(kTagBegin, nullptr); }

int32_t CQSMIIBuf::ReadEnd() { return CheckTag(kTagEnd, nullptr); }

int32_t CQSMIIBuf::StartCommand(uint32_t id, bool request)
{
    Clear();
    return WriteRawUInt32(request ? (id | kRequestFlag) : (id & kCommandMask));
}
