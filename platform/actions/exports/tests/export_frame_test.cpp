/*
 * Checks how an exception thrown in a wrapped body turns into the failure value plus a pending
 * error that the caller reads back. Bodies run through Wrapped or WrappedCall, which store the
 * error in a record of the calling thread; PlxAct_GetLastError then fills the caller's structure
 * for as long as the record's flag is set. The record outlasts a single test in the same process,
 * so a succeeding call is used to clear the flag before checks that expect no error. The last test
 * takes the slot behind the records away and has to put it back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "framework/base/text_convert.h"
#include "platform/actions/exports/export_frame.h"
#include "platform/actions/model/plx_exception.h"

namespace PlxPLC {
namespace {

struct TExpected {
  int32_t error_class;
  int32_t code;
  std::string type_name;
  std::string message;
  std::u16string wide_message;
  std::string description;
};

// A failed ASSERT leaves only this helper: the text pointers, still null then, are not turned into
// strings, and the calling test goes on.
void ExpectPending(const TExpected& expected) {
  TPlxActErrorInfo info{};
  ASSERT_TRUE(PlxAct_GetLastError(&info));
  EXPECT_EQ(info.ErrorClass, expected.error_class);
  EXPECT_EQ(info.ErrorCode, expected.code);
  EXPECT_EQ(std::string(info.ClassName), expected.type_name);
  EXPECT_EQ(std::string(info.Message), expected.message);
  EXPECT_EQ(std::u16string(info.MessageW), expected.wide_message);
  EXPECT_EQ(std::string(info.Description), expected.description);
}

class TDescribed : public Zantor::ZantorException {
 public:
  // The code comes before the class here, while TExpected lists the class first: -7, 42 is
  // expected as {42, -7}.
  TDescribed() : ZantorException(u"Gr\u00fc\u00dfe", -7, 42, "what happened") {}
};

// What each catch clause stores; the export returns its failure value.
TEST(WrappedCallTest, EachKindOfExceptionIsStoredByItsClause) {
  struct TCase {
    const char* name;
    std::function<void()> body;
    TExpected expected;
  };
  const TCase cases[] = {
      {"action model", [] { throw PlxPLCException(u"SetVideoInput failed", kPlxErrorNoResourceParameter); },
       {1008, 2, "PlxPLC::PlxPLCException", "SetVideoInput failed", u"SetVideoInput failed", ""}},
      {"framework with description", [] { throw TDescribed(); },
       {42, -7, "PlxPLC::(anonymous namespace)::TDescribed", "Gr\xc3\xbc\xc3\x9f" "e", u"Gr\u00fc\u00dfe",
        "what happened"}},
      {"standard", [] { throw std::out_of_range("index 9"); },
       {0, 0, "Zantor::GenericException", "index 9", u"index 9", ""}},
      {"narrow text", [] { throw "K\xc3\xa4se"; }, {0, 0, "Zantor::GenericException", "K\xc3\xa4se", u"K\u00e4se", ""}},
      {"wide text", [] { throw u"K\u00e4se"; }, {0, 0, "Zantor::GenericException", "K\xc3\xa4se", u"K\u00e4se", ""}},
      {"anything else", [] { throw 17; },
       {-1, 0, "Zantor::UnknownException", "Zantor::UnknownException", u"Zantor::UnknownException", ""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The body would return 1 if nothing were thrown, so -5 can only come from the failure path.
    EXPECT_EQ(Wrapped(-5, [&] {
                c.body();
                return 1;
              }),
              -5);
    ExpectPending(c.expected);
  }
}

TEST(WrappedCallTest, SuccessClearsOnlyThePendingFlagAndReadingKeepsIt) {
  EXPECT_FALSE(WrappedCall([] { throw std::runtime_error("first"); }));
  TPlxActErrorInfo info{};
  // Read twice, once by each export: the first reading must not use the error up.
  ASSERT_TRUE(PlxAct_GetLastError(&info));
  ASSERT_TRUE(Plavik_Action_GetLastError(&info));
  EXPECT_TRUE(WrappedCall([] {}));
  // Recognisable values, to show that a reading without a pending error leaves the caller's
  // structure as it was.
  const TPlxActErrorInfo untouched{7, 8, nullptr, nullptr, nullptr, nullptr};
  info = untouched;
  EXPECT_FALSE(PlxAct_GetLastError(&info));
  EXPECT_EQ(info.ErrorClass, 7);
  EXPECT_EQ(info.ClassName, nullptr);
  const TPlxActLastError* record = FindLastError();
  ASSERT_NE(record, nullptr);
  // Success resets the flag alone; the old text stays in the record, so the flag and not the text
  // decides whether an error is pending.
  EXPECT_EQ(record->set_flag, 0u);
  EXPECT_EQ(std::string(record->ansi_message), "first");
}

TEST(WrappedCallTest, AQuietFailureLeavesThePendingErrorAsItWas) {
  EXPECT_FALSE(WrappedCall([] { throw std::runtime_error("earlier"); }));
  // The result type is spelled out because nullptr alone would be deduced as nullptr_t, and the
  // lambda names its return type because a body that only throws would return void.
  EXPECT_EQ(Wrapped<PlxAction*>(nullptr, []() -> PlxAction* { throw TQuietFailure{}; }), nullptr);
  ExpectPending({0, 0, "Zantor::GenericException", "earlier", u"earlier", ""});
  // Clears "earlier", so that the next readings show whether the quiet failure stored an error of
  // its own.
  EXPECT_TRUE(WrappedCall([] {}));
  EXPECT_FALSE(WrappedCall([] { throw TQuietFailure{}; }));
  EXPECT_FALSE(PlxAct_GetLastError(nullptr));
  TPlxActErrorInfo info{};
  EXPECT_FALSE(PlxAct_GetLastError(&info));
}

// Texts are cut to their fields with a terminator, never inside a UTF-8 sequence.
TEST(WrappedCallTest, LongTextsAreCutToTheirFields) {
  class TLong : public Zantor::ZantorException {
   public:
    // The narrow message has 1022 + 3 = 1025 bytes, but its field takes 1023 and the terminator.
    // One byte is left after the last 'a', too little for the three of the euro sign.
    TLong() : ZantorException(std::string(1022, 'a') + "\xe2\x82\xac", 1, 2, std::string(6000, 'd')) {}
    std::string ClassText() const override { return std::string(700, 't'); }
  };
  EXPECT_FALSE(WrappedCall([] { throw TLong(); }));
  TPlxActErrorInfo info{};
  ASSERT_TRUE(PlxAct_GetLastError(&info));
  EXPECT_EQ(std::string(info.Message), std::string(1022, 'a')) << "the euro sign does not fit whole";
  // In UTF-16 the euro sign is one unit, so 1022 + 1 = 1023 fits exactly and nothing is cut.
  EXPECT_EQ(std::u16string(info.MessageW), std::u16string(1022, u'a') + u"\u20ac");
  EXPECT_EQ(std::string(info.ClassName), std::string(499, 't'));
  EXPECT_EQ(std::string(info.Description), std::string(5631, 'd'));

  EXPECT_FALSE(WrappedCall([] { throw std::u16string(3000, u'w'); }));
  ASSERT_TRUE(PlxAct_GetLastError(&info));
  // Plain overflow: of 3000 units 1023 remain, as one place is kept for the terminator.
  EXPECT_EQ(std::u16string(info.MessageW), std::u16string(1023, u'w'));
  EXPECT_EQ(std::string(info.Message), std::string(1023, 'w'));
}

TEST(WrappedCallTest, NullHandlesAndArgumentsFailWithTheirErrors) {
  EXPECT_FALSE(WrappedCall([] { Object(nullptr); }));
  ExpectPending({1008, 1, "PlxPLC::PlxPLCException", "Invalid handle", u"Invalid handle", ""});
  // Out raises before it returns a reference, so the assignment is never reached.
  EXPECT_FALSE(WrappedCall([] { Out(static_cast<int32_t*>(nullptr)) = 1; }));
  TPlxActErrorInfo info{};
  ASSERT_TRUE(PlxAct_GetLastError(&info));
  EXPECT_EQ(info.ErrorClass, Zantor::kClassInvalidParameter);
  EXPECT_EQ(std::string(info.Message), "Parameter out argument invalid in function PlxActions");
}

// A thread's record is made by its first wrapped call and freed as the thread ends.
TEST(WrappedCallTest, AThreadsRecordGoesWithTheThread) {
  // Makes this thread's record before the count is taken, and clears an error left by an earlier
  // test that would spoil the last check.
  ASSERT_TRUE(WrappedCall([] {}));
  const size_t before = LiveLastErrorRecords();
  bool pending = false;
  std::thread failing([&] {
    WrappedCall([] { throw std::runtime_error("in the thread"); });
    TPlxActErrorInfo info{};
    // Read inside the thread, since the error is visible only to the thread that raised it.
    pending = PlxAct_GetLastError(&info);
  });
  // The join comes first: it makes `pending` readable here, and the thread's record is expected to
  // be gone only once the thread has ended.
  failing.join();
  EXPECT_TRUE(pending);
  EXPECT_EQ(LiveLastErrorRecords(), before);
  TPlxActErrorInfo info{};
  EXPECT_FALSE(PlxAct_GetLastError(&info)) << "the thread's error stays its own";
}

// Without the slot no error can be stored: the export still fails, and nothing is reported.
TEST(WrappedCallTest, WithoutTheSlotFailuresAreNotReported) {
  FreeLastErrorSlot();
  EXPECT_EQ(LastErrorSlot(), nullptr);
  EXPECT_FALSE(WrappedCall([] { throw std::runtime_error("lost"); }));
  TPlxActErrorInfo info{};
  EXPECT_FALSE(PlxAct_GetLastError(&info));
  // Errors can be stored again only once a slot exists, so it is restored here, also for tests
  // that run later in the process.
  AllocateLastErrorSlot();
  ASSERT_NE(LastErrorSlot(), nullptr);
  EXPECT_FALSE(WrappedCall([] { throw std::runtime_error("kept"); }));
  EXPECT_TRUE(PlxAct_GetLastError(&info));
}

}  // namespace
}  // namespace PlxPLC
