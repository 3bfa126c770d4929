#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/basic_string.h"
#include "base/exception.h"
#include "base/qsmii_buf.h"
#include "base/static_string.h"
#include "base/tests/telegram_test_util.h"
#include "base/time_stamp.h"

using namespace telegram_test;

namespace {

Bytes Built(CQSMIIBuf& buffer) { return Payload(buffer, buffer.GetLength()); }

Bytes SealedFrame(CQSMIIBuf& buffer)
{
    buffer.Seal();
    const uint8_t* p = buffer.FrameData();
    return Bytes(p, p + buffer.GetLength() + 12);
}

}  // namespace

TEST(TelegramBuffer, EmptyPayloadIsATwelveByteFrame)
{
    CQSMIIBuf buffer;
    EXPECT_EQ(SealedFrame(buffer), Concat({Le32(12 ^ 0x534F4642), Hex("0c000000"), Hex("42464f45")}));
}

TEST(TelegramBuffer, CommandWordAndRequestFlag)
{
    CQSMIIBuf buffer;
    buffer.StartCommand(4097, false);
    buffer.WriteInt32(7);
    EXPECT_EQ(Built(buffer), Hex("01100000 89 07000000"));
    const Bytes frame = SealedFrame(buffer);
    EXPECT_EQ(frame.size(), 21u);
    EXPECT_EQ(Bytes(frame.begin() + 4, frame.begin() + 8), Hex("15000000"));

    buffer.StartCommand(0xFF0005, true);
    EXPECT_EQ(Built(buffer), Hex("0500ff01"));
    buffer.StartCommand(0x01FF0005, false);  // the flag is cleared when not asked for
    EXPECT_EQ(Built(buffer), Hex("0500ff00"));
}

TEST(TelegramBuffer, TaggedWritersProduceTheExactBytes)
{
    const TQsmNativeDateTime stamp{0x01020304, 0x0A0B0C0D};
    const uint8_t value4[4] = {1, 2, 3, 4};
    const uint8_t value8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    struct Case {
        const char* name;
        std::function<void(CQSMIIBuf&)> write;
        const char* bytes;
    } cases[] = {
        {"bool", [](CQSMIIBuf& b) { b.WriteBool(true); }, "81 01"},
        {"uint8", [](CQSMIIBuf& b) { b.WriteUInt8(0xFE); }, "84 fe"},
        {"int8", [](CQSMIIBuf& b) { b.WriteInt8(-2); }, "85 fe"},
        {"uint16", [](CQSMIIBuf& b) { b.WriteUInt16(0x1234); }, "86 3412"},
        {"int16", [](CQSMIIBuf& b) { b.WriteInt16(-2); }, "87 feff"},
        {"uint32", [](CQSMIIBuf& b) { b.WriteUInt32(5000); }, "88 88130000"},
        {"int32", [](CQSMIIBuf& b) { b.WriteInt32(-1); }, "89 ffffffff"},
        {"uint64", [](CQSMIIBuf& b) { b.WriteUInt64(0x0102030405060708ull); }, "8a 0807060504030201"},
        {"int64", [](CQSMIIBuf& b) { b.WriteInt64(10000); }, "8b 1027000000000000"},
        {"stamp", [&](CQSMIIBuf& b) { b.WriteTimeStamp(stamp); }, "8c 04030201 0d0c0b0a"},
        {"value32", [&](CQSMIIBuf& b) { b.WriteValue32(value4); }, "8e 01020304"},
        {"value64", [&](CQSMIIBuf& b) { b.WriteValue64(value8); }, "8f 0102030405060708"},
        {"text", [](CQSMIIBuf& b) { b.WriteText("AB"); }, "91 02000000 414200"},
        {"empty text", [](CQSMIIBuf& b) { b.WriteText(""); }, "91 00000000 00"},
        {"string", [](CQSMIIBuf& b) { b.WriteString(CBasicString("xyz")); }, "91 03000000 78797a00"},
        {"limited", [](CQSMIIBuf& b) { b.WriteStringLimited(CBasicString("ABCDEFG"), 4); }, "91 04000000 4142434400"},
        {"static", [](CQSMIIBuf& b) { b.WriteStaticString(CStringXXX<32>("Q")); }, "91 01000000 5100"},
        {"typed block", [](CQSMIIBuf& b) { b.WriteTypedBlock("\x01\x02", 7, 2); }, "93 07000000 02000000 0102"},
        {"block", [](CQSMIIBuf& b) { b.WriteBlock("\x01\x02\x03", 3); }, "94 03000000 010203"},
        {"begin end", [](CQSMIIBuf& b) { b.WriteBegin(); b.WriteEnd(); }, "95 96"},
        {"int32 flags", [](CQSMIIBuf& b) { b.WriteInt32F(1, 0xE0 | 0x1F); }, "e9 01000000"},
        {"int32 no flags", [](CQSMIIBuf& b) { b.WriteInt32F(1, 0); }, "09 01000000"},
        {"bool flags", [](CQSMIIBuf& b) { b.WriteBoolF(false, 0x20); }, "21 00"},
        {"text flags", [](CQSMIIBuf& b) { b.WriteTextF("A", 0x40); }, "51 01000000 4100"},
        {"block flags", [](CQSMIIBuf& b) { b.WriteBlockF("\x09", 1, 0xA0); }, "b4 01000000 09"},
        {"raw", [](CQSMIIBuf& b) { b.WriteRawInt16(-2); b.WriteRawUInt8(7); b.WriteRawInt64(-1); },
         "feff 07 ffffffffffffffff"},
        {"raw string", [](CQSMIIBuf& b) { b.WriteRawString(CBasicString("hi")); }, "02000000 686900"},
    };
    for (const Case& c : cases) {
        CQSMIIBuf buffer;
        c.write(buffer);
        EXPECT_EQ(Built(buffer), Hex(c.bytes)) << c.name;
    }
}

TEST(TelegramBuffer, ReserveBlockEncodesInPlace)
{
    CQSMIIBuf buffer;
    buffer.StartCommand(4097, false);
    uint8_t* room = nullptr;
    buffer.ReserveBlock(room, 3);
    room[0] = 0xAA;
    room[1] = 0xBB;
    room[2] = 0xCC;
    uint8_t* typed = nullptr;
    buffer.ReserveTypedBlockF(typed, 9, 1, 0x80);
    typed[0] = 0x11;
    EXPECT_EQ(Built(buffer), Hex("01100000 94 03000000 aabbcc 93 09000000 01000000 11"));
}

TEST(TelegramBuffer, TaggedReadersRoundTrip)
{
    CQSMIIBuf buffer;
    const TQsmNativeDateTime stamp{86399999, 739000};
    buffer.WriteBool(true);
    buffer.WriteInt8(-5);
    buffer.WriteUInt16(65535);
    buffer.WriteInt64(-1234567890123ll);
    buffer.WriteUInt32F(42, 0x60);
    buffer.WriteTimeStamp(stamp);
    buffer.WriteText("hello");
    buffer.WriteTypedBlock("abc", 77, 3);
    buffer.WriteBlock("xy", 2);
    buffer.Rewind();

    bool b = false;
    int8_t i8 = 0;
    uint16_t u16 = 0;
    int64_t i64 = 0;
    uint32_t u32 = 0;
    uint8_t flags = 0;
    TQsmNativeDateTime read_stamp;
    CBasicString text;
    EXPECT_EQ(buffer.ReadBool(b), 0);
    EXPECT_TRUE(b);
    EXPECT_EQ(buffer.ReadInt8(i8), 0);
    EXPECT_EQ(i8, -5);
    EXPECT_EQ(buffer.ReadUInt16(u16), 0);
    EXPECT_EQ(u16, 65535);
    EXPECT_EQ(buffer.ReadInt64(i64), 0);
    EXPECT_EQ(i64, -1234567890123ll);
    EXPECT_EQ(buffer.ReadUInt32(u32), 1) << "the plain reader wants bit 7";
    EXPECT_EQ(buffer.ReadUInt32F(u32, flags), 0);
    EXPECT_EQ(u32, 42u);
    EXPECT_EQ(flags, 0x60);
    EXPECT_EQ(buffer.ReadTimeStamp(read_stamp), 0);
    EXPECT_EQ(read_stamp, stamp);
    EXPECT_EQ(buffer.ReadString(text), 0);
    EXPECT_STREQ(text.Text(), "hello");
    char area[8] = {};
    int32_t kind = 0;
    int32_t length = 0;
    EXPECT_EQ(buffer.ReadTypedBlock(area, kind, length, sizeof area), 0);
    EXPECT_EQ(kind, 77);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(std::string(area, 3), "abc");
    const uint8_t* data = nullptr;
    EXPECT_EQ(buffer.ReferBlock(length, data), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 2), "xy");
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer.CheckConsumed(0), 0);
}

TEST(TelegramBuffer, ReaderStatusTable)
{
    struct Case {
        const char* name;
        const char* payload;
        std::function<int32_t(CQSMIIBuf&)> read;
        int32_t status;
        int32_t left;  // bytes left unread afterwards
    } cases[] = {
        {"int32 exactly four left", "01020304", [](CQSMIIBuf& b) { int32_t v; return b.ReadInt32(v); }, 3, 4},
        {"int32 wrong type", "88 01000000", [](CQSMIIBuf& b) { int32_t v; return b.ReadInt32(v); }, 1, 5},
        {"int32 bit 7 clear", "09 01000000", [](CQSMIIBuf& b) { int32_t v; return b.ReadInt32(v); }, 1, 5},
        {"int32 flags any", "29 01000000", [](CQSMIIBuf& b) { int32_t v; uint8_t f; return b.ReadInt32F(v, f); }, 0, 0},
        {"int32 flags wrong type", "28 01000000", [](CQSMIIBuf& b) { int32_t v; uint8_t f; return b.ReadInt32F(v, f); }, 1, 5},
        {"bool empty", "", [](CQSMIIBuf& b) { bool v; return b.ReadBool(v); }, 3, 0},
        {"string negative length", "91 ffffffff 00", [](CQSMIIBuf& b) { CBasicString s; return b.ReadString(s); }, 3, 6},
        {"string longer than data", "91 05000000 414200", [](CQSMIIBuf& b) { CBasicString s; return b.ReadString(s); }, 3, 8},
        {"string without zero", "91 02000000 4142", [](CQSMIIBuf& b) { CBasicString s; return b.ReadString(s); }, 3, 7},
        {"string no length", "91 0200", [](CQSMIIBuf& b) { CBasicString s; return b.ReadString(s); }, 3, 3},
        {"string wrong tag", "94 00000000", [](CQSMIIBuf& b) { CBasicString s; return b.ReadString(s); }, 1, 5},
        {"block negative length", "94 feffffff 00", [](CQSMIIBuf& b) { int32_t n; const uint8_t* d; return b.ReferBlock(n, d); }, 3, 6},
        {"block short", "94 04000000 0102", [](CQSMIIBuf& b) { int32_t n; const uint8_t* d; return b.ReferBlock(n, d); }, 3, 7},
        {"copy block negative", "94 ffffffff", [](CQSMIIBuf& b) { char a[4]; int32_t n; return b.ReadBlock(a, n, 4); }, 3, 5},
        {"copy block over room", "94 05000000 0102030405", [](CQSMIIBuf& b) { char a[4]; int32_t n; return b.ReadBlock(a, n, 4); }, 3, 10},
        {"typed block negative", "93 01000000 ffffffff", [](CQSMIIBuf& b) { int32_t k, n; const uint8_t* d; return b.ReferTypedBlock(k, n, d); }, 3, 9},
        {"raw string negative", "ffffffff 00", [](CQSMIIBuf& b) { CBasicString s; return b.ReadRawString(s); }, 3, 5},
        {"raw int64 short", "01020304050607", [](CQSMIIBuf& b) { int64_t v; return b.ReadRawInt64(v); }, 3, 7},
        {"end marker", "96", [](CQSMIIBuf& b) { return b.ReadEnd(); }, 0, 0},
        {"end on begin", "95", [](CQSMIIBuf& b) { return b.ReadEnd(); }, 1, 1},
        {"begin on nothing", "", [](CQSMIIBuf& b) { return b.ReadBegin(); }, 3, 0},
    };
    for (const Case& c : cases) {
        CQSMIIBuf buffer;
        const Bytes bytes = Hex(c.payload);
        buffer.LoadPayload(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(c.read(buffer), c.status) << c.name;
        EXPECT_EQ(buffer.GetLength(), c.left) << c.name;
    }
}

TEST(TelegramBuffer, ReadBlockOverRoomReportsLengthZero)
{
    CQSMIIBuf buffer;
    const Bytes bytes = Hex("93 02000000 05000000 0102030405");
    buffer.LoadPayload(bytes.data(), static_cast<int32_t>(bytes.size()));
    char area[4];
    int32_t kind = 0;
    int32_t length = 99;
    EXPECT_EQ(buffer.ReadTypedBlock(area, kind, length, 4), 3);
    EXPECT_EQ(length, 0);
}

TEST(TelegramBuffer, LimitedStringReadersCutAndSkipTheRest)
{
    CQSMIIBuf buffer;
    buffer.WriteText("ABCDEFG");
    buffer.WriteInt32(99);
    buffer.Rewind();
    char area[5];
    int32_t length = 0;
    EXPECT_EQ(buffer.ReadText(area, 4, length), 0);
    EXPECT_STREQ(area, "ABCD");
    EXPECT_EQ(length, 4);
    int32_t next = 0;
    EXPECT_EQ(buffer.ReadInt32(next), 0);
    EXPECT_EQ(next, 99);

    // A 40-character name into a 32-character string.
    CQSMIIBuf second;
    second.WriteText(std::string(40, 'n').c_str());
    second.Rewind();
    CStringXXX<32> name;
    EXPECT_EQ(second.ReadStaticString(name), 0);
    EXPECT_EQ(name.Length(), 32);

    // A cut never splits a UTF-8 sequence: "äöü" is six bytes.
    CQSMIIBuf third;
    third.WriteText("\xc3\xa4\xc3\xb6\xc3\xbc");
    third.Rewind();
    CBasicString cut;
    EXPECT_EQ(third.ReadStringLimited(cut, 3), 0);
    EXPECT_STREQ(cut.Text(), "\xc3\xa4");
    EXPECT_TRUE(third.IsEmpty());
}

TEST(TelegramBuffer, PeekInt32AndExpectInt32)
{
    CQSMIIBuf buffer;
    const Bytes bytes = Hex("2a000000");
    buffer.LoadPayload(bytes.data(), 4);
    EXPECT_EQ(buffer.PeekInt32(), 42) << "exactly four bytes left are enough";
    EXPECT_EQ(buffer.GetLength(), 4);
    EXPECT_FALSE(buffer.ExpectInt32(41));
    EXPECT_TRUE(buffer.ExpectInt32(42));
    EXPECT_EQ(buffer.PeekInt32(), 0);
}

TEST(TelegramBuffer, PeekBlockLengthConsumesNothingInTheMiddleOfAParse)
{
    CQSMIIBuf buffer;
    buffer.StartCommand(4097, false);
    buffer.WriteBlock("abcdef", 6);
    buffer.Rewind();
    int32_t id = 0;
    ASSERT_EQ(buffer.ReadRawInt32(id), 0);
    EXPECT_EQ(buffer.PeekBlockLength(), 6);
    int32_t length = 0;
    const uint8_t* data = nullptr;
    EXPECT_EQ(buffer.ReferBlock(length, data), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 6), "abcdef");

    CQSMIIBuf other;
    other.WriteInt32(1);
    other.Rewind();
    EXPECT_EQ(other.PeekBlockLength(), 3);
    EXPECT_EQ(other.GetLength(), 5);
}

TEST(TelegramBuffer, CheckConsumedReportsLeftOverBytes)
{
    CQSMIIBuf buffer;
    const Bytes bytes = Hex("0102");
    buffer.LoadPayload(bytes.data(), 2);
    EXPECT_EQ(buffer.CheckConsumed(0), 6);
    EXPECT_TRUE(buffer.IsEmpty());
    buffer.LoadPayload(bytes.data(), 2);
    EXPECT_EQ(buffer.CheckConsumed(3), 3);
    EXPECT_EQ(buffer.CheckConsumed(0), 0);
}

TEST(TelegramBuffer, BytesSkipAndMarks)
{
    CQSMIIBuf buffer;
    const Bytes bytes = Hex("0102030405");
    buffer.LoadPayload(bytes.data(), 5);
    uint8_t two[2];
    EXPECT_TRUE(buffer.PeekBytes(two, 2));
    EXPECT_EQ(buffer.GetLength(), 5);
    EXPECT_NE(buffer.ReadBytes(nullptr, 6), 0);
    EXPECT_EQ(buffer.ReadBytes(two, 2), 0);
    EXPECT_EQ(two[1], 2);
    EXPECT_TRUE(buffer.SaveMark());
    EXPECT_TRUE(buffer.Skip(2));
    EXPECT_EQ(*buffer.GetPosition(), 5);
    EXPECT_TRUE(buffer.RestoreMark());
    EXPECT_FALSE(buffer.RestoreMark());
    EXPECT_EQ(*buffer.GetPosition(), 3);
    EXPECT_FALSE(buffer.Skip(4));
    EXPECT_TRUE(buffer.Skip(3));
    EXPECT_TRUE(buffer.IsEmpty());
}

TEST(TelegramBuffer, GrowsToTheTelegramLimitAndNoFurther)
{
    CQSMIIBuf buffer;
    const int32_t payload = telegram::kMaxPayload;
    buffer.Reserve(payload - 1);
    buffer.Reserve(1);
    EXPECT_EQ(buffer.GetLength(), payload);
    try {
        buffer.Reserve(1);
        FAIL() << "grew past 1 MiB";
    } catch (const EException& e) {
        EXPECT_STREQ(e.Message(), "TVirtualBuffer: Can't grow any more.");
    }
    buffer.Seal();
    EXPECT_EQ(buffer.TotalLength(), telegram::kMaxTelegram);
}

TEST(TelegramBuffer, InvertedTrailerIsUndoneAndOtherCodesAreRefused)
{
    CQSMIIBuf buffer;
    const Bytes bytes = Hex("76effeff");
    buffer.LoadPayload(bytes.data(), 4);
    buffer.Seal();
    // Replace the plain trailer with code 1.
    uint8_t* trailer = buffer.GetPosition() + 4;
    telegram::PutLE32(trailer, 0x53454301);
    EXPECT_TRUE(buffer.CheckEnd());
    EXPECT_EQ(Payload(buffer, 4), Hex("89100100"));

    telegram::PutLE32(trailer, 0x53454302);
    EXPECT_THROW(buffer.CheckEnd(), EException);
    telegram::PutLE32(trailer, 0x53454400);
    EXPECT_FALSE(buffer.CheckEnd());
}
