/*
 * Checks the binary form of actions in both directions against a hand-written 120-byte image and
 * images built from small append helpers. Storing runs an action through a writer that measures,
 * then through one over a buffer of exactly that size. Reading turns bytes back into an action and
 * reports a count in consumed, which is the number of bytes used after a whole read but something
 * else after a short one.
 */
#include "platform/actions/model/binary_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/actions/model/foreign_forms.h"
#include "platform/actions/model/match_action.h"
#include "platform/actions/tests/seeded_catalogue.h"

namespace PlxPLC {
namespace {

using Bytes = std::vector<uint8_t>;

// Takes two hex digits per byte and skips blanks in front of a pair, so an image can be grouped by
// field.
Bytes Hex(const char* text) {
  Bytes bytes;
  for (const char* at = text; at[0] && at[1]; at += 2) {
    while (*at == ' ') ++at;
    bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(at, 2), nullptr, 16)));
  }
  return bytes;
}

// ZoomIn with Camera {12, "Gate camera", 3} and Speed 5, as the format's tables give it.
const Bytes kZoomIn = Hex(
    "03000000 07000000 5a006f006f006d0049006e000000 02000000 07000000 430061006d00650072006100 0000 09000000 00000000 "
    "0c000000 47006100740065002000630061006d006500720061000000 0c00000000000000 03000000 06000000 "
    "530070006500650064000000 02000000 00000000 05000000");

// The first writer has no buffer and just counts, so Needed() gives the size for the second, which
// does the copying. The action must not change between the two passes.
Bytes Store(TPlxAction& action) {
  TPlxBinaryWriter measure(nullptr, 0);
  action.StoreToBinary(measure);
  Bytes bytes(static_cast<size_t>(measure.Needed()));
  TPlxBinaryWriter writer(bytes.data(), measure.Needed());
  action.StoreToBinary(writer);
  EXPECT_TRUE(writer.Fits());
  return bytes;
}

void Append(Bytes& bytes, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  bytes.insert(bytes.end(), p, p + size);
}
// Copies the value's own memory, so the result matches the little-endian literal above only on a
// little-endian machine.
void Int32(Bytes& bytes, int32_t value) { Append(bytes, &value, sizeof value); }
// The count in front is in UTF-16 units and includes the closing zero: X gives a count of 2, then
// 4 bytes.
void String(Bytes& bytes, std::u16string_view text) {
  Int32(bytes, static_cast<int32_t>(text.size() + 1));
  Append(bytes, text.data(), text.size() * 2);
  Append(bytes, u"", 2);
}

class BinaryFormTest : public SeededCatalogueTest {
 protected:
  // Returns the very pointer it was given, which is why a caller may cast the result back to the
  // derived type it created.
  TPlxAction* ZoomIn(TPlxAction* action) {
    const TMediaChannelID gate{12, u"Gate camera", 3};
    action->SetMediaChannelParameter(u"Camera", &gate);
    action->SetInt32Parameter(u"Speed", 5);
    return action;
  }
  TOwned<TPlxAction> Read(const Bytes& bytes, int32_t filter, int32_t& consumed) {
    return TOwned<TPlxAction>(
        ReadBinaryMessage(bytes.data(), static_cast<int32_t>(bytes.size()), filter, true, &consumed));
  }
};

// The sizes add up as class 4, name 4 + 14, record count 4, Camera 66 and Speed 28, which makes
// 120.
TEST_F(BinaryFormTest, ActionStoresAsTheFormatsBytesAndReportsTheSizeNeeded) {
  TOwned action(ZoomIn(new TPlxAction(u"ZoomIn", true)));
  EXPECT_EQ(Store(*action.p), kZoomIn);

  TPlxBinaryWriter none(nullptr, 0);
  action->StoreToBinary(none);
  EXPECT_FALSE(none.Fits());
  EXPECT_EQ(none.Needed(), 120);

  // A buffer one byte short holds the fields in front of the first that did not fit.
  Bytes short_buffer(119, 0xEE);
  TPlxBinaryWriter cut(short_buffer.data(), 119);
  action->StoreToBinary(cut);
  EXPECT_FALSE(cut.Fits());
  EXPECT_EQ(cut.Needed(), 120);
  // Speed's value takes bytes 116 to 119, and a 119-byte buffer has just three of them. The writer
  // leaves out the whole field rather than part of it, so the filler at 116 survives.
  EXPECT_TRUE(std::equal(kZoomIn.begin(), kZoomIn.begin() + 116, short_buffer.begin()));
  EXPECT_EQ(short_buffer[116], 0xEE);

  // The published slot measures, then stores into task memory.
  void* block = nullptr;
  int32_t size = 0;
  action->StoreToBinBuffer(&block, &size);
  ASSERT_EQ(size, 120);
  EXPECT_EQ(std::memcmp(block, kZoomIn.data(), 120), 0);
  // The caller owns the block and has to free it with the task allocator.
  CoTaskMemFree(block);
}

TEST_F(BinaryFormTest, TemplateStoresItsDescriptionFirstAndEmptyActionIsFourteenBytes) {
  TOwned match_action(static_cast<TPlxMatchAction*>(ZoomIn(new TPlxMatchAction(u"ZoomIn", true))));
  match_action->SetDescription(u"Gate");
  const Bytes stored = Store(*match_action.p);
  Bytes expected;
  Int32(expected, 4);
  String(expected, u"ZoomIn");
  Int32(expected, 3);
  String(expected, u"Comment");
  Int32(expected, 5);
  Int32(expected, 0);
  String(expected, u"Gate");
  // After the first 26 bytes (class, name and record count) both images agree, so 68 bytes written
  // here plus the other 94 give 162.
  expected.insert(expected.end(), kZoomIn.begin() + 26, kZoomIn.end());
  EXPECT_EQ(stored.size(), 162u);
  EXPECT_EQ(stored, expected);

  TOwned empty(new TPlxAction(u"", true));
  EXPECT_EQ(Store(*empty.p), Hex("03000000 01000000 0000 00000000"));

  // Key order, not catalogue order.
  TOwned two(new TPlxAction(u"X", true));
  // Zoom is set first and would also sort first by raw character, as Z comes before c. camera can
  // lead only when case is ignored.
  two->SetInt32Parameter(u"Zoom", 1);
  two->SetInt32Parameter(u"camera", 2);
  const Bytes both = Store(*two.p);
  Bytes first;
  String(first, u"camera");
  EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin() + 4 + 8 + 4));
}

TEST_F(BinaryFormTest, ImagesReadBackByTheirConsumedCounts) {
  TOwned original(ZoomIn(new TPlxAction(u"ZoomIn", true)));
  int32_t consumed = 0;
  {
    TOwned read = Read(kZoomIn, kAcceptAny, consumed);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->Equal(original.p));
    EXPECT_EQ(consumed, 120);
    // The image holds no action code, so 1107 has to be found through the name.
    EXPECT_EQ(read->GetActionCode(), 1107);
  }
  // Refused after the class and the name.
  EXPECT_FALSE(Read(kZoomIn, 2, consumed));
  EXPECT_EQ(consumed, 22);
  EXPECT_TRUE(Read(kZoomIn, kAcceptAnyToo, consumed));

  // Two images back to back.
  TOwned other(new TPlxAction(u"Other", true));
  other->SetInt32Parameter(u"Speed", 9);
  Bytes both = kZoomIn;
  const Bytes second = Store(*other.p);
  both.insert(both.end(), second.begin(), second.end());
  TOwned first(ReadBinaryMessage(both.data(), static_cast<int32_t>(both.size()), 0, true, &consumed));
  ASSERT_EQ(consumed, 120);
  // consumed is both offset and output here. The arguments take its old value, 120, before the
  // call can overwrite it.
  TOwned next(
      ReadBinaryMessage(both.data() + consumed, static_cast<int32_t>(both.size()) - consumed, 0, true, &consumed));
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->Equal(other.p));
  EXPECT_EQ(consumed, static_cast<int32_t>(second.size()));

  // Filters on a template image.
  TOwned match_action(new TPlxMatchAction(u"ZoomIn", true));
  const Bytes stored = Store(*match_action.p);
  EXPECT_FALSE(Read(stored, 1, consumed));
  TOwned read = Read(stored, 0, consumed);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetMessageClass(), kClassMatchAction);
  EXPECT_TRUE(read->Equal(match_action.p));
}

TEST_F(BinaryFormTest, TruncatedImagesKeepTheRecordsReadWhole) {
  int32_t consumed = 0;
  // Cut inside the units of Speed's name: 4 bytes were left for them.
  TOwned cut100 = Read(Bytes(kZoomIn.begin(), kZoomIn.begin() + 100), 0, consumed);
  ASSERT_TRUE(cut100);
  EXPECT_EQ(cut100->GetNumberOfParameters(), 1);
  EXPECT_TRUE(cut100->HasParameter(u"Camera"));
  // After a short read this is what was left at the failing field, 100 - 96, and not a position to
  // continue from.
  EXPECT_EQ(consumed, 4);

  // Cut at the end of Camera's record: no byte left, no record made of nothing.
  TOwned cut92 = Read(Bytes(kZoomIn.begin(), kZoomIn.begin() + 92), 0, consumed);
  ASSERT_TRUE(cut92);
  EXPECT_EQ(cut92->GetNumberOfParameters(), 1);
  EXPECT_FALSE(cut92->HasParameter(u""));
  // With nothing left to read, the result is one more than the size given: 92 + 1 here, 0 + 1 for
  // the empty image below.
  EXPECT_EQ(consumed, 93);

  // Nothing at all: no class.
  EXPECT_FALSE(Read(Bytes(), 0, consumed));
  EXPECT_EQ(consumed, 1);
}

TEST_F(BinaryFormTest, OddRecordsAndCountsAreTakenAsTheFormatSays) {
  int32_t consumed = 0;
  {
    // Types 0 and 13 carry no value bytes and keep their type and code.
    Bytes image;
    // The three names already stand in key order. The byte comparison at the end relies on this,
    // because storing puts records in that order.
    Int32(image, 3);
    String(image, u"X");
    Int32(image, 3);
    String(image, u"Flag");
    Int32(image, pvtBool);
    Int32(image, 0);
    // A reader that reduced this word to 1 would change the bytes stored again below.
    Int32(image, 5);
    String(image, u"none");
    Int32(image, 0);
    Int32(image, 0x1050);
    String(image, u"odd");
    Int32(image, 13);
    Int32(image, 7);
    TOwned read = Read(image, 0, consumed);
    ASSERT_TRUE(read);
    EXPECT_EQ(consumed, static_cast<int32_t>(image.size()));
    EXPECT_EQ(read->GetParameterType(u"none"), 0);
    EXPECT_EQ(read->GetParameterEnumType(u"none"), 0x1050);
    EXPECT_EQ(read->GetParameterType(u"odd"), 13);
    EXPECT_EQ(read->GetParameterEnumType(u"odd"), 7);
    // The stored word of a Bool stays as it came.
    Bytes again(static_cast<size_t>(image.size()));
    TPlxBinaryWriter writer(again.data(), static_cast<int64_t>(again.size()));
    read->StoreToBinary(writer);
    EXPECT_EQ(again, image);
  }
  {
    // The later of two description records wins.
    Bytes image;
    Int32(image, 4);
    String(image, u"ZoomIn");
    Int32(image, 2);
    for (const char16_t* name : {u"Comment", u"comment"}) {
      String(image, name);
      Int32(image, pvtWideString);
      Int32(image, 0);
      // The name doubles as the text, so the description shows which record it came from.
      String(image, name);
    }
    TOwned read = Read(image, 0, consumed);
    auto* match_action = dynamic_cast<TPlxMatchAction*>(read.p);
    ASSERT_NE(match_action, nullptr);
    EXPECT_EQ(match_action->Description(), u"comment");
    EXPECT_EQ(match_action->GetNumberOfParameters(), 0);
  }
  {
    // A count of 0 is an empty name of 4 bytes.
    Bytes image;
    Int32(image, 3);
    Int32(image, 0);
    Int32(image, 0);
    TOwned read = Read(image, 0, consumed);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->Name(), u"");
    // No closing zero follows a count of 0, so these are three 4-byte fields. The writer's own
    // empty name takes 6 bytes, with a count of 1.
    EXPECT_EQ(consumed, 12);
  }
  // Neither count gives a usable byte length: doubled in 32 bits, 0x7fffffff becomes -2 and -5
  // becomes -10. An action still comes back, without name or parameters.
  for (const int32_t count : {0x7fffffff, -5}) {
    // Fails like a short read: 4 bytes were left after the count.
    Bytes image;
    Int32(image, 3);
    Int32(image, count);
    Int32(image, 0);
    TOwned read = Read(image, 0, consumed);
    ASSERT_TRUE(read) << count;
    EXPECT_EQ(read->Name(), u"");
    EXPECT_EQ(read->GetNumberOfParameters(), 0);
    EXPECT_EQ(consumed, 4) << count;
  }
  {
    // Classes outside 3 and 4 give nothing; the recording product's images are not accepted here.
    Bytes image = kZoomIn;
    for (const int32_t message_class : {1, 2, 5, 0}) {
      std::memcpy(image.data(), &message_class, 4);
      EXPECT_FALSE(Read(image, 0, consumed)) << message_class;
    }
  }
}

// Converts every image to one fixed text.
class FixedForeignForms : public TPlxForeignForms {
 public:
  bool ImageToText(const uint8_t*, size_t size, int32_t message_class, std::u16string& text) override {
    seen_size = size;
    seen_class = message_class;
    text = u"ZoomIn (Speed: 7) tail";
    return true;
  }
  size_t seen_size = 0;
  int32_t seen_class = 0;
};

TEST_F(BinaryFormTest, RecordingProductImagesGoThroughItsLibraryAsActionText) {
  FixedForeignForms forms;
  SetForeignForms(&forms);
  Bytes image;
  Int32(image, 2);
  String(image, u"anything");
  image.push_back(0x55);
  int32_t consumed = 0;
  TOwned read = Read(image, 4, consumed);
  // Has to come before the ASSERT, which returns at once on failure and would leave the process
  // pointing at the dead local forms.
  SetForeignForms(nullptr);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->GetMessageClass(), kClassAction);
  // Counts characters of the converted text, not bytes of the 27-byte image: "ZoomIn (Speed: 7)"
  // has 17, and the tail is left over.
  EXPECT_EQ(consumed, 17);
  EXPECT_EQ(forms.seen_size, image.size());
  EXPECT_EQ(forms.seen_class, 2);
}

}  // namespace
}  // namespace PlxPLC
