#include "messages/bin_transfer_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/exception.h"

using namespace TaviAPI_Namespace;

namespace {

std::vector<uint8_t> ByteValues(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values) bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

std::vector<uint8_t> Written(const uint8_t* area, const CTaviTransferBuffer& buffer) {
    return std::vector<uint8_t>(area, area + buffer.Position());
}

}  // namespace

TEST(BinTransferBuffer, HeaderAndTypedValuesAreLittleEndian) {
    uint8_t area[128] = {};
    CTaviBinTransferBuffer b(area, sizeof area);
    ASSERT_TRUE(b.WriteHeader(1, 0x0102030405060708LL, -2));
    ASSERT_TRUE(b.WriteActionType(100));
    ASSERT_TRUE(b.WriteParamsBegin());
    ASSERT_TRUE(b.WriteInt32Param(12));
    ASSERT_TRUE(b.WriteUserIdParam(-1));
    ASSERT_TRUE(b.WriteBoolParam(true));
    ASSERT_TRUE(b.WriteCharParam('A'));
    ASSERT_TRUE(b.WriteStringParam("ab"));
    ASSERT_TRUE(b.WriteTimeStampParam(1000, 738000));
    ASSERT_TRUE(b.WriteNothing());
    ASSERT_TRUE(b.WriteParamsEnd());
    EXPECT_EQ(Written(area, b), ByteValues({1, 0, 0, 0,                                    // kind
                                       8, 7, 6, 5, 4, 3, 2, 1,                        // sender
                                       0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // recipient
                                       100, 0, 0, 0,                                  // type id
                                       12, 0, 0, 0,                                   // int32
                                       0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,  // int64
                                       1,                                             // bool
                                       'A',                                           // char
                                       2, 0, 0, 0, 'a', 'b',                          // string
                                       0xE8, 0x03, 0, 0, 0xD0, 0x42, 0x0B, 0}));      // time stamp

    CTaviBinTransferBuffer r(area, b.Position());
    int32_t kind = 0, type = 0, i32 = 0, ms = 0, day = 0;
    int64_t sender = 0, recipient = 0, user = 0;
    bool flag = false;
    char c = 0;
    std::string text;
    ASSERT_TRUE(r.ReadHeader(kind, sender, recipient));
    ASSERT_TRUE(r.ReadActionType(type));
    ASSERT_TRUE(r.ReadParamsBegin() && r.ReadInt32Param(i32) && r.ReadUserIdParam(user) && r.ReadBoolParam(flag) &&
                r.ReadCharParam(c) && r.ReadStringParam(text) && r.ReadTimeStampParam(ms, day) && r.ReadNothing() &&
                r.ReadParamsEnd());
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(sender, 0x0102030405060708LL);
    EXPECT_EQ(recipient, -2);
    EXPECT_EQ(type, 100);
    EXPECT_EQ(i32, 12);
    EXPECT_EQ(user, -1);
    EXPECT_TRUE(flag);
    EXPECT_EQ(c, 'A');
    EXPECT_EQ(text, "ab");
    EXPECT_EQ(ms, 1000);
    EXPECT_EQ(day, 738000);
    EXPECT_EQ(r.Position(), b.Position());
}

TEST(BinTransferBuffer, AnyNonZeroBoolByteIsTrue) {
    uint8_t area[] = {0x7F, 0x00};
    CTaviBinTransferBuffer r(area, sizeof area);
    bool first = false, second = true;
    ASSERT_TRUE(r.ReadBoolParam(first) && r.ReadBoolParam(second));
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
}

TEST(BinTransferBuffer, StringLengthAgainstCapacity) {
    struct Case {
        int32_t stored_length;
        int32_t bytes_present;
        int32_t capacity;
        bool ok;
    };
    const Case cases[] = {
        {3, 3, 4, true},     // one byte left for the NUL
        {4, 4, 4, false},    // no room for the NUL
        {-1, 0, 4, false},   // negative length
        {5, 4, 16, false},   // fewer bytes than announced
        {0, 0, 1, true},     // empty string
        {511, 511, 512, true},
        {512, 512, 512, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> area(4 + static_cast<size_t>(c.bytes_present), 'x');
        uint32_t n = static_cast<uint32_t>(c.stored_length);
        for (int i = 0; i < 4; ++i) area[i] = static_cast<uint8_t>(n >> (8 * i));
        CTaviBinTransferBuffer r(area.data(), static_cast<int32_t>(area.size()));
        std::vector<char> out(static_cast<size_t>(c.capacity), '?');
        EXPECT_EQ(r.ReadString(out.data(), c.capacity), c.ok) << c.stored_length << "/" << c.capacity;
        EXPECT_EQ(r.IsOk(), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::strlen(out.data()), static_cast<size_t>(c.stored_length));
        }
    }
}

TEST(BinTransferBuffer, WriteExactlyToCapacityThenNothingMore) {
    uint8_t area[8] = {};
    CTaviBinTransferBuffer b(area, sizeof area);
    EXPECT_TRUE(b.WriteInt32Param(1));
    EXPECT_TRUE(b.WriteInt32Param(2));
    EXPECT_EQ(b.Position(), 8);
    EXPECT_TRUE(b.IsOk());
    EXPECT_FALSE(b.WriteInt8(3));
    EXPECT_FALSE(b.IsOk());

    // After the first failure no later operation moves the position, even one
    // that would fit.
    uint8_t small[6] = {};
    CTaviBinTransferBuffer s(small, sizeof small);
    EXPECT_TRUE(s.WriteInt32Param(1));
    EXPECT_FALSE(s.WriteInt32Param(2));
    EXPECT_EQ(s.Position(), 4);
    EXPECT_FALSE(s.WriteBoolParam(true));
    EXPECT_FALSE(s.WriteInt8(1));
    EXPECT_EQ(s.Position(), 4);
    EXPECT_TRUE(s.WriteNothing());
    EXPECT_TRUE(s.ReadNothing());
}

TEST(BinTransferBuffer, ShortDataFailsTheRead) {
    uint8_t area[] = {1, 2, 3};
    CTaviBinTransferBuffer r(area, sizeof area);
    int32_t value = 0;
    EXPECT_FALSE(r.ReadInt32Param(value));
    EXPECT_FALSE(r.IsOk());
    int8_t byte = 0;
    EXPECT_FALSE(r.ReadInt8(byte));  // latched
}

TEST(BinTransferBuffer, NamesAndTokensAreNotAllowed) {
    uint8_t area[16] = {};
    char name[16];
    CTaviBinTransferBuffer b(area, sizeof area);
    EXPECT_THROW(b.WriteName("X"), EException);
    EXPECT_THROW(b.ReadName(name, sizeof name), EException);
    EXPECT_THROW(b.WriteToken("X"), EException);
    try {
        b.ReadToken(name, sizeof name);
        FAIL();
    } catch (const EException& e) {
        EXPECT_STREQ(e.Message(), "NotAllowed");
    }
}

TEST(BinTransferBuffer, GuidAndMessageBlocks) {
    TTaviGuid guid;
    for (int i = 0; i < 16; ++i) guid.Bytes[i] = static_cast<uint8_t>(i + 1);
    TTaviDataBlock block;
    const uint8_t payload[] = {9, 8, 7};
    block.Refer(payload, sizeof payload);
    uint8_t area[64] = {};
    CTaviBinTransferBuffer b(area, sizeof area);
    ASSERT_TRUE(b.WriteGuidParam(guid) && b.WriteMessageParam(block));
    EXPECT_EQ(Written(area, b), ByteValues({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 3, 0, 0, 0, 9, 8, 7}));

    CTaviBinTransferBuffer r(area, b.Position());
    TTaviGuid back{};
    TTaviDataBlock read;
    ASSERT_TRUE(r.ReadGuidParam(back) && r.ReadMessageParam(read));
    EXPECT_EQ(std::memcmp(back.Bytes, guid.Bytes, 16), 0);
    ASSERT_EQ(read.Size(), 3);
    EXPECT_TRUE(read.Owned());
    EXPECT_EQ(std::memcmp(read.Data(), payload, 3), 0);

    // A negative or overlong embedded length fails.
    uint8_t bad[] = {0xFF, 0xFF, 0xFF, 0xFF};
    CTaviBinTransferBuffer n(bad, sizeof bad);
    EXPECT_FALSE(n.ReadMessageParam(read));
    uint8_t longer[] = {5, 0, 0, 0, 1, 2};
    CTaviBinTransferBuffer l(longer, sizeof longer);
    EXPECT_FALSE(l.ReadMessageParam(read));
}

TEST(BinTransferBuffer, ForeignWriteOfNullHandleFails) {
    uint8_t area[64] = {};
    CTaviBinTransferBuffer b(area, sizeof area);
    EXPECT_FALSE(b.WriteMrvActionParam(nullptr));
    EXPECT_FALSE(b.IsOk());
    CTaviBinTransferBuffer p(area, sizeof area);
    EXPECT_FALSE(p.WritePlxActionParam(nullptr));
    EXPECT_FALSE(p.IsOk());
}

// Strings are cut to 511 bytes when written, never inside a UTF-8 sequence, so
// every written string can be read back.
TEST(BinTransferBuffer, LongStringsAreCutOnACharacterBoundary) {
    std::string ascii(600, 'a');
    std::string utf8 = std::string(510, 'a') + "\xC3\xA4" + "bc";  // the two-byte letter would end at 512
    struct Case {
        const std::string* text;
        size_t expected;
    } cases[] = {{&ascii, 511}, {&utf8, 510}};
    for (const Case& c : cases) {
        std::vector<uint8_t> area(1024);
        CTaviBinTransferBuffer b(area.data(), 1024);
        ASSERT_TRUE(b.WriteStringParam(*c.text));
        EXPECT_EQ(b.Position(), static_cast<int32_t>(4 + c.expected));
        CTaviBinTransferBuffer r(area.data(), b.Position());
        std::string back;
        ASSERT_TRUE(r.ReadStringParam(back));
        EXPECT_EQ(back, c.text->substr(0, c.expected));
    }
}
