// Typed reads and text forms of field values.
#include "platform/dbi/data/field_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/data/tests/result_builder.h"

namespace {

using result_test::Bytes;
using result_test::Of;

// Stores the object's own bytes, the form in which a DateTime value lies in a result row. The bias
// is in minutes: -60 stands for GMT+01:00.
Bytes DateTimeBytes(int64_t utc_milliseconds, int16_t bias) {
  return Of(Zantor::TZantorDateTime(utc_milliseconds, bias));
}

// A Blob or Int64Vector header as read: count and distance 0.
Bytes Header(uint32_t count) {
  Bytes bytes = Of(count);
  bytes.resize(8, 0);
  return bytes;
}

constexpr int64_t kMs2024 = 13350398400000;  // 2024-01-22 12:00:00 UTC since 1601
// An empty expectation: the read must raise the type mismatch instead of giving a number.
std::optional<int64_t> const kErr;

// The type code tells the reads how to take the bytes in value. The integer columns hold the
// expected output widened to int64. An empty as_float means that AsFloat must raise, except in the
// NaN row, which is recognised by its label.
struct Row {
  const char* label;
  int32_t type;
  Bytes value;
  std::optional<int64_t> as_bool, as_byte, as_word, as_dword, as_int, as_int64;
  std::optional<double> as_float;
};

// One row per stored value; every cell of each row is checked.
const std::vector<Row>& ValueRows() {
  // Integer reads keep the low bits: UInt32 0x89ABCDEF is 0xEF as a byte, 0xCDEF as a word and
  // -1985229329 as an int. Floating values are first cut towards zero: 70000.9 becomes 70000,
  // which is 0x11170, so the word is 0x1170 and the byte 0x70. The truth test looks at the value
  // before any cut, so 0.1 is true although it reads as 0. A stored Bool of 2 comes back as 2 from
  // AsBool but counts as 1 in the other reads.
  static const std::vector<Row> rows = {
      {"Bool 2", 1, {2}, 2, 1, 1, 1, 1, 1, 1.0},
      {"Bool 0", 1, {0}, 0, 0, 0, 0, 0, 0, 0.0},
      {"UInt8 240", 2, {240}, 1, 240, 240, 240, 240, 240, 240.0},
      {"UInt16 0xABCD", 3, Of<uint16_t>(0xABCD), 1, 0xCD, 0xABCD, 0xABCD, 0xABCD, 0xABCD, 43981.0},
      {"UInt32 0x89ABCDEF", 4, Of<uint32_t>(0x89ABCDEF), 1, 0xEF, 0xCDEF, 0x89ABCDEF, int32_t(0x89ABCDEF), 0x89ABCDEF,
       2309737967.0},
      {"Int16 -1", 5, Of<int16_t>(-1), 1, 0xFF, 0xFFFF, 0xFFFFFFFF, -1, -1, -1.0},
      {"Int32 0x12345678", 6, Of<int32_t>(0x12345678), 1, 0x78, 0x5678, 0x12345678, 0x12345678, 0x12345678,
       305419896.0},
      {"Int32 -5", 6, Of<int32_t>(-5), 1, 0xFB, 0xFFFB, 0xFFFFFFFB, -5, -5, -5.0},
      {"Int64 0x123456789ABCDEF1", 7, Of<int64_t>(0x123456789ABCDEF1), 1, 0xF1, 0xDEF1, 0x9ABCDEF1,
       int32_t(0x9ABCDEF1), 0x123456789ABCDEF1, double(0x123456789ABCDEF1)},
      {"Int64 0", 7, Of<int64_t>(0), 0, 0, 0, 0, 0, 0, 0.0},
      {"Float -2.75", 8, Of(-2.75f), 1, 0xFE, 0xFFFE, 0xFFFFFFFE, -2, -2, -2.75},
      {"Float 0.1", 8, Of(0.1f), 1, 0, 0, 0, 0, 0, double(0.1f)},
      {"Double 70000.9", 9, Of(70000.9), 1, 0x70, 0x1170, 70000, 70000, 70000, 70000.9},
      // Beyond int32: the cut to int32 gives its nearest limit (then its low
      // bits); uint32 and int64 hold it.
      {"Double 3e9", 9, Of(3e9), 1, 0xFF, 0xFFFF, 3000000000, INT32_MAX, 3000000000, 3e9},
      {"Double -3e9", 9, Of(-3e9), 1, 0, 0, uint32_t(-3000000000LL), INT32_MIN, -3000000000, -3e9},
      // Beyond int64 as well: each cut type's nearest limit.
      {"Double 1e300", 9, Of(1e300), 1, 0xFF, 0xFFFF, 0xFFFFFFFF, INT32_MAX, INT64_MAX, 1e300},
      {"Float -1e30", 8, Of(-1e30f), 1, 0, 0, 0, INT32_MIN, INT64_MIN, double(-1e30f)},
      {"Double -0.5", 9, Of(-0.5), 1, 0, 0, 0, 0, 0, -0.5},
      // NaN is 0 for every integer type, and true.
      {"Double NaN", 9, Of(std::numeric_limits<double>::quiet_NaN()), 1, 0, 0, 0, 0, 0, std::nullopt},
      {"DateTime", 11, DateTimeBytes(kMs2024, -60), kErr, kErr, kErr, kErr, kErr, kMs2024, std::nullopt},
      {"String", 10, {1, 0, 0, 0, 'a', 0, 0, 0}, kErr, kErr, kErr, kErr, kErr, kErr, std::nullopt},
      {"Blob", 12, Header(17), kErr, kErr, kErr, kErr, kErr, kErr, std::nullopt},
      {"Int64Vector", 13, Header(2), kErr, kErr, kErr, kErr, kErr, kErr, std::nullopt},
      {"code 14", 14, Bytes(8, 0), kErr, kErr, kErr, kErr, kErr, kErr, std::nullopt},
      {"code 0", 0, Bytes(8, 0), kErr, kErr, kErr, kErr, kErr, kErr, std::nullopt},
  };
  return rows;
}

// The read's output as int64, or nothing when it raised the mismatch for
// `method` and the row's type.
template <class T>
std::optional<int64_t> IntegerRead(bool (*read)(const uint8_t*, int32_t, T&), const Row& row, const char* method) {
  T out{};
  try {
    // False is reserved for null values, so a stored value must give true or raise.
    EXPECT_TRUE(read(row.value.data(), row.type, out));
  } catch (const Zantor::ZantorException& e) {
    EXPECT_EQ(e.ClassValue(), 1007);
    EXPECT_EQ(e.ErrorCode(), 6);
    EXPECT_EQ(e.Message(), std::string("Field type does not match access method! (Field type=") +
                               FieldTypeName(row.type) + " AccessMethod=" + method + ")");
    return std::nullopt;
  }
  // Widening keeps the sign of T: the bits 0xFFFFFFFE come out as 4294967294 from a uint32 and as
  // -2 from an int32. The expected cells are written to match.
  return static_cast<int64_t>(out);
}

TEST(FieldValues, EveryCellOfTheConversionTable) {
  for (const Row& row : ValueRows()) {
    SCOPED_TRACE(row.label);
    // Comparing optionals covers both failures at once: a number where the mismatch was due, and a
    // mismatch where a number was due.
    EXPECT_EQ(IntegerRead(AsBool, row, "AsBool"), row.as_bool);
    EXPECT_EQ(IntegerRead(AsByte, row, "AsByte"), row.as_byte);
    EXPECT_EQ(IntegerRead(AsWord, row, "AsWord"), row.as_word);
    EXPECT_EQ(IntegerRead(AsDWord, row, "AsDWord"), row.as_dword);
    EXPECT_EQ(IntegerRead(AsInt, row, "AsInt"), row.as_int);
    EXPECT_EQ(IntegerRead(AsInt64, row, "AsInt64"), row.as_int64);
    double as_float = 0;
    // NaN compares unequal even to itself, so its cell is left empty and the row is told apart by
    // label; otherwise the empty cell would demand an exception.
    const bool is_nan = std::string(row.label) == "Double NaN";
    if (row.as_float || is_nan) {
      EXPECT_TRUE(AsFloat(row.value.data(), row.type, as_float));
      if (is_nan) {
        EXPECT_TRUE(std::isnan(as_float));
      } else {
        EXPECT_EQ(as_float, *row.as_float);  // exact: 0.1f widened is not 0.1
      }
    } else {
      EXPECT_THROW(AsFloat(row.value.data(), row.type, as_float), Zantor::ZantorException);
    }
  }
}

// The conversion goes one way. A DateTime can be read as Int64, giving its UTC milliseconds, but
// an Int64 cannot be read as a DateTime.
TEST(FieldValues, DateTimeReadsOnlyFromDateTime) {
  Zantor::TZantorDateTime out;
  const Bytes stored = DateTimeBytes(kMs2024, -60);
  ASSERT_TRUE(AsDateTime(stored.data(), 11, out));
  // Both parts must survive the read; the milliseconds stay in UTC and are not shifted by the
  // bias.
  EXPECT_EQ(out.UTCMilliseconds(), uint64_t(kMs2024));
  EXPECT_EQ(out.Bias(), -60);
  for (const Row& row : ValueRows()) {
    if (row.type == 11) continue;
    SCOPED_TRACE(row.label);
    try {
      AsDateTime(row.value.data(), row.type, out);
      ADD_FAILURE() << "converted";
    } catch (const Zantor::ZantorException& e) {
      EXPECT_NE(e.Message().find("AccessMethod=AsDateTime)"), std::string::npos);
    }
  }
}

// Null is handled before the type is looked at: even String, Blob and the unknown codes 0 and 14,
// which raise for a stored value, return false here. The outputs start out non-zero to show that
// they are really reset.
TEST(FieldValues, NullGivesFalseAndZeroForEveryType) {
  for (int32_t type = 0; type <= 14; ++type) {
    SCOPED_TRACE(type);
    uint8_t b = 7, byte = 7;
    uint16_t word = 7;
    uint32_t dword = 7;
    int32_t i = 7;
    int64_t i64 = 7;
    double f = 7;
    Zantor::TZantorDateTime time(5, 5);
    char text[kFieldTextSize] = "x";
    char16_t wide[kFieldTextSize] = u"x";
    EXPECT_FALSE(AsBool(nullptr, type, b));
    EXPECT_FALSE(AsByte(nullptr, type, byte));
    EXPECT_FALSE(AsWord(nullptr, type, word));
    EXPECT_FALSE(AsDWord(nullptr, type, dword));
    EXPECT_FALSE(AsInt(nullptr, type, i));
    EXPECT_FALSE(AsInt64(nullptr, type, i64));
    EXPECT_FALSE(AsFloat(nullptr, type, f));
    EXPECT_FALSE(AsDateTime(nullptr, type, time));
    EXPECT_FALSE(StringA(nullptr, text, type));
    EXPECT_FALSE(StringW(nullptr, wide, type));
    // The numeric outputs were preset to 7, so one left untouched would make the sum non-zero.
    EXPECT_EQ(b + byte + word + dword + i + i64 + f, 0);
    EXPECT_EQ(time.UTCMilliseconds(), 0u);
    EXPECT_EQ(time.Bias(), 0);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(wide[0], u'\0');
  }
}

// A Double is written with 15 significant digits and a Float with 7. A Blob's text is its byte
// count, taken as unsigned. For a DateTime the sign of the bias turns round in the suffix: bias
// 330 moves 12:00 UTC back to 06:30 and is shown as GMT-05:30.
TEST(FieldValues, TextForms) {
  struct {
    const char* label;
    int32_t type;
    Bytes value;
    const char* text;  // null: the mismatch error
  } cases[] = {
      {"Double 1/3", 9, Of(1.0 / 3), "0.333333333333333"},
      {"Float 1/3", 8, Of(1.0f / 3), "0.3333333"},
      {"Double 1e300", 9, Of(1e300), "1e+300"},
      {"Int64 -5", 7, Of<int64_t>(-5), "-5"},
      {"Int64 min", 7, Of<int64_t>(INT64_MIN), "-9223372036854775808"},
      {"UInt32 max", 4, Of<uint32_t>(0xFFFFFFFF), "4294967295"},
      {"Int16 -1", 5, Of<int16_t>(-1), "-1"},
      {"UInt16 max", 3, Of<uint16_t>(0xFFFF), "65535"},
      {"Int32 min", 6, Of<int32_t>(INT32_MIN), "-2147483648"},
      {"UInt8 200", 2, {200}, "200"},
      {"Bool 2", 1, {2}, "TRUE"},
      {"Bool 0", 1, {0}, "FALSE"},
      {"Blob of 17 bytes", 12, Header(17), "17"},
      {"Blob of 4294967295 bytes", 12, Header(0xFFFFFFFF), "4294967295"},
      // Local time is UTC minus the bias.
      {"DateTime bias -60", 11, DateTimeBytes(kMs2024 + 5, -60), "2024/01/22 13:00:00,005 GMT+01:00"},
      {"DateTime bias 330", 11, DateTimeBytes(kMs2024, 330), "2024/01/22 06:30:00,000 GMT-05:30"},
      {"DateTime bias 0", 11, DateTimeBytes(kMs2024, 0), "2024/01/22 12:00:00,000 GMT+00:00"},
      {"String", 10, {1, 0, 0, 0, 'a', 0, 0, 0}, nullptr},
      {"Int64Vector", 13, Header(1), nullptr},
      {"code 14", 14, Bytes(8, 0), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    char text[kFieldTextSize];
    char16_t wide[kFieldTextSize];
    if (c.text == nullptr) {
      for (const char* method : {"StringA", "StringW"}) {
        try {
          // The seventh character is the only one in which "StringA" and "StringW" differ, so the
          // name in the expected message also picks the function.
          if (method[6] == 'A') {
            StringA(c.value.data(), text, c.type);
          } else {
            StringW(c.value.data(), wide, c.type);
          }
          ADD_FAILURE() << method << " gave a text";
        } catch (const Zantor::ZantorException& e) {
          EXPECT_EQ(e.ErrorCode(), 6);
          EXPECT_NE(e.Message().find(std::string("AccessMethod=") + method + ")"), std::string::npos);
        }
      }
      continue;
    }
    ASSERT_TRUE(StringA(c.value.data(), text, c.type));
    EXPECT_STREQ(text, c.text);
    ASSERT_TRUE(StringW(c.value.data(), wide, c.type));
    // The wide form has to be the same text character for character, so the expected narrow text
    // is converted instead of being listed twice.
    EXPECT_EQ(std::u16string(wide), Zantor::AnsiToWide(c.text));
  }
}

TEST(FieldValues, TypeNamesAndTheMismatchText) {
  const char* names[] = {"Unknown", "Bool",   "UInt8",  "UInt16",   "UInt32", "Int16",       "Int32",  "Int64",
                         "Float",   "Double", "String", "DateTime", "Blob",   "Int64Vector", "Unknown"};
  // The position in the array is the type code. The last entry, 14, lies just past the known codes
  // and must give "Unknown" like 0 and negative codes, not read beyond a table.
  for (int32_t type = 0; type <= 14; ++type) EXPECT_STREQ(FieldTypeName(type), names[type]);
  EXPECT_STREQ(FieldTypeName(-1), "Unknown");
  // The text is cut to 255 characters.
  const std::string method(300, 'M');
  // The 300-character method name alone exceeds the limit, so the closing bracket is lost and only
  // the start of the message can be compared.
  try {
    RaiseFieldTypeMismatch(method.c_str(), 11);
  } catch (const Zantor::ZantorException& e) {
    EXPECT_EQ(e.ClassText(), "EDBI");
    EXPECT_EQ(e.Message().size(), 255u);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(e.Message().rfind("Field type does not match access method! (Field type=DateTime AccessMethod=MMM", 0),
              0u);
  }
}

// An Int64Vector value with its data right after the header.
Bytes Vector(const std::vector<int64_t>& values) {
  // The distance in the header stays 0, so the values must directly follow its 8 bytes: two values
  // make 8 + 2 * 8 = 24 bytes.
  Bytes bytes = Header(static_cast<uint32_t>(values.size()));
  for (int64_t v : values) {
    const Bytes value = Of(v);
    bytes.insert(bytes.end(), value.begin(), value.end());
  }
  return bytes;
}

std::string Repeated(const std::string& piece, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(FieldValues, VectorTextsEndInAnEllipsisWhenCut) {
  std::vector<int64_t> wide_values;
  for (int64_t i = 0; i < 40; ++i) wide_values.push_back(1000000000 + i);
  // Eleven values of ten digits with ten separators are 120 characters, and the ellipsis brings
  // them to 123. A twelfth would add 11 more. The loop starts at 1 because the first value is
  // already in the text.
  std::string eleven = "1000000000";
  for (int i = 1; i < 11; ++i) eleven += ";" + std::to_string(1000000000 + i);
  // A cut falls between values, so no number is shown with digits missing. For 63 ones the
  // expected text is 62 digits, 61 separators and three dots, 126 characters in all.
  struct Case {
    const char* label;
    std::vector<int64_t> values;
    std::string text;
  } const cases[] = {
      {"empty", {}, ""},
      {"two", {-1, int64_t(1) << 40}, "-1;1099511627776"},
      {"lowest", {INT64_MIN}, "-9223372036854775808"},
      // 62 single digits make 123 characters and fit; with a 63rd only 4
      // characters remain after the 62nd.
      {"62 fit", std::vector<int64_t>(62, 1), Repeated("1;", 61) + "1"},
      {"63 are cut", std::vector<int64_t>(63, 1), Repeated("1;", 61) + "1..."},
      // The twelfth value would leave no room for the ellipsis.
      {"40 of ten digits", wide_values, eleven + "..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Bytes value = Vector(c.values);
    const std::string text = Int64VectorText(value.data());
    EXPECT_EQ(text, c.text);
    EXPECT_LE(text.size(), kVectorTextLength);
  }
  // A null vector gives an empty text, the same as a vector without values, and does not raise.
  EXPECT_EQ(Int64VectorText(nullptr), "");
}

}  // namespace
