// Holiday definition files: the exact bytes of an export, import with its
// version check, defaults, ranges and errors, the selection dialog over the
// files of the current directory, and replacing a file safely.
#include "setup/calendar/holiday_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/file_util.h"
#include "compat/tests/temp_dir.h"
#include "compat/utf8.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "setup/calendar/holiday_definitions_form.h"
#include "setup/calendar/tests/calendar_fixture.h"
#include "setup/calendar/tests/holidays_dialog.h"

namespace {

// The layout an export must match to the byte: CRLF line ends, the settings first, then a section
// per holiday in list order with its type and only the fields of that type.
const char kExample[] =
    "[Settings]\r\nDescription=Example\r\nVersion=65536\r\n[New Year]\r\nHolidayType=0\r\nFixedDay=1\r\n"
    "FixedMonth=1\r\n[Good Friday]\r\nHolidayType=1\r\nEasterOffset=-2\r\n";
const char kDescriptionCaption[] = "Description of holiday definitions";
// The box of an export that failed: the file and the cause.
std::string NotWritten(const std::string& path, const char* cause) {
  return "The holiday definition file could not be written.\n" + path + ": " + cause;
}

// Binary mode keeps line ends and NULs as given. The stream is a temporary, so the file is closed
// and complete when the function returns.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// A file that can't be opened gives an empty string and no failure, so compare the result with the
// expected text.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Changes into a folder for the test and back afterwards.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) {
    // With a null buffer glibc's getcwd allocates the result, which is copied into the member
    // before it is freed.
    char* former = getcwd(nullptr, 0);
    m_former = former;
    free(former);
    EXPECT_EQ(chdir(folder.c_str()), 0);
  }
  // The working directory belongs to the whole process, so it has to be put back for the tests
  // that follow. A guard local to a test body also runs this before the fixture's folder member is
  // destroyed.
  ~InFolder() { EXPECT_EQ(chdir(m_former.c_str()), 0); }

 private:
  std::string m_former;
};

class HolidayFiles : public testing::Test, public THolidaysDialogDriver {
 protected:
  compat::testing::TempDir folder;
  TTimeRanges model;
  TScriptedDialogServices dialogs;

  // Problems the scripted services have noted fail the test here, even if its body checks nothing
  // about the dialogs. Expectations must therefore be queued before the call that raises the box.
  void TearDown() override { EXPECT_EQ(dialogs.Problems(), ""); }
  void ExpectError(const std::string& text) { dialogs.ExpectMessage("TaviSet", text, ModalResult::Ok); }
  // Exports through the hidden button; error: the box that follows.
  void Export(const std::string& description, const std::string& path, const std::string& error = {}) {
    // Ctrl+Alt+E on the list goes ahead of the click, since the export button starts out hidden.
    // The queue below follows the order of the export: description, target file, then the error
    // box if one is due.
    int key = 'E', character = 0;
    form->Key("lvHolidays", key, character, ShiftCtrl | ShiftAlt);
    dialogs.ExpectInput(kDescriptionCaption, "Description:", description);
    dialogs.ExpectSaveFile(path);
    if (!error.empty()) ExpectError(error);
    form->Click("btnExportToHDF");
  }
  // One section after "Settings" with a version that reads.
  std::string Definitions(const std::string& sections) {
    // The file name is the same for each call, so a second call in one test overwrites the first
    // file. The lines end in LF alone, which import must take as well as CRLF.
    const std::string path = folder / "test.hdf";
    WriteFile(path, "[Settings]\nVersion=65536\n" + sections);
    return path;
  }
};

TEST_F(HolidayFiles, ExportWritesTheExampleByteForByteAndImportReadsItBack) {
  // No field is set beyond id and name, so the section in the file shows the defaults: type 0, day
  // 1, month 1.
  AddHoliday(model, 1, "New Year");
  THoliday* friday = AddHoliday(model, 2, "Good Friday");
  friday->HolidayType = HOLIDAY_EASTER;
  friday->EasterOffset = -2;
  OpenFor(model);
  const std::string path = folder / "example.hdf";
  Export("Example", path);
  EXPECT_EQ(ReadFile(path), kExample);
  ASSERT_EQ(dialogs.FileDialogs().size(), 1u);
  const TFileDialogRequest& request = dialogs.FileDialogs()[0].Request;
  EXPECT_EQ(request.Filter, "Holiday definition files (*.hdf)|*.hdf");
  EXPECT_EQ(request.DefaultExt, "hdf");
  EXPECT_EQ(request.FileName, "");
  // Both flags must be set; masking lets the request carry further options.
  EXPECT_EQ(request.Options & (FileOverwritePrompt | FilePathMustExist), FileOverwritePrompt | FilePathMustExist);
  EXPECT_EQ(dialogs.InputTexts(), std::vector<std::string>{""});
  // An export changes nothing in the list, so it must not mark the form as modified.
  EXPECT_FALSE(form->Modified());

  TTimeRanges empty;
  // The file carries no ids. Imported holidays draw theirs from this counter in file order, hence
  // 10 for New Year and 11 for Good Friday.
  empty.Holidays.NextID = 10;
  OpenFor(empty);
  form->ImportHolidayDefinitions(path);
  ASSERT_EQ(form->WorkingList().Count(), 2);
  const THoliday& year = *form->WorkingList().At(0);
  const THoliday& good = *form->WorkingList().At(1);
  EXPECT_EQ(year.HolidayID, 10);
  EXPECT_EQ(year.Name, "New Year");
  EXPECT_EQ(year.HolidayType, HOLIDAY_FIXED_DATE);
  EXPECT_EQ(year.FixedDay, 1);
  EXPECT_EQ(year.FixedMonth, 1);
  EXPECT_EQ(good.HolidayID, 11);
  EXPECT_EQ(good.Name, "Good Friday");
  EXPECT_EQ(good.EasterOffset, -2);
  // Easter Sunday 2025 is 20 April, and the offset of -2 leads to 18 April.
  EXPECT_TRUE(good.FallsOn(2025, 4, 18));
  // The captions are sorted by name, while the working list above keeps the order of the file.
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Good Friday", "New Year"}));
  EXPECT_TRUE(form->Modified());

  // On the second import both names are known. Each is reported in its own box and skipped, so the
  // count stays at 2.
  ExpectError("The holiday 'New Year' allready exists!");
  ExpectError("The holiday 'Good Friday' allready exists!");
  form->ImportHolidayDefinitions(path);
  EXPECT_EQ(form->WorkingList().Count(), 2);
}

TEST_F(HolidayFiles, EveryKindSurvivesExportAndImport) {
  // Mode 4 and month 5 differ from the reader's defaults of 0 and 1, so a lost key would show;
  // weekday 0 equals its default.
  THoliday* mothers = AddHoliday(model, 4, "Mothers day");
  mothers->HolidayType = HOLIDAY_FIXED_WEEKDAY;
  mothers->FixedWeekdayMode = 4;
  mothers->FixedWeekday = 0;
  mothers->FixedWeekdayMonth = 5;
  // All five fields of this kind differ from the defaults 1, 0, 1, 1 and 0, so a key that export
  // drops or import misses is noticed.
  THoliday* repentance = AddHoliday(model, 5, "Repentance");
  repentance->HolidayType = HOLIDAY_RELATIVE_WEEKDAY;
  repentance->RelativeWeekdayN = -2;
  repentance->RelativeWeekday = 3;
  repentance->RelativeWeekdayDay = 23;
  repentance->RelativeWeekdayMonth = 11;
  repentance->DayOffset = -7;
  OpenFor(model);
  const std::string path = folder / "kinds.hdf";
  Export("Kinds", path);
  TTimeRanges empty;
  OpenFor(empty);
  form->ImportHolidayDefinitions(path);
  ASSERT_EQ(form->WorkingList().Count(), 2);
  const THoliday& m = *form->WorkingList().At(0);
  EXPECT_EQ(m.Name, "Mothers day");
  EXPECT_EQ(m.HolidayType, HOLIDAY_FIXED_WEEKDAY);
  EXPECT_EQ(m.FixedWeekdayMode, 4);
  EXPECT_EQ(m.FixedWeekday, 0);
  EXPECT_EQ(m.FixedWeekdayMonth, 5);
  const THoliday& r = *form->WorkingList().At(1);
  EXPECT_EQ(r.RelativeWeekdayN, -2);
  EXPECT_EQ(r.RelativeWeekday, 3);
  EXPECT_EQ(r.RelativeWeekdayDay, 23);
  EXPECT_EQ(r.RelativeWeekdayMonth, 11);
  EXPECT_EQ(r.DayOffset, -7);
}

TEST_F(HolidayFiles, VersionsOutsideTheKnownRangeAreRefused) {
  struct TCase {
    const char* Settings;
    const char* Shown;  // the version in the message; none: accepted
  };
  // The cases sit on both sides of each limit: 1 and 65536 are accepted, while 0, -1 and 65537 are
  // refused. A missing version and one that is no number both count as 0. Blanks around the equals
  // sign and quotes around the value do no harm.
  const TCase cases[] = {
      {"Description=x\n", "0"},    {"Version=65537\n", "65537"}, {"Version=abc\n", "0"},
      {"Version=-1\n", "-1"},      {"Version=1\n", nullptr},     {"Version = \"65536\"\n", nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Settings);
    const std::string path = folder / "version.hdf";
    // The one valid holiday tells the outcomes apart: it arrives if the version is accepted, and a
    // refused file leaves the list empty.
    WriteFile(path, std::string("[Settings]\r\n") + c.Settings + "[Day]\r\nFixedDay=2\r\n");
    TTimeRanges empty;
    OpenFor(empty);
    if (c.Shown)
      ExpectError(std::string("The holiday definition file has the wrong version.\nVersion of the holiday "
                              "definition file: ") +
                  c.Shown + "\nExpected version: 65536");
    form->ImportHolidayDefinitions(path);
    EXPECT_EQ(form->WorkingList().Count(), c.Shown ? 0 : 1);
  }
  // A file that does not exist is treated like one without a version: the box reports version 0,
  // not a read error.
  TTimeRanges empty;
  OpenFor(empty);
  ExpectError("The holiday definition file has the wrong version.\nVersion of the holiday definition file: 0\n"
              "Expected version: 65536");
  form->ImportHolidayDefinitions(folder / "missing.hdf");
}

// A number outside its range is replaced by the field's default, not moved to the nearest limit:
// FixedDay=45 becomes 1, not 31, and EasterOffset=-100 becomes 0, not -80.
TEST_F(HolidayFiles, ValuesAreBroughtIntoTheirRanges) {
  struct TCase {
    const char* Section;
    int Type;
    std::vector<int> Values;  // the kind's fields in file order
  };
  // Zero and missing differ for RelativeWeekdayN: a written 0 stays 0, a missing key gives 1, and
  // -10 falls back to 1 too. FixedWeekdayMode=9 and HolidayType=7 are kept as they stand, and type
  // 7 still has its fixed date read, with +5 giving 5.
  const TCase cases[] = {
      {"FixedDay=45\nFixedMonth=13\n", 0, {1, 1}},
      {"FixedDay=31\nFixedMonth=12\n", 0, {31, 12}},
      {"HolidayType=1\nEasterOffset=-100\n", 1, {0}},
      {"HolidayType=1\nEasterOffset=-80\n", 1, {-80}},
      {"HolidayType=1\nEasterOffset=251\n", 1, {0}},
      {"HolidayType=2\nFixedWeekdayMode=9\nFixedWeekday=7\nFixedWeekdayMonth=0\n", 2, {9, 0, 1}},
      {"HolidayType=2\n", 2, {0, 0, 1}},
      {"HolidayType=3\nRelativeWeekdayN=0\n", 3, {0, 0, 1, 1, 0}},
      {"HolidayType=3\n", 3, {1, 0, 1, 1, 0}},
      {"HolidayType=3\nRelativeWeekdayN=-10\nRelativeWeekday=6\nRelativeWeekdayDay=32\nRelativeWeekdayMonth=2\n"
       "DayOffset=250\n",
       3,
       {1, 6, 1, 2, 250}},
      {"", 0, {1, 1}},
      {"HolidayType=7\nFixedDay=+5\nFixedMonth=3\n", 7, {5, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Section);
    TProfileFile file;
    file.Parse(std::string("[Day]\n") + c.Section);
    // The section is read directly, so no settings or version are needed here; the version check
    // is part of the form's import.
    const std::optional<THoliday> holiday = ReadHolidaySection(file, "Day");
    ASSERT_TRUE(holiday);
    EXPECT_EQ(holiday->HolidayType, c.Type);
    std::vector<int> values;
    // Only the fields of the case's own type are compared. A type other than 1, 2 or 3 takes the
    // default branch and is compared by its fixed date.
    switch (c.Type) {
      case 1: values = {holiday->EasterOffset}; break;
      case 2: values = {holiday->FixedWeekdayMode, holiday->FixedWeekday, holiday->FixedWeekdayMonth}; break;
      case 3:
        values = {holiday->RelativeWeekdayN, holiday->RelativeWeekday, holiday->RelativeWeekdayDay,
                  holiday->RelativeWeekdayMonth, holiday->DayOffset};
        break;
      default: values = {holiday->FixedDay, holiday->FixedMonth}; break;
    }
    EXPECT_EQ(values, c.Values);
  }
}

TEST_F(HolidayFiles, AValueThatIsNoNumberSkipsOnlyItsSection) {
  // An empty value is an error, unlike a missing key, which takes the default. 99999999999 does
  // not fit 32 bits, so it counts as no number and is not replaced by 0 as an out-of-range 251
  // would be.
  const std::string path = Definitions(
      "[Bad day]\nFixedDay=abc\n[Empty]\nFixedDay=\n[Huge]\nHolidayType=1\nEasterOffset=99999999999\n"
      "[Good day]\nFixedDay=3\n[Bad type]\nHolidayType=x1\n");
  OpenFor(model);
  // The boxes come in file order. Four failures are few enough for a box each, and the good
  // section between them is still imported.
  for (const char* name : {"Bad day", "Empty", "Huge", "Bad type"})
    ExpectError(std::string("The holiday '") + name + "' has a wrong format!");
  form->ImportHolidayDefinitions(path);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Good day"});
}

TEST_F(HolidayFiles, ManyBadSectionsGiveOneBoxThatCountsThemAndNamesTheFirstFive) {
  std::string sections = "[Good day]\nFixedDay=3\n";
  for (int n = 1; n <= 2000; ++n) sections += "[Bad " + std::to_string(n) + "]\nFixedDay=x\n";
  const std::string path = Definitions(sections);
  OpenFor(model);
  // Above five failures a single box replaces the separate ones: the total, the first five
  // messages, then a line of dots for the rest.
  std::string text = "2000 holidays of the file were not imported:";
  for (int n = 1; n <= 5; ++n) text += "\nThe holiday 'Bad " + std::to_string(n) + "' has a wrong format!";
  ExpectError(text + "\n...");
  form->ImportHolidayDefinitions(path);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Good day"});
  EXPECT_TRUE(form->Modified());
  // Known names and wrong formats count together; five still get a box each.
  TTimeRanges listed;
  // Names are compared without regard to case, so this entry blocks "Good day" from the file, and
  // the message uses the file's spelling. With the four wrong formats below that makes five
  // failures, the most that still get separate boxes.
  AddHoliday(listed, 1, "GOOD DAY");
  OpenFor(listed);
  ExpectError("The holiday 'Good day' allready exists!");
  for (int n = 1; n <= 4; ++n) ExpectError("The holiday 'Bad " + std::to_string(n) + "' has a wrong format!");
  form->ImportHolidayDefinitions(Definitions("[Good day]\n[Bad 1]\nFixedDay=x\n[Bad 2]\nFixedDay=x\n"
                                             "[Bad 3]\nFixedDay=x\n[Bad 4]\nFixedDay=x\n[Next day]\n"));
  EXPECT_EQ(Captions(), (std::vector<std::string>{"GOOD DAY", "Next day"}));
}

// Each refusal replaces the version box with its own cause, and the form stays unmodified because
// nothing reached the list.
TEST_F(HolidayFiles, AFileThatIsNotReadSaysWhyAndImportsNothing) {
  using std::string_literals::operator""s;
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::string Why;
  };
  // The semicolons alone fill the limit, so the lines before them push the file over it. The byte
  // F6 cannot occur in UTF-8. The last case is a big-endian mark, a "[" and the high surrogate
  // D800 with no partner; its s suffix keeps the NUL bytes, at which a plain literal would end.
  const TCase cases[] = {
      {"larger than the limit", "[Settings]\nVersion=65536\n[Day]\n" + std::string(HOLIDAY_FILE_MAX_BYTES, ';'),
       "The file is larger than 1 MB."},
      {"Windows-1252", "[Settings]\nVersion=65536\n[K\xF6nig]\n", "The file is neither UTF-8 nor UTF-16 text."},
      {"broken UTF-16", "\xFE\xFF\0[\xD8\0"s, "The file is UTF-16 text with a broken character."},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = folder / "refused.hdf";
    WriteFile(path, c.Bytes);
    TTimeRanges empty;
    OpenFor(empty);
    ExpectError("The holiday definition file was not read.\n" + c.Why);
    form->ImportHolidayDefinitions(path);
    EXPECT_EQ(form->WorkingList().Count(), 0);
    EXPECT_FALSE(form->Modified());
  }
}

TEST_F(HolidayFiles, AUtf16FileWithItsMarkImportsAsItsUtf8Form) {
  const std::string utf8 = "[Settings]\r\nVersion=65536\r\n[Heilige Drei K\xC3\xB6nige]\r\nFixedDay=6\r\n";
  // FE FF marks big-endian UTF-16, so the loop writes the high byte of each unit first. The o with
  // umlaut, C3 B6 in UTF-8, becomes the unit 00F6 and must come back as C3 B6.
  std::string bytes = "\xFE\xFF";
  for (const char16_t unit : compat::Utf8ToUtf16(utf8)) {
    bytes += static_cast<char>(unit >> 8);
    bytes += static_cast<char>(unit & 0xFF);
  }
  WriteFile(folder / "be.hdf", bytes);
  OpenFor(model);
  form->ImportHolidayDefinitions(folder / "be.hdf");
  ASSERT_EQ(Captions(), std::vector<std::string>{"Heilige Drei K\xC3\xB6nige"});
  EXPECT_EQ(form->WorkingList().At(0)->FixedDay, 6);
}

TEST_F(HolidayFiles, ASectionNamedWithANulIsOfWrongFormatAndNamedSo) {
  using std::string_literals::operator""s;
  OpenFor(model);
  // The NUL is shown as U+2400, the bytes E2 90 80, so the name isn't cut off in the box. The
  // literal is split after \x80 because the d of "day" is a hex digit and would be read as part of
  // the escape.
  ExpectError("The holiday 'Bad\xE2\x90\x80" "day' has a wrong format!");
  // The s suffix gives the string its full length; without it the text would end at the NUL, after
  // "[Bad".
  form->ImportHolidayDefinitions(Definitions("[Bad\0day]\nFixedDay=2\n[Good day]\n"s));
  EXPECT_EQ(Captions(), std::vector<std::string>{"Good day"});
}

TEST_F(HolidayFiles, NamesAreCutAndASettingsHolidayGoesIntoTheSettings) {
  const std::string longName(70, 'x');
  OpenFor(model);
  // The name of 70 characters is cut to 63. The section with an empty name is passed over without
  // a box, so only one holiday arrives.
  form->ImportHolidayDefinitions(Definitions("[" + longName + "]\nFixedDay=4\n[]\nFixedDay=5\n"));
  ASSERT_EQ(form->WorkingList().Count(), 1);
  EXPECT_EQ(form->WorkingList().At(0)->Name, std::string(63, 'x'));

  TTimeRanges withSettings;
  // Section names ignore case, so this holiday's keys land in the one [Settings] section, behind
  // description and version. Import reads that section as settings only, which is why just "Other"
  // comes back.
  AddHoliday(withSettings, 1, "sEtTiNgS")->FixedDay = 6;
  AddHoliday(withSettings, 2, "Other");
  OpenFor(withSettings);
  const std::string path = folder / "settings.hdf";
  Export("Mixed", path);
  EXPECT_EQ(ReadFile(path),
            "[Settings]\r\nDescription=Mixed\r\nVersion=65536\r\nHolidayType=0\r\nFixedDay=6\r\nFixedMonth=1\r\n"
            "[Other]\r\nHolidayType=0\r\nFixedDay=1\r\nFixedMonth=1\r\n");
  TTimeRanges empty;
  OpenFor(empty);
  form->ImportHolidayDefinitions(path);
  EXPECT_EQ(Captions(), std::vector<std::string>{"Other"});
}

TEST_F(HolidayFiles, ExportReplacesWholeFilesAndReportsFailures) {
  AddHoliday(model, 1, "New Year");
  OpenFor(model);
  const std::string path = folder / "old.hdf";
  // The old file is longer than the new one and has a section of its own, so both an overwrite in
  // place and a merge of keys would leave traces.
  WriteFile(path, std::string(5000, ';') + "\n[Kept]\nFixedDay=9\n");
  Export("New", path);
  EXPECT_EQ(ReadFile(path),
            "[Settings]\r\nDescription=New\r\nVersion=65536\r\n[New Year]\r\nHolidayType=0\r\nFixedDay=1\r\n"
            "FixedMonth=1\r\n");

  // A folder that takes no new file: the old one stays as it was.
  const std::string locked = folder / "locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
  const std::string target = locked + "/old.hdf";
  WriteFile(target, "old");
  ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
  // Root may write in spite of the mode bits. The export would then succeed, so the check runs
  // only where the folder really refuses.
  if (access(locked.c_str(), W_OK) != 0) {
    Export("New", target, NotWritten(target, "Permission denied"));
    EXPECT_EQ(ReadFile(target), "old");
  }
  // Write permission has to return, or the file inside could not be deleted with the folder.
  chmod(locked.c_str(), 0755);
  // The target's name taken by a folder with content: the rename fails, the
  // folder stays.
  const std::string taken = folder / "taken.hdf";
  ASSERT_EQ(mkdir(taken.c_str(), 0755), 0);
  WriteFile(taken + "/inside", "kept");
  Export("New", taken, NotWritten(taken, "Is a directory"));
  EXPECT_EQ(ReadFile(taken + "/inside"), "kept");
  const std::string nowhere = folder / "no/such/folder.hdf";
  Export("New", nowhere, NotWritten(nowhere, "No such file or directory"));
  // ls -A counts hidden names too. The three entries are old.hdf, locked and taken.hdf; one more
  // would be a leftover of a failed export.
  EXPECT_EQ(system(("test $(ls -A '" + folder.path() + "' | wc -l) -eq 3").c_str()), 0)
      << "a temporary file was left behind";

  // A disk that fills up while the file is written: the old file stays byte for byte, nothing beside it.
  const std::string good = folder / "good.hdf";
  WriteFile(good, kExample);
  // The fault is set right before the export so that it hits this replacement. ENOSPC is the error
  // whose text the box has to show.
  compat::InjectReplaceFault(20, ENOSPC);
  Export("New", good, NotWritten(good, "No space left on device"));
  EXPECT_EQ(ReadFile(good), kExample);
  // The count is now four, as good.hdf has joined the three entries from before.
  EXPECT_EQ(system(("test $(ls -A '" + folder.path() + "' | wc -l) -eq 4").c_str()), 0)
      << "a temporary file was left behind";

  TTimeRanges empty;
  OpenFor(empty);
  int key = 'E', character = 0;
  form->Key("lvHolidays", key, character, ShiftCtrl | ShiftAlt);
  // With an empty list the box comes at once; neither the description nor a file is asked for.
  ExpectError("There are no holiday definitions to export!");
  form->Click("btnExportToHDF");

  OpenFor(model);
  // The newly opened form needs the key again, but once is enough for both clicks below.
  form->Key("lvHolidays", key = 'E', character, ShiftCtrl | ShiftAlt);
  // No description means the prompt was cancelled. No save dialog is queued, so the export has to
  // stop there.
  dialogs.ExpectInput(kDescriptionCaption, "Description:", std::nullopt);
  form->Click("btnExportToHDF");
  dialogs.ExpectInput(kDescriptionCaption, "Description:", "x");
  dialogs.ExpectSaveFile("");
  form->Click("btnExportToHDF");
}

TEST_F(HolidayFiles, TheSelectionListsDefinitionFilesOfTheCurrentDirectory) {
  InFolder here(folder.path());
  {
    // Without any definition file the dialog still opens, but OK is disabled and Cancel is the way
    // out.
    dialogs.ExpectModal("TSelectHolidayDefinitionsForm", [](TFormPresenter& f) {
      EXPECT_EQ(f.Form().Get<TListViewState>("lbHolidayDefinitions").Count(), 0);
      EXPECT_FALSE(f.Form().Get<TButtonState>("btnOK").Enabled);
      f.Click("btnCancel");
    });
    // Cancelling also clears the caller's path, so an earlier choice can't be taken for a new one.
    std::string path = "stale";
    EXPECT_FALSE(SelectHolidayDefinitionFile(path));
    EXPECT_EQ(path, "");
  }
  WriteFile(folder / "b.hdf", "[Settings]\nDescription=Germany\nVersion=65536\n");
  // The extension, the section and the key are all matched without regard to case, and the quotes
  // are removed from the description.
  WriteFile(folder / "a.HDF", "[settings]\ndescription = \"Austria\"\n");
  WriteFile(folder / "c.hdf", "[Settings]\r\nDescription=Germany\r\n");
  // A file without a description stays in the list with an empty caption, and so does the next
  // one, which is over the size limit. They are the two empty captions that sort first.
  WriteFile(folder / "none.hdf", "[Other]\n");
  WriteFile(folder / "big.hdf", "[Settings]\nDescription=Big\n" + std::string(HOLIDAY_FILE_MAX_BYTES, ';'));
  // Another extension keeps a file out of the list, and a folder is left out even if its name ends
  // in .hdf.
  WriteFile(folder / "other.txt", "[Settings]\nDescription=Text\n");
  ASSERT_EQ(mkdir((folder / "dir.hdf").c_str(), 0755), 0);
  std::vector<std::string> captions;
  std::vector<std::string> paths;
  dialogs.ExpectModal("TSelectHolidayDefinitionsForm", [&](TFormPresenter& f) {
    auto& list = f.Form().Get<TListViewState>("lbHolidayDefinitions");
    for (int i = 0; i < list.Count(); ++i) {
      captions.push_back(list.Item(i).Caption);
      // Data points to the path behind the caption. It is copied because the checks run after the
      // dialog has closed.
      paths.push_back(*static_cast<const std::string*>(list.Item(i).Data));
    }
    EXPECT_TRUE(f.Form().Get<TButtonState>("btnOK").Enabled);
    // Row 2 is the first with a caption, Austria, after the two empty ones. The double click alone
    // confirms it, without OK.
    f.SelectItem("lbHolidayDefinitions", 2);
    f.DoubleClick("lbHolidayDefinitions", 2);
  });
  std::string path;
  EXPECT_TRUE(SelectHolidayDefinitionFile(path));
  EXPECT_EQ(captions, (std::vector<std::string>{"", "", "Austria", "Germany", "Germany"}));
  EXPECT_EQ(path, folder / "a.HDF");
  // rfind with position 0 tests only the start, so this demands full paths that stay valid when
  // the current directory changes.
  for (const std::string& p : paths) EXPECT_EQ(p.rfind(folder.path() + "/", 0), 0u) << p;
}

TEST_F(HolidayFiles, AddStandardHolidaysImportsTheChosenFile) {
  InFolder here(folder.path());
  WriteFile(folder / "example.hdf", kExample);
  OpenFor(model);
  // OK is clicked with no row selected first, so the dialog must offer the only file as its choice
  // on opening.
  dialogs.ExpectModal("TSelectHolidayDefinitionsForm", [](TFormPresenter& f) { f.Click("btnOK"); });
  form->Click("btnAddStandardHolidays");
  EXPECT_EQ(Captions(), (std::vector<std::string>{"Good Friday", "New Year"}));
  // After Cancel no import may run; a second one would raise two boxes about known names, and none
  // are queued.
  dialogs.ExpectModal("TSelectHolidayDefinitionsForm", ModalResult::Cancel);
  form->Click("btnAddStandardHolidays");
  EXPECT_EQ(Captions().size(), 2u);
}

TEST(HolidayFileNumbers, OnlyDecimalInt32WithAnOptionalSign) {
  EXPECT_EQ(ProfileNumber("0"), 0);
  EXPECT_EQ(ProfileNumber("-2"), -2);
  EXPECT_EQ(ProfileNumber("+7"), 7);
  EXPECT_EQ(ProfileNumber("2147483647"), 2147483647);
  // INT32_MIN stands here because 2147483648 is too large for an int literal, even with a minus in
  // front.
  EXPECT_EQ(ProfileNumber("-2147483648"), INT32_MIN);
  // The whole text has to be the number: a leading blank or trailing letter is refused, not
  // skipped, and so is a value one past either limit. The result is then empty, not 0, so an error
  // can be told from a real zero.
  for (const char* text : {"", "-", "+", "2147483648", "-2147483649", "1x", "0x10", " 1", "1.5", "--1"})
    EXPECT_FALSE(ProfileNumber(text)) << text;
}

}  // namespace
