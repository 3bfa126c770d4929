// The dial-up link against the remote-access stand-in (build/outside/rasapi32),
// steered by a script file per test.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/event.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/server/ras.h"

namespace {

using Zantor::ERasException;
using Zantor::RasConnection;
using Zantor::StructBuffer;
using Zantor::ZantorException;
using Clock = std::chrono::steady_clock;

constexpr const char* kTexts =
    "text 623 The phone book entry was not found.\n"
    "text 678 There was no answer.\n"
    "text 691 Access was denied.\n"
    "text 631 The port was disconnected by the user.\n";

RASDIALPARAMSW Params(const std::u16string& entry) {
  RASDIALPARAMSW params{};
  params.dwSize = sizeof params;
  std::memcpy(params.szEntryName, entry.data(), entry.size() * sizeof(char16_t));
  params.dwSubEntry = 5;
  params.dwCallbackId = 77;
  return params;
}

// Short waits; a link that is still up at the end is hung up, so the
// stand-in's reports never outlive the object.
class TestLink : public RasConnection {
 public:
  TestLink() {
    SetConnectTimeout(3000);
    SetHangUpWait(1000);
    SetCountdownStep(10);
  }
  ~TestLink() override { HangUp(); }
  void SetEntry(const std::u16string& entry) {
    const RASDIALPARAMSW params = Params(entry);
    SetDialParams(&params, nullptr);
  }
};

class RecordingProgress : public Zantor::RasConnectionProgress {
 public:
  void OnConnectionState(bool from_queue, int32_t state) override {
    if (from_queue) states.push_back(state);
    first_call.Set();
    if (throw_in_state) throw std::runtime_error("sink failed");
  }
  void OnRedialCountdown(int32_t seconds) override {
    countdowns.push_back(seconds);
    if (throw_in_countdown) throw std::runtime_error("sink failed");
  }
  std::vector<int32_t> states;
  std::vector<int32_t> countdowns;
  bool throw_in_countdown = false;
  bool throw_in_state = false;
  compat::Event first_call{compat::EventReset::kManual};
};

class RasTest : public ::testing::Test {
 protected:
  // The call table is built once per process, from the folder named at the first connection.
  static void SetUpTestSuite() {
    const char* folder = std::getenv("HALCYRA_LIB_DIR");
    if (folder != nullptr) saved_lib_dir_ = folder;
    setenv("HALCYRA_LIB_DIR", RASAPI32_STANDIN_DIR, 1);
  }
  static void TearDownTestSuite() {
    if (saved_lib_dir_) {
      setenv("HALCYRA_LIB_DIR", saved_lib_dir_->c_str(), 1);
    } else {
      unsetenv("HALCYRA_LIB_DIR");
    }
  }
  static inline std::optional<std::string> saved_lib_dir_;

  RasTest() : script_env_("HALCYRA_RAS_SCRIPT", dir_ / "script"), log_env_("HALCYRA_RAS_LOG", dir_ / "log") {}

  void Script(const std::string& text) {
    std::ofstream(dir_ / "script") << kTexts << text;
  }
  std::string Log() {
    std::ifstream file(dir_ / "log");
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  static size_t Count(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  compat::testing::TempDir dir_;
  compat::testing::ScopedEnv script_env_;
  compat::testing::ScopedEnv log_env_;
};

template <class Body>
void ExpectRasError(Body body, uint32_t code, const std::string& message) {
  try {
    body();
    ADD_FAILURE() << "no error, expected " << code;
  } catch (const ERasException& e) {
    EXPECT_EQ(e.ErrorCode(), static_cast<int32_t>(code));
    EXPECT_EQ(e.ClassValue(), 2);
    EXPECT_EQ(e.Message(), message);
  }
}

TEST(StructBuffer, WriteStructChecksTheSizeAgainstTheLimits) {
  struct Case {
    uint32_t minimum, maximum, size, allocation;
    bool accepted;
  };
  const Case cases[] = {
      {2112, 16384, 2112, 2112, true},  {2112, 16384, 16384, 16384, true}, {2112, 16384, 2000, 2000, false},
      {2112, 16384, 16385, 16385, false}, {0, 16384, 0, 0, false},           {0, 16000, 40, 100, true},
  };
  std::vector<uint8_t> source(16385, 0xAB);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    StructBuffer buffer(c.minimum, c.maximum);
    buffer.WriteStruct(source.data(), std::max(c.minimum, 8u), 8);  // held before
    try {
      buffer.WriteStruct(source.data(), c.size, c.allocation);
      ASSERT_TRUE(c.accepted);
      EXPECT_EQ(buffer.Used(), c.size);
      EXPECT_EQ(buffer.Allocated(), std::max(c.size, c.allocation));
      EXPECT_EQ(std::vector<uint8_t>(buffer.Data(), buffer.Data() + c.size),
                std::vector<uint8_t>(source.begin(), source.begin() + c.size));
      for (uint32_t i = c.size; i < buffer.Allocated(); ++i) ASSERT_EQ(buffer.Data()[i], 0);
    } catch (const ZantorException& e) {
      ASSERT_FALSE(c.accepted);
      EXPECT_EQ(e.Message(), "Invalid struct sizemust be in range between: " + std::to_string(c.minimum) + " and " +
                                 std::to_string(c.maximum));
      EXPECT_EQ(e.ClassValue(), 1);
      EXPECT_EQ(e.ErrorCode(), 0);
      EXPECT_EQ(buffer.Data(), nullptr);
      EXPECT_EQ(buffer.Used(), 0u);
      EXPECT_EQ(buffer.Allocated(), 0u);
    }
  }
}

TEST(StructBuffer, NoSourceKeepsWhatIsHeldAndClearFreesIt) {
  StructBuffer buffer(0, 100);
  const uint8_t bytes[4] = {1, 2, 3, 4};
  buffer.WriteStruct(bytes, 4, 4);
  buffer.WriteStruct(nullptr, 50, 50);
  ASSERT_EQ(buffer.Used(), 4u);
  EXPECT_EQ(buffer.Data()[3], 4);
  buffer.Clear();
  EXPECT_EQ(buffer.Data(), nullptr);
  EXPECT_EQ(buffer.Used(), 0u);
  EXPECT_EQ(buffer.Allocated(), 0u);
}

TEST_F(RasTest, ErrorTextsComeFromTheLibraryOrTheSystemText) {
  Script("text 700 " + std::string(600, 'x') + "\n");
  struct Case {
    uint32_t code;
    const char* function;
    std::string message;
  };
  const Case cases[] = {
      {678, "RasDial", "There was no answer. [RasError: 678] in RasDial"},
      // Unknown to the library (87): the function is named.
      {777, "RasDial", Zantor::SystemMessageText(87) + " [ErrorCode #87] in RasDial"},
      // Longer than the 512 characters asked for (603).
      {700, "RasDial", Zantor::SystemMessageText(603) + " [ErrorCode #603] in RasGetErrorString"},
  };
  for (const Case& c : cases) {
    ExpectRasError([&] { throw ERasException(c.code, c.function); }, c.code, c.message);
  }
}

TEST_F(RasTest, SetDialParamsCopiesWithSubEntryZeroAndTheConnectionAsCallbackId) {
  TestLink link;
  const RASDIALPARAMSW params = Params(u"Office");
  RASDIALEXTENSIONS extensions{};
  extensions.dwSize = sizeof extensions;
  extensions.dwfOptions = 0x55;
  link.SetDialParams(&params, &extensions);
  ASSERT_EQ(link.DialParams().Used(), sizeof params);
  const auto* held = reinterpret_cast<const RASDIALPARAMSW*>(link.DialParams().Data());
  EXPECT_EQ(held->dwSubEntry, 0u);
  EXPECT_EQ(held->dwCallbackId, reinterpret_cast<uintptr_t>(static_cast<RasConnection*>(&link)));
  EXPECT_EQ(std::u16string(held->szEntryName), u"Office");
  EXPECT_EQ(params.dwSubEntry, 5u);  // the caller's record is left as it is
  ASSERT_EQ(link.DialExtensions().Used(), sizeof extensions);
  EXPECT_EQ(reinterpret_cast<const RASDIALEXTENSIONS*>(link.DialExtensions().Data())->dwfOptions, 0x55u);
  link.SetDialParams(nullptr, nullptr);  // nothing clears the records
  EXPECT_EQ(link.DialParams().Used(), sizeof params);
  EXPECT_EQ(link.DialExtensions().Used(), sizeof extensions);
}

TEST_F(RasTest, RecordsOutsideTheLimitsAreRefusedAndTheHeldOneIsGone) {
  struct Case {
    bool extensions;
    uint32_t size;
    const char* limits;
  };
  const Case cases[] = {
      {false, 2000, "2112 and 16384"}, {false, 0, "2112 and 16384"}, {false, 16385, "2112 and 16384"},
      {true, 0, "0 and 16384"},        {true, 16385, "0 and 16384"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    TestLink link;
    const RASDIALPARAMSW params = Params(u"Office");
    RASDIALEXTENSIONS extensions{};
    extensions.dwSize = sizeof extensions;
    link.SetDialParams(&params, &extensions);
    std::vector<uint8_t> record(std::max<uint32_t>(c.size, 4));
    std::memcpy(record.data(), &c.size, 4);
    try {
      link.SetDialParams(c.extensions ? nullptr : record.data(), c.extensions ? record.data() : nullptr);
      ADD_FAILURE() << "accepted";
    } catch (const ZantorException& e) {
      EXPECT_EQ(e.Message(), std::string("Invalid struct sizemust be in range between: ") + c.limits);
    }
    EXPECT_EQ(link.DialParams().Used(), c.extensions ? sizeof params : 0u);
    EXPECT_EQ(link.DialExtensions().Used(), c.extensions ? 0u : sizeof extensions);
  }
}

TEST_F(RasTest, EntryPropertiesAreReadFromTheNamedPhoneBook) {
  Script("entry Office subentries 3 mode 1 redial 2 pause 7\n"
         "phonebook /etc/ppp/book\n"
         "entry Office subentries 2 mode 2 redial 4 pause 9\n");
  TestLink link;
  ExpectRasError([&] { link.ReadEntryProperties(); }, 623,
                 "The phone book entry was not found. [RasError: 623] in RasGetEntryProperties");
  link.SetEntry(u"Office");
  link.ReadEntryProperties();
  EXPECT_EQ(link.SubEntries(), 3u);
  EXPECT_EQ(link.DialMode(), 1u);
  EXPECT_EQ(link.RedialCount(), 2u);
  EXPECT_EQ(link.RedialPause(), 7u);
  link.SetPhoneBook(u"/etc/ppp/book");
  link.ReadEntryProperties();
  EXPECT_EQ(link.SubEntries(), 2u);
  EXPECT_EQ(link.DialMode(), 2u);
  EXPECT_EQ(link.RedialCount(), 4u);
  EXPECT_EQ(link.RedialPause(), 9u);
  link.SetEntry(u"Home");
  ExpectRasError([&] { link.ReadEntryProperties(); }, 623,
                 "The phone book entry was not found. [RasError: 623] in RasGetEntryProperties");
  EXPECT_NE(Log().find("RasGetEntryPropertiesW phonebook=/etc/ppp/book entry=Home record=- size=0 -> 623"),
            std::string::npos);
}

TEST_F(RasTest, TheReportedEntrySizeMustFitTheBuffer) {
  struct Case {
    uint32_t size;
    bool accepted;
    uint32_t sub_entries;  // a short record reads the later fields as 0
  };
  const Case cases[] = {{16000, true, 3}, {16001, false, 0}, {sizeof(RASENTRYW), true, 3}, {64, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Script("entry Office subentries 3 mode 1\nentry-size " + std::to_string(c.size) + "\n");
    TestLink link;
    link.SetEntry(u"Office");
    try {
      link.ReadEntryProperties();
      ASSERT_TRUE(c.accepted);
      EXPECT_EQ(link.SubEntries(), c.sub_entries);
    } catch (const ZantorException& e) {
      ASSERT_FALSE(c.accepted);
      EXPECT_EQ(e.Message(), "Invalid struct sizemust be in range between: 0 and 16000");
    }
  }
}

// Dial mode 1 counts a connected sub-entry; modes 0 and 2 only the connected
// state of the whole connection.
TEST_F(RasTest, WhichStatesConnectDependsOnTheDialMode) {
  struct Case {
    int mode;
    std::string events;
    bool connects;
  };
  const Case cases[] = {
      {1, "event 1 22 50\n", true},
      {1, "event 1 8192 50\n", true},
      {0, "event 1 22 50\nevent 1 22 200 678\n", false},
      {2, "event 1 22 50\nevent 1 22 200 678\n", false},
      {0, "event 1 22 50\nevent 0 8192 200\n", true},
      {2, "event 0 8192 50\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SCOPED_TRACE(c.events);
    Script("entry Office mode " + std::to_string(c.mode) + "\n" + c.events);
    TestLink link;
    link.SetEntry(u"Office");
    RecordingProgress progress;
    if (c.connects) {
      link.DialWithRedial(&progress);
      EXPECT_NE(link.Handle(), nullptr);
    } else {
      ExpectRasError([&] { link.DialWithRedial(&progress); }, 678, "There was no answer. [RasError: 678] in RasDial");
      EXPECT_EQ(link.Handle(), nullptr);
    }
  }
}

TEST_F(RasTest, ADialThatReportsNothingEndsAfterTheConnectTimeoutAndTheHangUpWait) {
  Script("entry Office mode 1\n");
  TestLink link;
  link.SetConnectTimeout(300);
  link.SetHangUpWait(300);
  link.SetEntry(u"Office");
  RecordingProgress progress;
  const auto start = Clock::now();
  ExpectRasError([&] { link.DialWithRedial(&progress); }, 0,
                 Zantor::SystemMessageText(87) + " [ErrorCode #87] in RasDial");
  const auto elapsed = Clock::now() - start;
  EXPECT_GE(elapsed, std::chrono::milliseconds(600));
  EXPECT_LT(elapsed, std::chrono::seconds(20));
  const std::string log = Log();
  EXPECT_EQ(Count(log, "RasHangUpW handle="), 1u) << log;
  EXPECT_EQ(link.Handle(), nullptr);
}

// A report that arrives before the waits begin is kept, and a connect left
// over from a failed attempt does not count for the next one.
TEST_F(RasTest, ReportsBelongToTheirOwnAttempt) {
  // The first attempt's reports come before RasDialW returns: its error
  // counts (it is not reset away before the wait), and its connect, set
  // beside the error, does not carry over into the second attempt.
  Script("entry Attempts mode 1 redial 1 pause 0\n"
         "attempt 1\nevent 1 22 0\nevent 1 3 0 678\n"
         "attempt 2\nevent 1 3 300 691\n");
  TestLink link;
  link.SetConnectTimeout(20000);
  link.SetEntry(u"Attempts");
  RecordingProgress progress;
  const auto start = Clock::now();
  ExpectRasError([&] { link.DialWithRedial(&progress); }, 691, "Access was denied. [RasError: 691] in RasDial");
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(progress.states, (std::vector<int32_t>{22, 3, 3}));
}

TEST_F(RasTest, AnAbortDuringTheSubEntryWaitsEndsTheDial) {
  Script("entry Office subentries 3 mode 1 redial 3 pause 1\nhangup-error 631\n"
         "event 1 0 60000\nevent 2 22 60000\nevent 3 22 60000\n");
  TestLink link;
  link.SetConnectTimeout(60000);
  link.SetEntry(u"Office");
  RecordingProgress progress;
  std::thread aborter([&] {
    if (progress.first_call.Wait(30000)) link.Abort();
  });
  const auto start = Clock::now();
  ExpectRasError([&] { link.DialWithRedial(&progress); }, 631,
                 "The port was disconnected by the user. [RasError: 631] in RasDial");
  aborter.join();
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  EXPECT_EQ(Count(Log(), "RasDialW "), 1u);
  EXPECT_TRUE(link.AbortRequested());
  EXPECT_EQ(link.Handle(), nullptr);
}

TEST_F(RasTest, AThrowingSinkDoesNotStopTheCountdown) {
  // Dials are counted per entry in the process: a name of its own.
  Script("entry Countdown mode 1 redial 1 pause 2\n"
         "attempt 1\nevent 1 3 50 678\n"
         "attempt 2\nevent 1 8192 50\n");
  TestLink link;
  link.SetEntry(u"Countdown");
  RecordingProgress progress;
  progress.throw_in_countdown = true;
  link.DialWithRedial(&progress);
  EXPECT_EQ(progress.countdowns, (std::vector<int32_t>{2, 1}));
  EXPECT_TRUE(link.IsConnected());
  EXPECT_EQ(progress.states, (std::vector<int32_t>{3, 8192}));
}

TEST_F(RasTest, ASinkThatFailsDuringTheWaitLeavesNoLinkUp) {
  Script("entry Office mode 1\nevent 1 0 50\nevent 1 8192 60000\n");
  TestLink link;
  link.SetEntry(u"Office");
  RecordingProgress progress;
  progress.throw_in_state = true;
  EXPECT_THROW(link.DialWithRedial(&progress), std::runtime_error);
  EXPECT_EQ(link.Handle(), nullptr);
  EXPECT_EQ(Count(Log(), "RasHangUpW handle="), 1u);
}

TEST_F(RasTest, TheProjectionIsReadOnlyAfterTheSizeQuery) {
  struct Case {
    std::string lines;
    std::string local, server;  // "keep": left as they were
    std::string error;
  };
  const Case cases[] = {
      {"", "10.1.1.2", "127.0.0.1", ""},
      {"projection-result 730\n", "keep", "keep", ""},
      {"projection-result 0\n", "keep", "keep", ""},
      {"projection-size 1025\n", "keep", "keep", "Invalid struct sizemust be in range between: 0 and 1024"},
      {"projection-size 1024\n", "10.1.1.2", "127.0.0.1", ""},
      {"projection-result 603 691\n", "keep", "keep", "Access was denied. [RasError: 691] in RasGetProjectionInfo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    Script("entry Office mode 1\nevent 1 22 0\nprojection 10.1.1.2 127.0.0.1\n" + c.lines);
    TestLink link;
    link.SetEntry(u"Office");
    RecordingProgress progress;
    link.DialWithRedial(&progress);
    std::u16string local = u"keep", server = u"keep";
    try {
      link.GetPppIpProjection(link.Handle(), local, server);
      EXPECT_EQ(c.error, "");
    } catch (const ZantorException& e) {
      EXPECT_EQ(e.Message(), c.error);
    }
    EXPECT_EQ(Zantor::WideToAnsi(local), c.local);
    EXPECT_EQ(Zantor::WideToAnsi(server), c.server);
  }
}

TEST_F(RasTest, DestroyingADialledLinkHangsUp) {
  Script("entry Office mode 1\nevent 1 8192 50\n");
  {
    RasConnection never_dialled;
  }
  EXPECT_EQ(Count(Log(), "RasHangUpW"), 0u);
  {
    // The plain link: no test-side hang-up at its end.
    RasConnection link;
    link.SetHangUpWait(1000);
    const RASDIALPARAMSW params = Params(u"Office");
    link.SetDialParams(&params, nullptr);
    RecordingProgress progress;
    link.DialWithRedial(&progress);
    ASSERT_NE(link.Handle(), nullptr);
    EXPECT_EQ(Count(Log(), "RasHangUpW"), 0u);
  }
  EXPECT_EQ(Count(Log(), "RasHangUpW"), 1u);
}

TEST_F(RasTest, HangUpWithoutAHandleLeavesTheLibraryAlone) {
  Script("");
  TestLink link;
  EXPECT_EQ(link.HangUp(), 6u);
  link.Abort();
  EXPECT_TRUE(link.AbortRequested());
  EXPECT_FALSE(link.IsConnected());
  EXPECT_EQ(Count(Log(), "RasHangUpW"), 0u);
}

}  // namespace
