/*
 * Exercises traces and the player: reference counts of the templates, the start stamp, reading and
 * writing trace files, and use from several threads. The file tests work through a real file on
 * disk and compare the traces or the exact bytes that result. Their fixture gives each test its
 * own folder, player and manual counter, so time moves only when a test advances it. Refused files
 * run as a parameterised suite on top of the same fixture.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compat/file_util.h"
#include "compat/tests/temp_dir.h"
#include "compat/utf8.h"
#include "tools/testclient/macro/action_texts.h"
#include "tools/testclient/macro/macro_player.h"
#include "tools/testclient/macro/tests/macro_test_support.h"

namespace {

using namespace testclient;
using namespace testclient_test;
using Names = std::vector<std::string>;

// The reference may come from a temporary message, as in TemplateOf(*CloseContact(7)): the message
// lives until the end of the full expression, and the template is built within it.
TMatchRef TemplateOf(TaviAPI_Namespace::CAction& action) { return TextToMatchAction(TextOf(action)); }

QMakroPlayerAction ActionAt(uint32_t delay, TMatchRef match) {
  QMakroPlayerAction action;
  action.Delay = delay;
  action.Action = std::move(match);
  return action;
}

TEST(MakroPlayerTrace, CopiesCountTheirTemplatesAndResetReleasesThem) {
  const TMatchRef start = TemplateOf(*CustomAction(1, "go"));
  const TMatchRef step = TemplateOf(*CloseContact(7));
  QMakroPlayerTrace trace;
  trace.Name = "Door";
  trace.StartBy = start;
  trace.Actions.push_back(ActionAt(10, step));
  trace.Retrigger = true;
  // One reference is the local start, the other trace.StartBy.
  ASSERT_EQ(start.Get()->RefCount(), 2);
  {
    QMakroPlayerTrace copy(trace);
    EXPECT_EQ(start.Get()->RefCount(), 3);
    EXPECT_EQ(step.Get()->RefCount(), 3);
    QMakroPlayerTrace other;
    other.StopBy = step;
    // Held by step itself, the action in trace, the one in copy, and other.StopBy.
    EXPECT_EQ(step.Get()->RefCount(), 4);
    other = trace;
    EXPECT_EQ(other.StopBy.Get(), nullptr) << "assignment resets the target first";
    // Still 4: Reset released other.StopBy, and the copied action took a new reference.
    EXPECT_EQ(step.Get()->RefCount(), 4);
    other = other;
    EXPECT_EQ(other.Actions.size(), 1u) << "assigning a trace to itself keeps it";
  }
  EXPECT_EQ(start.Get()->RefCount(), 2);
  EXPECT_EQ(step.Get()->RefCount(), 2);

  TManualCounter counter(5000);
  trace.Start();
  trace.NextIndex = 1;
  EXPECT_TRUE(trace.IsRunning());
  trace.Reset();
  EXPECT_EQ(start.Get()->RefCount(), 1);
  EXPECT_EQ(step.Get()->RefCount(), 1);
  EXPECT_TRUE(trace.Actions.empty());
  EXPECT_FALSE(trace.IsRunning());
  EXPECT_EQ(trace.NextIndex, 0);
  EXPECT_EQ(trace.Name, "Door") << "name and retrigger stay";
  EXPECT_TRUE(trace.Retrigger);
}

TEST(MakroPlayerTrace, StartTakesTheCounterAndStopClearsIt) {
  // At counter 0 the stamp would equal the mark for stopped; Start stores 1 instead.
  TManualCounter counter(0);
  QMakroPlayerTrace trace;
  trace.Start();
  EXPECT_TRUE(trace.IsRunning()) << "a counter of 0 still starts the trace";
  counter.Advance(1500);
  trace.Start();
  EXPECT_EQ(trace.StartTime, 1500 * TicksPerMillisecond);
  EXPECT_EQ(TicksPerMillisecond, 1000000) << "the counter counts nanoseconds";
  trace.NextIndex = 3;
  trace.Stop();
  EXPECT_FALSE(trace.IsRunning());
  EXPECT_EQ(trace.StartTime, 0);
  EXPECT_EQ(trace.NextIndex, 0);
}

// Gives each test a trace file in a folder of its own and a player to load and save it. Read and
// Write use binary mode, so the tests see and set line ends byte for byte.
class TraceFile : public ::testing::Test {
 protected:
  std::string Read() const {
    std::ifstream in(m_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Write(const std::string& text) const { std::ofstream(m_path, std::ios::binary) << text; }
  void Load(const std::string& text) {
    Write(text);
    m_player.Load(m_path);
  }
  // A missing name fails the test but does not stop it: operator[] then adds an empty trace, so
  // the reference stays valid.
  QMakroPlayerTrace& Trace(const std::string& name) {
    EXPECT_EQ(m_player.Traces.count(name), 1u) << name;
    return m_player.Traces[name];
  }
  Names TraceNames() const {
    Names names;
    for (const auto& [name, trace] : m_player.Traces) names.push_back(name);
    return names;
  }
  std::vector<uint32_t> Delays(const std::string& name) {
    std::vector<uint32_t> delays;
    for (const QMakroPlayerAction& action : Trace(name).Actions) delays.push_back(action.Delay);
    return delays;
  }

  TManualCounter m_counter{1000};
  compat::testing::TempDir m_dir;
  std::string m_path = m_dir / "traces.ini";
  QMakroPlayer m_player;
};

TEST_F(TraceFile, SavingAnEmptyPlayerErasesEverySection) {
  Write("[One]\nName=One\n[Two]\r\nName=Two\r\n[Three]\nAction1=5;\n");
  m_player.Save(m_path);
  EXPECT_EQ(Read(), "");
}

TEST_F(TraceFile, ATraceIsWrittenKeyByKeyWithCrLf) {
  QMakroPlayerTrace& door = m_player.Traces["Door"];
  door.Name = "Door";
  door.StartBy = TemplateOf(*CustomAction(1, "go"));
  door.Actions.push_back(ActionAt(1500, TemplateOf(*CloseContact(7))));
  Write("[Old]\nName=Old\n");
  m_player.Save(m_path);
  EXPECT_EQ(Read(), "[Door]\r\nName=Door\r\nStartBy=" + TextOf(*CustomAction(1, "go")) +
                        "\r\nStopBy=\r\nRetrigger=0\r\nAction1=1500;" + TextOf(*CloseContact(7)) + "\r\n");
}

TEST_F(TraceFile, TracesAreWrittenInByteOrderOfTheirNames) {
  // Inserted against the expected order: byte-wise, "A" (65) comes before "b" (98).
  for (const char* name : {"b", "A"}) {
    m_player.Traces[name].Name = name;
    m_player.Traces[name].Retrigger = true;
  }
  m_player.Save(m_path);
  EXPECT_EQ(Read(),
            "[A]\r\nName=A\r\nStartBy=\r\nStopBy=\r\nRetrigger=1\r\n"
            "[b]\r\nName=b\r\nStartBy=\r\nStopBy=\r\nRetrigger=1\r\n");
}

TEST_F(TraceFile, ActionsAreReadUpToTheFirstMissingNumber) {
  // Gaps lacks Action2, so Action3 is never reached. In Skips, Action2 is present but has no ";"
  // and is passed over, while the empty Action4 ends the list before Action5.
  Load("[Gaps]\r\nAction1=100;CloseContact(1)\r\nAction3=300;CloseContact(3)\r\n"
       "[Skips]\nAction1=100;CloseContact(1)\nAction2=abc\nAction3=300;CloseContact(3)\nAction4=\nAction5=5;\n");
  EXPECT_EQ(Delays("Gaps"), (std::vector<uint32_t>{100}));
  EXPECT_EQ(Delays("Skips"), (std::vector<uint32_t>{100, 300})) << "a value without ';' is skipped, an empty one ends";
  EXPECT_TRUE(Matches(Trace("Skips").Actions[1].Action, *CloseContact(3)));
}

TEST_F(TraceFile, AnActionWithoutTemplateIsKeptAndSavedBack) {
  Load("[T]\nName=T\nAction1=250;\n");
  ASSERT_EQ(Delays("T"), (std::vector<uint32_t>{250}));
  EXPECT_EQ(Trace("T").Actions[0].Action.Get(), nullptr);
  m_player.Save(m_path);
  EXPECT_EQ(Read(), "[T]\r\nName=T\r\nStartBy=\r\nStopBy=\r\nRetrigger=0\r\nAction1=250;\r\n");
}

TEST_F(TraceFile, ActionsAreSortedByDelayKeepingTheOrderOfEqualOnes) {
  // The delays 500, 100, 100 become 100, 100, 500; contact 1 has to stay ahead of contact 2, as in
  // the file.
  Load("[T]\nAction1=500;CloseContact(5)\nAction2=100;CloseContact(1)\nAction3=100;CloseContact(2)\n");
  ASSERT_EQ(Delays("T"), (std::vector<uint32_t>{100, 100, 500}));
  EXPECT_TRUE(Matches(Trace("T").Actions[0].Action, *CloseContact(1)));
  EXPECT_TRUE(Matches(Trace("T").Actions[1].Action, *CloseContact(2)));
  EXPECT_TRUE(Matches(Trace("T").Actions[2].Action, *CloseContact(5)));
}

TEST_F(TraceFile, NamesTemplatesAndRetriggerAsTheSectionsGiveThem) {
  // Gate has no Name key and takes its section's name; section A is renamed by its Name key and is
  // stored and saved as B.
  Load("[Gate]\nStartBy=?GetVideoInput(1)\nStopBy=" + TextOf(*CloseContact(9)) +
       "\n[A]\nName=B\nStartBy=" + TextOf(*CustomAction(1, "go")) + "\n");
  EXPECT_EQ(TraceNames(), (Names{"B", "Gate"}));
  EXPECT_EQ(Trace("Gate").StartBy.Get(), nullptr) << "a state query is no start action";
  EXPECT_TRUE(Matches(Trace("Gate").StopBy, *CloseContact(9)));
  EXPECT_TRUE(Matches(Trace("B").StartBy, *CustomAction(1, "go")));
  m_player.Save(m_path);
  EXPECT_EQ(Read().rfind("[B]\r\nName=B\r\n", 0), 0u) << Read();
  EXPECT_EQ(Read().find("[A]"), std::string::npos);

  // The value has to be a number to its end: -3 counts as set because it is not 0, while "1x", an
  // empty value and a missing key all give false.
  const struct {
    const char* value;
    bool retrigger;
  } cases[] = {{"Retrigger=1", true}, {"Retrigger=-3", true}, {"Retrigger = 0", false},
               {"Retrigger=x", false}, {"Retrigger=1x", false}, {"Retrigger=", false}, {"", false}};
  for (const auto& c : cases) {
    Load(std::string("[R]\n") + c.value + "\n");
    EXPECT_EQ(Trace("R").Retrigger, c.retrigger) << c.value;
  }
}

TEST_F(TraceFile, TracesWithoutTheirSectionGoAndCaseOnlyMattersInThePlayer) {
  // [Gate] covers gate because the section lookup ignores case, but the map does not, so Gate is
  // added as a second trace.
  for (const char* name : {"gate", "lost"}) m_player.Traces[name].Name = name;
  Load("[Gate]\nName=Gate\n");
  EXPECT_EQ(TraceNames(), (Names{"Gate", "gate"})) << "gate stays beside Gate; lost goes";
}

TEST_F(TraceFile, ARunningTraceLoadedAgainKeepsRunning) {
  Load("[T]\nAction1=100;CloseContact(1)\n");
  Trace("T").Start();
  Trace("T").NextIndex = 1;
  const int64_t started = Trace("T").StartTime;
  // Time moves on, so a fresh start on the second load would show as another StartTime.
  m_counter.Advance(40);
  Load("[T]\nAction1=100;CloseContact(1)\nAction2=200;CloseContact(2)\n");
  EXPECT_EQ(Trace("T").StartTime, started);
  EXPECT_EQ(Trace("T").NextIndex, 1);
  EXPECT_EQ(Delays("T"), (std::vector<uint32_t>{100, 200}));
}

TEST_F(TraceFile, AFileThatCannotBeReadOrWrittenChangesNothing) {
  m_player.Traces["T"].Name = "T";
  m_player.Load(m_dir.path());
  EXPECT_EQ(TraceNames(), (Names{"T"})) << "a folder is no trace file";
  m_player.Save(m_dir / "no folder/traces.ini");
  Write("[Old]\n");
  ::chmod(m_path.c_str(), 0444);
  ::chmod(m_dir.path().c_str(), 0555);
  // A folder of mode 0555 takes no new or renamed entry, and the file itself is read-only.
  m_player.Save(m_path);
  ::chmod(m_dir.path().c_str(), 0755);
  // Root is not bound by these file modes, so its save may succeed.
  if (::geteuid() != 0) {
    EXPECT_EQ(Read(), "[Old]\n") << "a failed save leaves the old file";
  }
  // Unlike a folder, a missing file counts as read and empty, so T has no section in it and goes.
  m_player.Load(m_dir / "missing.ini");
  EXPECT_TRUE(m_player.Traces.empty()) << "a missing file has no sections";
}

TEST_F(TraceFile, AUtf16FileWithItsMarkLoadsAsItsUtf8Form) {
  const std::u16string text = compat::Utf8ToUtf16("[T\xC3\xBCr]\r\nAction1=100;CloseContact(1)\r\n");
  // FF FE marks little-endian UTF-16, hence the low byte of each unit goes first: "T" is written
  // as 54 00.
  std::string bytes = "\xFF\xFE";
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  Load(bytes);
  EXPECT_EQ(TraceNames(), (Names{"T\xC3\xBCr"}));
  EXPECT_EQ(Delays("T\xC3\xBCr"), (std::vector<uint32_t>{100}));
}

TEST_F(TraceFile, ASaveThatFailsLeavesTheOldFileByteIdenticalAndNoTemporaryFile) {
  Write("[Old]\nName=Old\n");
  m_player.Traces["New"].Name = "New";
  // Makes the replacement fail with ENOSPC, whose system text is the cause that Save reports after
  // the path.
  compat::InjectReplaceFault(8, ENOSPC);
  EXPECT_EQ(m_player.Save(m_path), m_path + ": No space left on device");
  EXPECT_EQ(Read(), "[Old]\nName=Old\n");
  Names files;
  for (const auto& entry : std::filesystem::directory_iterator(m_dir.path())) files.push_back(entry.path().filename());
  EXPECT_EQ(files, Names{"traces.ini"});
}

// A file that is not read as a trace file leaves the player as it was.
struct RefusedTraceFile {
  const char* name;
  std::string bytes;
  std::string why;
};

// googletest finds this by argument-dependent lookup and prints the short name instead of the
// bytes, which exceed 4 MB in one case.
void PrintTo(const RefusedTraceFile& c, std::ostream* out) { *out << c.name; }

class RefusedTraceFiles : public TraceFile, public ::testing::WithParamInterface<RefusedTraceFile> {};

// ReadTraceFile is called directly for its sentence, since Load returns nothing; Load then reads
// the same file to show that the player is untouched.
TEST_P(RefusedTraceFiles, LeaveThePlayerAsItWasAndSayWhy) {
  m_player.Traces["Kept"].Name = "Kept";
  Write(GetParam().bytes);
  TProfileFile file;
  EXPECT_EQ(ReadTraceFile(m_path, file), GetParam().why);
  EXPECT_TRUE(file.SectionNames().empty());
  m_player.Load(m_path);
  EXPECT_EQ(TraceNames(), (Names{"Kept"}));
}

using std::string_literals::operator""s;

// Sizes and NULs matter here. TooLarge is the limit plus the 4 bytes of "[T]\n". The s suffix
// keeps the bytes after the NUL in NulInALine, whose third line holds it. BrokenUtf16 is a plain
// literal that ends at its first NUL, which leaves the mark and one byte, half a UTF-16 unit.
INSTANTIATE_TEST_SUITE_P(
    Why, RefusedTraceFiles,
    ::testing::Values(
        RefusedTraceFile{"TooLarge", "[T]\n" + std::string(kTraceFileMaxBytes, ';'), "The file is larger than 4 MB."},
        RefusedTraceFile{"NulInALine", "[T]\nName=T\r\nAction1=5;Close\0Contact(1)\n"s,
                         "Line 3 holds a NUL character."},
        RefusedTraceFile{"NoUtf8", "[T\xF6r]\n", "The file is neither UTF-8 nor UTF-16 text."},
        RefusedTraceFile{"BrokenUtf16", "\xFF\xFE[\0T\0]", "The file is UTF-16 text with a broken character."}),
    [](const ::testing::TestParamInfo<RefusedTraceFile>& info) { return info.param.name; });

// Load, Save and Clear run on three threads: every saved file holds all the
// traces of the loaded file or none, whatever the interleaving.
TEST_F(TraceFile, TheLockKeepsEachOperationWhole) {
  constexpr size_t kTraces = 50;
  std::string text;
  for (size_t n = 0; n < kTraces; ++n) text += "[t" + std::to_string(n) + "]\nAction1=1;CloseContact(1)\n";
  Write(text);
  // A second file, so that saving never changes what the loader reads.
  const std::string saved = m_dir / "saved.ini";
  constexpr int kRounds = 150;
  std::thread loader([&] {
    for (int round = 0; round < kRounds; ++round) m_player.Load(m_path);
  });
  std::thread clearer([&] {
    for (int round = 0; round < kRounds; ++round) m_player.Clear();
  });
  std::vector<size_t> seen;
  for (int round = 0; round < kRounds; ++round) {
    m_player.Save(saved);
    std::ifstream in(saved, std::ios::binary);
    std::string line;
    // Counts the lines that start with "["; 1 to 49 would mean that a save saw half a load or half
    // a clear.
    size_t sections = 0;
    while (std::getline(in, line)) sections += line.rfind("[", 0) == 0 ? 1 : 0;
    seen.push_back(sections);
  }
  loader.join();
  clearer.join();
  for (size_t sections : seen) EXPECT_TRUE(sections == 0 || sections == kTraces) << sections;
}

}  // namespace
