// The special conditions' files as outside input: the instance file in UTF-8
// and UTF-16, rows with a NUL, files too large for the conditions, the file
// name proposed from a template's name, and exports that fail midway.
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

#include "compat/file_util.h"
#include "compat/utf8.h"
#include "condition/TaviCondition.h"
#include "setup/logic/tests/special_conditions_fixture.h"

namespace {

// The process's peak resident size so far.
long PeakKilobytes() {
  rusage usage{};
  // Linux gives `ru_maxrss` in kilobytes. It is a high-water mark that doesn't fall when memory is
  // released, so a difference between two calls shows just the growth beyond the former peak.
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

using Rows = std::vector<std::vector<std::string>>;

// The template's header and instance rows as the engine reports them.
Rows TemplateRows(const std::string& name) {
  // Row 0 is the header, so the number of rows is the number of instances plus one. The engine
  // must make its calls before the query returns, since they fill this local variable.
  Rows rows;
  TaviConditionQueryTemplate(reinterpret_cast<uintptr_t>(&rows), name.c_str(),
                             [](uintptr_t user, int32_t n, const char* const* texts) {
                               reinterpret_cast<Rows*>(user)->emplace_back(texts, texts + n);
                             });
  return rows;
}

std::string Utf16(const std::string& utf8, bool bigEndian) {
  // The byte-order mark comes first and has to match the order of the bytes below. The euro sign,
  // U+20AC, becomes 20 AC in big-endian and AC 20 in little-endian form.
  std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (const char16_t unit : compat::Utf8ToUtf16(utf8)) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // Directory iteration has no defined order, so the names are sorted before they can be compared
  // with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

class SpecialConditionsFiles : public SpecialConditionsTest {
 protected:
  // Imports the file into "Door", replacing its instances; `error`: the box that follows.
  void ReplaceDoorInstances(const std::string& file, int filterIndex = 1, const std::string& error = {}) {
    Select(Template("Door"));
    dialogs.ExpectOpenFile(Path(file), filterIndex);
    // The question follows the file dialog, and No selects replacing. An error box, if one is
    // expected, is queued last because these callers expect it after the answer.
    dialogs.ExpectMessage("TaviSet", Text(11305), ModalResult::No);
    if (!error.empty()) dialogs.ExpectMessage("TaviSet", error, ModalResult::Ok);
    dialog->Execute("ActImportInstances");
  }
};

TEST_F(SpecialConditionsFiles, AUtf16InstanceFileWithItsMarkImportsAsItsUtf8Form) {
  // The quoted field "a;b" contains the separator and must stay one name. The letters outside
  // ASCII take two and three bytes in UTF-8 but one unit each in UTF-16.
  const std::string utf8 = "InstanceName;Cam;Zone\r\nT\xC3\xBCr;1;\xE2\x82\xAC\r\n\"a;b\";2;3\r\n";
  Open(kTwoTemplates);
  WriteFile("utf8.csv", utf8);
  ReplaceDoorInstances("utf8.csv", 3);
  // The UTF-8 import serves as the reference, and its own values are checked first, so two equally
  // wrong imports can't pass as equal.
  const Rows expected = TemplateRows("Door");
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(expected[1], (std::vector<std::string>{"T\xC3\xBCr", "1", "\xE2\x82\xAC"}));
  for (const bool bigEndian : {false, true}) {
    SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
    // Opening again puts the two original templates back, so each byte order starts from the same
    // instances and not from the previous import.
    Open(kTwoTemplates);
    WriteFile("utf16.csv", Utf16(utf8, bigEndian));
    ReplaceDoorInstances("utf16.csv", 3);
    EXPECT_EQ(TemplateRows("Door"), expected);
  }
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsFiles, ARowWithANulIsRefusedAndNamedTheOthersAreTaken) {
  using std::string_literals::operator""s;
  Open(kTwoTemplates);
  WriteFile("nul.csv", "InstanceName,Cam\r\nok,1\r\nbad\0cut,2\r\nlast,3\0\r\nend,4\r\n"s);
  ReplaceDoorInstances("nul.csv", 1,
                       "2 rows of the instance file were not imported:\nLine 3 holds a NUL character.\n"
                       "Line 4 holds a NUL character.");
  const Rows rows = TemplateRows("Door");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1][0], "ok");
  EXPECT_EQ(rows[2][0], "end");
  // A NUL in the header leaves nothing to read the rows by.
  WriteFile("header.csv", "Instance\0Name,Cam\r\nx,1\r\n"s);
  Select(Template("Door"));
  // No question is queued here, because an unreadable header ends the import before it asks. The
  // instances from the first file therefore stay.
  dialogs.ExpectOpenFile(Path("header.csv"));
  dialogs.ExpectMessage("TaviSet", "The instance file was not read.\nLine 1 holds a NUL character.", ModalResult::Ok);
  dialog->Execute("ActImportInstances");
  EXPECT_EQ(TemplateRows("Door").size(), 3u);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsFiles, AHundredMegabyteInstanceFileIsRefusedUnreadAndTheInstancesStay) {
  Open(kTwoTemplates);
  const std::string before = Model().ConditionText;
  {
    // The stream lives in its own block, so the text is written and the file closed before the
    // size is changed below.
    std::ofstream out(Path("huge.csv"), std::ios::binary);
    out << "InstanceName,Cam\r\nnew,1\r\n";
  }
  // Extends the file to 104,857,600 bytes with zeros behind two valid lines. Its beginning would
  // import, so the size alone has to refuse it.
  ASSERT_EQ(truncate(Path("huge.csv").c_str(), 100 << 20), 0);
  Select(Template("Door"));
  dialogs.ExpectOpenFile(Path("huge.csv"));
  dialogs.ExpectMessage("TaviSet", "The instance file was not read.\nThe file is larger than 10 MB.", ModalResult::Ok);
  const long peak_before = PeakKilobytes();
  dialog->Execute("ActImportInstances");
  EXPECT_EQ(Template("Door").Count(), 2);
  EXPECT_EQ(Model().ConditionText, before);
  const long peak = PeakKilobytes();
  // The bound of 50 MB is half the file: loading it whole would add about 100 MB to the peak.
  EXPECT_LT(peak - peak_before, 50 * 1024) << "the peak grew by kilobytes: the file was read";
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory counts in the peak
  // The absolute bound covers what the difference can miss: if the peak was already high before,
  // reading the file might not raise it at all.
  EXPECT_LT(peak, 100 * 1024) << "peak kilobytes";
#endif
  // Text of no known encoding is refused the same way.
  WriteFile("latin.csv", "InstanceName,Cam\r\nT\xFCr,1\r\n");
  dialogs.ExpectOpenFile(Path("latin.csv"));
  dialogs.ExpectMessage("TaviSet", "The instance file was not read.\nThe file is neither UTF-8 nor UTF-16 text.",
                        ModalResult::Ok);
  dialog->Execute("ActImportInstances");
  EXPECT_EQ(Model().ConditionText, before);
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsFiles, InstancesThatWouldPassTheXmlLimitAreUndoneWithTheTemplatesFormerOnes) {
  Open(kTwoTemplates);
  const std::string before = Model().ConditionText;
  // Every instance repeats the long parameter name: the conditions outgrow 10 MB.
  std::string file = "InstanceName," + std::string(400, 'P') + "\r\n";
  for (int n = 0; n < 30000; ++n) file += "i" + std::to_string(n) + ",x\r\n";
  ASSERT_LT(file.size(), TSpecialConditionsDlg::kMaxInstanceFileSize);
  WriteFile("wide.csv", file);
  ReplaceDoorInstances("wide.csv", 1, Text(11308));
  // The overflow shows only when the new instances have been taken in, so the stored text, the
  // tree and the engine must all return to the former state. The checks below cover the three in
  // turn.
  EXPECT_EQ(Model().ConditionText, before);
  ASSERT_EQ(Template("Door").Count(), 2);
  EXPECT_EQ(Template("Door").Child(0).Text, "back");
  EXPECT_EQ(TemplateRows("Door").size(), 3u) << "the engine holds the former set again";
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsFiles, ATemplateNameWithFolderPartsProposesAPlainFileName) {
  const std::string conditions =
      "<condition-list><condition name=\"../../x\"><instance-list/><start-by><true/></start-by><on-start/>"
      "<on-stop/></condition></condition-list>";
  Open(conditions);
  Select(Template("../../x"));
  // Cancelling is enough, as the proposed name is part of the request that was recorded when the
  // dialog opened.
  dialogs.ExpectOpenFile("");
  dialog->Execute("ActImportInstances");
  dialogs.ExpectSaveFile("");
  dialog->Execute("ActExportInstances");
  ASSERT_EQ(dialogs.FileDialogs().size(), 2u);
  EXPECT_EQ(dialogs.FileDialogs()[0].Request.FileName, "x");
  EXPECT_EQ(dialogs.FileDialogs()[1].Request.FileName, "x");
  // Slash and backslash both separate folders, so the last part is left, and the control
  // characters 01 and 7F are dropped from it. A last part of ".." gives an empty name.
  EXPECT_EQ(compat::PlainFileName("a\\b/..\\c\x01\x7F"), "c");
  EXPECT_EQ(compat::PlainFileName("/.."), "");
  EXPECT_EQ(dialogs.Problems(), "");
}

TEST_F(SpecialConditionsFiles, AnXmlFileInUtf16WithItsMarkImportsAsItsUtf8Twin) {
  const std::string utf8 =
      "<?xml version=\"1.0\"?>\r\n<condition-list><condition name=\"T\xC3\xBCr\"><instance-list>"
      "<instance name=\"\xE2\x82\xAC\"/></instance-list><start-by><true/></start-by><on-start/><on-stop/>"
      "</condition></condition-list>";
  const std::pair<const char*, std::string> files[] = {{"UTF-8", utf8},
                                                       {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8},
                                                       {"UTF-16 little-endian", Utf16(utf8, false)},
                                                       {"UTF-16 big-endian", Utf16(utf8, true)}};
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    Open(kTwoTemplates);
    WriteFile("conditions.xml", bytes);
    dialogs.ExpectOpenFile(Path("conditions.xml"));
    dialog->Click("BtImport");
    // The four files must store the same UTF-8 text, without a mark and with its line break kept.
    // The declaration names no encoding, so it suits each form.
    EXPECT_EQ(Model().ConditionText, utf8);
    ASSERT_EQ(Root().Count(), 1);
    EXPECT_EQ(Instance("T\xC3\xBCr", "\xE2\x82\xAC").Text, "\xE2\x82\xAC");
  }
  EXPECT_EQ(dialogs.Problems(), "");
}

// Both exports into a disk that fills up, a folder that refuses the file and a
// "folder" that is a file: one box names the file and the cause, a good file
// stays byte for byte, nothing is left beside it.
TEST_F(SpecialConditionsFiles, ExportsThatFailLeaveTheGoodFileByteIdenticalAndNoTemporaryFile) {
  Open(kTwoTemplates);
  const std::string good = "former file\r\n";
  WriteFile("good.xml", good);
  WriteFile("good.csv", good);
  WriteFile("plain", good);
  const struct {
    const char* Target;
    int Fault;  // injected after 10 bytes; 0: none
    const char* Cause;
  } cases[] = {{"good.xml", ENOSPC, "No space left on device"},
               {"good.xml", EACCES, "Permission denied"},
               {"plain/new.xml", 0, "Not a directory"},
               {"good.csv", ENOSPC, "No space left on device"},
               {"plain/new.csv", 0, "Not a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Target);
    // The target's extension decides which of the two exports runs, the instances of "Door" or the
    // whole condition list.
    const bool instances = std::string_view(c.Target).ends_with(".csv");
    // Set just before the export, after the good files have been written, so that it hits the
    // dialog's write and not the preparation.
    if (c.Fault != 0) compat::InjectReplaceFault(10, c.Fault);
    dialogs.ExpectSaveFile(Path(c.Target), 1);
    dialogs.ExpectMessage("TaviSet", "The file was not written.\n" + Path(c.Target) + ": " + c.Cause,
                          ModalResult::Ok);
    if (instances) {
      Select(Template("Door"));
      dialog->Execute("ActExportInstances");
    } else {
      dialog->Click("BtExport");
    }
    EXPECT_EQ(dialogs.Messages().back().Type, TMessageType::Error);
    EXPECT_EQ(ReadFile("good.xml"), good);
    EXPECT_EQ(ReadFile("good.csv"), good);
    // The complete list of names is compared, so a temporary file left in the folder under
    // whatever name would be noticed.
    EXPECT_EQ(FolderNames(folder), (std::vector<std::string>{"good.csv", "good.xml", "plain"}));
  }
  EXPECT_EQ(dialogs.Problems(), "");
}

}  // namespace
