/*
 * Checks how errors become text and how exceptions keep it: system error codes are composed into
 * messages, the Throw helpers put them into exception classes, and constructing an exception also
 * records it in a process-wide list of limited length. The conversions between UTF-8 and UTF-16
 * that the messages rely on are checked at the end. Because the list is shared by the whole
 * process, a test that counts its records has to clear it first.
 */
#include "framework/base/exception.h"

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "framework/base/text_convert.h"

namespace Zantor {
namespace {

// Both widths must give the same text. The code is printed unsigned, so 0x8007007A appears as
// 2147942522, and an empty context is treated like a null one: the " in " part is left out.
TEST(SystemErrorText, ComposesTextCodeAndContext) {
  struct Case {
    uint32_t code;
    const char* context;
    std::string expected;
  };
  // The codes are not errno values: 5 is expected to give the text of EACCES and 2 that of ENOENT.
  // Asking strerror keeps the test independent of the platform's wording.
  const std::string denied = std::strerror(EACCES);
  const Case cases[] = {
      {5, "Zantor::SystemTimeToFileTime", denied + " [ErrorCode #5] in Zantor::SystemTimeToFileTime"},
      {5, "", denied + " [ErrorCode #5]"},
      {5, nullptr, denied + " [ErrorCode #5]"},
      {2, "open", std::string(std::strerror(ENOENT)) + " [ErrorCode #2] in open"},
      {4000000000u, nullptr, "Unknown system error [ErrorCode #4000000000]"},
      {0x8007007Au, "f", "Unknown system error [ErrorCode #2147942522] in f"},
  };
  for (const Case& c : cases) {
    std::string narrow;
    SystemErrorTextA(narrow, c.code, c.context);
    EXPECT_EQ(narrow, c.expected);
    std::u16string wide;
    SystemErrorTextW(wide, c.code, c.context);
    EXPECT_EQ(wide, AnsiToWide(c.expected));
  }
}

TEST(Exceptions, CarryClassValueCodeAndTexts) {
  try {
    ThrowSystemError(5, "Ctx");
  } catch (const SystemException& e) {
    EXPECT_EQ(e.ClassValue(), 2);
    EXPECT_EQ(e.ErrorCode(), 5);
    EXPECT_EQ(e.Message(), std::string(std::strerror(EACCES)) + " [ErrorCode #5] in Ctx");
    EXPECT_STREQ(e.what(), e.Message().c_str());
    EXPECT_EQ(e.Description(), "");
    EXPECT_EQ(e.ClassText(), "Zantor::SystemException");
  }
  try {
    // Without a context the message ends with a full stop; with one, " in " and the name take its
    // place.
    ThrowOutOfMemory(100, nullptr);
  } catch (const OutOfMemoryException& e) {
    EXPECT_EQ(e.Message(), "Out of memory during allocation of 100 bytes.");
    EXPECT_EQ(e.ClassValue(), 4);
  }
  try {
    ThrowOutOfMemory(4294967295u, "Buffer::Reserve");
  } catch (const OutOfMemoryException& e) {
    EXPECT_EQ(e.Message(), "Out of memory during allocation of 4294967295 bytes in Buffer::Reserve");
  }
  try {
    ThrowInvalidParameter("Size", "Salsa20::DeEncrypt");
  } catch (const ZantorException& e) {
    EXPECT_EQ(e.Message(), "Parameter Size invalid in function Salsa20::DeEncrypt");
    EXPECT_EQ(e.ClassValue(), 1);
    EXPECT_EQ(e.ErrorCode(), 0);
    EXPECT_EQ(e.ClassText(), "Zantor::ZantorException");
  }
}

TEST(Exceptions, KeepMessageInBothWidths) {
  const ZantorException from_wide(u"Gr\u00f6\u00dfe \U0001F600", 7, 1, "desc");
  // The literal is split because a hex escape takes every hex digit that follows, so the "e" would
  // otherwise become part of \x9F.
  EXPECT_EQ(from_wide.Message(), "Gr\xC3\xB6\xC3\x9F" "e \xF0\x9F\x98\x80");
  const ZantorException from_narrow(std::string("a\xFF"), 0, 0);
  // The byte 0xFF is not valid UTF-8 and becomes the replacement character in the wide text.
  EXPECT_EQ(from_narrow.WideMessage(), u"a\uFFFD");
  const ZantorException copy(from_wide);
  EXPECT_EQ(copy.WideMessage(), from_wide.WideMessage());
  EXPECT_EQ(copy.Description(), "desc");
  EXPECT_EQ(copy.ErrorCode(), 7);
}

TEST(GlobalExceptionList, KeepsTheLatest512AndNotCopies) {
  ClearGlobalExceptionList();
  // Constructing is enough to be recorded, nothing has to be thrown. The loop makes 513 exceptions
  // for 512 places, so "e0" is pushed out and "e1" is the oldest left.
  for (int i = 0; i <= 512; ++i) ZantorException("e" + std::to_string(i), i, 0);
  auto records = GlobalExceptionListSnapshot();
  ASSERT_EQ(records.size(), 512u);
  EXPECT_EQ(records.front().exception.Message(), "e1");
  EXPECT_EQ(records.back().exception.Message(), "e512");
  EXPECT_EQ(records.back().exception.ErrorCode(), 512);

  ClearGlobalExceptionList();
  const StringConversionException original("x");
  const StringConversionException copy(original);
  // The original is recorded once although it has a base class, and its copy adds no record.
  EXPECT_EQ(GlobalExceptionListSnapshot().size(), 1u);
  ClearGlobalExceptionList();
}

TEST(TextConversions, OnlyTheSystemCodePageAndUtf8) {
  // Length -1 reads up to the terminator. The system code page is handled as UTF-8, so \xC3\xA4 is
  // one character.
  EXPECT_EQ(MultiByteToWide(kCodePageAnsi, 0, "a\xC3\xA4\xFF", -1), u"a\u00e4\uFFFD");
  EXPECT_EQ(MultiByteToWide(kCodePageUtf8, 0, "abc", 2), u"ab");
  EXPECT_EQ(MultiByteToWide(kCodePageUtf8, 0, nullptr, -1), u"");
  EXPECT_EQ(WideToMultiByte(kCodePageAnsi, 0, u"\u00e4x\0y", -1), "\xC3\xA4x");
  EXPECT_EQ(WideToMultiByte(kCodePageUtf8, 0, u"\xD800", -1), "\xEF\xBF\xBD");
  // A first character 0 is an empty text whatever the length says.
  EXPECT_EQ(WideToMultiByte(kCodePageAnsi, 0, u"\0ab", 3), "");
  EXPECT_EQ(MultiByteToWide(kCodePageAnsi, 0, "\0ab", 3), u"");
  EXPECT_EQ(WideToMultiByte(kCodePageAnsi, 0, u"a\0b", 3), std::string("a\0b", 3));
  for (uint32_t code_page : {1u, 437u, 1252u, 65000u}) {
    try {
      MultiByteToWide(code_page, 0, "a", -1);
      // Reached when the unsupported code page did not throw.
      ADD_FAILURE() << code_page;
    } catch (const SystemException& e) {
      EXPECT_EQ(e.ErrorCode(), 87);
      EXPECT_NE(e.Message().find("] in MultiByteToWideChar"), std::string::npos);
    }
    try {
      WideToMultiByte(code_page, 0, u"a", -1);
      ADD_FAILURE() << code_page;
    } catch (const SystemException& e) {
      EXPECT_NE(e.Message().find("] in WideCharToMultiByte"), std::string::npos);
    }
  }
  // This character needs a surrogate pair in UTF-16, so the round trip shows that pairs are split
  // and joined again.
  EXPECT_EQ(WideToUtf8(Utf8ToWide("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80");
  EXPECT_EQ(WideToAnsi(AnsiToWide("\xC3\xA4")), "\xC3\xA4");
}

}  // namespace
}  // namespace Zantor
