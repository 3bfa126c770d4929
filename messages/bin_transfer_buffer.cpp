/*
 * Encodes and decodes messages as packed bytes, advancing through one caller-supplied array. The
 * parameter methods are built from the integer methods and from GetBytes and PutBytes, and they
 * stop at the first step that fails. Nothing in the bytes marks a field's type, so a reader must
 * ask for the fields in exactly the order they were written. An embedded message is passed on as
 * an opaque block and not parsed here.
 */
#include "messages/bin_transfer_buffer.h"

#include <cstring>
#include <type_traits>

#include "base/exception.h"
#include "compat/utf8.h"

namespace TaviAPI_Namespace {

namespace {

// Shifting makes the result independent of the host's byte order: the int32 0x01020304 becomes 04
// 03 02 01.
template <class T>
void ToLittleEndian(T value, uint8_t* bytes) {
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
}

template <class T>
T FromLittleEndian(const uint8_t* bytes) {
    std::make_unsigned_t<T> u = 0;
    // Each byte is widened before the shift; as a plain int it could not be shifted by the 32 to
    // 56 bits an int64 needs.
    for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<std::make_unsigned_t<T>>(bytes[i]) << (8 * i);
    return static_cast<T>(u);
}

}  // namespace

CTaviBinTransferBuffer::CTaviBinTransferBuffer(uint8_t* data, int32_t size) : CTaviTransferBuffer(data, size, false) {}

CTaviBinTransferBuffer::~CTaviBinTransferBuffer() = default;

// Defines the reader and writer for one integer type. The reader decodes from a local array, so
// value is unchanged when too few bytes are left.
#define HALCYRA_BIN_INT(Name, Type)                            \
    bool CTaviBinTransferBuffer::Read##Name(Type& value) {     \
        uint8_t bytes[sizeof(Type)];                           \
        if (!GetBytes(bytes, sizeof(Type))) return false;      \
        value = FromLittleEndian<Type>(bytes);                 \
        return true;                                           \
    }                                                          \
    bool CTaviBinTransferBuffer::Write##Name(Type value) {     \
        uint8_t bytes[sizeof(Type)];                           \
        ToLittleEndian<Type>(value, bytes);                    \
        return PutBytes(bytes, sizeof(Type));                  \
    }

HALCYRA_BIN_INT(Int8, int8_t)
HALCYRA_BIN_INT(Int16, int16_t)
HALCYRA_BIN_INT(Int32, int32_t)
HALCYRA_BIN_INT(Int64, int64_t)

#undef HALCYRA_BIN_INT

bool CTaviBinTransferBuffer::ReadString(char* buffer, int32_t capacity) {
    int32_t length = 0;
    if (!ReadInt32(length)) return false;
    // The length comes from the data, so it is checked before it is used: not negative, leaving a
    // place in buffer for the NUL, and no more than the bytes left.
    if (length < 0 || length >= capacity || length > Remaining()) return Fail();
    if (!GetBytes(buffer, length)) return false;
    buffer[length] = '\0';
    return true;
}

bool CTaviBinTransferBuffer::WriteString(const char* text) {
    if (text == nullptr) text = "";
    int32_t length = static_cast<int32_t>(compat::Utf8PrefixLength(text, TAVI_STRING_CAPACITY - 1));
    // Room for the 4 length bytes and the text is checked together, so a length is not written
    // without its text. "abc" takes 7 bytes.
    if (!m_ok || 4 + length > Remaining()) return Fail();
    return WriteInt32(length) && PutBytes(text, length);
}

bool CTaviBinTransferBuffer::ReadToken(char*, int32_t) { throw EException("NotAllowed"); }
bool CTaviBinTransferBuffer::WriteToken(const char*) { throw EException("NotAllowed"); }
bool CTaviBinTransferBuffer::ReadName(char*, int32_t) { throw EException("NotAllowed"); }
bool CTaviBinTransferBuffer::WriteName(const char*) { throw EException("NotAllowed"); }

// The header takes 4 + 8 + 8 = 20 bytes. If a later field fails, the earlier outputs have already
// been set.
bool CTaviBinTransferBuffer::ReadHeader(int32_t& kind, int64_t& sender, int64_t& recipient) {
    return ReadInt32(kind) && ReadInt64(sender) && ReadInt64(recipient);
}

bool CTaviBinTransferBuffer::WriteHeader(int32_t kind, int64_t sender, int64_t recipient) {
    return WriteInt32(kind) && WriteInt64(sender) && WriteInt64(recipient);
}

bool CTaviBinTransferBuffer::ReadCharParam(char& value) {
    int8_t byte = 0;
    if (!ReadSeparator() || !ReadInt8(byte)) return false;
    value = static_cast<char>(byte);
    return true;
}

bool CTaviBinTransferBuffer::WriteCharParam(char value) {
    return WriteSeparator() && WriteInt8(static_cast<int8_t>(value));
}

// The 16 bytes are moved in their memory order, without the swapping that the text form needs.
bool CTaviBinTransferBuffer::ReadGuidParam(TTaviGuid& value) {
    return ReadSeparator() && GetBytes(value.Bytes, sizeof value.Bytes);
}

bool CTaviBinTransferBuffer::WriteGuidParam(const TTaviGuid& value) {
    return WriteSeparator() && PutBytes(value.Bytes, sizeof value.Bytes);
}

bool CTaviBinTransferBuffer::ReadBoolParam(bool& value) {
    int8_t byte = 0;
    if (!ReadSeparator() || !ReadInt8(byte)) return false;
    // Any nonzero byte reads as true, though the writer produces only 1 and 0.
    value = byte != 0;
    return true;
}

bool CTaviBinTransferBuffer::WriteBoolParam(bool value) { return WriteSeparator() && WriteInt8(value ? 1 : 0); }

bool CTaviBinTransferBuffer::ReadTimeStampParam(int32_t& milliseconds, int32_t& day) {
    return ReadSeparator() && ReadInt32(milliseconds) && ReadInt32(day);
}

bool CTaviBinTransferBuffer::WriteTimeStampParam(int32_t milliseconds, int32_t day) {
    return WriteSeparator() && WriteInt32(milliseconds) && WriteInt32(day);
}

bool CTaviBinTransferBuffer::ReadMessageParam(TTaviDataBlock& block) {
    int32_t length = 0;
    if (!ReadSeparator() || !ReadInt32(length)) return false;
    if (length < 0 || length > Remaining()) return Fail();
    block.Assign(m_data + m_position, length);
    // The block is taken straight from m_data and not through GetBytes, so the position must be
    // advanced by hand.
    m_position += length;
    return true;
}

bool CTaviBinTransferBuffer::WriteMessageParam(const TTaviDataBlock& block) {
    if (!WriteSeparator()) return false;
    // Length and content are checked as one, so a block that does not fit leaves nothing behind.
    if (block.Size() < 0 || 4 + block.Size() > Remaining()) return Fail();
    return WriteInt32(block.Size()) && PutBytes(block.Data(), block.Size());
}

}  // namespace TaviAPI_Namespace
