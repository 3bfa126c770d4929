/*
 * Pins down the text form of message parameters in both directions. Reading is driven by a table
 * of texts with the expected result, ok flag and value; writing is compared with exact strings,
 * including the NUL after the closing parenthesis. Further tests read back what was written, try
 * buffers that are too small, and compare two ways of passing the same string. A buffer keeps its
 * position and ok flag between calls, so each case starts with a new one.
 */
#include "messages/ascii_transfer_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/exception.h"
#include "base/time_stamp.h"

using namespace TaviAPI_Namespace;

namespace {

// String4 is a string read with capacity 4, which leaves room for three characters: "abc" is read
// and "abcd" fails.
enum class Op { Int64, Int32, String, String4, Bool, Char, Guid, TimeStamp, Header };

// The result and the ok flag are separate because they can differ: reading "maybe" as a bool
// returns false but leaves the flag set, so further parameters could still be read.
struct ReadCase {
    const char* text;
    Op op;
    bool result;    // what the operation returns
    bool ok;        // the ok flag afterwards
    std::string value;  // the value read, as text (when result is true)
};

// Milliseconds since midnight: 13:45:07,123 gives ((13 * 60 + 45) * 60 + 7) * 1000 + 123 =
// 49507123.
std::string Ms(int h, int m, int s, int ms) { return std::to_string(((h * 60 + m) * 60 + s) * 1000 + ms); }

// Builds the same "milliseconds@day" text that RunRead makes from a time stamp, so the two can be
// compared as strings. A time without a date has day 0.
std::string Stamp(int y, int mo, int d, int h, int m, int s, int ms) {
    return Ms(h, m, s, ms) + "@" + std::to_string(DayNumber(y, mo, d));
}

// Runs one read operation on the text and gives its result and value.
bool RunRead(CTaviASCIITransferBuffer& b, Op op, std::string& value) {
    switch (op) {
        case Op::Int64: {
            int64_t v = 0;
            bool r = b.ReadInt64(v);
            value = std::to_string(v);
            return r;
        }
        // The table's number for this operation is 4294967297, which is 2^32 + 1. The low 32 bits
        // are kept, so the value read is 1.
        case Op::Int32: {
            int32_t v = 0;
            bool r = b.ReadInt32Param(v);
            value = std::to_string(v);
            return r;
        }
        case Op::String:
        case Op::String4: {
            std::string v;
            bool r = b.ReadStringParam(v, op == Op::String ? TAVI_STRING_CAPACITY : 4);
            value = v;
            return r;
        }
        case Op::Bool: {
            // Starts as true, so the false expected for an unknown word must come from the read
            // itself.
            bool v = true;
            bool r = b.ReadBoolParam(v);
            value = v ? "true" : "false";
            return r;
        }
        case Op::Char: {
            char v = 0;
            bool r = b.ReadCharParam(v);
            value = std::string(1, v);
            return r;
        }
        case Op::Guid: {
            TTaviGuid g;
            // A fill that is not zero, so the zero GUID expected for "nonsense" cannot be a
            // leftover of the initial value.
            std::memset(g.Bytes, 0x55, sizeof g.Bytes);
            bool r = b.ReadGuidParam(g);
            char hex[40] = {};
            // Prints the bytes in memory order. The first three groups of a GUID are stored with
            // the low byte first, so 00112233 in the text appears here as 33221100, while the last
            // eight bytes keep their order.
            for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", g.Bytes[i]);
            value = hex;
            return r;
        }
        case Op::TimeStamp: {
            // No valid time stamp has -1 in either part, so a read that set nothing could not
            // match.
            int32_t ms = -1, day = -1;
            bool r = b.ReadTimeStampParam(ms, day);
            value = std::to_string(ms) + "@" + std::to_string(day);
            return r;
        }
        case Op::Header: {
            int32_t kind = 0;
            // Starting from -1 proves that ReadHeader sets both to 0. The two checks below also
            // run for the texts whose header is refused.
            int64_t sender = -1, recipient = -1;
            bool r = b.ReadHeader(kind, sender, recipient);
            value = std::to_string(kind);
            EXPECT_EQ(sender, 0);
            EXPECT_EQ(recipient, 0);
            return r;
        }
    }
    return false;
}

// Runs one writer on a new buffer and returns the bytes up to its position. The writer is a plain
// function pointer, so the lambdas passed in cannot capture anything. The area has one byte more
// than the buffer is told about, which also keeps it from being empty at capacity 0.
std::string Write(void (*write)(CTaviASCIITransferBuffer&), int32_t capacity = 256, bool* ok = nullptr) {
    std::vector<char> area(static_cast<size_t>(capacity) + 1, '#');
    CTaviASCIITransferBuffer b(area.data(), capacity);
    write(b);
    if (ok != nullptr) *ok = b.IsOk();
    return std::string(area.data(), static_cast<size_t>(b.Position()));
}

}  // namespace

// Some rows rest on a detail. In "\"ab\\\"" the last quote is escaped, so the string never closes
// and the read fails. 2023 was no leap year, so February 29 is refused, and so is hour 24. A full
// date with a four-digit year needs its milliseconds, while "02/29/24 13:45:07" is accepted
// without them through the locale's form.
TEST(AsciiTransferBuffer, ReadingRules) {
    // The 16 zero bytes as RunRead prints them, two digits each.
    const std::string zero_guid(32, '0');
    // A minus sign rules out the hexadecimal form: "-0x1F" is read as -0 and ends at the x, which
    // gives 0. For bools the length of the word matters: 19 letters are an unknown word and keep
    // the ok flag, while 20 letters clear it.
    const ReadCase cases[] = {
        // Numbers: decimal, "0x" hexadecimal, blanks skipped, the first other character ends the number.
        {"42", Op::Int64, true, true, "42"},
        {"  \t\r\n42 ", Op::Int64, true, true, "42"},
        {"-15", Op::Int64, true, true, "-15"},
        {"0x1F", Op::Int64, true, true, "31"},
        {"0X1f", Op::Int64, true, true, "31"},
        {"-0x1F", Op::Int64, true, true, "0"},
        {"12abc", Op::Int64, true, true, "12"},
        {"abc", Op::Int64, true, true, "0"},
        {"1.5", Op::Int64, true, true, "1"},
        {"0x", Op::Int64, true, true, "0"},
        {"9223372036854775807", Op::Int64, true, true, "9223372036854775807"},
        {"4294967297", Op::Int32, true, true, "1"},
        {"", Op::Int64, false, false, ""},
        {"  ", Op::Int64, false, false, ""},
        {",", Op::Int64, false, false, ""},
        {")", Op::Int64, false, false, ""},
        // Strings: quoted; \" and \\ stand for one character, other backslashes stay.
        {"\"a b\"", Op::String, true, true, "a b"},
        {" \"x\"", Op::String, true, true, "x"},
        {"\"\"", Op::String, true, true, ""},
        {"\"a\\\"b\"", Op::String, true, true, "a\"b"},
        {"\"a\\\\b\"", Op::String, true, true, "a\\b"},
        {"\"a\\\\\"", Op::String, true, true, "a\\"},
        {"\"C:\\temp\"", Op::String, true, true, "C:\\temp"},
        {"\"abc", Op::String, false, false, ""},
        {"\"ab\\\"", Op::String, false, false, ""},
        {"abc", Op::String, false, false, ""},
        {"\"abc\"", Op::String4, true, true, "abc"},
        {"\"abcd\"", Op::String4, false, false, ""},
        {"\"a\\\"c\"", Op::String4, true, true, "a\"c"},
        // Bools: two word lists, any letter case; another word gives false and keeps the ok flag.
        {"true", Op::Bool, true, true, "true"},
        {"TRUE", Op::Bool, true, true, "true"},
        {"Wahr", Op::Bool, true, true, "true"},
        {"yes", Op::Bool, true, true, "true"},
        {"Ja", Op::Bool, true, true, "true"},
        {"1", Op::Bool, true, true, "true"},
        {"false", Op::Bool, true, true, "false"},
        {"FALSCH", Op::Bool, true, true, "false"},
        {"no", Op::Bool, true, true, "false"},
        {"Nein", Op::Bool, true, true, "false"},
        {"0", Op::Bool, true, true, "false"},
        {"maybe", Op::Bool, false, true, "false"},
        {"2", Op::Bool, false, true, "false"},
        {"abcdefghijklmnopqrs", Op::Bool, false, true, "false"},
        {"abcdefghijklmnopqrst", Op::Bool, false, false, "false"},
        {"", Op::Bool, false, false, "false"},
        // Characters: a token of exactly one character.
        {"x", Op::Char, true, true, "x"},
        {" 7", Op::Char, true, true, "7"},
        {"xy", Op::Char, false, false, ""},
        {",", Op::Char, false, false, ""},
        // GUIDs: the quoted registry form; other quoted text gives the zero GUID.
        {"\"{00112233-4455-6677-8899-AABBCCDDEEFF}\"", Op::Guid, true, true, "33221100554477668899aabbccddeeff"},
        {"\"{00112233-4455-6677-8899-aabbccddeeff}\"", Op::Guid, true, true, "33221100554477668899aabbccddeeff"},
        {"\"nonsense\"", Op::Guid, true, true, zero_guid},
        {"\"\"", Op::Guid, true, true, zero_guid},
        {"{00112233-4455-6677-8899-AABBCCDDEEFF}", Op::Guid, false, false, ""},
        // Time stamps: the fixed form first, the time alone, then the locale's form.
        {"\"2024/02/29 13:45:07,123\"", Op::TimeStamp, true, true, Stamp(2024, 2, 29, 13, 45, 7, 123)},
        {"\"0001/01/01 00:00:00,000\"", Op::TimeStamp, true, true, "0@1"},
        {"\"12:00:01,002\"", Op::TimeStamp, true, true, Ms(12, 0, 1, 2) + "@0"},
        {"\"02/29/24 13:45:07\"", Op::TimeStamp, true, true, Stamp(2024, 2, 29, 13, 45, 7, 0)},
        {"\"2023/02/29 00:00:00,000\"", Op::TimeStamp, false, false, ""},
        {"\"2024/01/01 24:00:00,000\"", Op::TimeStamp, false, false, ""},
        {"\"2024/01/01 00:00:00\"", Op::TimeStamp, false, false, ""},
        {"\"yesterday\"", Op::TimeStamp, false, false, ""},
        {"\"2024/01/01 00:00:00,000 and some more text for fifty\"", Op::TimeStamp, false, false, ""},
        // The header: the kind from the name's prefix, nothing consumed.
        {"CrossSwitch(1)", Op::Header, true, true, "1"},
        {"  crossSwitch", Op::Header, true, true, "1"},
        {"@CrossSwitch", Op::Header, true, true, "2"},
        {"??CreateActionQuery", Op::Header, true, true, "3"},
        {"?#TypeName", Op::Header, true, true, "3"},
        {"!!DBOk", Op::Header, true, true, "4"},
        {"?GetVideoInput", Op::Header, true, true, "7"},
        {"!Nothing", Op::Header, true, true, "8"},
        {"1Switch", Op::Header, false, false, "0"},
        {"(", Op::Header, false, false, "0"},
        {"", Op::Header, false, false, "0"},
    };
    for (const ReadCase& c : cases) {
        // The buffer takes a writable pointer, so it works on a copy and not on the literal in the
        // table. The size leaves out the NUL.
        std::string text = c.text;
        CTaviASCIITransferBuffer b(text.data(), static_cast<int32_t>(text.size()));
        std::string value;
        bool result = RunRead(b, c.op, value);
        EXPECT_EQ(result, c.result) << "text: " << c.text;
        EXPECT_EQ(b.IsOk(), c.ok) << "text: " << c.text;
        // After a failed read the value is not compared, with one exception: a bool that returns
        // false with the ok flag still set has a defined value, false.
        if (c.result || (c.op == Op::Bool && c.ok)) {
            EXPECT_EQ(value, c.value) << "text: " << c.text;
        }
    }
}

TEST(AsciiTransferBuffer, SeparatorsAndParentheses) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"(12,3,0)", true},
        {"( 12 ,\t3 , 0 )", true},
        {" (12,3,0) trailing", true},
        {"(12,,0)", false},   // empty number
        {"(12,3)", false},    // missing parameter
        {"(12,3,0", false},   // missing ")"
        {"12,3,0)", false},   // missing "("
        {"(1.5,3,0)", false},  // the full stop stays for the separator
        {"(12;3,0)", false},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        CTaviASCIITransferBuffer b(text.data(), static_cast<int32_t>(text.size()));
        int32_t a = 0, v = 0, m = 0;
        // The && chain stops at the first failure, so one flag covers parentheses, separators and
        // numbers. In "(12;3,0)" the first number ends at the semicolon, and the second read then
        // finds no comma. Text after the closing parenthesis is never looked at, which is why "
        // trailing" does no harm.
        bool ok = b.ReadParamsBegin() && b.ReadVideoInputParam(a) && b.ReadVideoOutputParam(v) &&
                  b.ReadSwitchModeParam(m) && b.ReadParamsEnd();
        EXPECT_EQ(ok, c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(a, 12);
            EXPECT_EQ(v, 3);
            EXPECT_EQ(m, 0);
        }
    }
}

TEST(AsciiTransferBuffer, ReadingStopsAtTheEndOfTheTextOrANul) {
    // The declared length ends the text, and so does a NUL inside it.
    char text[] = "(12)(34)";
    // Length 3 covers "(12". The end of the text ends the number, so 12 is valid, but the
    // parenthesis behind it is out of reach.
    CTaviASCIITransferBuffer shortened(text, 3);
    int32_t v = 0;
    EXPECT_TRUE(shortened.ReadParamsBegin() && shortened.ReadInt32Param(v));
    EXPECT_FALSE(shortened.ReadParamsEnd());
    char with_nul[] = "(12\0)";
    // The size without the literal's own NUL is 5, so the closing parenthesis lies inside the
    // declared length and the NUL before it is what stops the reader.
    CTaviASCIITransferBuffer nul(with_nul, sizeof with_nul - 1);
    EXPECT_TRUE(nul.ReadParamsBegin() && nul.ReadInt32Param(v));
    EXPECT_FALSE(nul.ReadParamsEnd());
}

TEST(AsciiTransferBuffer, WriteForms) {
    EXPECT_EQ(Write([](CTaviASCIITransferBuffer& b) {
                  b.WriteName("CrossSwitch");
                  b.WriteParamsBegin();
                  b.WriteVideoInputParam(12);
                  b.WriteVideoOutputParam(3);
                  b.WriteSwitchModeParam(0);
                  // The closing parenthesis also writes a NUL, and the position counts it: 19
                  // characters and the NUL give the 20 bytes expected. That is why the expected
                  // string is built with an explicit length.
                  b.WriteParamsEnd();
              }),
              std::string("CrossSwitch(12,3,0)\0", 20));
    EXPECT_EQ(Write([](CTaviASCIITransferBuffer& b) {
                  b.WriteName("DataBaseReady");
                  b.WriteParamsBegin();
                  b.WriteParamsEnd();
              }),
              std::string("DataBaseReady()\0", 16));
    EXPECT_EQ(Write([](CTaviASCIITransferBuffer& b) {
                  // The smallest 64-bit number has no literal of its own, since the minus sign
                  // would apply to a positive number that is out of range; hence the subtraction.
                  b.WriteInt64Param(-9223372036854775807LL - 1);
                  b.WriteInt32Param(0);
                  b.WriteBoolParam(true);
                  b.WriteBoolParam(false);
                  b.WriteCharParam('c');
                  // Leaves no trace, not even a separator: a single comma stands between c and the
                  // string that follows.
                  b.WriteNothing();
                  b.WriteStringParam("plain text");
              }),
              "-9223372036854775808,0,true,false,c,\"plain text\"");
    // '"' and '\' inside a string are escaped.
    EXPECT_EQ(Write([](CTaviASCIITransferBuffer& b) { b.WriteStringParam("say \"hi\" C:\\x"); }),
              "\"say \\\"hi\\\" C:\\\\x\"");
    // A NUL character writes nothing after its separator.
    EXPECT_EQ(Write([](CTaviASCIITransferBuffer& b) {
                  b.WriteInt32Param(1);
                  b.WriteCharParam('\0');
              }),
              "1,");
    EXPECT_EQ(Write([](CTaviASCIITransferBuffer& b) {
                  TTaviGuid g;
                  // Gives the bytes 00, 11, 22 up to FF. In the text the first three groups appear
                  // with their bytes reversed (33221100, 5544, 7766) and the remaining eight in
                  // order.
                  for (int i = 0; i < 16; ++i) g.Bytes[i] = static_cast<uint8_t>(0x10 * (i % 16) + i);
                  b.WriteGuidParam(g);
              }),
              "\"{33221100-5544-7766-8899-AABBCCDDEEFF}\"");
    EXPECT_EQ(Write([](CTaviASCIITransferBuffer& b) {
                  b.WriteTimeStampParam(((13 * 60 + 45) * 60 + 7) * 1000 + 123, DayNumber(2024, 2, 29));
                  // Day 0 means that there is no date, so the time is written alone.
                  b.WriteTimeStampParam(5, 0);
                  // The limit itself is no longer a valid day and is treated like a missing date.
                  b.WriteTimeStampParam(0, kDayNumberLimit);
              }),
              "\"2024/02/29 13:45:07,123\",\"00:00:00,005\",\"00:00:00,000\"");
}

TEST(AsciiTransferBuffer, WritesFailWithoutRoomAndWriteNothingPartial) {
    struct Case {
        int32_t capacity;
        bool ok;
        const char* text;
    } cases[] = {
        {3, true, "123"},
        {2, false, ""},
    };
    // Three digits fit exactly into three bytes, because a bare number needs no room for a NUL.
    // With two bytes no digit is written and the position stays at 0.
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Write([](CTaviASCIITransferBuffer& b) { b.WriteInt32(123); }, c.capacity, &ok), c.text);
        EXPECT_EQ(ok, c.ok);
    }
    // The time stamp needs one byte of room after its closing quote.
    const std::string stamp = "\"2024/02/29 13:45:07,123\"";
    auto write_stamp = [](CTaviASCIITransferBuffer& b) {
        b.WriteTimeStampParam(((13 * 60 + 45) * 60 + 7) * 1000 + 123, DayNumber(2024, 2, 29));
    };
    bool ok = true;
    // The stamp is 25 characters long with its quotes. A buffer of 25 bytes is refused and one of
    // 26 is enough, although the position afterwards is 25.
    EXPECT_EQ(Write(write_stamp, static_cast<int32_t>(stamp.size()), &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(Write(write_stamp, static_cast<int32_t>(stamp.size()) + 1, &ok), stamp);
    EXPECT_TRUE(ok);
    // ")" and the NUL both need room.
    EXPECT_EQ(Write([](CTaviASCIITransferBuffer& b) { b.WriteParamsEnd(); }, 1, &ok), "");
    EXPECT_FALSE(ok);
}

TEST(AsciiTransferBuffer, StringsReadBackWhateverTheyHold) {
    const std::string texts[] = {
        "", "plain", "quote \" inside", "backslash \\ inside", "ends with backslash \\", "\\\"", "\"\"\\\\",
        "C:\\temp\\new", "umlaut \xC3\xA4",
    };
    for (const std::string& text : texts) {
        char area[256];
        CTaviASCIITransferBuffer w(area, sizeof area);
        // The 7 behind the string shows that the reader stops at the right quote. If an escaped
        // quote ended the string early, or a final backslash hid the closing one, this number
        // could not be read.
        ASSERT_TRUE(w.WriteStringParam(text) && w.WriteInt32Param(7)) << text;
        // The written length bounds the reader, so it never sees the uninitialized rest of the
        // area.
        CTaviASCIITransferBuffer r(area, w.Position());
        std::string back;
        int32_t seven = 0;
        ASSERT_TRUE(r.ReadStringParam(back) && r.ReadInt32Param(seven)) << text;
        EXPECT_EQ(back, text);
        EXPECT_EQ(seven, 7);
    }
    // Long strings are cut to 511 bytes on a character boundary and read back.
    std::string longer = std::string(509, 'a') + "\xE2\x82\xAC" + "tail";  // the euro sign would end at 512
    std::vector<char> area(2048);
    CTaviASCIITransferBuffer w(area.data(), 2048);
    ASSERT_TRUE(w.WriteStringParam(longer));
    CTaviASCIITransferBuffer r(area.data(), w.Position());
    std::string back;
    ASSERT_TRUE(r.ReadStringParam(back));
    EXPECT_EQ(back, std::string(509, 'a'));
    // 511 escaped characters take more than 511 bytes of text and still read back.
    std::string quotes(511, '"');
    CTaviASCIITransferBuffer wq(area.data(), 2048);
    ASSERT_TRUE(wq.WriteStringParam(quotes));
    // The limit of 511 counts characters before escaping: 511 quotes take 1022 bytes, and the two
    // enclosing quotes make 1024.
    EXPECT_EQ(wq.Position(), 2 + 2 * 511);
    CTaviASCIITransferBuffer rq(area.data(), wq.Position());
    ASSERT_TRUE(rq.ReadStringParam(back));
    EXPECT_EQ(back, quotes);
}

// Quotes every character up to the first NUL, escaping '"' and '\'.
std::string Quoted(const std::string& text) {
    // Gives the expected text without using the buffer: a"b\c becomes "a\"b\\c" with its quotes.
    // It does not cut long texts, so the caller has to shorten them first.
    std::string out = "\"";
    for (char c : text) {
        if (c == '\0') break;
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// A string written from a std::string (size known) gives the same bytes, ok
// flag and position as the same text written from its C form, at every room.
TEST(AsciiTransferBuffer, StringsOfKnownSizeWriteAsTheirCForm) {
    // The lengths 7, 8 and 9 lie around one word of eight bytes, where code that works word by
    // word changes to single bytes.
    std::vector<std::string> texts = {"", "x", "1234567", "12345678", "123456789", "a\"b\\c", "\"", "\\"};
    // Each special byte, and bytes one bit away from them, at every offset of two words.
    for (char special : {'"', '\\', '\0', '\xA2', '\xDC', '\x80', '#', '[', '\x01'}) {
        // 17 bytes are two words of eight and one byte more, so the special byte also lands on the
        // first and last place of a word and behind both words.
        for (size_t at = 0; at < 17; ++at) {
            std::string t(17, 'q');
            t[at] = special;
            texts.push_back(t);
        }
    }
    // The size is given because the literal holds a NUL, where the constructor without a size
    // would stop. Just "ab" may be written.
    texts.push_back(std::string("ab\0\"cd", 6));
    texts.push_back(std::string(16, '\\'));
    texts.push_back(std::string(511, 'w'));
    texts.push_back(std::string(511, '"'));
    texts.push_back(std::string(512, 'w'));
    texts.emplace_back(509, 'a');
    texts.back().append("\xE2\x82\xAC" "tail");  // cut before the euro sign
    // Longer than the limit, but the NUL at 300 ends the text first, so 300 characters are written
    // and nothing is cut for length.
    texts.emplace_back(601, 'a');
    texts.back()[300] = '\0';
    for (const std::string& text : texts) {
        // Without a NUL, find gives the largest size_t, and the minimum turns it into the limit of
        // 511.
        const size_t written = std::min(text.find('\0'), size_t{511});
        // In the worst case each character is escaped, and "1," and two quotes are added: 2 *
        // written + 4 bytes. The 4 bytes on top make sure that the loop goes from no room at all
        // to more than enough.
        const int32_t most = static_cast<int32_t>(2 * written + 8);
        for (int32_t capacity = 0; capacity <= most; ++capacity) {
            std::vector<char> sized_area(static_cast<size_t>(capacity) + 1, '#');
            std::vector<char> c_area = sized_area;
            CTaviASCIITransferBuffer sized(sized_area.data(), capacity);
            CTaviASCIITransferBuffer c_form(c_area.data(), capacity);
            // The number in front makes the string write its separator first, so running out of
            // room at the comma is covered too.
            const bool sized_result = sized.WriteInt32Param(1) && sized.WriteStringParam(text);
            const bool c_result = c_form.WriteInt32Param(1) && c_form.WriteStringParam(text.c_str());
            ASSERT_EQ(sized_result, c_result) << text.size() << " bytes, room " << capacity;
            ASSERT_EQ(sized.IsOk(), c_form.IsOk());
            ASSERT_EQ(sized.Position(), c_form.Position());
            // Compares the whole areas, including the byte past the capacity and whatever lies
            // behind the position, so a stray write by one of the two shows up even after a
            // failure.
            ASSERT_EQ(sized_area, c_area) << text.size() << " bytes, room " << capacity;
        }
        // With room to spare, the text is the quoted prefix.
        std::vector<char> area(2048, '#');
        CTaviASCIITransferBuffer b(area.data(), 2048);
        ASSERT_TRUE(b.WriteStringParam(text));
        // Two texts are cut for length: the one of 512 bytes to 511, and the one of 516 bytes to
        // 509, before the euro sign. Another text above 511 bytes without a NUL would need its own
        // case here. Texts with a NUL go to Quoted whole, which stops there.
        const std::string expected = text.find('\0') == std::string::npos && text.size() > 511
                                         ? Quoted(text.substr(0, text.size() == 512 ? 511 : 509))
                                         : Quoted(text);
        EXPECT_EQ(std::string(area.data(), static_cast<size_t>(b.Position())), expected);
    }
}

TEST(AsciiTransferBuffer, TypeIdsAreNotAllowed) {
    char area[16];
    CTaviASCIITransferBuffer b(area, sizeof area);
    int32_t id = 0;
    // The text form names its types, so asking for a type id is a mistake of the caller and throws
    // instead of clearing the ok flag. StartWrite avoids it by calling WriteName when the buffer
    // is a text buffer.
    EXPECT_THROW(b.WriteActionType(1), EException);
    EXPECT_THROW(b.ReadActionType(id), EException);
    EXPECT_THROW(b.WriteStateQueryType(1), EException);
    EXPECT_THROW(b.ReadStateAnswerType(id), EException);
    EXPECT_THROW(b.WriteDataBaseQueryType(1), EException);
    EXPECT_THROW(b.ReadDataBaseAnswerType(id), EException);
}
