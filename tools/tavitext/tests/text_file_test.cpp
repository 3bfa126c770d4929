// The text-table file: export and import of the settings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "compat/utf8.h"
#include "tools/tavitext/file_storage.h"
#include "tools/tavitext/tests/transfer_test_support.h"

using namespace tavitext;
using tavitext_test::TTransferTest;

namespace {

// The file of new settings, written out pair by pair.
std::string NewSettingsFile() {
  // Empty texts and entries in the first group are not written, so new settings give just the
  // headers of those six sections. The empty line belongs in front of each header, the first one
  // included.
  std::string file =
      "\r\n[Options]\r\nInput Size=32\r\nOutput Size=32\r\nDate=%D.%M.%Y\r\nTime=%h:%m:%s\r\n"
      "Video Loss=Video loss on input %I\r\nSync Test=Sync Test\r\n"
      "\r\n[Input Text]\r\n\r\n[Alarm Text]\r\n\r\n[Output Text]\r\n\r\n[Macro Text]\r\n"
      "\r\n[Input Group]\r\n\r\n[Output Group]\r\n\r\n[Positions]\r\n";
  // The first position of each entry as new settings have it; the others are
  // "false", 1, top, left.
  const char* entries[] = {"Input", "Alarm", "Output", "Macro", "Date", "Time", "Free"};
  // The rows follow the order of entries and the columns that of fields. Only the combination I1OA
  // takes its values from here.
  const char* first[][4] = {{"true", "1", "top", "left"},     {"true", "2", "top", "left"},
                            {"false", "1", "top", "left"},    {"true", "2", "bottom", "left"},
                            {"true", "1", "bottom", "left"},  {"true", "1", "bottom", "right"},
                            {"false", "1", "top", "left"}};
  const char* combinations[] = {"I1OA", "I2OA", "I1OB", "I2OB"};
  const char* fields[] = {"Active", "LineNo", "VerticalAlign", "HorizontalAlign"};
  const char* others[] = {"false", "1", "top", "left"};
  // The order of entry, combination and field is part of the format, as positions are read back by
  // order and not by key.
  for (int e = 0; e < 7; ++e)
    for (int c = 0; c < 4; ++c)
      for (int f = 0; f < 4; ++f)
        file += std::string(entries[e]) + " " + combinations[c] + " " + fields[f] + "=" +
                (c == 0 ? first[e][f] : others[f]) + "\r\n";
  return file;
}

int CountLines(const std::string& text) {
  int lines = 0;
  // The step of 2 moves past the line end just found; without it the same one would be found again
  // without end.
  for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
  return lines;
}

}  // namespace

TEST_F(TTransferTest, ExportOfNewSettingsWritesTheExactFile) {
  m_document.New();
  ASSERT_EQ(Export("new.rkt"), 0);
  const std::string file = ReadFile(Path("new.rkt"));
  EXPECT_EQ(file, NewSettingsFile());
  // The positions take 7 * 4 * 4 = 112 lines. The other 22 are two for each of the eight section
  // headers with the empty line before it, and six options.
  EXPECT_EQ(CountLines(file), 134);
  // These two literal lines check the first and the last position without relying on the loops of
  // the helper.
  EXPECT_NE(file.find("\r\nInput I1OA Active=true\r\n"), std::string::npos);
  EXPECT_TRUE(file.ends_with("\r\nFree I2OB HorizontalAlign=left\r\n"));
}

TEST_F(TTransferTest, NewSettingsComeBackFromTheirFile) {
  m_document.New();
  ASSERT_EQ(Export("new.rkt"), 0);
  // A second document is changed in a text, a group, a list size and a position. The load has to
  // undo all four, so a value the file leaves out must be reset and not kept.
  TTextTableDocument changed;
  changed.New();
  changed.List(TableInputText).Entry(2).Text->SetText("Gate");
  changed.List(TableOutputGroup).Entry(1).Group->SecondGroup = true;
  changed.List(TableAlarmText).Resize(40);
  changed.Positions()[6].Entry.Position(3).LineNo = 4;
  TIOModule module(changed);
  module.FileName = Path("new.rkt");
  ASSERT_EQ(module.Load(), 0);
  for (int kind = 0; kind < kTableKinds; ++kind) {
    const TTableList& list = changed.List(kind);
    ASSERT_EQ(list.Count(), m_document.ListSize(kind)) << kind;
    for (int i = 0; i < list.Count(); ++i) {
      const TTableEntry& entry = list.Entry(i);
      // An entry holds either a group or a text, and the pointer to the other must not be
      // followed.
      if (entry.Group) {
        EXPECT_FALSE(entry.Group->SecondGroup) << kind << " " << i;
      } else {
        EXPECT_EQ(entry.Text->Text(), "") << kind << " " << i;
        EXPECT_EQ(entry.Text->Number, i + 1);
      }
    }
  }
  // The cell shown in the list has to follow the reset group as well, not just the flag.
  EXPECT_EQ(changed.List(TableOutputGroup).Entry(1).Cell, "Output group A");
  for (int e = 0; e < kPositionKinds; ++e)
    for (int c = 0; c < 4; ++c)
      EXPECT_TRUE(changed.Positions()[e].Entry.Position(c).Equals(m_document.Positions()[e].Entry.Position(c)))
          << e << " " << c;
}

TEST_F(TTransferTest, ExportWritesSetTextsAndSecondGroupsOnly) {
  m_document.New();
  m_document.List(TableInputText).Entry(0).Text->SetText("Entrance");
  // The text has a stray "%" and a "\\", which the editor's OK would refuse. The file takes it and
  // gives it back unchanged.
  m_document.List(TableMacroText).Entry(99).Text->SetText("Night % \\");
  m_document.List(TableInputGroup).Entry(9).Group->SecondGroup = true;
  m_document.List(TableOutputGroup).Entry(31).Group->SecondGroup = true;
  m_document.Positions()[2].Entry.Position(1).HorizontalAlign = 1;
  m_document.Positions()[2].Entry.Position(1).LineNo = 4;
  m_document.DateText = "%Y-%M-%D";
  ASSERT_EQ(Export("set.rkt"), 0);
  const std::string file = ReadFile(Path("set.rkt"));
  EXPECT_NE(file.find("Date=%Y-%M-%D\r\n"), std::string::npos);
  // Keys are the number from 1 with four digits, and an entry without a text gets no line, so the
  // next section follows at once.
  EXPECT_NE(file.find("\r\n[Input Text]\r\n0001=Entrance\r\n\r\n[Alarm Text]\r\n"), std::string::npos);
  EXPECT_NE(file.find("\r\n[Macro Text]\r\n0100=Night % \\\r\n\r\n"), std::string::npos);
  // A second group is written as the value 2: index 9 becomes 0010 and index 31 becomes 0032.
  EXPECT_NE(file.find("\r\n[Input Group]\r\n0010=2\r\n\r\n[Output Group]\r\n0032=2\r\n\r\n"), std::string::npos);
  EXPECT_NE(file.find("Output I2OA LineNo=4\r\nOutput I2OA VerticalAlign=top\r\n"
                      "Output I2OA HorizontalAlign=center\r\n"),
            std::string::npos);

  // New is not called on this document, so everything checked below comes from the load.
  TTextTableDocument read;
  TIOModule module(read);
  module.FileName = Path("set.rkt");
  ASSERT_EQ(module.Load(), 0);
  EXPECT_EQ(read.List(TableInputText).Entry(0).Cell, "Entrance");
  EXPECT_EQ(read.List(TableMacroText).Entry(99).Text->Text(), "Night % \\");
  // The file key is 0100, but the caption of a macro has three digits.
  EXPECT_EQ(read.List(TableMacroText).Entry(99).Caption, "100");
  EXPECT_TRUE(read.List(TableInputGroup).Entry(9).Group->SecondGroup);
  // The same flag reads as a number for inputs and as a letter for outputs.
  EXPECT_EQ(read.List(TableInputGroup).Entry(9).Cell, "Input group 2");
  EXPECT_EQ(read.List(TableOutputGroup).Entry(31).Cell, "Output group B");
  EXPECT_EQ(read.DateText, "%Y-%M-%D");
  EXPECT_TRUE(read.Positions()[2].Entry.Position(1).Equals(m_document.Positions()[2].Entry.Position(1)));
}

// The reading rules, each on a file of its own.
namespace {

// Gives the shortest options section with both sizes, for the tests to append the other sections
// to. Date and time texts are left out, which does not stop a load.
std::string Options(const std::string& inputSize = "32") {
  return "\r\n[Options]\r\nInput Size=" + inputSize + "\r\nOutput Size=32\r\n";
}

}  // namespace

TEST_F(TTransferTest, ReadingSkipsKeysOutsideTheListAndTakesTheLastPair) {
  // Section names and keys are matched without regard to case. In a list of 32, the keys 0000,
  // 0033, abc and the empty key are skipped, 0002 keeps its last value, "0005=a=b" is split at the
  // first "=", and 7 works without leading zeros.
  const std::string file = "\r\n[options]\r\ninput size=32\r\nDATE=%D\r\nOther=1\r\n"
                           "[input text]\r\n0000=zero\r\n0033=beyond\r\nabc=letters\r\n0002=first\r\n"
                           "0002=second\r\n0005=a=b\r\n=x\r\n7=seven\r\n[Alarm Text]\r\n[Output Text]\r\n"
                           "[Macro Text]\r\n[Input Group]\r\n[Output Group]\r\n[Positions]\r\n";
  m_document.New();
  // The file has no pair for 0001, so this text shows that a list is emptied before its section is
  // read.
  m_document.List(TableInputText).Entry(0).Text->SetText("gone");
  ASSERT_EQ(Import(file), 0);
  const TTableList& inputs = m_document.List(TableInputText);
  ASSERT_EQ(inputs.Count(), 32);
  EXPECT_EQ(inputs.Entry(0).Text->Text(), "");
  EXPECT_EQ(inputs.Entry(1).Text->Text(), "second");
  EXPECT_EQ(inputs.Entry(1).Cell, "second");
  EXPECT_EQ(inputs.Entry(4).Text->Text(), "a=b");
  EXPECT_EQ(inputs.Entry(6).Text->Text(), "seven");
  // The skipped pairs must not land in some other entry; the last index also shows that 0033 was
  // not moved into range.
  for (const int i : {2, 3, 5, 31}) EXPECT_EQ(inputs.Entry(i).Text->Text(), "") << i;
  EXPECT_EQ(m_document.DateText, "%D");
}

TEST_F(TTransferTest, ReorderedPositionsLoadIntoTheWrongFields) {
  // Only the order counts: the first pair fills Input I1OA Active whatever its key.
  const std::string file = Options() +
                           "[Input Text]\r\n[Alarm Text]\r\n[Output Text]\r\n[Macro Text]\r\n[Input Group]\r\n"
                           "[Output Group]\r\n[Positions]\r\nInput I1OA LineNo=1\r\nInput I1OA Active=2\r\n"
                           "Input I1OA HorizontalAlign=center\r\nInput I1OA VerticalAlign=Top\r\n"
                           "Input I2OA Active=true\r\n";
  m_document.New();
  ASSERT_EQ(Import(file), 0);
  const TTextPosition& first = m_document.Positions()[0].Entry.Position(0);
  EXPECT_FALSE(first.Active);  // "1"
  // The second pair fills the line number, so the 2 written beside the key Active arrives here.
  EXPECT_EQ(first.LineNo, 2);
  EXPECT_EQ(first.VerticalAlign, 1);  // "center" is not "top"
  EXPECT_EQ(first.HorizontalAlign, 2);  // "Top" is neither left nor center
  EXPECT_TRUE(m_document.Positions()[0].Entry.Position(1).Active);
  // The line "TRUE" is no number.
  ASSERT_EQ(Import(Options() + "[Input Text]\r\n[Alarm Text]\r\n[Output Text]\r\n[Macro Text]\r\n"
                               "[Input Group]\r\n[Output Group]\r\n[Positions]\r\nx=TRUE\r\nx=TRUE\r\n"),
            13);
  // The first TRUE was stored before the second one failed as a line number. A load that fails
  // here does not take back the fields already read.
  EXPECT_TRUE(m_document.Positions()[0].Entry.Position(0).Active);
}

TEST_F(TTransferTest, PositionsReadByValueAndAFailedReadKeepsTheField) {
  const std::string file = Options() +
                           "[Input Text]\r\n[Alarm Text]\r\n[Output Text]\r\n[Macro Text]\r\n[Input Group]\r\n"
                           "[Output Group]\r\n[Positions]\r\na=true\r\nb=4\r\nc=BOTTOM\r\nd=Center\r\ne=true\r\n";
  m_document.New();
  // The line number is set to 3, which is not the value of new settings, so that keeping the field
  // can be told from resetting it.
  m_document.Positions()[0].Entry.Position(1).LineNo = 3;
  ASSERT_EQ(Import(file), 0);
  const TTextPosition& first = m_document.Positions()[0].Entry.Position(0);
  EXPECT_TRUE(first.Active);
  EXPECT_EQ(first.LineNo, 4);
  // The words are compared without regard to case: BOTTOM gives 1 here, and Center below gives 1
  // as well.
  EXPECT_EQ(first.VerticalAlign, 1);
  EXPECT_EQ(first.HorizontalAlign, 1);
  const TTextPosition& second = m_document.Positions()[0].Entry.Position(1);
  EXPECT_TRUE(second.Active);
  EXPECT_EQ(second.LineNo, 3);  // the section ended
}

TEST_F(TTransferTest, SizesOfTheOptions) {
  struct TCase {
    std::string Value;
    int Result;
    int Size;
  };
  // Text that is no number falls back to 32, and so does 99999999999, which does not fit into 32
  // bits. A number that can be read but lies outside 1 to 4096 ends the load with 13: 4096 passes,
  // 4097 does not.
  const TCase cases[] = {
      {"abc", 0, 32}, {"100", 0, 100}, {"4096", 0, 4096}, {"+7", 0, 7},
      {"100000000", 13, 0}, {"4097", 13, 0}, {"0", 13, 0}, {"-32", 13, 0}, {"99999999999", 0, 32},
  };
  for (const TCase& c : cases) {
    TTextTableDocument document;
    document.New();
    // The stored size is set to 64 while the list keeps its 32 entries, so a refused load can be
    // told from one that wrote the default.
    document.InputSize = 64;
    document.List(TableInputText).Entry(3).Text->SetText("kept");
    TIOModule module(document);
    WriteFile(Path("sizes.rkt"), Options(c.Value) + "Date=changed\r\n[Input Text]\r\n[Alarm Text]\r\n[Output Text]\r\n"
                                 "[Macro Text]\r\n[Input Group]\r\n[Output Group]\r\n[Positions]\r\n");
    module.FileName = Path("sizes.rkt");
    EXPECT_EQ(module.Load(), c.Result) << c.Value;
    if (c.Result == 0) {
      EXPECT_EQ(document.InputSize, c.Size) << c.Value;
      EXPECT_EQ(document.List(TableInputText).Count(), c.Size) << c.Value;
      // One size serves the input texts and the input groups alike.
      EXPECT_EQ(document.List(TableInputGroup).Count(), c.Size) << c.Value;
      EXPECT_EQ(document.DateText, "changed");
    } else {
      // Nothing changed: sizes, texts and lists.
      EXPECT_EQ(document.InputSize, 64) << c.Value;
      // The date stands after the size in the file and is not taken over either: the sizes are
      // checked before any option is stored.
      EXPECT_EQ(document.DateText, "%D.%M.%Y");
      EXPECT_EQ(document.List(TableInputText).Count(), 32);
      EXPECT_EQ(document.List(TableInputText).Entry(3).Text->Text(), "kept");
      EXPECT_EQ(document.List(TableInputText).Updates(), 1);  // New's only
    }
  }
}

TEST_F(TTransferTest, AMissingSectionEndsTheLoad) {
  m_document.New();
  m_document.List(TableInputText).Entry(0).Text->SetText("input");
  m_document.List(TableAlarmText).Entry(0).Text->SetText("alarm");
  m_document.List(TableOutputText).Entry(0).Text->SetText("output");
  // No Options: nothing changes.
  EXPECT_EQ(Import("\r\n[Input Text]\r\n0001=new\r\n"), 2);
  EXPECT_EQ(m_document.List(TableInputText).Entry(0).Text->Text(), "input");
  // The update count stays at the one from New, so the list was not even opened for a change.
  EXPECT_EQ(m_document.List(TableInputText).Updates(), 1);
  // No Alarm Text: inputs read, the alarm list resized and emptied, the rest kept.
  EXPECT_EQ(Import(Options("40") + "[Input Text]\r\n0001=new\r\n[Output Text]\r\n0001=other\r\n"), 2);
  EXPECT_EQ(m_document.List(TableInputText).Entry(0).Text->Text(), "new");
  // The alarm list takes the input size of 40. It is resized and emptied before its section is
  // looked for, so a missing section leaves it empty.
  EXPECT_EQ(m_document.List(TableAlarmText).Count(), 40);
  EXPECT_EQ(m_document.List(TableAlarmText).Entry(0).Text->Text(), "");
  EXPECT_EQ(m_document.List(TableAlarmText).Entry(0).Cell, "");
  // The file does have an output section, but the load stopped at the missing one before it.
  EXPECT_EQ(m_document.List(TableOutputText).Entry(0).Text->Text(), "output");
  // Lists are resized one by one as the load reaches them. After the early end the input groups
  // still have 32 entries although the file asks for 40.
  EXPECT_EQ(m_document.List(TableInputGroup).Count(), 32);
}

TEST_F(TTransferTest, AnEmptyLineRepeatsThePreviousPair) {
  m_document.New();
  // The empty line after 0003 delivers "0003=three" once more, which just stores the same text
  // again. An empty line therefore does not end a section, and the pairs after it still count.
  ASSERT_EQ(Import(Options() + "\r\n[Input Text]\r\n0003=three\r\n\r\n0004=four\r\n\r\n\r\n[Alarm Text]\r\n"
                               "[Output Text]\r\n[Macro Text]\r\n[Input Group]\r\n\r\n0002=2\r\n\r\n[Output Group]\r\n"
                               "[Positions]\r\n"),
            0);
  EXPECT_EQ(m_document.List(TableInputText).Entry(2).Text->Text(), "three");
  EXPECT_EQ(m_document.List(TableInputText).Entry(3).Text->Text(), "four");
  EXPECT_TRUE(m_document.List(TableInputGroup).Entry(1).Group->SecondGroup);
  // The empty line straight after the header must not put the first entry into the second group.
  EXPECT_FALSE(m_document.List(TableInputGroup).Entry(0).Group->SecondGroup);
}

TEST_F(TTransferTest, AWindows1252FileLoadsItsCharacters) {
  m_document.New();
  // The literals are split after the hex escapes because a hex escape takes in as many hex digits
  // as follow: the d after \\xFC would become part of it.
  ASSERT_EQ(Import(Options() + "[Input Text]\r\n0001=\xC4" "ra \xB5\r\n0002=Tor S\xFC" "d\r\n[Alarm Text]\r\n"
                               "[Output Text]\r\n[Macro Text]\r\n[Input Group]\r\n[Output Group]\r\n[Positions]\r\n"),
            0);
  // Bytes that are not valid UTF-8 are read as Windows-1252 and stored as UTF-8, so the single
  // byte C4 becomes the two bytes of "Ä".
  EXPECT_EQ(m_document.List(TableInputText).Entry(0).Text->Text(), "Ära µ");
  EXPECT_EQ(m_document.List(TableInputText).Entry(1).Text->Text(), "Tor Süd");
  // A UTF-8 file keeps its text, and a file with LF lines reads as well.
  ASSERT_EQ(Import("\n[Options]\nInput Size=32\n[Input Text]\n0001=Ära\n[Alarm Text]\n[Output Text]\n[Macro Text]\n"
                   "[Input Group]\n[Output Group]\n[Positions]\n"),
            0);
  EXPECT_EQ(m_document.List(TableInputText).Entry(0).Text->Text(), "Ära");
}

TEST_F(TTransferTest, ATextTheModelRefusesEndsTheLoadWithInvalidData) {
  m_document.New();
  EXPECT_EQ(Import(Options() + "[Input Text]\r\n0001=ok\r\n0002=no#\r\n0003=later\r\n[Alarm Text]\r\n"), 13);
  // The text before the refused one stays and those after it are not read, so the list is left
  // partly filled.
  EXPECT_EQ(m_document.List(TableInputText).Entry(0).Text->Text(), "ok");
  EXPECT_EQ(m_document.List(TableInputText).Entry(1).Text->Text(), "");
  EXPECT_EQ(m_document.List(TableInputText).Entry(2).Text->Text(), "");
  // The list must leave its update state on the failing way out too; otherwise it would stay in
  // the middle of an update.
  EXPECT_FALSE(m_document.List(TableInputText).InUpdate());
  // The model takes 63 characters at most, the same limit as in the editor, and 64 give the same
  // code as a forbidden character.
  EXPECT_EQ(Import(Options() + "[Input Text]\r\n0001=" + std::string(64, 'x') + "\r\n"), 13);
}

TEST_F(TTransferTest, AFileThatCannotBeOpenedGivesItsErrorCode) {
  m_document.New();
  m_module.FileName = Path("missing.rkt");
  EXPECT_EQ(m_module.Load(), 2);
  // A file that cannot be opened leaves the lists as they were.
  EXPECT_EQ(m_document.List(TableInputText).Count(), 32);
  m_module.FileName = Path("no/such/folder.rkt");
  // Saving does not create missing folders, and the code is the same 2 as for a missing file.
  EXPECT_EQ(m_module.Save(), 2);
}

TEST_F(TTransferTest, AUtf16FileWithItsMarkLoadsAsItsUtf8Form) {
  m_document.New();
  const std::string utf8 = Options() + "[Input Text]\r\n0001=T\xC3\xBCr\r\n";
  ASSERT_EQ(Import(utf8), 2) << "the missing sections end the load after the input texts";
  const std::string expected = m_document.List(TableInputText).Entry(0).Text->Text();
  EXPECT_EQ(expected, "T\xC3\xBCr");
  // New clears the text of the first load, so the last check can only pass with what the UTF-16
  // form delivers.
  m_document.New();
  std::string utf16 = "\xFF\xFE";
  // The mark FF FE announces the low byte first, so each unit is written low byte and then high
  // byte.
  for (const char16_t unit : compat::Utf8ToUtf16(utf8)) {
    utf16 += static_cast<char>(unit & 0xFF);
    utf16 += static_cast<char>(unit >> 8);
  }
  EXPECT_EQ(Import(utf16), 2);
  EXPECT_EQ(m_document.List(TableInputText).Entry(0).Text->Text(), expected);
}

TEST_F(TTransferTest, ARefusedFileChangesNothingAndSaysWhy) {
  using std::string_literals::operator""s;
  const struct {
    const char* Name;
    std::string Bytes;
    int Code;
    std::string Why;
  } cases[] = {
      {"NUL", Options() + "[Input Text]\r\n0001=ok\r\n0002=a\0b\r\n"s, 13, "Line 7 holds a NUL character."},
      {"broken UTF-16", "\xFF\xFEx"s, 13, "The file is UTF-16 text with a broken character."},
      {"too large", Options() + std::string(kTextTableFileMaxBytes, ';'), 223, "The file is larger than 4 MB."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    m_document.New();
    m_document.List(TableInputText).Entry(0).Text->SetText("kept");
    m_document.InputSize = 64;
    EXPECT_EQ(Import(c.Bytes), c.Code);
    EXPECT_TRUE(m_module.StorageRefused);
    EXPECT_EQ(m_module.LastRefusal, c.Why);
    EXPECT_EQ(m_document.List(TableInputText).Entry(0).Text->Text(), "kept");
    EXPECT_EQ(m_document.InputSize, 64);
  }
  // The message gives the limit in whole megabytes, rounded down, so a limit of 4 bytes reads as 0
  // MB.
  EXPECT_EQ(TFileStorage::FromBytes("12345", 4)->OpenRefusal(), "The file is larger than 0 MB.");
}

TEST(FileStorage, ReadsPairsAsTheFileHasThem) {
  auto storage = TFileStorage::FromBytes("\r\n[A]\r\nk=v\r\n\r\n=x\r\nnoequals\r\n[B]\r\nb=1");
  std::string key = "before", value = "kept";
  // The name is given without brackets and without blanks around it. Only its case is ignored, so
  // " A" is not found and "a" is.
  EXPECT_EQ(storage->BeginReadSection("[a]"), 2);
  EXPECT_EQ(storage->BeginReadSection(" A"), 2);
  ASSERT_EQ(storage->BeginReadSection("a"), 0);
  EXPECT_EQ(storage->ReadNextKey(key, value), 0);
  EXPECT_EQ(key + "|" + value, "k|v");
  EXPECT_EQ(storage->ReadNextKey(key, value), 0);  // the empty line
  EXPECT_EQ(key + "|" + value, "k|v");
  // The line "=x" has no key, and its value is dropped along with it. The line without "=" that
  // follows gives the same empty pair, and both count as successful reads.
  EXPECT_EQ(storage->ReadNextKey(key, value), 0);
  EXPECT_EQ(key + "|" + value, "|");
  EXPECT_EQ(storage->ReadNextKey(key, value), 0);
  EXPECT_EQ(key + "|" + value, "|");
  EXPECT_EQ(storage->ReadNextKey(key, value), -1);  // "[B]"
  ASSERT_EQ(storage->BeginReadSection("B"), 0);
  EXPECT_EQ(storage->ReadNextKey(key, value), 0);
  EXPECT_EQ(key + "|" + value, "b|1");
  // The last line has no line end and is still read in full. After it each further call returns
  // -1, so a reading loop can rely on that as its end.
  EXPECT_EQ(storage->ReadNextKey(key, value), -1);
  EXPECT_EQ(storage->ReadNextKey(key, value), -1);
}

TEST(IOStorage, TheBaseClassRefusesEveryOperation) {
  TIOStorage storage(true, "x");
  std::string key, value;
  // The failure line is reached only when the call returns, so an operation that does nothing
  // fails the test just as one with the wrong text does.
  const auto expectAbstract = [](auto call) {
    try {
      call();
      ADD_FAILURE();
    } catch (const std::logic_error& error) {
      EXPECT_STREQ(error.what(), "Incorrect call to abstract method");
    }
  };
  expectAbstract([&] { storage.BeginWriteSection("S"); });
  expectAbstract([&] { storage.EndSection(); });
  expectAbstract([&] { storage.WriteKey("k", "v"); });
  expectAbstract([&] { storage.BeginReadSection("S"); });
  expectAbstract([&] { storage.ReadNextKey(key, value); });
}

TEST(TransferErrorCode, MapsErrnoToWindowsNumbers) {
  EXPECT_EQ(TransferErrorCode(ENOENT), 2);
  // Both errno values for a refused access map to the single Windows number 5.
  EXPECT_EQ(TransferErrorCode(EACCES), 5);
  EXPECT_EQ(TransferErrorCode(EPERM), 5);
  EXPECT_EQ(TransferErrorCode(ENOSPC), 112);
  // An errno of 0 means that no cause was recorded; it is reported as file not found and not as 0,
  // which would read as success.
  EXPECT_EQ(TransferErrorCode(0), 2);
  EXPECT_EQ(TransferErrorCode(EIO), 31);
  EXPECT_EQ(TransferErrorCode(EDOM), EDOM);  // no Windows number
}
