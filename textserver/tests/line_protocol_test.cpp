#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

#include "textserver/action_server_handler.h"
#include "textserver/action_server_settings.h"

namespace travo {
namespace {

ActionServerSettings Compiled(const std::string& terminator, const std::string& in = "*",
                              const std::string& out = "*") {
  ActionServerSettings settings;
  settings.CommandTerminationChars = terminator;
  settings.ActionFilterIn = in;
  settings.ActionFilterOut = out;
  CompileExpressions(settings);
  return settings;
}

TEST(TextServerLines, ExpandLineBreaks) {
  EXPECT_EQ(ExpandLineBreaks("{CR}{LF}"), "\r\n");
  EXPECT_EQ(ExpandLineBreaks(":{0}{CR}{LF}"), ":{0}\r\n");
  EXPECT_EQ(ExpandLineBreaks("a{cr}{LF}{CR}"), "a{cr}\n\r");
  EXPECT_EQ(ExpandLineBreaks("{{CR}}"), "{\r}");
}

TEST(TextServerLines, CutAtFirstOccurrenceOfTheMatchedTerminator) {
  struct Case {
    std::string terminator;
    std::string pending;
    std::optional<std::string> line;
    size_t consumed;
  };
  const Case cases[] = {
      {"{CR}{LF}", "A\r\nB\r\nC", "A", 3},
      {"{CR}{LF}", "B\r\nC", "B", 3},
      {"{CR}{LF}", "C", std::nullopt, 0},
      {"{CR}{LF}", "line\n", std::nullopt, 0},
      {"{CR}{LF}", "\r\nrest", "", 2},
      {"{LF}", "x\r\ny", "x\r", 3},
      {"{CR}{LF}", std::string("a\0b\r\n", 5), std::string("a\0b", 3), 5},
      // The terminator text is an expression; the greedy first group picks the
      // last terminator matched (";"), and its first occurrence ends the line.
      {";|\\|", "a|b;c", "a|b", 4},
      {"x+", "axxbx", "a", 2},
  };
  for (const Case& c : cases) {
    const ActionServerSettings settings = Compiled(c.terminator);
    size_t consumed = 0;
    const std::optional<std::string> line = CutLine(settings.CommandTerminationRegex, c.pending, &consumed);
    EXPECT_EQ(line, c.line) << c.terminator << " / " << c.pending;
    if (line) {
      EXPECT_EQ(consumed, c.consumed) << c.pending;
    }
  }
}

TEST(TextServerLines, TerminatorsThatLookOnlyForward) {
  const std::pair<std::string, bool> cases[] = {
      {"\r\n", true},   {"\n", true},      {";|\\|", true},  {"x+", true},    {"x+?", true},
      {"[;,]", true},   {"\\r\\n", true},  {"\\d+", true},   {"\\.", true},   {"^x", false},
      {"x$", false},    {"\\bx", false},   {"x\\B", false},  {"\\<x", false}, {"(a)\\1", false},
      {"a)|(b", false}, {"(?=a)a", false}, {"\\Ax", false},  {"x\\", false},  {"\\Qx\\E", false},
  };
  for (const auto& [terminator, forward] : cases) EXPECT_EQ(LooksOnlyForward(terminator), forward) << terminator;
}

// The bytes of a connection arrive in random pieces; after each piece the
// cutter cuts lines until it has none, and each cut must be what CutLine gives
// for the bytes then pending.
TEST(TextServerLines, TheCutterCutsWhatCutLineCutsFromTheBytesPending) {
  const std::string terminators[] = {"{CR}{LF}", "{LF}", ";|\\|", "x+", "x+?", "ab|b", "[;,]x*", "^x", "x$", "\\bx", "(a)|b"};
  const std::string alphabet = "xx;|\r\nab,";
  std::mt19937 random(20261220);
  for (const std::string& terminator : terminators) {
    const ActionServerSettings settings = Compiled(terminator);
    ASSERT_FALSE(settings.CommandTerminationRegex.empty()) << terminator;
    for (int text = 0; text < 300; ++text) {
      LineCutter cutter(ExpandLineBreaks(terminator));
      std::string pending;
      const int pieces = 1 + static_cast<int>(random() % 4);
      for (int piece = 0; piece < pieces; ++piece) {
        const size_t length = random() % 40;
        for (size_t i = 0; i < length; ++i) pending += alphabet[random() % alphabet.size()];
        cutter.Forget();
        for (;;) {
          size_t expected_consumed = 0;
          size_t consumed = 0;
          const std::optional<std::string> expected =
              CutLine(settings.CommandTerminationRegex, pending, &expected_consumed);
          const std::optional<std::string> line = cutter.Cut(settings.CommandTerminationRegex, pending, &consumed);
          ASSERT_EQ(line, expected) << terminator << " / " << pending;
          if (!line) break;
          ASSERT_EQ(consumed, expected_consumed) << terminator << " / " << pending;
          pending.erase(0, consumed);
        }
      }
    }
  }
}

TEST(TextServerLines, UnusableExpressionsAreMarked) {
  struct Case {
    std::string terminator, in, out;
    std::string terminator_after, in_after, out_after;
  };
  const Case cases[] = {
      {"{CR}{LF}", "*", "*", "{CR}{LF}", "*", "*"},
      {"(", "*", "*", "Illegal RegEx String", "*", "*"},
      {"", "*", "*", "Illegal RegEx String", "*", "*"},
      {"x*", "*", "*", "Illegal RegEx String", "*", "*"},
      {"{LF}", "[", "Cross.*", "{LF}", "Illegal RegEx Filter String", "Cross.*"},
      {"{LF}", "Cross.*", "(?<", "{LF}", "Cross.*", "Illegal RegEx Filter String"},
  };
  for (const Case& c : cases) {
    const ActionServerSettings s = Compiled(c.terminator, c.in, c.out);
    EXPECT_EQ(s.CommandTerminationChars, c.terminator_after) << c.terminator;
    EXPECT_EQ(s.ActionFilterIn, c.in_after) << c.in;
    EXPECT_EQ(s.ActionFilterOut, c.out_after) << c.out;
    EXPECT_EQ(s.CommandTerminationRegex.empty(), c.terminator_after == "Illegal RegEx String");
  }
  size_t consumed = 0;
  EXPECT_THROW(CutLine(Compiled("(").CommandTerminationRegex, "a\r\n", &consumed), std::exception);
}

TEST(TextServerLines, DotMatchesLineBreaksAndFiltersMatchWholeTexts) {
  const ActionServerSettings s = Compiled("{CR}{LF}", "Cross.*", "a.b");
  EXPECT_TRUE(boost::regex_match(std::string("CrossSwitch(1,2,0)"), s.ActionFilterInRegex));
  EXPECT_FALSE(boost::regex_match(std::string("xCrossSwitch"), s.ActionFilterInRegex));
  EXPECT_TRUE(boost::regex_match(std::string("a\rb"), s.ActionFilterOutRegex));
  EXPECT_TRUE(boost::regex_match(std::string("a\nb"), s.ActionFilterOutRegex));
  EXPECT_TRUE(boost::regex_match(std::string("anything"), Compiled("{LF}").ActionFilterInRegex));
}

TEST(TextServerLines, ReplyBytes) {
  struct Case {
    bool binary;
    bool intel;
    std::string ascii_format;
    std::string binary_format;
    int32_t code;
    std::string message;
    std::string bytes;
  };
  const Case cases[] = {
      {false, true, "{0};{1}{2}", "0000{0}{1}", 4, "CrossSwitch(3,4,0)", "4;CrossSwitch(3,4,0)\r\n"},
      {false, true, "{0};{1}{2}", "0000{0}{1}", 3, "", "3;\r\n"},
      {false, true, "<{1}|{0}>", "0000{0}{1}", 5, "x", "<x|5>"},
      {true, false, "{0};{1}{2}", "0000{0}{1}", 4, "ok", std::string("\0\0\0\4ok\r\n", 8)},
      {true, true, "{0};{1}{2}", "0000{0}{1}", 4, "ok", std::string("\4\0\0\0ok\r\n", 8)},
      {true, false, "{0};{1}{2}", "0000{0}{1}", 0x01020305, "", std::string("\1\2\3\5\r\n", 6)},
      // Shorter than the code: padded with zero bytes first.
      {true, true, "{0};{1}{2}", "{0}", 3, "a", std::string("\3\0\0\0", 4)},
      {true, false, "{0};{1}{2}", "", 5, "", std::string("\0\0\0\5", 4)},
  };
  for (const Case& c : cases) {
    ActionServerSettings s;
    s.TCPBinaryReplyDownwardsCompatible = c.binary;
    s.TCPBinaryIntelByteOrder = c.intel;
    s.FormatASCIIReply = c.ascii_format;
    s.FormatBinaryReply = c.binary_format;
    EXPECT_EQ(FormatReply(s, c.code, c.message, kCRLF), c.bytes) << c.ascii_format << " " << c.binary_format;
  }
  ActionServerSettings bad;
  bad.FormatASCIIReply = "{7}";
  EXPECT_THROW(FormatReply(bad, 4, "x", kCRLF), std::exception);
}

ActionServerSettingsRecord DefaultRecord() {
  ActionServerSettingsRecord record{};
  record.TCPPort = 7707;
  record.TCPEnabled = false;
  record.TCPSendReply = true;
  record.TCPBinaryReplyDownwardsCompatible = false;
  record.TCPBinaryIntelByteOrder = true;
  record.SendAllActions = true;
  record.CommandTerminationChars = "{CR}{LF}";
  record.FormatReceivedActions = ":{0}{CR}{LF}";
  record.FormatBinaryReply = "0000{0}{1}";
  record.FormatASCIIReply = "{0};{1}{2}";
  record.ActionFilterIn = "*";
  record.ActionFilterOut = "*";
  record.MaxTCPConnections = 50;
  return record;
}

TEST(TextServerSettings, AssignAndCompare) {
  const ActionServerSettings defaults;
  ActionServerSettings assigned;
  assigned.Assign(DefaultRecord());
  EXPECT_TRUE(assigned.SameAs(defaults));

  // The UDP block and the limit take no part.
  ActionServerSettingsRecord record = DefaultRecord();
  record.UDPPort = 1;
  record.UDPEnabled = true;
  record.MaxTCPConnections = 3;
  assigned.Assign(record);
  EXPECT_TRUE(assigned.SameAs(defaults));

  const auto differs = [&](auto change) {
    ActionServerSettingsRecord changed = DefaultRecord();
    change(changed);
    ActionServerSettings s;
    s.Assign(changed);
    return !s.SameAs(defaults);
  };
  EXPECT_TRUE(differs([](auto& r) { r.TCPPort = 7708; }));
  EXPECT_TRUE(differs([](auto& r) { r.TCPEnabled = true; }));
  EXPECT_TRUE(differs([](auto& r) { r.TCPSendReply = false; }));
  EXPECT_TRUE(differs([](auto& r) { r.TCPBinaryReplyDownwardsCompatible = true; }));
  EXPECT_TRUE(differs([](auto& r) { r.TCPBinaryIntelByteOrder = false; }));
  EXPECT_TRUE(differs([](auto& r) { r.SendAllActions = false; }));
  EXPECT_TRUE(differs([](auto& r) { r.ActionFilterOut = "*x"; }));
  EXPECT_TRUE(differs([](auto& r) { r.FormatASCIIReply = "{0};{1}{2} "; }));
  EXPECT_TRUE(differs([](auto& r) { r.CommandTerminationChars = "{cr}{LF}"; }));

  record = DefaultRecord();
  record.FormatReceivedActions = nullptr;
  ActionServerSettings kept;
  kept.TCPPort = 1;
  EXPECT_THROW(kept.Assign(record), std::exception);
}

TEST(TextServerSettings, ConnectionLimit) {
  const uint32_t before = MaxTCPConnections();
  const struct {
    uint32_t given, kept;
  } cases[] = {{0, 10}, {9, 10}, {10, 10}, {500, 500}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    SetMaxTCPConnections(c.given);
    EXPECT_EQ(MaxTCPConnections(), c.kept) << c.given;
  }
  SetMaxTCPConnections(before);
}

}  // namespace
}  // namespace travo
