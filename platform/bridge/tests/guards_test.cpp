// The guards of the exports and of the connection steps: one line per
// failure, by its kind.
#include "platform/bridge/guards.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "framework/base/exception.h"
#include "platform/bridge/bridge_errors.h"
#include "platform/bridge/tests/bridge_test_support.h"
#include "platform/bridge/tests/fake_platform.h"

namespace bridge_test {
namespace {

struct FailureCase {
  const char* name;
  std::function<void()> raise;
  const char* export_line;
  const char* step_line;
};

TEST(Guards, OneLinePerFailureByItsKind) {
  const FailureCase cases[] = {
      {"framework error", [] { throw Zantor::ZantorException("disk full", 5, 2); },
       "ERROR TaviPlavik: TaviPlavikEncodePass disk full", "ERROR TaviPlavik: Connect 'plx1' disk full"},
      {"bridge error", [] { throw Plx::DBIException(2, 1008, "PlxPLC::PlxPLCException", "Wrong parameter", ""); },
       "ERROR TaviPlavik: TaviPlavikEncodePass Wrong parameter", "ERROR TaviPlavik: Connect 'plx1' Wrong parameter"},
      {"8-bit text", [] { throw "EncodePass: password buffer to small"; },
       "ERROR TaviPlavik: TaviPlavikEncodePass EncodePass: password buffer to small",
       "ERROR TaviPlavik: Connect 'plx1' EncodePass: password buffer to small"},
      {"16-bit text", [] { throw u"Schlüssel fehlt"; }, "ERROR TaviPlavik: TaviPlavikEncodePass Schlüssel fehlt",
       "ERROR TaviPlavik: Connect 'plx1' Schlüssel fehlt"},
      {"standard error", [] { throw std::runtime_error("x"); }, "ERROR TaviPlavik: TaviPlavikEncodePass c++!",
       "ERROR TaviPlavik: Connect 'plx1'!"},
      {"anything else", [] { throw 42; }, "ERROR TaviPlavik: TaviPlavikEncodePass c++!",
       "ERROR TaviPlavik: Connect 'plx1'!"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    int64_t mark = LineMark();
    EXPECT_FALSE(Plx::RunExport("TaviPlavikEncodePass", c.raise));
    EXPECT_EQ(BridgeLines(mark), std::vector<std::string>{c.export_line});
    mark = LineMark();
    Plx::RunStep("Connect '", "plx1", c.raise);
    EXPECT_EQ(BridgeLines(mark), std::vector<std::string>{c.step_line});
  }
  const int64_t mark = LineMark();
  EXPECT_TRUE(Plx::RunExport("TaviPlavikEncodePass", [] {}));
  EXPECT_TRUE(BridgeLines(mark).empty());
}

TEST(PlatformErrors, TheLastErrorBecomesTheRaisedOne) {
  FakePlatform fake;
  const Plx::PlatformCalls calls = fake.Calls();
  uint8_t connected = 0;
  ASSERT_FALSE(calls.PlxServer_Connected(4242, &connected, nullptr));
  try {
    Plx::RaisePlatformError(calls);
    ADD_FAILURE() << "nothing raised";
  } catch (const Plx::DBIException& e) {
    EXPECT_EQ(e.Code(), 2);
    EXPECT_EQ(e.ClassValue(), 1008);
    EXPECT_EQ(e.ClassName(), "PlxPLC::PlxPLCException");
    EXPECT_EQ(e.Message(), "Invalid handle value");
    EXPECT_EQ(e.WideMessage(), u"Invalid handle value");
  }
  // A false result without a last error counts as a success.
  uint32_t server = 0;
  ASSERT_TRUE(calls.PlxDBI_CreateRemoteServerA(&server, "plx1"));
  EXPECT_NO_THROW(Plx::RaisePlatformError(calls));
  EXPECT_NO_THROW(Plx::CheckPlatform(calls, true));
  ASSERT_TRUE(calls.PlxServer_Destroy(server));
}

}  // namespace
}  // namespace bridge_test
