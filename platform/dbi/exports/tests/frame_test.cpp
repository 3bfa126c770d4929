// The export guard and the per-thread last error.
#include <gtest/gtest.h>

#include <barrier>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/handle_list.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/exports/export_guard.h"
#include "platform/dbi/exports/last_error.h"
#include "platform/dbi/exports/string_callback.h"
#include "platform/dbi/include/PlxDBI.h"

namespace {

// Checks how the export guard turns whatever a body throws into a false result plus a last error
// record of the calling thread. Throwing bodies run through the guard, and the outcome is read
// either through the public PlxDBIGetLastError or straight from the thread's record. The tests
// also fix how long texts are cut, when a record is created, flagged and freed, and how result
// strings reach a caller's callback. Each check of an error relies on the last guarded call made
// on the same thread.
struct Expected {
  int32_t error_class;
  int32_t error_code;
  std::string class_name;
  std::string message;
  std::u16string wide_message;
  std::string description;
};

struct FailureCase {
  const char* name;
  std::function<void()> body;
  Expected expected;
};

// Compares every text by content, as the export hands out pointers. A failed ASSERT leaves only
// this helper, so the calling test goes on to its next check.
void ExpectLastError(const Expected& expected) {
  TPlxDBIErrorInfo info{};
  ASSERT_TRUE(PlxDBIGetLastError(&info));
  EXPECT_EQ(info.ErrorClass, expected.error_class);
  EXPECT_EQ(info.ErrorCode, expected.error_code);
  EXPECT_EQ(std::string(info.ClassName), expected.class_name);
  EXPECT_EQ(std::string(info.Message), expected.message);
  EXPECT_EQ(std::u16string(info.MessageW), expected.wide_message);
  EXPECT_EQ(std::string(info.Description), expected.description);
}

// Gives back the guard's own result, so a body that throws makes this return false.
bool Fail(const std::function<void()>& body) {
  return ExportGuard("PlxTest_Call", [&] { body(); });
}

TEST(ExportGuardTest, EachKindOfFailureBecomesItsLastError) {
  // Each expected entry starts with the class, then the code, while the framework exception takes
  // the code first: (1234, 6) is expected as {6, 1234}. The system exception's texts are taken
  // from an equal exception, since they come from the platform. Narrow text counts as UTF-8, so
  // the bytes C3 A9 become U+00E9 in the wide message. A thrown int has no text, so the class name
  // serves as its message.
  const FailureCase cases[] = {
      {"invalid handle", [] { throw Zantor::ZantorInvalidHandleException(); },
       {0, 0, "Zantor::ZantorInvalidHandleException", "Invalid handle value", u"Invalid handle value", ""}},
      {"framework exception", [] { throw Zantor::ZantorException("tree broken", 1234, 6, "in /A/B"); },
       {6, 1234, "Zantor::ZantorException", "tree broken", u"tree broken", "in /A/B"}},
      {"system exception", [] { throw Zantor::SystemException(2, "Probe"); },
       {2, 2, "Zantor::SystemException", Zantor::SystemException(2, "Probe").Message(),
        Zantor::SystemException(2, "Probe").WideMessage(), ""}},
      {"standard exception", [] { throw std::runtime_error("x"); },
       {0, 0, "Zantor::GenericException", "x", u"x", ""}},
      {"narrow text", [] { throw "narrow \xc3\xa9"; },
       {0, 0, "Zantor::GenericException", "narrow \xc3\xa9", u"narrow \u00e9", ""}},
      {"narrow string", [] { throw std::string("as string"); },
       {0, 0, "Zantor::GenericException", "as string", u"as string", ""}},
      {"wide text", [] { throw u"wide \u00fc"; },
       {0, 0, "Zantor::GenericException", "wide \xc3\xbc", u"wide \u00fc", ""}},
      {"wide string", [] { throw std::u16string(u"wide string"); },
       {0, 0, "Zantor::GenericException", "wide string", u"wide string", ""}},
      {"anything else", [] { throw 5; },
       {-1, 0, "Zantor::UnknownException", "Zantor::UnknownException", u"Zantor::UnknownException", ""}},
  };
  for (const FailureCase& failure : cases) {
    SCOPED_TRACE(failure.name);
    EXPECT_FALSE(Fail(failure.body));
    ExpectLastError(failure.expected);
  }
}

TEST(ExportGuardTest, SizeCheckNamesTheExportAndTheField) {
  // 66 is neither 64 nor at least 68, so the check raises; the 68 set later passes it.
  uint32_t size = 66;
  EXPECT_FALSE(ExportGuard("PlxServer_SetConnectParams", [&](const ExportCall& call) {
    // Raises by itself when the condition is false. If it returned, the next throw would put "not
    // reached" in the message and fail the comparison.
    call.CheckSize(size == 64 || size >= 68, "TPlxServerConnectParams.Size");
    throw std::runtime_error("not reached");
  }));
  const char* message =
      "Command 'PlxServer_SetConnectParams' called with invalid parameter 'TPlxServerConnectParams.Size'.";
  ExpectLastError({1010, 0, "EDBI", message, Zantor::Utf8ToWide(message), ""});
  size = 68;
  EXPECT_TRUE(ExportGuard("PlxServer_SetConnectParams", [&](const ExportCall& call) {
    call.CheckSize(size == 64 || size >= 68, "TPlxServerConnectParams.Size");
  }));
}

TEST(ExportGuardTest, OutHandleIsZeroBeforeTheBodyAndSetOnSuccess) {
  uint32_t handle = 77;
  // The guard clears the handle before calling the body, so a failing creator cannot leave the
  // caller's old 77 in place.
  EXPECT_FALSE(ExportGuard("PlxTest_Create", &handle, [&]() -> uint32_t {
    EXPECT_EQ(handle, 0u);
    throw Zantor::ZantorInvalidHandleException();
  }));
  EXPECT_EQ(handle, 0u);
  EXPECT_TRUE(ExportGuard("PlxTest_Create", &handle, [] { return uint32_t{42}; }));
  EXPECT_EQ(handle, 42u);
}

TEST(ExportGuardTest, SuccessClearsOnlyTheSetFlag) {
  TPlxDBIErrorInfo info{};
  EXPECT_FALSE(Fail([] { throw std::runtime_error("first"); }));
  ASSERT_TRUE(PlxDBIGetLastError(&info));
  // Reading does not clear it.
  ASSERT_TRUE(PlxDBIGetLastError(&info));
  EXPECT_EQ(std::string(info.Message), "first");

  EXPECT_TRUE(ExportGuard("PlxTest_Call", [] {}));
  // Marker values show that the export writes nothing to the caller's structure when no error is
  // set.
  const TPlxDBIErrorInfo untouched{7, 8, nullptr, nullptr, nullptr, nullptr};
  info = untouched;
  EXPECT_FALSE(PlxDBIGetLastError(&info));
  EXPECT_EQ(info.ErrorClass, 7);
  EXPECT_EQ(info.ErrorCode, 8);
  EXPECT_EQ(info.ClassName, nullptr);
  // Only the flag is reset by a success; the texts of the earlier error stay in the record.
  const TLastError& record = GetThreadLastError();
  EXPECT_EQ(record.set_flag, 0u);
  EXPECT_EQ(std::string(record.ansi_message), "first");
  EXPECT_EQ(std::string(record.class_name), "Zantor::GenericException");
}

TEST(ExportGuardTest, DirectFormStoresTheWideMessage) {
  // Records an error without an exception and returns false, so its result can serve directly as a
  // failing call's result.
  EXPECT_FALSE(SetLastErrorFromWideText(u"PlxServer_DbeSetArchiveLevel: Invalid structure size."));
  ExpectLastError({0, 0, "Zantor::GenericException", "PlxServer_DbeSetArchiveLevel: Invalid structure size.",
                   u"PlxServer_DbeSetArchiveLevel: Invalid structure size.", ""});
}

// Texts are cut to their fields, never inside a UTF-8 sequence.
TEST(LastErrorTest, LongTextsAreCut) {
  struct CutCase {
    const char* name;
    std::function<void()> body;
    size_t ansi_bytes;
    size_t wide_characters;
  };
  const std::string ascii(2000, 'a');
  const std::string e_acute = "\xc3\xa9";
  const std::string euro = "\xe2\x82\xac";
  // Both message fields hold 1023 units before the terminator, and each is cut on its own. With
  // 1021 letters and the three-byte euro sign the narrow text would need 1024 bytes, so the whole
  // sign is dropped and 1021 remain, while the wide text keeps all 1022 characters. With 1020
  // letters the sign ends exactly at 1023 and stays.
  const CutCase cases[] = {
      {"2000 narrow", [&] { throw ascii; }, 1023, 1023},
      {"2000 wide", [&] { throw std::u16string(2000, u'w'); }, 1023, 1023},
      {"2000 framework", [&] { throw Zantor::ZantorException(ascii, 0, 0); }, 1023, 1023},
      {"1022 + two-byte", [&] { throw std::string(1022, 'a') + e_acute; }, 1022, 1023},
      {"1021 + three-byte", [&] { throw std::string(1021, 'a') + euro; }, 1021, 1022},
      {"1020 + three-byte", [&] { throw std::string(1020, 'a') + euro; }, 1023, 1021},
      {"wide 1022 + e-acute", [&] { throw std::u16string(1022, u'a') + u"\u00e9"; }, 1022, 1023},
  };
  for (const CutCase& cut : cases) {
    SCOPED_TRACE(cut.name);
    EXPECT_FALSE(Fail(cut.body));
    const TLastError& record = GetThreadLastError();
    EXPECT_EQ(std::string(record.ansi_message).size(), cut.ansi_bytes);
    EXPECT_EQ(std::u16string(record.wide_message).size(), cut.wide_characters);
    // The narrow field is whole UTF-8: it converts back without replacement characters.
    EXPECT_EQ(Zantor::Utf8ToWide(record.ansi_message).find(u'\uFFFD'), std::u16string::npos);
  }
}

TEST(LastErrorTest, ClassNameAndDescriptionAreCut) {
  class LongNamed : public Zantor::ZantorException {
   public:
    LongNamed() : ZantorException("m", 0, 0, std::string(6000, 'd')) {}
    // The guard takes the class name from this virtual method, which lets the test supply one
    // longer than the field.
    std::string ClassText() const override { return std::string(600, 'c'); }
  };
  EXPECT_FALSE(Fail([] { throw LongNamed(); }));
  const TLastError& record = GetThreadLastError();
  // 600 characters are cut to 499 and the 6000 of the description to 5631, each leaving a
  // terminated text.
  EXPECT_EQ(std::string(record.class_name), std::string(499, 'c'));
  EXPECT_EQ(std::string(record.description), std::string(5631, 'd'));
}

TEST(LastErrorTest, AnErrorIsSeenOnlyByItsThread) {
  EXPECT_FALSE(Fail([] { throw std::runtime_error("mine"); }));
  bool other_sees = true;
  TPlxDBIErrorInfo other_info{3, 4, nullptr, nullptr, nullptr, nullptr};
  // The join below comes before the results are read, so the two threads never touch them at once.
  // other_sees starts as true, so the export has to turn it false.
  std::thread other([&] { other_sees = PlxDBIGetLastError(&other_info); });
  other.join();
  EXPECT_FALSE(other_sees);
  EXPECT_EQ(other_info.ErrorClass, 3);
  EXPECT_EQ(other_info.ErrorCode, 4);
  ExpectLastError({0, 0, "Zantor::GenericException", "mine", u"mine", ""});
}

TEST(LastErrorTest, ThreadsThatEndFreeTheirRecords) {
  constexpr int kThreads = 200;
  const size_t before = LiveLastErrorRecords();
  // Two barriers, each counting the main thread as well, hold the workers around the count. The
  // first opens once every worker has failed and so owns a record; the second keeps them all alive
  // until the records are counted. Without it a worker could end early and free its record, making
  // the count too low.
  std::barrier failed(kThreads + 1);
  std::barrier counted(kThreads + 1);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      EXPECT_FALSE(Fail([] { throw Zantor::ZantorInvalidHandleException(); }));
      failed.arrive_and_wait();
      counted.arrive_and_wait();
    });
  }
  failed.arrive_and_wait();
  EXPECT_EQ(LiveLastErrorRecords(), before + kThreads);
  counted.arrive_and_wait();
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(LiveLastErrorRecords(), before);
}

TEST(LastErrorTest, SuccessesAloneMakeNoRecord) {
  const size_t before = LiveLastErrorRecords();
  // A fresh thread is needed because this one may already own a record from an earlier failure.
  // The lookup inside it returns null instead of creating one.
  std::thread caller([] {
    EXPECT_TRUE(ExportGuard("PlxTest_Call", [] {}));
    EXPECT_EQ(FindThreadLastError(), nullptr);
  });
  caller.join();
  EXPECT_EQ(LiveLastErrorRecords(), before);
}

struct Delivered {
  int calls = 0;
  std::string narrow;
  std::u16string wide;
  int32_t length = -1;
};

TEST(StringCallbackTest, TextAndLengthReachTheCallerOnItsThread) {
  Delivered delivered;
  const auto narrow = [](void* user, const char* text, int32_t length) {
    auto* into = static_cast<Delivered*>(user);
    ++into->calls;
    into->narrow.assign(text, static_cast<size_t>(length));
    into->length = length;
    // The text is terminated even though its length is given, so callers may use it as a C string.
    EXPECT_EQ(text[length], '\0');
  };
  const auto wide = [](void* user, const char16_t* text, int32_t length) {
    auto* into = static_cast<Delivered*>(user);
    ++into->calls;
    into->wide.assign(text, static_cast<size_t>(length));
    into->length = length;
  };
  // The explicit 5 carries the text past its embedded zero: a, the zero, b and the two bytes of
  // the accented letter. A length found by scanning would be 1.
  DeliverString(narrow, &delivered, std::string("a\0b\xc3\xa9", 5));
  EXPECT_EQ(delivered.narrow, std::string("a\0b\xc3\xa9", 5));
  EXPECT_EQ(delivered.length, 5);
  DeliverString(wide, &delivered, u"wide \u00fc");
  EXPECT_EQ(delivered.wide, u"wide \u00fc");
  // Wide lengths count 16-bit units, not bytes: four letters, a space and the accented letter make
  // 6.
  EXPECT_EQ(delivered.length, 6);
  // An empty text still calls the callback, with length 0, so the caller can tell it from no
  // delivery.
  DeliverString(wide, &delivered, u"");
  EXPECT_EQ(delivered.length, 0);
  EXPECT_EQ(delivered.calls, 3);
  // A null callback is skipped without a failure, and the call count stays at 3.
  DeliverString(static_cast<TPlxDBIStringCallbackA>(nullptr), &delivered, "x");
  EXPECT_EQ(delivered.calls, 3);
}

TEST(FrameExportsTest, InterfaceVersion) {
  EXPECT_EQ(PlxDBIInterfaceVersion(), 65536);
}

}  // namespace
