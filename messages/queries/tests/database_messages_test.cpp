// The database answers that carry a logged action, the action data block and
// the answer records that the database engine hands back.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "messages/action_data.h"
#include "messages/actions/actions.h"
#include "messages/actions/tests/action_test_util.h"
#include "messages/bin_transfer_buffer.h"
#include "messages/queries/query_classes.h"
#include "messages/query_registry.h"

using namespace TaviAPI_Namespace;
using namespace actiontest;

namespace {

// CrossSwitch(12,3,0) from sender 0x0102 to recipient 0, written by hand.
std::vector<uint8_t> CrossSwitchBytes(int64_t sender = 0) {
    std::vector<uint8_t> b = FromHex("01000000 0000000000000000 0000000000000000 64000000 0c000000 03000000 00000000");
    for (int i = 0; i < 8; ++i) b[4 + i] = static_cast<uint8_t>(uint64_t(sender) >> (8 * i));
    return b;
}

CDBAActionEntry* MakeEntry(const std::vector<uint8_t>& action) {
    TActionData data(action.data(), static_cast<int32_t>(action.size()));
    return new CDBAActionEntry(41, TQsmNativeDateTime{3600000, 739000}, TQsmNativeDateTime{0, 739000}, data, "Operator",
                               "front desk", "switched", 2, 17);
}

}  // namespace

TEST(ActionEntry, EmbeddedActionGoesTextToBinaryToTextUnchanged) {
    const std::string text =
        "!!ActionEntry(41,\"2024/05/06 01:00:00,000\",\"2024/05/05 23:00:00,000\",\"CrossSwitch(12,3,0)\","
        "\"Operator\",\"front desk\",\"switched\",2,17)";
    Decoded d = DecodeText(text);
    ASSERT_NE(d.message, nullptr) << d.error;
    auto* entry = dynamic_cast<CDBAActionEntry*>(d.message.get());
    ASSERT_NE(entry, nullptr);
    // the embedded action is held as a complete binary message with sender and recipient 0
    const std::vector<uint8_t> want = CrossSwitchBytes();
    ASSERT_EQ(entry->ActionData().size, static_cast<int32_t>(want.size()));
    EXPECT_EQ(std::memcmp(entry->ActionData().data, want.data(), want.size()), 0);
    EXPECT_TRUE(entry->ActionData().owned);
    EXPECT_EQ(entry->AlarmRelation(), 2);
    EXPECT_EQ(entry->AlarmPrimaryKey(), 17);

    Encoded bin = EncodeBinary(entry);
    ASSERT_TRUE(bin.ok);
    Decoded back = DecodeBinary(bin.bytes);
    ASSERT_NE(back.message, nullptr);
    Encoded again = EncodeText(back.message.get());
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.Text(), text);
}

TEST(ActionEntry, BinaryFormAndSenderOfTheEmbeddedHeader) {
    Owned<CDBAActionEntry> entry(MakeEntry(CrossSwitchBytes(0x0102)));
    Encoded bin = EncodeBinary(entry.get());
    ASSERT_TRUE(bin.ok);
    // header, type id 32, key, two time stamps, then the block: its size and its bytes
    const std::string prefix = "04000000" + std::string(32, '0') + "20000000" + "2900000000000000" +
                               "80ee3600b8460b00" + "00000000b8460b00" + "24000000";
    EXPECT_EQ(ToHex(bin.bytes).substr(0, prefix.size()), prefix);
    EXPECT_EQ(ToHex(bin.bytes).substr(prefix.size(), 72), ToHex(CrossSwitchBytes(0x0102)));
    Decoded back = DecodeBinary(bin.bytes);
    ASSERT_NE(back.message, nullptr);
    auto* b = dynamic_cast<CDBAActionEntry*>(back.message.get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->ActionData().data[4], 0x02);  // binary keeps the embedded sender

    // text drops the embedded header's sender
    Encoded text = EncodeText(entry.get());
    ASSERT_TRUE(text.ok);
    Decoded tback = DecodeText(text.Text());
    ASSERT_NE(tback.message, nullptr) << text.Text();
    auto* t = dynamic_cast<CDBAActionEntry*>(tback.message.get());
    EXPECT_EQ(ToHex(std::vector<uint8_t>(t->ActionData().data, t->ActionData().data + t->ActionData().size)),
              ToHex(CrossSwitchBytes(0)));
}

TEST(ActionEntry, EmptyBlockAndOwnCopy) {
    Owned<CDBAActionEntry> empty(MakeEntry({}));
    Encoded bin = EncodeBinary(empty.get());
    ASSERT_TRUE(bin.ok);
    Decoded back = DecodeBinary(bin.bytes);
    ASSERT_NE(back.message, nullptr);
    EXPECT_EQ(dynamic_cast<CDBAActionEntry*>(back.message.get())->ActionData().size, 0);
    EXPECT_EQ(dynamic_cast<CDBAActionEntry*>(back.message.get())->ActionData().data, nullptr);

    // freeing the bytes the entry was built from leaves its block intact
    auto source = std::make_unique<std::vector<uint8_t>>(CrossSwitchBytes(5));
    Owned<CDBAActionEntry> entry(MakeEntry(*source));
    EXPECT_NE(entry->ActionData().data, source->data());
    std::fill(source->begin(), source->end(), 0xEE);
    source.reset();
    EXPECT_EQ(ToHex(std::vector<uint8_t>(entry->ActionData().data, entry->ActionData().data + entry->ActionData().size)),
              ToHex(CrossSwitchBytes(5)));
}

TEST(ActionEntry, EmbeddedActionWithQuotesAndBackslashesSurvivesTheTextForm) {
    // Each level escapes its quotes and backslashes, so a logged text of any
    // content comes back unchanged through two levels of quoting.
    const char* const texts[] = {"plain", "say \"hi\"", "C:\\dir\\", "\\\"", "a\\\\\"b", ""};
    for (const char* logged : texts) {
        Owned<CActLogMessage> action(new CActLogMessage(3, 1, logged, 0));
        Encoded inner = EncodeBinary(action.get());
        ASSERT_TRUE(inner.ok);
        Owned<CDBAActionEntry> entry(MakeEntry(inner.bytes));

        Encoded text = EncodeText(entry.get());
        ASSERT_TRUE(text.ok) << logged;
        Decoded back = DecodeText(text.Text());
        ASSERT_NE(back.message, nullptr) << text.Text() << " error " << back.error;
        EXPECT_EQ(back.used, static_cast<int32_t>(text.Text().size()));
        auto* read = dynamic_cast<CDBAActionEntry*>(back.message.get());
        ASSERT_NE(read, nullptr);
        Decoded embedded = DecodeBinary(
            std::vector<uint8_t>(read->ActionData().data, read->ActionData().data + read->ActionData().size));
        ASSERT_NE(embedded.message, nullptr);
        auto* log = dynamic_cast<CActLogMessage*>(embedded.message.get());
        ASSERT_NE(log, nullptr);
        EXPECT_STREQ(log->GetText(), logged);
        EXPECT_EQ(log->GetID64(), 3);
        EXPECT_EQ(read->Text(), std::string("switched"));
    }
}

TEST(ActionEntry, NestedEntriesConvertWhileTheyFitAndDeepNestingIsRefused) {
    // An entry whose block is itself an entry, depth levels deep, around
    // CrossSwitch(12,3,0): each level is the fields before the block (ending in
    // the block's int32 size), the block, and the fields after it.
    const std::vector<uint8_t> core = CrossSwitchBytes();
    Encoded one = EncodeBinary(Owned<CDBAActionEntry>(MakeEntry(core)).get());
    ASSERT_TRUE(one.ok);
    const size_t before = 20 + 4 + 8 + 8 + 8 + 4;
    const std::vector<uint8_t> after(one.bytes.begin() + static_cast<std::ptrdiff_t>(before + core.size()),
                                     one.bytes.end());
    auto nest = [&](int depth) {
        std::vector<size_t> sizes{core.size()};
        for (int level = 1; level < depth; ++level) sizes.push_back(before + sizes.back() + after.size());
        std::vector<uint8_t> bytes;
        for (int level = depth - 1; level >= 0; --level) {
            bytes.insert(bytes.end(), one.bytes.begin(), one.bytes.begin() + static_cast<std::ptrdiff_t>(before));
            const auto size = static_cast<uint32_t>(sizes[static_cast<size_t>(level)]);
            for (int i = 0; i < 4; ++i) bytes[bytes.size() - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(size >> (8 * i));
        }
        bytes.insert(bytes.end(), core.begin(), core.end());
        for (int level = 0; level < depth; ++level) bytes.insert(bytes.end(), after.begin(), after.end());
        return bytes;
    };
    EXPECT_EQ(nest(1), one.bytes);

    // Two levels fit the text form and come back to the same bytes.
    Decoded two = DecodeBinary(nest(2));
    ASSERT_NE(two.message, nullptr);
    Encoded text = EncodeText(two.message.get());
    ASSERT_TRUE(text.ok) << text.error;
    Decoded back = DecodeText(text.Text());
    ASSERT_NE(back.message, nullptr) << back.error;
    EXPECT_EQ(EncodeBinary(back.message.get()).bytes, EncodeBinary(two.message.get()).bytes);

    // A telegram-sized nesting reads in binary, but its text form is refused
    // instead of running the stack out.
    std::vector<uint8_t> deep = nest(10000);
    ASSERT_LT(deep.size(), 1024u * 1024u);
    Decoded d = DecodeBinary(deep);
    ASSERT_NE(d.message, nullptr) << d.error;
    Encoded refused = EncodeText(d.message.get());
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.error, TAVI_ERR_EXCEPTION);
    // The thread is left able to convert again.
    EXPECT_TRUE(EncodeText(two.message.get()).ok);
}

TEST(ActionEntry, EmbeddedTextsThatDoNotConvert) {
    // the embedded action's own quotes end the quoted string early: the rest does not convert;
    // the conversion throws, which the message reader catches
    Decoded d = DecodeText(
        "!!ActionEntry(1,\"2024/05/06 01:00:00,000\",\"2024/05/06 01:00:00,000\",\"LogMessage(0,1,\"x\",0)\","
        "\"\",\"\",\"\",0,0)");
    EXPECT_EQ(d.message, nullptr);
    EXPECT_EQ(d.error, TAVI_ERR_HEADER);  // the reader caught the exception
    d = DecodeText(
        "!!ActionEntry(1,\"2024/05/06 01:00:00,000\",\"2024/05/06 01:00:00,000\",\"NoSuchAction(1)\",\"\",\"\",\"\",0,0)");
    EXPECT_EQ(d.message, nullptr);
    EXPECT_EQ(d.error, TAVI_ERR_HEADER);

    // a block that is no message cannot be written as text
    const std::vector<uint8_t> junk = {1, 2, 3};
    Owned<CDBAActionEntry> entry(MakeEntry(junk));
    Encoded text = EncodeText(entry.get());
    EXPECT_FALSE(text.ok);
    EXPECT_EQ(text.error, TAVI_ERR_EXCEPTION);

    // a declared size beyond the message
    Encoded bin = EncodeBinary(Owned<CDBAActionEntry>(MakeEntry(CrossSwitchBytes())).get());
    ASSERT_TRUE(bin.ok);
    std::vector<uint8_t> cut(bin.bytes.begin(), bin.bytes.begin() + 24 + 8 + 16 + 4 + 10);
    Decoded c = DecodeBinary(cut);
    EXPECT_EQ(c.message, nullptr);
    EXPECT_EQ(c.error, TAVI_ERR_PARAMETER);
}

TEST(ActionEntry, AlarmEntryWithEmptyTexts) {
    Owned<CDBAAlarmEntry> alarm(new CDBAAlarmEntry(1, {5, 739000}, {5, 739000}, 3, 4, true, false, true, false, "", "",
                                                   "", "", ""));
    Encoded text = EncodeText(alarm.get());
    ASSERT_TRUE(text.ok);
    EXPECT_NE(text.Text().find("true,false,true,false,\"\",\"\",\"\",\"\",\"\")"), std::string::npos) << text.Text();
}

TEST(ActionDataBlock, AssignFollowsTheOwnedFlag) {
    uint8_t bytes[] = {1, 2, 3, 4};
    TActionData source(bytes, 4);
    EXPECT_FALSE(source.owned);

    // an owning target copies
    TActionData owning;
    owning.owned = true;
    owning.Assign(source);
    ASSERT_EQ(owning.size, 4);
    EXPECT_NE(owning.data, bytes);
    EXPECT_EQ(std::memcmp(owning.data, bytes, 4), 0);
    EXPECT_TRUE(owning.owned);

    // a non-owning target refers to the source's bytes
    TActionData referring;
    referring.Assign(owning);
    EXPECT_EQ(referring.data, owning.data);
    EXPECT_FALSE(referring.owned);

    // assigning a block to itself changes nothing
    uint8_t* before = owning.data;
    owning.Assign(owning);
    EXPECT_EQ(owning.data, before);
    EXPECT_EQ(owning.size, 4);

    // an empty source empties an owning target
    TActionData empty;
    owning.Assign(empty);
    EXPECT_EQ(owning.data, nullptr);
    EXPECT_EQ(owning.size, 0);
    EXPECT_TRUE(owning.owned);

    TCopiedTActionData copy(source);
    EXPECT_TRUE(copy.owned);
    EXPECT_NE(copy.data, bytes);
    EXPECT_EQ(copy.size, 4);
    TCopiedTActionData none(empty);
    EXPECT_EQ(none.data, nullptr);
    EXPECT_EQ(none.size, 0);
}

TEST(DataBaseAnswer, EngineRecordWithoutHeader) {
    // what the engine hands back after its routing values: type id and fields
    std::vector<uint8_t> record = FromHex("03000000 fc010000 14000000") ;
    const char text[] = "Cannot create query!";
    record.insert(record.end(), text, text + 20);
    CTaviBinTransferBuffer buffer(record.data(), static_cast<int32_t>(record.size()));
    int32_t error = 0, used = 0;
    Owned<CDataBaseAnswer> answer(CreateDataBaseAnswerFromBuffer(buffer, error, used));
    ASSERT_NE(answer, nullptr) << error;
    auto* e = dynamic_cast<CDBADBError*>(answer.get());
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->ErrorCode(), 508);
    EXPECT_EQ(e->ErrorText(), "Cannot create query!");
    EXPECT_EQ(used, static_cast<int32_t>(record.size()));
}
