/*
 * Checks the path of a debug line from settings to outputs: limits and display modes read from a
 * registry kept in a temporary directory, the text of a line, and the streamers that take it to
 * standard error, standard output, a file or syslog. A DebugOut collects text and hands it to the
 * process-wide streamer on Flush or at the end of its scope, and the streamer also records it in a
 * history. Standard error is written through the shared LineWriter, so tests flush that before
 * they compare captured text.
 */
#include "framework/base/debug_out.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "compat/unix_datagram.h"
#include "framework/base/event_log.h"
#include "framework/base/exception.h"
#include "framework/base/line_writer.h"
#include "framework/base/text_convert.h"
#include "framework/base/thread_local.h"

namespace Zantor {
namespace {

// Opens in binary mode so that the \r\n of the file records survives for exact comparison. A file
// that cannot be opened gives an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The member order matters: registry_env_ is initialised from temp_.path(), so temp_ has to be
// declared first. Destruction runs the other way, so the environment override ends before the
// directory object does.
class DebugOutSettingsTest : public ::testing::Test {
 protected:
  // The sub path is appended as it stands, so it must bring its own backslash: "" opens the
  // settings key itself and "\\Filter" the key with the limits per source.
  compat::RegistryKey Key(const char* sub) {
    compat::RegistryKey key;
    compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine,
                                std::string(DebugOutSettings::kKeyPath) + sub, &key);
    return key;
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", temp_.path()};
};

// With no key present the limit is 4, and a level passes when level + 1 does not exceed it: level
// 3 gives 4 and passes, kDebugOutDebug does not. A null source is judged by the global limit.
TEST_F(DebugOutSettingsTest, DefaultsWithoutTheKey) {
  const DebugOutSettings settings = DebugOutSettings::Read();
  EXPECT_EQ(settings.GlobalLimit(), 4);
  EXPECT_EQ(settings.ConsoleTimeMode(), 0);
  EXPECT_EQ(settings.SourcePrefixMode(), 1);
  for (DebugOutLevel level = 0; level < 4; ++level) EXPECT_TRUE(settings.IsEnabled("SRC", level));
  EXPECT_FALSE(settings.IsEnabled("SRC", kDebugOutDebug));
  EXPECT_FALSE(settings.IsEnabled(nullptr, kDebugOutDebug));
  EXPECT_TRUE(settings.IsEnabled("SRC", -1));  // compared unsigned: -1 + 1 is 0
}

// Covers numbers given as DWORD or as text, values out of range, and the upper-casing of source
// names both when stored and when looked up.
TEST_F(DebugOutSettingsTest, FiltersModesAndClamps) {
  compat::RegistryKey key = Key("");
  // Modes above their range are pulled down to the highest one: 9 is read back as 3 here, and the
  // text "7" below as 2.
  key.WriteDword("ConsoleTimeMode", 9);
  key.WriteString("DebugWindowSourcePrefix", "7");
  compat::RegistryKey filter = Key("\\Filter");
  filter.WriteDword("src", 1);
  // As a signed number this is -3. A negative limit is not stored, so "neg" is missing from the
  // expected map and falls back to the global limit of 5.
  filter.WriteDword("neg", 0xFFFFFFFD);
  // A leading space does not stop the text from being read as 3, whereas "x" holds no number and
  // its entry is left out.
  filter.WriteString("text", " 3");
  filter.WriteString("bad", "x");
  // The unnamed value of the filter key is the global limit, so it shows up in GlobalLimit() and
  // not in the map of sources.
  filter.WriteDword("", 5);
  filter.WriteDword("unknown", 8);
  // Names around the length that is upper-cased without a copy.
  const std::string name63(63, 'q'), name64(64, 'r'), name70(70, 's'), unset64(64, 'q');
  for (const std::string* name : {&name63, &name64, &name70}) filter.WriteDword(*name, 1);
  const DebugOutSettings settings = DebugOutSettings::Read();
  EXPECT_EQ(settings.ConsoleTimeMode(), 3);
  EXPECT_EQ(settings.SourcePrefixMode(), 2);
  EXPECT_EQ(settings.GlobalLimit(), 5);
  const DebugOutSettings::SourceLimitMap expected{{"SRC", 1},
                                                  {"TEXT", 3},
                                                  {"UNKNOWN", 8},
                                                  {std::string(63, 'Q'), 1},
                                                  {std::string(64, 'R'), 1},
                                                  {std::string(70, 'S'), 1}};
  EXPECT_EQ(settings.SourceLimits(), expected);
  // Sources with an entry use their own limit, even when it is lower than the global 5: "src" has
  // 1, so kDebugOutError passes and kDebugOutDebug does not. At level 7 "unknown" passes because 7
  // + 1 = 8 meets its limit of 8, while "other" fails against 5.
  const struct {
    const char* source;
    DebugOutLevel level;
    bool passes;
  } cases[] = {
      {"src", kDebugOutError, true},     {"Src", kDebugOutSecurity, false}, {"SRC", kDebugOutDebug, false},
      {"neg", kDebugOutDebug, true},     {"other", kDebugOutDebug, true},   {nullptr, kDebugOutDebug, true},
      {"", kDebugOutDebug, true},        {"text", kDebugOutWarning, true},  {"text", kDebugOutInfo, false},
      {"unknown", 7, true},              {"other", 7, false},
      {name63.c_str(), kDebugOutError, true}, {name63.c_str(), kDebugOutDebug, false},
      {name64.c_str(), kDebugOutError, true}, {name64.c_str(), kDebugOutDebug, false},
      {name70.c_str(), kDebugOutError, true}, {name70.c_str(), kDebugOutDebug, false},
      {unset64.c_str(), kDebugOutDebug, true},
  };
  // unset64 shares its first 63 letters with name63 but has no entry. A lookup that cut names at
  // 63 letters would find limit 1 and reject the debug level.
  for (const auto& c : cases) {
    EXPECT_EQ(settings.IsEnabled(c.source, c.level), c.passes) << (c.source ? c.source : "null") << " " << c.level;
  }
  EXPECT_STREQ(DebugOutLevelName(7), "UNKNOWN");
}

TEST_F(DebugOutSettingsTest, TimeStampAndPrefix) {
  Key("").WriteDword("ConsoleTimeMode", 3);
  std::u16string line = u"ERROR [S,1] x\r\n";
  // The time stamp is put in front of the string in place, and the rest of the line, with its
  // \r\n, must stay as it was.
  DebugOutSettings::Read().ConsoleTimePrefix(line);
  const std::string text = WideToUtf8(line);
  // Short date, one space, time of day, one space.
  const size_t first = text.find(' ');
  // Relies on neither the date nor the time containing a space, so the second space ends the
  // stamp.
  const size_t second = text.find(' ', first + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_EQ(text.substr(second + 1), "ERROR [S,1] x\r\n");
  EXPECT_NE(text.substr(first + 1, second - first - 1).find(':'), std::string::npos);

  // Default-constructed settings have prefix mode 1, which puts the program name and a colon
  // before a line. Mode 0 gives an empty prefix, and time mode 0 leaves the line alone.
  EXPECT_EQ(DebugOutSettings().SourcePrefix(), u"framework_tests:");
  Key("").WriteDword("DebugWindowSourcePrefix", 0);
  EXPECT_EQ(DebugOutSettings::Read().SourcePrefix(), u"");
  std::u16string untouched(u"x");
  DebugOutSettings().ConsoleTimePrefix(untouched);
  EXPECT_EQ(untouched, u"x");
}

// Record fields are thread id, source and level. The level name "INFO " carries its own padding
// blank, hence two spaces before the bracket and one inside the type attribute. A null source
// becomes empty text, and a level without a name prints as UNKNOWN.
TEST(DebugOutFormatTest, LineAndFileRecord) {
  EXPECT_EQ(FormatDebugLine({42, "SRC", kDebugOutInfo}, u"hello"), u"INFO  [SRC,42] hello\n");
  EXPECT_EQ(FormatDebugLine({7, nullptr, 9}, u""), u"UNKNOWN [,7] \n");
  EXPECT_EQ(FileOutputStreamer::FormatRecord({1, "SRC", kDebugOutError}, u"a<b \u00e9"),
            "<debugout type=\"ERROR\" filter=\"SRC\">\r\n<o>a<b \xC3\xA9</o>\r\n</debugout>\r\n");
  EXPECT_EQ(FileOutputStreamer::FormatRecord({1, nullptr, kDebugOutInfo}, u"x"),
            "<debugout type=\"INFO \" filter=\"\">\r\n<o>x</o>\r\n</debugout>\r\n");
}

// Two formatters build the same line, one in UTF-16 and one straight into UTF-8. They have to
// agree byte for byte, also for the largest thread id, a character outside the 16-bit range, an
// invalid source byte and lone surrogates.
TEST(DebugOutFormatTest, Utf8LineHasTheBytesOfTheWideLine) {
  struct Case {
    DebugLineRecord record;
    std::u16string text;
  } cases[] = {
      {{42, "SRC", kDebugOutInfo}, u"hello"},
      {{7, nullptr, 9}, u""},
      {{4294967295u, "Qu\xC3\xA4l", kDebugOutError}, u"\u00e9 \U0001F600"},
      {{0, "bad\xFF", kDebugOutWarning}, std::u16string{u'a', 0xD800, u'b', 0xDC00}},  // lone surrogates
  };
  for (const Case& c : cases) {
    // Starting with text in the buffer shows that the function appends and does not overwrite.
    std::string line = "before:";
    AppendDebugLineUtf8(c.record, c.text, line);
    EXPECT_EQ(line, "before:" + WideToUtf8(FormatDebugLine(c.record, c.text))) << c.record.thread_id;
  }
}

// A fresh process-wide streamer per test, with the debugger output as the only output.
class DebugOutStreamerTest : public ::testing::Test {
 protected:
  // DebugOut objects find their streamer through the process-wide instance, so a test has to
  // configure that same object. SetInstance is given the new streamer and nothing in the fixture
  // deletes it.
  DebugOutStreamerTest() {
    DebugOutStreamer::SetInstance(new DebugOutStreamer);
    streamer_ = DebugOutStreamer::Instance();
    streamer_->SetOutputTypes(kOutputDebugWindow, DebugOutStreamer::kSetTypes);
  }
  // Clearing the instance keeps outputs and history from leaking into the next test, and leaves
  // streamer_ unusable from here on.
  ~DebugOutStreamerTest() override { DebugOutStreamer::SetInstance(nullptr); }

  compat::testing::TempDir temp_;
  // Borrowed from the process-wide instance, for the lifetime of one test.
  DebugOutStreamer* streamer_;
};

// The result is the new active mask. The unused bit 8 counts in the mask but has no streamer, so 2
// | 4 | 8 comes with streamers 2 and 4 alone. The unknown bit 0x40 is dropped from the mask.
TEST_F(DebugOutStreamerTest, SetOutputTypesModes) {
  EXPECT_EQ(streamer_->SetOutputTypes(kOutputFile | kOutputUnused, DebugOutStreamer::kAddTypes), 2 | 4 | 8);
  EXPECT_EQ(streamer_->StreamerTypes(), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(streamer_->SetOutputTypes(kOutputDebugWindow | kOutputUnused, DebugOutStreamer::kRemoveTypes), 4);
  EXPECT_EQ(streamer_->StreamerTypes(), (std::vector<int32_t>{4}));
  EXPECT_EQ(streamer_->SetOutputTypes(kOutputConsole, 7), 4);  // an unknown mode changes nothing
  EXPECT_EQ(streamer_->SetOutputTypes(kOutputConsole | 0x40, DebugOutStreamer::kSetTypes), 1);
  EXPECT_EQ(streamer_->StreamerTypes(), (std::vector<int32_t>{1}));
  EXPECT_EQ(streamer_->SetOutputTypes(0, DebugOutStreamer::kSetTypes), 0);
  EXPECT_TRUE(streamer_->StreamerTypes().empty());
  // An empty map creates nothing on lookups, not even the file streamer for SetOutputFile.
  EXPECT_FALSE(streamer_->GetStreamer(kOutputEventLog, false));
  EXPECT_FALSE(streamer_->SetOutputFile(u"/dev/null"));
  { DebugOut(nullptr, kDebugOutError, kOutputEventLog) << "nothing"; }
  EXPECT_TRUE(streamer_->StreamerTypes().empty());
  // A line that finds no streamer is not recorded in the history either.
  EXPECT_EQ(streamer_->History().Count(), 0);
}

// Creation on demand works here because the fixture left the window streamer in the map; with an
// empty map nothing would be made. The new file streamer stays out of the active mask, so later
// lines without a mask do not go to it.
TEST_F(DebugOutStreamerTest, AnExplicitMaskCreatesItsStreamerWithoutActivatingIt) {
  testing::internal::CaptureStderr();
  { DebugOut(nullptr, kDebugOutError, kOutputFile) << "x"; }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(streamer_->StreamerTypes(), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(streamer_->ActiveMask(), 2);
  // The unused type has no streamer class, so even a lookup that may create returns nothing.
  EXPECT_FALSE(streamer_->GetStreamer(kOutputUnused, true));
}

TEST_F(DebugOutStreamerTest, FileRecordsAndActiveMask) {
  const std::string path = temp_ / "debug.log";
  // The file is now the one active output, but it has no file open yet. The next line is lost to
  // the file and still counts in the history.
  streamer_->SetOutputTypes(kOutputFile, DebugOutStreamer::kSetTypes);
  { DebugOut("SRC", kDebugOutError) << "dropped: no file yet"; }
  ASSERT_TRUE(streamer_->SetOutputFile(AnsiToWide(path)));
  testing::internal::CaptureStderr();
  {
    // The active mask stands for the file here, and the window is named in addition, so both
    // outputs take this line.
    DebugOut line("SRC", kDebugOutError, kOutputActive | kOutputDebugWindow);
    line << "a<b " << int32_t{-5} << " " << uint32_t{4000000000u};
    // Sends what has been collected and empties the buffer. "second" therefore becomes a line of
    // its own, sent when the object goes out of scope.
    line.Flush();
    line.Flush();  // nothing new: nothing sent
    line << "second";
  }
  { DebugOut("SRC", kDebugOutError, kOutputDebugWindow) << "window only"; }
  LineWriter::Shared().Flush();
  const std::string window = testing::internal::GetCapturedStderr();
  // Settings may not be loaded, in which case there is no prefix. The prefix appears in the window
  // text but not in the file records.
  const std::string head = (DebugOutSettings::Current() ? WideToUtf8(DebugOutSettings::Current()->SourcePrefix()) : "") +
                           "ERROR [SRC," + std::to_string(GetCurrentThreadId()) + "] ";
  EXPECT_EQ(window, head + "a<b -5 4000000000\n" + head + "second\n" + head + "window only\n");
  EXPECT_EQ(ReadFile(path),
            "<debugout type=\"ERROR\" filter=\"SRC\">\r\n<o>a<b -5 4000000000</o>\r\n</debugout>\r\n"
            "<debugout type=\"ERROR\" filter=\"SRC\">\r\n<o>second</o>\r\n</debugout>\r\n");
  // Each line once in the history, though two outputs took it.
  EXPECT_EQ(streamer_->History().Count(), 4);
  // A path whose folder does not exist makes the call return false. The line after it still enters
  // the history, which takes the count to 5.
  EXPECT_FALSE(streamer_->SetOutputFile(AnsiToWide(temp_ / "no/such/folder/x.log")));
  { DebugOut("SRC", kDebugOutError, kOutputFile) << "lost"; }
  EXPECT_EQ(streamer_->History().Count(), 5);
}

// No file is set, so the lines are recorded without being written anywhere. Count() gives the
// total of 1500 while 1023 entries remain: the numbers 477 to 1499, since 1500 - 1023 = 477.
TEST_F(DebugOutStreamerTest, HistoryKeepsTheNewest1023) {
  streamer_->SetOutputTypes(kOutputFile, DebugOutStreamer::kSetTypes);
  for (int i = 0; i < 1500; ++i) DebugOut("SRC", kDebugOutError) << "line " << int32_t{i};
  const auto entries = streamer_->History().Entries();
  ASSERT_EQ(entries.size(), 1023u);
  EXPECT_EQ(streamer_->History().Count(), 1500);
  EXPECT_EQ(entries.front().text, u"line 477");
  EXPECT_EQ(entries.back().text, u"line 1499");
  EXPECT_EQ(entries.back().source, u"SRC");
  EXPECT_EQ(entries.back().thread_id, GetCurrentThreadId());
}

TEST_F(DebugOutStreamerTest, HistoryIsOldestFirstAroundTheRing) {
  streamer_->SetOutputTypes(kOutputFile, DebugOutStreamer::kSetTypes);
  // One buffer for the source: a line must not take the source text of the line before.
  char source[] = "A";
  int written = 0;
  // The totals catch the ring partly filled, exactly full, one past full and wrapped twice. The
  // counter carries on between them, so the ring is filled further and not started again.
  for (const int total : {5, 1023, 1024, 2100}) {
    for (; written < total; ++written) {
      source[0] = written % 2 == 0 ? 'A' : 'B';
      DebugOut(source, kDebugOutError) << "line " << int32_t{written};
    }
    const auto entries = streamer_->History().Entries();
    ASSERT_EQ(entries.size(), static_cast<size_t>(std::min(total, 1023))) << total;
    for (size_t i = 0; i < entries.size(); ++i) {
      // The oldest entry left is total minus size: 0 while nothing has been overwritten, 1 at
      // 1024, and 1077 at 2100. Its parity tells which source letter belongs to it.
      const int number = total - static_cast<int>(entries.size()) + static_cast<int>(i);
      ASSERT_EQ(entries[i].text, u"line " + AnsiToWide(std::to_string(number))) << total;
      ASSERT_EQ(entries[i].source, number % 2 == 0 ? u"A" : u"B") << total;
    }
  }
}

// Lines of several threads, of a dozen sources and of many lengths: each
// reaches standard error whole, and standard error and the history hold them
// in one order, each thread's in the order it wrote them.
TEST_F(DebugOutStreamerTest, LinesOfSeveralThreadsKeepOneOrderOnStandardErrorAndInTheHistory) {
  constexpr int kThreads = 4;
  constexpr int kLines = 400;
  static const char* const kSources[] = {"S0", "S1", "S2", "S3", "S4", "S5", "S6", "S7", "S8", "S9", "S10", "S11"};
  testing::internal::CaptureStderr();
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([t] {
      for (int n = 0; n < kLines; ++n) {
        // Source, level, length and the non-ASCII tail change with different periods, so
        // neighbouring lines differ in size and in the path they take through the formatter. The
        // factor 7 gives the threads different sources at the same n.
        DebugOut line(kSources[(t * 7 + n) % 12], n % 5 == 0 ? kDebugOutWarning : kDebugOutInfo);
        line << "t" << int32_t{t} << " " << int32_t{n} << " " << std::string(size_t(n % 61), 'x');
        if (n % 3 == 0) line << u" \u00e4";
      }
    });
  }
  // The writers must be done before the flush, or lines sent later would be missing from the
  // capture.
  for (std::thread& writer : writers) writer.join();
  LineWriter::Shared().Flush();
  const std::string window = testing::internal::GetCapturedStderr();

  const std::string prefix = DebugOutSettings::Current() ? WideToUtf8(DebugOutSettings::Current()->SourcePrefix()) : "";
  std::vector<std::string> lines;
  for (size_t at = 0; at < window.size();) {
    const size_t end = window.find('\n', at);
    // Text after the last newline would be a line cut short.
    ASSERT_NE(end, std::string::npos) << "a torn last line";
    lines.push_back(window.substr(at, end + 1 - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
  // Holds the number expected next from each thread, so a lost, repeated or swapped line fails at
  // the place where it occurs.
  int next[kThreads] = {};
  for (const std::string& line : lines) {
    int t = -1;
    int n = -1;
    // The text begins right after the bracket that closes the thread id, and "] t" finds that
    // place whatever prefix and source come before it.
    const size_t text_at = line.find("] t");
    ASSERT_NE(text_at, std::string::npos) << line;
    ASSERT_EQ(std::sscanf(line.c_str() + text_at, "] t%d %d", &t, &n), 2) << line;
    ASSERT_TRUE(t >= 0 && t < kThreads) << line;
    ASSERT_EQ(n, next[t]) << line;
    ++next[t];
  }
  const auto entries = streamer_->History().Entries();
  ASSERT_EQ(entries.size(), 1023u);
  EXPECT_EQ(streamer_->History().Count(), kThreads * kLines);
  const size_t first = lines.size() - entries.size();
  for (size_t i = 0; i < entries.size(); ++i) {
    // The entry keeps its source as UTF-16 while the record wants a char pointer, so the line is
    // first built with a null source and the name is put in afterwards.
    const DebugLineRecord record{entries[i].thread_id, nullptr, entries[i].level};
    std::string expect = prefix;
    AppendDebugLineUtf8(record, entries[i].text, expect);
    const std::string source = WideToUtf8(entries[i].source);
    // Turns "INFO  [,12]" into "INFO  [S8,12]" for source S8. The search starts behind the prefix,
    // so nothing in the prefix can be taken for the empty source.
    expect.replace(expect.find(" [,", prefix.size()), 3, " [" + source + ",");
    ASSERT_EQ(lines[first + i], expect) << i;
  }
}

// Every change of the outputs counts from the next line on.
TEST_F(DebugOutStreamerTest, EachLineGoesToTheOutputsSetWhenItIsSent) {
  const std::string path = temp_ / "outputs.log";
  struct Step {
    int32_t mask;
    int32_t mode;
    bool file;    // the line reaches the file
    bool window;  // and standard error
  } const steps[] = {
      {kOutputFile, DebugOutStreamer::kAddTypes, true, true},
      {kOutputDebugWindow, DebugOutStreamer::kRemoveTypes, true, false},
      {kOutputDebugWindow, DebugOutStreamer::kSetTypes, false, true},
      {kOutputFile | kOutputDebugWindow, DebugOutStreamer::kSetTypes, true, true},
      {0, DebugOutStreamer::kSetTypes, false, false},
      {kOutputDebugWindow, DebugOutStreamer::kAddTypes, false, true},
  };
  std::string file_expect;
  std::string window_expect;
  testing::internal::CaptureStderr();
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    streamer_->SetOutputTypes(step.mask, step.mode);
    // A new file streamer starts without a file.
    if (step.file) {
      // Steps 0, 1 and 3 open the same path and their records are expected one after another, so
      // opening must append and not truncate.
      ASSERT_TRUE(streamer_->SetOutputFile(AnsiToWide(path)));
    }
    const std::string text = "step " + std::to_string(i);
    { DebugOut("SRC", kDebugOutInfo) << text; }
    if (step.file) file_expect += FileOutputStreamer::FormatRecord({GetCurrentThreadId(), "SRC", kDebugOutInfo}, AnsiToWide(text));
    if (step.window) {
      window_expect += DebugOutSettings::Current() ? WideToUtf8(DebugOutSettings::Current()->SourcePrefix()) : "";
      AppendDebugLineUtf8({GetCurrentThreadId(), "SRC", kDebugOutInfo}, AnsiToWide(text), window_expect);
    }
  }
  // A line that names a removed output makes it again.
  streamer_->SetOutputTypes(kOutputFile, DebugOutStreamer::kAddTypes);
  // After step 5 the window was active. Adding the file and removing the window leaves a file
  // streamer alone, without a file, until the next line names the window.
  streamer_->SetOutputTypes(kOutputDebugWindow, DebugOutStreamer::kRemoveTypes);
  { DebugOut("SRC", kDebugOutInfo, kOutputDebugWindow) << "named"; }
  EXPECT_EQ(streamer_->StreamerTypes(), (std::vector<int32_t>{2, 4}));
  window_expect += DebugOutSettings::Current() ? WideToUtf8(DebugOutSettings::Current()->SourcePrefix()) : "";
  AppendDebugLineUtf8({GetCurrentThreadId(), "SRC", kDebugOutInfo}, u"named", window_expect);
  LineWriter::Shared().Flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), window_expect);
  EXPECT_EQ(ReadFile(path), file_expect);
  // Five of the six steps plus the named line. Step 4 had no output at all and is not recorded.
  EXPECT_EQ(streamer_->History().Count(), 6);
}

// A line above the limit drops text as it arrives, which needs loaded settings, so the check
// allows for their absence.
TEST_F(DebugOutStreamerTest, FilteredAndNullTextsCollectNothing) {
  DebugOut line("SRC", 99);  // passes no limit of the defaults
  line << "x";
  EXPECT_TRUE(line.Text().empty() || DebugOutSettings::Current() == nullptr);
  // The unused output passes the filter, so the text is collected though no streamer will take it.
  // Null strings add nothing, and a pointer becomes 16 upper-case hex digits padded with zeros.
  DebugOut other("SRC", kDebugOutError, kOutputUnused);
  other << static_cast<const char*>(nullptr) << static_cast<const char16_t*>(nullptr) << u"w"
        << reinterpret_cast<const void*>(0xABCDEF);
  EXPECT_EQ(other.Text(), u"w0000000000ABCDEF");
}

// /dev/full can be opened but refuses data, so the failure comes at the flush. An explicit Flush
// throws to the caller; the destructor has to catch it, because an exception leaving a destructor
// ends the program.
TEST_F(DebugOutStreamerTest, AFailingFlushInTheDestructorIsReportedAndDropped) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  streamer_->SetOutputTypes(kOutputFile, DebugOutStreamer::kSetTypes);
  ASSERT_TRUE(streamer_->SetOutputFile(u"/dev/full"));
  {
    DebugOut line("SRC", kDebugOutError);
    line << "x";
    EXPECT_THROW(line.Flush(), SystemException);
  }
  // Capture begins after the first object is gone, so the message found below comes from the
  // destructor of the "y" line.
  testing::internal::CaptureStderr();
  { DebugOut("SRC", kDebugOutError) << "y"; }
  LineWriter::Shared().Flush();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("DebugOut: flush failed"), std::string::npos);
}

TEST(ConsoleOutputStreamerTest, ErrorToStandardErrorOthersToOutputLongLinesClipped) {
  ReferencePointer<ConsoleOutputStreamer> console(new ConsoleOutputStreamer);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  console->Write({3, "S", kDebugOutError}, u"e");
  // Far above the clip size, so the line is cut and a notice goes to standard error, although the
  // line itself belongs to standard output.
  console->Write({3, "S", kDebugOutInfo}, std::u16string(70000, u'x'));
  console->Flush();
  LineWriter::Shared().Flush();
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, "ERROR [S,3] e\nClipSizeT failed - Size > MaxSize\n");
  // The cut takes the end of the line, its newline included, so exactly the clip size remains.
  ASSERT_EQ(out.size(), kConsoleClipSize);  // no terminal: no colours
  EXPECT_EQ(out.substr(0, 14), "INFO  [S,3] xx");
}

TEST(ConsoleOutputStreamerTest, LinesAtTheClipSize) {
  ReferencePointer<ConsoleOutputStreamer> console(new ConsoleOutputStreamer);
  const std::string head = "INFO  [S\xC3\xA4,3] ";  // two bytes, one UTF-16 unit
  // One short text, then lines one unit below the limit, exactly at it and one above. In the last
  // case the newline is the unit that is lost.
  for (const size_t length : {size_t{10}, kConsoleClipSize - 15, kConsoleClipSize - 14, kConsoleClipSize - 13}) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    console->Write({3, "S\xC3\xA4", kDebugOutInfo}, std::u16string(length, u'x'));
    LineWriter::Shared().Flush();
    // Ends the capture and discards the clipping notice that the longest line causes.
    testing::internal::GetCapturedStderr();
    const std::string out = testing::internal::GetCapturedStdout();
    // The limit counts UTF-16 units: 14 of them around the text.
    const std::string whole = head + std::string(length, 'x') + "\n";
    // The extra 1 is there because the source letter takes two bytes but one unit, so a line of
    // the full clip size is one byte longer.
    const std::string expected = length + 14 <= kConsoleClipSize ? whole : whole.substr(0, kConsoleClipSize + 1);
    EXPECT_EQ(out.size(), expected.size()) << length;
    // Compares inside EXPECT_TRUE, so a failure prints the length and not two very long lines.
    EXPECT_TRUE(out == expected) << length;
  }
}

// The number in angle brackets is facility * 8 + severity. Levels 0 to 2 use the daemon facility
// 3, so level 2 gives 3 * 8 + 3 = 27. Levels 3 and 4 use facility 10, as in 10 * 8 + 5 = 85. Level
// 7 is treated like level 0.
TEST(EventLogTest, LevelsBecomeSyslogPrioritiesAndFailuresGoToTheDebugger) {
  compat::testing::TempDir temp;
  compat::testing::ScopedEnv socket_env("HALCYRA_SYSLOG_SOCKET", temp / "log");
  EventLog log;
  {
    // The receiver lives in this block alone. Once it is gone nothing listens on the socket, which
    // the failing report further down depends on.
    compat::UnixDatagramReceiver syslog(temp / "log");
    ASSERT_TRUE(syslog.valid()) << syslog.error();
    const struct {
      int32_t level;
      const char* head;
    } cases[] = {{0, "<30>"}, {1, "<28>"}, {2, "<27>"}, {3, "<85>"}, {4, "<84>"}, {7, "<30>"}};
    for (const auto& c : cases) {
      ASSERT_TRUE(log.Report(u"report \u00e9", c.level));
      const auto datagram = syslog.Receive(5000);
      ASSERT_TRUE(datagram.has_value());
      EXPECT_EQ(datagram->substr(0, 4), c.head) << c.level;
      // The tag is the program name with the process id, the same name that SourceName() returns.
      EXPECT_NE(datagram->find(" framework_tests[" + std::to_string(getpid()) + "]: "), std::string::npos);
      EXPECT_NE(datagram->find("report \xC3\xA9"), std::string::npos);
    }
  }
  EXPECT_EQ(log.SourceName(), "framework_tests");
  testing::internal::CaptureStderr();
  // With no listener the report returns false, and its text is written to standard error instead
  // of being lost.
  EXPECT_FALSE(log.ReportEvent(u"nobody listens", kEventLogError));
  LineWriter::Shared().Flush();
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("nobody listens") != std::string::npos, true);
}

}  // namespace
}  // namespace Zantor
