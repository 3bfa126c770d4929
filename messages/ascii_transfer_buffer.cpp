/*
 * Turns messages into text and back, working through a character array supplied by the caller.
 * Elements are handled in order at m_position: the header is only peeked at, then come the name,
 * the opening parenthesis, the parameters behind their separators and the closing parenthesis.
 * Readers build on SkipWhiteSpace, ReadRawToken and ReadQuoted, writers on PutBytes and
 * WriteQuoted, and both check the ok flag before they go on. m_first_element is cleared by the
 * first separator and not set again, so one buffer object serves one parameter list. Embedded
 * messages go through CTaviMessage, which converts between the quoted text and the binary block.
 */
#include "messages/ascii_transfer_buffer.h"

#include <strings.h>

#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/exception.h"
#include "compat/utf8.h"
#include "base/time_stamp.h"
#include "messages/tavi_message.h"

namespace TaviAPI_Namespace {

namespace {

// Far more than the 38 characters of a GUID, so a quoted text of the wrong length still reaches
// ParseGuid and gives the zero GUID instead of failing.
constexpr int32_t kGuidTextCapacity = 2048;
// ReadQuoted keeps one place for a NUL, so at most 49 characters are accepted.
constexpr int32_t kTimeStampTextCapacity = 50;
constexpr int32_t kBoolWordCapacity = 20;
constexpr int32_t kEmbeddedMessageCapacity = 2048;
// Embedded messages nest no deeper than this: a text form of 2048 characters
// cannot hold more levels (each level escapes the quotes of the one inside), and
// a deeper binary nesting would exhaust the stack on its way to the text form.
constexpr int kMaxEmbeddedDepth = 16;

// Counted per thread because the nesting uses up that thread's own stack; conversions on other
// threads do not add to it.
thread_local int t_embedded_depth = 0;

// One level of embedded-message conversion on this thread; too deep a level
// gives "DontUnderstand" like any message that does not convert.
class CEmbeddedLevel {
public:
    CEmbeddedLevel() {
        // Thrown before the increment: the destructor does not run for an object whose constructor
        // threw, so the count stays balanced.
        if (t_embedded_depth >= kMaxEmbeddedDepth) throw EException("DontUnderstand");
        ++t_embedded_depth;
    }
    ~CEmbeddedLevel() { --t_embedded_depth; }
    // A copy would decrement the depth a second time without having incremented it.
    CEmbeddedLevel(const CEmbeddedLevel&) = delete;
    CEmbeddedLevel& operator=(const CEmbeddedLevel&) = delete;
};

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Characters that end a raw token. '-' is not among them, so "-12" stays one token, and neither
// are '@', '?', '!' and '#', so a name keeps its kind prefix.
bool IsDelimiter(char c) {
    return IsWhiteSpace(c) || c == '\0' || c == '(' || c == ')' || c == '"' || c == '\'' || c == ',' || c == '.' ||
           c == ';' || c == ':';
}

// The value of a hexadecimal digit in either case, or -1. ReadInt64 uses it for decimal digits too
// and checks the result against the base.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
bool ParseGuid(const std::string& text, TTaviGuid& guid) {
    static const char kPattern[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    // The exact length is checked first, so text[i] and kPattern[i] can share one index below and
    // exactly 32 digits are collected.
    if (text.size() != sizeof kPattern - 1) return false;
    uint8_t digits[32];
    int n = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (kPattern[i] == 'x') {
            int v = HexValue(text[i]);
            if (v < 0) return false;
            digits[n++] = static_cast<uint8_t>(v);
        } else if (text[i] != kPattern[i]) {
            return false;
        }
    }
    uint8_t bytes[16];  // in text order
    // Two digits make one byte, the first being the high half: 'A' and '3' give 10 << 4 | 3 =
    // 0xA3.
    for (int i = 0; i < 16; ++i) bytes[i] = static_cast<uint8_t>(digits[2 * i] << 4 | digits[2 * i + 1]);
    // The first three fields are little-endian in memory.
    static const int kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // A text that starts "{00112233-4455-" is stored as 33 22 11 00 55 44. guid is written only
    // here, so it is unchanged when parsing fails.
    for (int i = 0; i < 16; ++i) guid.Bytes[i] = bytes[kOrder[i]];
    return true;
}

// The inverse of ParseGuid, with the same byte order and upper-case digits. The text has 32
// digits, 4 hyphens and 2 braces, 38 characters, and fits in 40 with its NUL.
std::string FormatGuid(const TTaviGuid& guid) {
    const uint8_t* b = guid.Bytes;
    char text[40];
    std::snprintf(text, sizeof text, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", b[3],
                  b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

bool ToTimeStamp(int year, int month, int day, int hour, int minute, int second, int millisecond,
                 int32_t& milliseconds, int32_t& day_number) {
    // The scanned fields are signed, and a text may hold a minus sign. Without this test -1 would
    // become 4294967295 in the casts below. Upper limits are left to BrokenDownToTimeStamp.
    if (year < 0 || month < 0 || day < 0 || hour < 0 || minute < 0 || second < 0 || millisecond < 0) return false;
    TQsmSystemTime time;
    time.Year = static_cast<uint32_t>(year);
    time.Month = static_cast<uint32_t>(month);
    time.Day = static_cast<uint32_t>(day);
    time.Hour = static_cast<uint32_t>(hour);
    time.Minute = static_cast<uint32_t>(minute);
    time.Second = static_cast<uint32_t>(second);
    time.Millisecond = static_cast<uint32_t>(millisecond);
    TQsmNativeDateTime stamp;
    if (!BrokenDownToTimeStamp(time, stamp)) return false;
    // The outputs are set only after a successful conversion; on false they keep their old values.
    milliseconds = stamp.Time;
    day_number = stamp.Date;
    return true;
}

// True when one of the eight bytes of word is a NUL, '"' or '\\'.
bool HasNulOrEscaped(uint64_t word) {
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    constexpr uint64_t kHighs = 0x8080808080808080ull;
    // Subtracting 1 from a zero byte gives 0xFF, and with ~v its high bit survives; a byte such as
    // 0x80 is masked out by ~v. A borrow can mark a byte above a zero one wrongly, but only when a
    // zero byte exists, so the yes or no answer is exact.
    auto has_zero = [](uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    // XOR with a repeated character turns the bytes equal to it into zero: 0x22 ^ 0x22 = 0 for a
    // quote. One zero test thus serves all three characters.
    return (has_zero(word) | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) != 0;
}

}  // namespace

bool ParseTimeStampText(const char* text, int32_t& milliseconds, int32_t& day) {
    short y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // The result is the number of fields converted. "2024/03/05 08:09:10,250" gives 7, while
    // "08:09:10,250" stops at the first ':' with 1 and goes on to the next form.
    if (std::sscanf(text, "%4hd/%2hd/%2hd %2hd:%2hd:%2hd,%3hd", &y, &mo, &d, &h, &mi, &s, &ms) == 7) {
        return ToTimeStamp(y, mo, d, h, mi, s, ms, milliseconds, day);
    }
    if (std::sscanf(text, "%2hd:%2hd:%2hd,%3hd", &h, &mi, &s, &ms) == 4) {
        // Without a date, year, month and day are passed as zero, and BrokenDownToTimeStamp
        // decides what that gives.
        return ToTimeStamp(0, 0, 0, h, mi, s, ms, milliseconds, day);
    }
    // Zeroed first, so that a field strptime does not set has a defined value.
    struct tm tm {};
    const char* end = strptime(text, "%x %X", &tm);
    if (end == nullptr) return false;
    while (IsWhiteSpace(*end)) ++end;
    // Only white space may follow the locale form.
    if (*end != '\0') return false;
    // struct tm counts years from 1900 and months from 0, so 124 and 2 stand for March 2024. It
    // has no milliseconds, hence the 0.
    return ToTimeStamp(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0,
                       milliseconds, day);
}

CTaviASCIITransferBuffer::CTaviASCIITransferBuffer(char* data, int32_t size)
    : CTaviTransferBuffer(reinterpret_cast<uint8_t*>(data), size, true) {}

CTaviASCIITransferBuffer::~CTaviASCIITransferBuffer() = default;

// Looks ahead without moving. Past the end it gives NUL, so callers can test a second character
// without checking the size.
char CTaviASCIITransferBuffer::Peek(int32_t offset) const {
    int32_t at = m_position + offset;
    return at < m_size ? static_cast<char>(m_data[at]) : '\0';
}

bool CTaviASCIITransferBuffer::SkipWhiteSpace() {
    if (!m_ok) return Fail();
    while (!AtEnd() && IsWhiteSpace(Peek())) ++m_position;
    // AtEnd also stops at a NUL, so text that runs out counts as a failure here even when the
    // array goes on.
    if (AtEnd()) return Fail();
    return true;
}

bool CTaviASCIITransferBuffer::ReadRawToken(const char*& start, int32_t& length) {
    while (!AtEnd() && IsWhiteSpace(Peek())) ++m_position;
    // The token points into the buffer itself and has no NUL after it; callers must use length.
    start = reinterpret_cast<const char*>(m_data + m_position);
    length = 0;
    while (m_position < m_size && !IsDelimiter(Peek())) {
        ++m_position;
        ++length;
    }
    return length > 0;
}

bool CTaviASCIITransferBuffer::ReadChar(char expected) {
    if (!SkipWhiteSpace()) return false;
    if (Peek() != expected) return Fail();
    ++m_position;
    return true;
}

// The first element needs no comma, but something must still follow the white space. With "(12,3)"
// the first call accepts the '1' unread, and the second consumes the ','.
bool CTaviASCIITransferBuffer::ReadSeparator() {
    if (!SkipWhiteSpace()) return false;
    if (m_first_element) {
        m_first_element = false;
        return true;
    }
    if (Peek() != ',') return Fail();
    ++m_position;
    while (!AtEnd() && IsWhiteSpace(Peek())) ++m_position;
    return true;
}

bool CTaviASCIITransferBuffer::WriteSeparator() {
    if (!m_ok) return Fail();
    if (m_first_element) {
        m_first_element = false;
        return true;
    }
    return PutBytes(",", 1);
}

bool CTaviASCIITransferBuffer::ReadInt64(int64_t& value) {
    if (!m_ok) return Fail();
    const char* token = nullptr;
    int32_t length = 0;
    if (!ReadRawToken(token, length)) return Fail();
    bool negative = false;
    uint64_t base = 10;
    int32_t i = 0;
    // A minus sign goes with decimal only. The hexadecimal form takes the full 64 bits instead, so
    // 0xFFFFFFFFFFFFFFFF reads as -1.
    if (token[0] == '-') {
        negative = true;
        i = 1;
    } else if (length >= 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X')) {
        base = 16;
        i = 2;
    }
    // Accumulated unsigned, where overflow wraps instead of being undefined. This also lets
    // -9223372036854775808 through, whose magnitude does not fit a positive int64_t.
    uint64_t v = 0;
    for (; i < length; ++i) {
        int digit = HexValue(token[i]);
        // Digits end at the first character outside the base, though ReadRawToken has already
        // passed the whole token: "12ab" gives 12 and reading goes on after the 'b'.
        if (digit < 0 || static_cast<uint64_t>(digit) >= base) break;
        v = v * base + static_cast<uint64_t>(digit);
    }
    if (negative) v = 0 - v;
    value = static_cast<int64_t>(v);
    return true;
}

bool CTaviASCIITransferBuffer::ReadInt8(int8_t& value) {
    int64_t v = 0;
    if (!ReadInt64(v)) return false;
    // Narrowing keeps the low byte, so 0xFF reads as -1. ReadInt16 and ReadInt32 narrow in the
    // same way.
    value = static_cast<int8_t>(v);
    return true;
}

bool CTaviASCIITransferBuffer::ReadInt16(int16_t& value) {
    int64_t v = 0;
    if (!ReadInt64(v)) return false;
    value = static_cast<int16_t>(v);
    return true;
}

bool CTaviASCIITransferBuffer::ReadInt32(int32_t& value) {
    int64_t v = 0;
    if (!ReadInt64(v)) return false;
    value = static_cast<int32_t>(v);
    return true;
}

bool CTaviASCIITransferBuffer::WriteInt64(int64_t value) {
    // The longest value, -9223372036854775808, takes 20 characters. to_chars adds no NUL, so the
    // length comes from the end pointer.
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return PutBytes(digits, static_cast<int32_t>(end - digits));
}

// Works in two passes: the first finds the closing quote, the second removes the escapes. The
// position moves past the quoted text and text is replaced only when everything fits.
bool CTaviASCIITransferBuffer::ReadQuoted(std::string& text, int32_t capacity) {
    if (!SkipWhiteSpace()) return false;
    if (Peek() != '"') return Fail();
    int32_t start = m_position + 1;
    int32_t at = start;
    bool escaped = false;
    for (;; ++at) {
        // The text ended before a closing quote was found.
        if (at >= m_size || m_data[at] == 0) return Fail();
        char c = static_cast<char>(m_data[at]);
        if (c == '\\') {
            // Toggling pairs the backslashes up. After one backslash a quote belongs to the
            // string; after two the flag is false again and the quote closes it.
            escaped = !escaped;
        } else if (c == '"' && !escaped) {
            break;
        } else {
            escaped = false;
        }
    }
    // \" and \\ stand for one character; any other backslash is kept.
    std::string value;
    value.reserve(static_cast<size_t>(at - start));
    for (int32_t i = start; i < at; ++i) {
        char c = static_cast<char>(m_data[i]);
        if (c == '\\' && i + 1 < at && (m_data[i + 1] == '"' || m_data[i + 1] == '\\')) {
            c = static_cast<char>(m_data[++i]);
        }
        value.push_back(c);
    }
    // Measured after the escapes are removed, with one place kept for the NUL that ReadString
    // adds.
    if (static_cast<int64_t>(value.size()) >= capacity) return Fail();
    m_position = at + 1;
    text.swap(value);
    return true;
}

bool CTaviASCIITransferBuffer::WriteQuoted(const char* text, size_t length) {
    size_t size = length + 2;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '"' || text[i] == '\\') ++size;
    }
    if (!m_ok || size > static_cast<size_t>(Remaining())) return Fail();
    uint8_t* out = m_data + m_position;
    *out++ = '"';
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '"' || text[i] == '\\') *out++ = '\\';
        *out++ = static_cast<uint8_t>(text[i]);
    }
    *out = '"';
    m_position += static_cast<int32_t>(size);
    return true;
}

bool CTaviASCIITransferBuffer::ReadString(char* buffer, int32_t capacity) {
    std::string text;
    if (!ReadQuoted(text, capacity)) return false;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return true;
}

bool CTaviASCIITransferBuffer::WriteString(const char* text) {
    if (text == nullptr) text = "";
    // The limit applies to the text before escaping, so the written form may be longer than
    // TAVI_STRING_CAPACITY.
    return WriteQuoted(text, compat::Utf8PrefixLength(text, TAVI_STRING_CAPACITY - 1));
}

// size is the length the caller already knows. The fallback to WriteString ignores it and looks
// for the NUL, so text must be terminated as well.
bool CTaviASCIITransferBuffer::WriteSizedString(const char* text, size_t size) {
    // One pass when even a text of nothing but escaped characters fits; longer
    // texts (cut on a character boundary) and tight room take the general way.
    if (text == nullptr || size > TAVI_STRING_CAPACITY - 1 || !m_ok ||
        2 * size + 2 > static_cast<size_t>(Remaining())) {
        return WriteString(text);
    }
    uint8_t* const start = m_data + m_position;
    uint8_t* out = start;
    *out++ = '"';
    for (size_t i = 0; i < size;) {
        uint64_t word;
        if (size - i >= sizeof word) {
            std::memcpy(&word, text + i, sizeof word);
            // Eight plain bytes are copied at once. A word with a special character falls through
            // to handle a single byte, and the next round tries again one byte further on.
            if (!HasNulOrEscaped(word)) {
                std::memcpy(out, &word, sizeof word);
                out += sizeof word;
                i += sizeof word;
                continue;
            }
        }
        const char c = text[i++];
        // Ends the string at a NUL inside size, just as WriteString would.
        if (c == '\0') break;
        if (c == '"' || c == '\\') *out++ = '\\';
        *out++ = static_cast<uint8_t>(c);
    }
    *out++ = '"';
    m_position += static_cast<int32_t>(out - start);
    return true;
}

bool CTaviASCIITransferBuffer::ReadToken(char* buffer, int32_t capacity) {
    if (!m_ok) return Fail();
    const char* token = nullptr;
    int32_t length = 0;
    // length must stay below capacity to leave a place for the NUL. An empty token fails here,
    // although ReadRawToken itself leaves the ok flag alone.
    if (!ReadRawToken(token, length) || length >= capacity) return Fail();
    std::memcpy(buffer, token, static_cast<size_t>(length));
    buffer[length] = '\0';
    return true;
}

// Written without quotes or escapes, so a text with a delimiter in it would not read back as one
// token.
bool CTaviASCIITransferBuffer::WriteToken(const char* text) {
    if (text == nullptr) text = "";
    return PutBytes(text, static_cast<int32_t>(std::strlen(text)));
}

// Only looks at the prefix and consumes nothing but white space, so ReadName still gets the name
// with its prefix. The text form carries no sender or recipient; both are given as 0.
bool CTaviASCIITransferBuffer::ReadHeader(int32_t& kind, int64_t& sender, int64_t& recipient) {
    sender = 0;
    recipient = 0;
    if (!SkipWhiteSpace()) return false;
    char first = Peek();
    char second = Peek(1);
    if (first == '!') {
        kind = second == '!' ? TAVI_KIND_DATABASE_ANSWER : TAVI_KIND_STATE_ANSWER;
    } else if (first == '?') {
        kind = (second == '?' || second == '#') ? TAVI_KIND_DATABASE_QUERY : TAVI_KIND_STATE_QUERY;
    } else if (first == '@') {
        kind = TAVI_KIND_ACTIVITY;
    } else if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z')) {
        kind = TAVI_KIND_ACTION;
    } else {
        return Fail();
    }
    return true;
}

// Writes nothing, since the kind is carried by the prefix of the name written next.
bool CTaviASCIITransferBuffer::WriteHeader(int32_t, int64_t, int64_t) { return m_ok; }

// The type id methods throw instead of returning false, so a caller that uses ids with the text
// form is not mistaken for malformed input.
bool CTaviASCIITransferBuffer::ReadActionType(int32_t&) { throw EException("NotAllowed"); }
bool CTaviASCIITransferBuffer::WriteActionType(int32_t) { throw EException("NotAllowed"); }
bool CTaviASCIITransferBuffer::ReadStateQueryType(int32_t&) { throw EException("NotAllowed"); }
bool CTaviASCIITransferBuffer::WriteStateQueryType(int32_t) { throw EException("NotAllowed"); }
bool CTaviASCIITransferBuffer::ReadStateAnswerType(int32_t&) { throw EException("NotAllowed"); }
bool CTaviASCIITransferBuffer::WriteStateAnswerType(int32_t) { throw EException("NotAllowed"); }
bool CTaviASCIITransferBuffer::ReadDataBaseQueryType(int32_t&) { throw EException("NotAllowed"); }
bool CTaviASCIITransferBuffer::WriteDataBaseQueryType(int32_t) { throw EException("NotAllowed"); }
bool CTaviASCIITransferBuffer::ReadDataBaseAnswerType(int32_t&) { throw EException("NotAllowed"); }
bool CTaviASCIITransferBuffer::WriteDataBaseAnswerType(int32_t) { throw EException("NotAllowed"); }

bool CTaviASCIITransferBuffer::ReadCharParam(char& value) {
    // Room for one character and the NUL, so a longer token makes ReadToken fail.
    char token[2];
    if (!ReadSeparator() || !ReadToken(token, sizeof token)) return false;
    value = token[0];
    return true;
}

bool CTaviASCIITransferBuffer::WriteCharParam(char value) {
    if (!WriteSeparator()) return false;
    // A NUL in the output would end the text for a reader, so only the separator is written.
    return value == '\0' ? true : PutBytes(&value, 1);
}

bool CTaviASCIITransferBuffer::ReadGuidParam(TTaviGuid& value) {
    std::string text;
    if (!ReadSeparator() || !ReadQuoted(text, kGuidTextCapacity)) return false;
    // A well-quoted text that is not a GUID gives the zero GUID and still counts as read; only
    // missing or broken quoting fails.
    if (!ParseGuid(text, value)) std::memset(value.Bytes, 0, sizeof value.Bytes);
    return true;
}

bool CTaviASCIITransferBuffer::WriteGuidParam(const TTaviGuid& value) {
    if (!WriteSeparator()) return false;
    std::string text = FormatGuid(value);
    return WriteQuoted(text.data(), text.size());
}

bool CTaviASCIITransferBuffer::ReadBoolParam(bool& value) {
    static const char* const kTrue[] = {"true", "wahr", "yes", "ja", "1"};
    static const char* const kFalse[] = {"false", "falsch", "no", "nein", "0"};
    char word[kBoolWordCapacity];
    if (!ReadSeparator() || !ReadToken(word, sizeof word)) return false;
    // Set before the lookup, so an unknown word also leaves value false. The comparison ignores
    // case: "TRUE" and "Ja" are both true.
    value = false;
    for (const char* w : kTrue) {
        if (strcasecmp(word, w) == 0) {
            value = true;
            return true;
        }
    }
    for (const char* w : kFalse) {
        if (strcasecmp(word, w) == 0) return true;
    }
    return false;
}

bool CTaviASCIITransferBuffer::WriteBoolParam(bool value) {
    return WriteSeparator() && WriteToken(value ? "true" : "false");
}

bool CTaviASCIITransferBuffer::ReadTimeStampParam(int32_t& milliseconds, int32_t& day) {
    std::string text;
    if (!ReadSeparator() || !ReadQuoted(text, kTimeStampTextCapacity)) return false;
    if (!ParseTimeStampText(text.c_str(), milliseconds, day)) return Fail();
    return true;
}

bool CTaviASCIITransferBuffer::WriteTimeStampParam(int32_t milliseconds, int32_t day) {
    if (!WriteSeparator()) return false;
    char text[64];
    int n = FormatTimeStamp(text, sizeof text, TQsmNativeDateTime{milliseconds, day});
    if (n < 0) return Fail();
    // One byte of room must remain after the closing quote.
    if (n + 3 > Remaining()) return Fail();
    return WriteQuoted(text, static_cast<size_t>(n));
}

bool CTaviASCIITransferBuffer::ReadMessageParam(TTaviDataBlock& block) {
    std::string text;
    if (!ReadSeparator() || !ReadQuoted(text, kEmbeddedMessageCapacity)) return false;
    // Held until the function returns or throws, so messages nested inside this one are counted
    // one level deeper.
    CEmbeddedLevel level;
    int32_t error = 0;
    int32_t used = 0;
    CTaviMessage* message =
        CTaviMessage::CreateFromText(text.c_str(), static_cast<int32_t>(text.size()), error, used);
    if (message == nullptr) throw EException("DontUnderstand");
    uint8_t binary[kEmbeddedMessageCapacity];
    bool written = CTaviMessage::WriteBinary(message, binary, sizeof binary, error, used);
    // Released before written is tested, so both outcomes give the message back.
    message->Release();
    if (!written) throw EException("DontUnderstand");
    block.Assign(binary, used);
    return true;
}

bool CTaviASCIITransferBuffer::WriteMessageParam(const TTaviDataBlock& block) {
    if (!WriteSeparator()) return false;
    CEmbeddedLevel level;
    int32_t error = 0;
    int32_t used = 0;
    CTaviMessage* message = CTaviMessage::CreateFromBinary(block.Data(), block.Size(), error, used);
    if (message == nullptr) throw EException("DontUnderstand");
    char text[kEmbeddedMessageCapacity];
    bool written = CTaviMessage::WriteText(message, text, sizeof text, error, used);
    message->Release();
    if (!written || used < 1) throw EException("DontUnderstand");
    // used includes the NUL that WriteParamsEnd adds, which must not go inside the quotes. The
    // test for used < 1 above keeps this subtraction from wrapping to a huge size.
    return WriteQuoted(text, static_cast<size_t>(used - 1));
}

}  // namespace TaviAPI_Namespace
