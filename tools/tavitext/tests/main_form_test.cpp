// The main window headless: the document commands against a registry of the
// test's own, the page switching, the send preselection, the edit actions
// and the print choice.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/file_util.h"
#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "tools/tavitext/about_form.h"
#include "tools/tavitext/io_progress_form.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/non_visuals.h"
#include "tools/tavitext/position_text.h"
#include "tools/tavitext/print_form.h"
#include "tools/tavitext/tavitext_forms.h"
#include "dialogs/common/regional_settings.h"

using namespace tavitext;

namespace {

// The process's peak resident size so far.
long PeakKilobytes() {
  // Linux gives ru_maxrss in kilobytes. The value never falls, so the difference of two calls
  // shows only growth beyond the earlier peak.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Open, New and Exit ask the same question, so its wording is kept in one place for the tests that
// expect it.
const char* kSaveQuestion = "The settings have changed. Do you want to save the settings before you continue?";

// The send dialog as the main window sees it: its choices, the answer of its
// showing, and whether its connection was released.
class TRecordingSendDialog : public ISendDialog, public ISendProgress {
 public:
  // Hands out the stored choice itself, not a copy: what the main window preselects lands in
  // State, and a test can set State beforehand to see what the window leaves alone.
  TSendDialogChoice& Choice() override { return State; }
  // The copy into Preselected must come before OnShow. It holds what the main window put into the
  // dialog, while OnShow then plays the user and may change the same State.
  int ShowModal() override {
    ++Shown;
    Preselected = State;
    if (OnShow) OnShow(State);
    return Answer;
  }
  // A bare count, so that a test can compare it with the number of showings, cancelled ones
  // included.
  void ReleaseConnection() override { ++Released; }
  // Keeps a copy of each request, so the size of Runs is the number of sends started and the
  // values can be checked after the command has returned.
  void Run(const TSendRequest& request) override { Runs.push_back(request); }

  // Lives through all showings of one dialog object, so a choice made in one send is still there
  // when the next one preselects.
  TSendDialogChoice State;
  TSendDialogChoice Preselected;
  // May be empty; the dialog then answers with the preselection untouched.
  std::function<void(TSendDialogChoice&)> OnShow;
  int Answer = ModalResult::Ok;
  int Shown = 0;
  int Released = 0;
  std::vector<TSendRequest> Runs;
};

class MainFormTest : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, not of this list. The directory must
  // exist before its path goes into the environment variable, and the variable must be set before
  // the program is built.
  MainFormTest() : m_registry("HALCYRA_REGISTRY", m_dir / "registry") {}

  TMainForm& Form() { return m_program.MainForm(); }
  TTextTableDocument& Document() { return m_program.Context.Document; }

  // The progress dialog runs its transfer; loads are counted.
  void ExpectTransfer(bool load) {
    // Only queues the expectation; the function runs when the command shows the form. The call
    // therefore belongs before Execute, and two calls in a row expect two transfers in that order,
    // such as a save and then a load.
    m_dialogs.ExpectModal("TIOProgressForm", [this, load](TFormPresenter& form) {
      EXPECT_EQ(static_cast<TIOProgressForm&>(form).LoadMode, load);
      // The timer event starts the transfer, so LoadMode is checked before it. The count
      // afterwards asks only for the direction: a load that ends in an error message is counted
      // too.
      form.Timer("Timer");
      if (static_cast<TIOProgressForm&>(form).LoadMode) ++m_loads;
    });
  }
  void NewSettings() {
    Form().Execute("ActNew");
    // An ASSERT in a helper ends the helper only. The calling test goes on with its next line even
    // if no settings were opened.
    ASSERT_TRUE(Document().SettingsOpen);
  }
  // The user clicks a navigation button, as the host reports it.
  bool PressButton(int page) {
    // The page number is the index into the button names, so the order of kNavigationButtons has
    // to follow the page constants.
    const char* name = TMainForm::kNavigationButtons[static_cast<size_t>(page)];
    auto& button = Form().Form().Get<TOutlookButtonState>(name);
    // A disabled button keeps its state and reports nothing, as a click on it would; the false
    // result lets a test check for that.
    if (!Form().Form().IsUsable(name)) return false;
    // A check button toggles, while a plain one ends up down whatever it was before: with Check
    // false and Down already true it stays true.
    button.Down = button.Check ? !button.Down : true;
    // The new state has to be in place before the change is reported, since the call passes only
    // the button's name.
    return Form().Change(name);
  }
  std::vector<std::string> Captions(const char* list) {
    std::vector<std::string> captions;
    const auto& view = Form().Form().Get<TListViewState>(list);
    for (int i = 0; i < view.Count(); ++i) captions.push_back(view.Item(i).Caption);
    return captions;
  }
  // Reads one string from a section of the working copy. The two failures come back as different
  // marker texts, so a failed comparison shows whether the section or only the value was missing.
  std::string RegistryValue(const std::string& section, const std::string& name) {
    compat::RegistryKey key;
    // The section is a subkey of the program's key: "Options" opens kRegistryKey followed by
    // \Options.
    if (compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, std::string(kRegistryKey) + "\\" + section,
                                  &key) != compat::RegistryStatus::kOk)
      return "<no key>";
    std::string value;
    if (key.ReadString(name, &value) != compat::RegistryStatus::kOk) return "<no value>";
    return value;
  }
  // Looks only for the program's top key, which is enough to tell whether a working copy was ever
  // saved.
  bool KeyExists() {
    compat::RegistryKey key;
    return compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine, kRegistryKey, &key) ==
           compat::RegistryStatus::kOk;
  }

  // The order of these members matters. Destruction runs backwards, so the program goes first,
  // then the scripted dialogs, then the environment setting, and the directory last.
  compat::testing::TempDir m_dir;
  compat::testing::ScopedEnv m_registry;
  TScriptedDialogServices m_dialogs;
  TTaviTextProgram m_program;
  // Counts load transfers only, so a test can tell an Open that read the registry from one that
  // only saved.
  int m_loads = 0;
};

TEST_F(MainFormTest, StartsOnTheStartPageWithOnlyTheAlwaysPresentCommands) {
  const TFormState& f = Form().Form();
  EXPECT_EQ(f.Get<TPageControlState>("PageControl1").ActivePage, kPageStart);
  EXPECT_FALSE(f.Get<TPageControlState>("PageControl1").ShowTabs);
  EXPECT_EQ(f.Get<TLabelState>("StartHint").Caption, "No settings opened. Select the file menu to open the settings.");
  // The start page is not one of the navigation pages, so the page control has an active page
  // while CurrentPage is -1.
  EXPECT_EQ(Form().CurrentPage(), -1);
  EXPECT_FALSE(Document().SettingsOpen);
  EXPECT_FALSE(Document().Modified);
  // These four need open settings to work on; the four in the next line must work without any, as
  // they open settings or leave the program.
  for (const char* name : {"ActSave", "ActExport", "ActSend", "ActPrint"}) EXPECT_FALSE(f.IsUsable(name)) << name;
  for (const char* name : {"ActNew", "ActOpen", "ActImport", "ActExit"}) EXPECT_TRUE(f.IsUsable(name)) << name;
  EXPECT_FALSE(f.IsUsable("ViewInput"));
  EXPECT_FALSE(f.IsUsable("OptionsChangeSize"));
  EXPECT_FALSE(f.IsUsable("GroupsButton"));
  EXPECT_TRUE(f.Get<TRadioButtonState>("ShowInputGroups").Checked);
  // The seven position rows have fixed names, so they are there before any settings are opened.
  EXPECT_EQ(Captions("PositionList"), (std::vector<std::string>{"Input text", "Alarm text", "Output text",
                                                                 "Macro text", "Date", "Time", "Free Text"}));
  EXPECT_EQ(m_program.Context.PrintCopies, 1);
  // No dialog was scripted in this test, so starting the program must not show one.
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(MainFormTest, NewGivesCaptionsFromOneAndSelectsEveryFirstEntry) {
  NewSettings();
  // Macro captions have three digits and the other tables four. Both count from one, so index 41
  // carries "042".
  std::vector<std::string> macros = Captions("CustomList");
  ASSERT_EQ(macros.size(), 100u);
  EXPECT_EQ(macros.front(), "001");
  EXPECT_EQ(macros[41], "042");
  EXPECT_EQ(macros.back(), "100");
  for (const char* list : {"InputList", "AlarmList", "OutputList", "InputGroupList", "OutputGroupList"}) {
    std::vector<std::string> captions = Captions(list);
    ASSERT_EQ(captions.size(), 32u) << list;
    EXPECT_EQ(captions.front(), "0001") << list;
    EXPECT_EQ(captions.back(), "0032") << list;
    // Compares addresses: the selected item has to be row 0 itself, not merely a row with equal
    // content.
    EXPECT_EQ(Form().Form().Get<TListViewState>(list).Selected(), &Form().Form().Get<TListViewState>(list).Item(0));
  }
  // Row six stands for the rest. New inputs start in a numbered group and new outputs in a
  // lettered one.
  EXPECT_EQ(Form().Form().Get<TListViewState>("InputGroupList").Item(5).SubItems, std::vector<std::string>{"Input group 1"});
  EXPECT_EQ(Form().Form().Get<TListViewState>("OutputGroupList").Item(5).SubItems, std::vector<std::string>{"Output group A"});
  EXPECT_EQ(Form().CurrentPage(), kPageInputTexts);
  EXPECT_EQ(Form().Form().Get<TPageControlState>("PageControl1").ActivePage, kPageInputTexts);
  EXPECT_EQ(Form().Form().ActiveControl, "InputList");
  EXPECT_TRUE(Form().Form().Get<TMenuItemState>("ViewInput").Checked);
  EXPECT_TRUE(Form().Form().IsUsable("ActSave"));
  // Filling the tables with defaults is no change by the user, so a New or Exit right after this
  // would not ask to save.
  EXPECT_FALSE(Document().Modified);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(MainFormTest, DefaultPositionsDescribeTheFirstCombinationAndSwitchTheOthersOff) {
  NewSettings();
  // The seventh entry keeps what it had.
  TTextPosition& free = Document().Positions()[6].Entry.Position(2);
  free.Active = true;
  free.LineNo = 3;
  // Switched on beforehand, because otherwise the OFF in the fourth column would prove nothing
  // about the defaults switching it off.
  Document().Positions()[4].Entry.Position(3).Active = true;
  Form().SetDefaultPositions();
  const auto& list = Form().Form().Get<TListViewState>("PositionList");
  // One column for each of the four combinations: the defaults describe the first and switch the
  // other three off.
  EXPECT_EQ(list.Item(4).SubItems, (std::vector<std::string>{"Bottom1st; Left", "OFF", "OFF", "OFF"}));
  EXPECT_EQ(list.Item(0).SubItems[0], "Top1st; Left");
  EXPECT_EQ(list.Item(1).SubItems[0], "Top2nd; Left");
  // The output text is the exception among the first six rows: its first combination is off as
  // well.
  EXPECT_EQ(list.Item(2).SubItems[0], "OFF");
  EXPECT_EQ(list.Item(3).SubItems[0], "Bottom2nd; Left");
  EXPECT_EQ(list.Item(5).SubItems[0], "Bottom1st; Right");
  EXPECT_EQ(list.Item(6).SubItems[2], "Top3rd; Left");
  EXPECT_TRUE(Document().Positions()[6].Entry.Position(2).Active);
  // Inactive ones keep their line and alignment.
  EXPECT_EQ(Document().Positions()[4].Entry.Position(3).LineNo, 1);
}

TEST(DescribePosition, InactiveIsOffAndOtherLinesAreInvalid) {
  struct TCase {
    bool Active;
    int Line;
    int Vertical;
    int Horizontal;
    const char* Text;
  } cases[] = {
      {false, 3, 1, 2, "OFF"},           {true, 4, 0, 1, "Top4th; Centered"}, {true, 3, 1, 2, "Bottom3rd; Right"},
      {true, 7, 0, 0, "Topinvalid; Left"}, {true, 0, 2, 0, "Bottominvalid; Left"}, {true, 1, 0, 5, "Top1st; "},
  };
  for (const TCase& c : cases) {
    TTextPosition position;
    position.Active = c.Active;
    position.LineNo = c.Line;
    position.VerticalAlign = static_cast<uint8_t>(c.Vertical);
    position.HorizontalAlign = static_cast<uint8_t>(c.Horizontal);
    EXPECT_EQ(DescribePosition(position), c.Text);
  }
}

TEST_F(MainFormTest, FirstOpenWithoutTheKeyMakesSavesAndReadsBackTheDefaultWorkingCopy) {
  ASSERT_FALSE(KeyExists());
  // Without the key Open first saves the defaults and then loads what it saved, so the save has to
  // be queued before the load.
  ExpectTransfer(false);
  ExpectTransfer(true);
  Form().Execute("ActOpen");
  EXPECT_EQ(m_dialogs.Problems(), "");
  EXPECT_EQ(m_loads, 1);
  EXPECT_TRUE(KeyExists());
  EXPECT_EQ(RegistryValue("Options", "Input Size"), "32");
  EXPECT_EQ(RegistryValue("Options", "Video Loss"), "Video loss on input %I");
  // Alignments are stored as words, not numbers, and the value name joins the entry, the
  // combination and the field.
  EXPECT_EQ(RegistryValue("Positions", "Date I1OA VerticalAlign"), "bottom");
  EXPECT_EQ(Captions("CustomList").back(), "100");
  // The settings were just read from the working copy, so the two agree and nothing is left to
  // save.
  EXPECT_FALSE(Document().Modified);
  EXPECT_TRUE(Document().SettingsOpen);
  EXPECT_EQ(Form().CurrentPage(), kPageInputTexts);
  EXPECT_EQ(Form().Form().ActiveControl, "InputList");
}

TEST_F(MainFormTest, OpenReadsTheWorkingCopyThatIsThere) {
  ExpectTransfer(false);
  ExpectTransfer(true);
  Form().Execute("ActOpen");
  // Another program's change of the working copy comes in with the next Open.
  {
    // The block ends the key's lifetime before the next Open reads the same section.
    compat::RegistryKey key;
    ASSERT_EQ(compat::RegistryKey::Open(compat::RegistryHive::kLocalMachine,
                                        std::string(kRegistryKey) + "\\Input Text", &key),
              compat::RegistryStatus::kOk);
    ASSERT_EQ(key.WriteString("0003", "Gate"), compat::RegistryStatus::kOk);
  }
  // Only a load this time: the key exists, so no defaults are written, and nothing was modified,
  // so no question comes first.
  ExpectTransfer(true);
  Form().Execute("ActOpen");
  EXPECT_EQ(m_dialogs.Problems(), "");
  EXPECT_EQ(Form().Form().Get<TListViewState>("InputList").Item(2).SubItems, std::vector<std::string>{"Gate"});
}

TEST_F(MainFormTest, OpenWithChangesAnsweredYesSavesThemAndKeepsThemOnScreen) {
  NewSettings();
  // Text is what a save writes. The cell is set along with it so that the list shows the same
  // word.
  Document().List(TableInputText).Entry(0).Text->SetText("Lobby");
  Document().List(TableInputText).Entry(0).Cell = "Lobby";
  // The entry was changed directly in the document and not through a page, so the flag that makes
  // Open ask is set by hand.
  Document().Modified = true;
  Form().ShowTable(TableInputText);
  m_dialogs.ExpectMessage("", kSaveQuestion, ModalResult::Yes);
  // Only a save is queued. After Yes the screen and the working copy hold the same settings, so
  // Open does not load them again, and m_loads stays 0.
  ExpectTransfer(false);
  Form().Execute("ActOpen");
  EXPECT_EQ(m_dialogs.Problems(), "");
  EXPECT_EQ(m_loads, 0);
  EXPECT_EQ(RegistryValue("Input Text", "0001"), "Lobby");
  EXPECT_EQ(Form().Form().Get<TListViewState>("InputList").Item(0).SubItems, std::vector<std::string>{"Lobby"});
  EXPECT_FALSE(Document().Modified);
  EXPECT_EQ(Form().CurrentPage(), kPageInputTexts);
}

TEST_F(MainFormTest, OpenWithChangesAnsweredCancelNeitherSavesNorLoads) {
  // The first Open leaves clean settings and one counted load. After the cancelled second one the
  // count must still be 1.
  ExpectTransfer(false);
  ExpectTransfer(true);
  Form().Execute("ActOpen");
  Document().Modified = true;
  m_dialogs.ExpectMessage("", kSaveQuestion, ModalResult::Cancel);
  Form().Execute("ActOpen");
  EXPECT_EQ(m_dialogs.Problems(), "");
  EXPECT_EQ(m_loads, 1);
  // Cancel must not clear the flag, or the next command would drop the changes without asking.
  EXPECT_TRUE(Document().Modified);
}

TEST_F(MainFormTest, ImportedSettingsAreModifiedAndClosingAsksWithCancelKeepingTheWindow) {
  // A file as an export of other settings writes it.
  const std::string file = m_dir / "other.rkt";
  {
    // A second document with its own TIOModule writes the file, so neither the main window nor the
    // registry is involved.
    TTextTableDocument other;
    other.New();
    other.List(TableOutputText).Entry(1).Text->SetText("Yard");
    other.List(TableOutputText).Entry(1).Cell = "Yard";
    TIOModule module(other);
    module.FileName = file;
    // Save returns 0 when it succeeds, otherwise the error code.
    ASSERT_EQ(module.Save(), 0);
  }
  // The window has to be shown first; otherwise IsShowing could not tell a refused Exit from one
  // that closed it.
  m_dialogs.ShowForm(Form());
  m_dialogs.ExpectOpenFile(file);
  ExpectTransfer(true);
  Form().Execute("ActImport");
  ASSERT_EQ(m_dialogs.FileDialogs().size(), 1u);
  const TFileDialogRequest& asked = m_dialogs.FileDialogs()[0].Request;
  EXPECT_EQ(asked.Title, "Import TaviText settings");
  EXPECT_EQ(asked.Filter, "TaviText files (*.rkt)|*.rkt|All files (*.*)|*.*");
  EXPECT_EQ(asked.DefaultExt, "rkt");
  // Options is a set of bits, so only the one of interest is tested.
  EXPECT_TRUE(asked.Options & FileMustExist);
  // Unlike Open, an import counts as a change: the working copy does not hold these settings yet.
  EXPECT_TRUE(Document().Modified);
  EXPECT_TRUE(Document().SettingsOpen);
  EXPECT_EQ(Form().Form().Get<TListViewState>("OutputList").Item(1).SubItems, std::vector<std::string>{"Yard"});

  m_dialogs.ExpectMessage("", kSaveQuestion, ModalResult::Cancel);
  Form().Execute("ActExit");
  EXPECT_TRUE(Form().IsShowing());
  m_dialogs.ExpectMessage("", kSaveQuestion, ModalResult::No);
  Form().Execute("ActExit");
  EXPECT_FALSE(Form().IsShowing());
  // Neither the import nor the answer No writes to the registry, so the key was never made.
  EXPECT_FALSE(KeyExists());
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(MainFormTest, AHundredMegabyteImportIsRefusedUnreadAndChangesNothing) {
  NewSettings();
  Document().List(TableInputText).Entry(0).Text->SetText("Door");
  Document().List(TableInputText).Entry(0).Cell = "Door";
  // A clean document keeps the save question away and makes a flag set by the refused import
  // visible.
  Document().Modified = false;
  const std::string file = m_dir / "huge.rkt";
  {
    // The file begins like a proper one, so its size and not its first bytes is the reason for the
    // refusal. The block closes the stream before the file is lengthened.
    std::ofstream out(file, std::ios::binary);
    out << "\r\n[Options]\r\nInput Size=32\r\n\r\n[Input Text]\r\n0001=";
  }
  // truncate makes the file longer here: 100 << 20 is 104857600 bytes, and the added part reads as
  // zeros without the test having to write it.
  ASSERT_EQ(truncate(file.c_str(), 100 << 20), 0);
  m_dialogs.ExpectOpenFile(file);
  ExpectTransfer(true);
  m_dialogs.ExpectMessage("",
                          "An error occured during data transfer. The error code is: 223\n"
                          "The file is larger than 4 MB.",
                          ModalResult::Ok);
  // Taken right before the import, so memory used by earlier tests in the same process does not
  // count as growth.
  const long peak_before = PeakKilobytes();
  Form().Execute("ActImport");
  EXPECT_EQ(Document().List(TableInputText).Entry(0).Text->Text(), "Door");
  EXPECT_FALSE(Document().Modified) << "a refused file changes nothing";
  const long peak = PeakKilobytes();
  // The limit is 51200 kilobytes. Holding the whole file would add about 102400, so the check
  // fails clearly if it is read into memory.
  EXPECT_LT(peak - peak_before, 50 * 1024) << "the peak grew by kilobytes: the file was read";
#ifndef __SANITIZE_ADDRESS__  // the sanitizer's shadow memory counts in the peak
  EXPECT_LT(peak, 100 * 1024) << "peak kilobytes";
#endif
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// A disk that fills up, a folder that refuses the file and a "folder" that is
// a file: one message with the code, the file and the cause; the good file
// stays byte for byte and nothing is left beside it.
TEST_F(MainFormTest, AnExportThatFailsLeavesTheGoodFileByteIdenticalAndNoTemporaryFile) {
  NewSettings();
  // Its Input Size of 64 differs from the 32 of new settings, so even a started overwrite would
  // show in the comparison.
  const std::string good = "\r\n[Options]\r\nInput Size=64\r\n";
  std::ofstream(m_dir / "good.rkt", std::ios::binary) << good;
  // A plain file that the third case uses as a folder, which makes the system itself report the
  // error without an injected fault.
  std::ofstream(m_dir / "plain", std::ios::binary) << good;
  const struct {
    const char* Target;
    int Fault;  // injected after 100 bytes; 0: none
    const char* Code;
    const char* Cause;
  } cases[] = {{"good.rkt", ENOSPC, "112", "No space left on device"},
               {"good.rkt", EACCES, "5", "Permission denied"},
               {"plain/new.rkt", 0, "3", "Not a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Target);
    const std::string file = m_dir / c.Target;
    // Set right before the export it is meant for. The fault strikes after 100 bytes, so part of
    // the new content has been written when it fails.
    if (c.Fault != 0) compat::InjectReplaceFault(100, c.Fault);
    m_dialogs.ExpectSaveFile(file);
    ExpectTransfer(false);
    m_dialogs.ExpectMessage("",
                            std::string("An error occured during data transfer. The error code is: ") + c.Code + "\n" +
                                file + ": " + c.Cause,
                            ModalResult::Ok);
    Form().Execute("ActExport");
    // Read after every case, also the third, which aims at another path and must not touch this
    // file either.
    std::ifstream in(m_dir / "good.rkt", std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), good);
    std::vector<std::string> names;
    // The registry's own entry is left out. Anything else beyond the two files made above would be
    // a leftover of the failed export.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path()))
      if (entry.path().filename() != "registry") names.push_back(entry.path().filename());
    // A directory iterator gives the names in no fixed order, so they are sorted before the
    // comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"good.rkt", "plain"}));
  }
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// An import takes a file whole or not at all: one that fails at any point
// leaves the settings byte for byte as they were and says why.
TEST_F(MainFormTest, AnImportThatFailsAnywhereLeavesTheSettingsByteIdenticalAndSaysWhy) {
  // A good file, as an export of other settings writes it.
  std::string file;
  {
    TTextTableDocument other;
    other.New();
    // The bytes C3 BC are one letter in UTF-8, which gives the cases below something to break. The
    // escape ends before the r, as that is no hex digit.
    other.List(TableInputText).Entry(1).Text->SetText("T\xC3\xBCr");
    other.List(TableMacroText).Entry(0).Text->SetText("Gate");
    other.List(TableOutputGroup).Entry(3).Group->SecondGroup = true;
    TIOModule module(other);
    module.FileName = m_dir / "other.rkt";
    ASSERT_EQ(module.Save(), 0);
    std::ifstream in(module.FileName, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    file = bytes.str();
  }
  // Changes the first place where the text occurs and leaves the good file as it is. The text must
  // occur: otherwise find returns npos and replace throws.
  const auto replaced = [&file](const std::string& from, const std::string& to) {
    std::string bytes = file;
    bytes.replace(bytes.find(from), from.size(), to);
    return bytes;
  };
  // Each row spoils the good file in one way. The truncated one ends four characters into the
  // heading, at "[Mac", so the section counts as missing. A lone FC byte is no valid UTF-8, with
  // or without the mark in front. Of the sizes only the 5000 inputs are out of range, but the
  // message names both numbers.
  const struct {
    const char* Name;
    std::string Bytes;
    const char* Code;
    std::string Why;
  } cases[] = {
      {"truncated", file.substr(0, file.find("[Macro Text]") + 4), "2", "The section [Macro Text] is missing."},
      {"invalid UTF-8", replaced("T\xC3\xBCr", "T\xC3\xBCr \xFC"), "13",
       "The file is UTF-8 text with a broken character."},
      {"invalid UTF-8 after its mark", "\xEF\xBB\xBF" + replaced("T\xC3\xBCr", "T\xFCr"), "13",
       "The file is UTF-8 text with a broken character."},
      {"a text the matrix cannot show", replaced("0002=T\xC3\xBCr", "0002=no#"), "13",
       "[Input Text] 0002=no#: The text contains at least one invalid character."},
      {"a line number that is no number", replaced("Input I1OA LineNo=1", "Input I1OA LineNo=x"), "13",
       "[Positions] Input I1OA LineNo=x: the line number is no number."},
      {"sizes beyond the lists", replaced("Input Size=32", "Input Size=5000"), "13",
       "The sizes 5000 inputs and 32 outputs are beyond 1 to 4096 inputs and 1 to 1024 outputs."},
  };

  NewSettings();
  Document().List(TableInputText).Entry(0).Text->SetText("Door");
  Document().List(TableInputText).Entry(0).Cell = "Door";
  // A group and a position are changed besides the text, so the comparison also catches an import
  // that damages only those tables.
  Document().List(TableInputGroup).Entry(2).Group->SecondGroup = true;
  Document().Positions()[0].Entry.Position(0).LineNo = 2;
  Document().Modified = false;
  // Writes the document through a module of its own, without the window's dialogs. Comparing the
  // bytes thus compares all that a file holds of the settings.
  const auto exported = [this] {
    TIOModule module(Document());
    module.FileName = m_dir / "settings.rkt";
    EXPECT_EQ(module.Save(), 0);
    std::ifstream in(module.FileName, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  };
  // Collects the cells of the input list, since a failed import could leave the document whole and
  // still redraw the list.
  const auto shown = [this] {
    std::vector<std::string> cells;
    const auto& view = Form().Form().Get<TListViewState>("InputList");
    for (int i = 0; i < view.Count(); ++i)
      for (const std::string& cell : view.Item(i).SubItems) cells.push_back(cell);
    return cells;
  };
  // Taken once before the loop, so damage done by one case also shows in those after it.
  const std::string before = exported();
  const std::vector<std::string> shownBefore = shown();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The unnamed stream is destroyed at the end of the statement, so the bytes are in the file
    // before the import opens it.
    std::ofstream(m_dir / "import.rkt", std::ios::binary | std::ios::trunc) << c.Bytes;
    m_dialogs.ExpectOpenFile(m_dir / "import.rkt");
    ExpectTransfer(true);
    m_dialogs.ExpectMessage("", std::string("An error occured during data transfer. The error code is: ") + c.Code +
                                    "\n" + c.Why,
                            ModalResult::Ok);
    Form().Execute("ActImport");
    EXPECT_EQ(exported(), before);
    EXPECT_FALSE(Document().Modified);
    EXPECT_EQ(shown(), shownBefore);
  }
  // The good file itself is taken.
  std::ofstream(m_dir / "import.rkt", std::ios::binary | std::ios::trunc) << file;
  m_dialogs.ExpectOpenFile(m_dir / "import.rkt");
  ExpectTransfer(true);
  Form().Execute("ActImport");
  // Loading and saving again gives the same bytes, so the import lost nothing, and the "Door" from
  // before is gone with the rest.
  EXPECT_EQ(exported(), file);
  EXPECT_TRUE(Document().Modified);
  EXPECT_EQ(Form().Form().Get<TListViewState>("InputList").Item(1).SubItems, std::vector<std::string>{"T\xC3\xBCr"});
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(MainFormTest, NewAfterChangesAsksAndCancelKeepsThem) {
  NewSettings();
  Document().List(TableMacroText).Entry(6).Text->SetText("Gate");
  Document().Modified = true;
  m_dialogs.ExpectMessage("", kSaveQuestion, ModalResult::Cancel);
  Form().Execute("ActNew");
  EXPECT_EQ(Document().List(TableMacroText).Entry(6).Text->Text(), "Gate");
  // No transfer is queued for either answer: No drops the changes and starts afresh without saving
  // them.
  m_dialogs.ExpectMessage("", kSaveQuestion, ModalResult::No);
  Form().Execute("ActNew");
  EXPECT_EQ(Document().List(TableMacroText).Entry(6).Text->Text(), "");
  EXPECT_FALSE(Document().Modified);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(MainFormTest, ExportWritesTheChosenFileAndLeavesModifiedAsItWas) {
  NewSettings();
  // An export is a copy and not a save to the working copy, so it asks nothing and must leave the
  // flag set.
  Document().Modified = true;
  const std::string file = m_dir / "out.rkt";
  m_dialogs.ExpectSaveFile(file);
  ExpectTransfer(false);
  Form().Execute("ActExport");
  EXPECT_EQ(m_dialogs.FileDialogs().at(0).Request.Title, "Export TaviText settings");
  EXPECT_TRUE(m_dialogs.FileDialogs().at(0).Request.Options & FileOverwritePrompt);
  EXPECT_TRUE(Document().Modified);
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // rfind with position 0 can match only at the start, so the result 0 means that the file begins
  // with this text.
  EXPECT_EQ(bytes.str().rfind("\r\n[Options]\r\nInput Size=32\r\nOutput Size=32\r\n", 0), 0u);
  // A cancelled dialog writes nothing.
  m_dialogs.ExpectSaveFile("");
  Form().Execute("ActExport");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(MainFormTest, PageButtonsAndViewItemsSwitchPagesTogether) {
  EXPECT_FALSE(PressButton(kPageGroups));  // the bar is disabled without settings
  NewSettings();
  ASSERT_TRUE(PressButton(kPageGroups));
  EXPECT_EQ(Form().CurrentPage(), kPageGroups);
  EXPECT_EQ(Form().Form().Get<TPageControlState>("PageControl1").ActivePage, kPageGroups);
  // The window releases the button of the page it leaves; PressButton changes only the one that
  // was clicked.
  EXPECT_FALSE(Form().Form().Get<TOutlookButtonState>("InputButton").Down);
  EXPECT_TRUE(Form().Form().Get<TMenuItemState>("ViewGroups").Checked);
  EXPECT_FALSE(Form().Form().Get<TMenuItemState>("ViewInput").Checked);
  // A second click keeps the plain button down and shows the page again.
  ASSERT_TRUE(PressButton(kPageGroups));
  EXPECT_EQ(Form().CurrentPage(), kPageGroups);
  // The other direction: a menu item has to move the buttons along, just as a button moves the
  // menu's check marks.
  ASSERT_TRUE(Form().Click("ViewPositions"));
  EXPECT_EQ(Form().CurrentPage(), kPagePositions);
  EXPECT_FALSE(Form().Form().Get<TOutlookButtonState>("GroupsButton").Down);
  EXPECT_TRUE(Form().Form().Get<TOutlookButtonState>("PositionButton").Down);
  EXPECT_TRUE(Form().Form().Get<TMenuItemState>("ViewPositions").Checked);
  EXPECT_FALSE(Form().Form().Get<TMenuItemState>("ViewGroups").Checked);
}

TEST_F(MainFormTest, GroupPageSendPreselectsOnlyTheGroupsAndFileSendAllTablesKeepingTheClock) {
  TRecordingSendDialog send;
  // One object plays both the dialog and the progress, so the choice and the run it leads to can
  // be checked side by side.
  m_program.Context.SendDialog = &send;
  m_program.Context.SendProgress = &send;
  NewSettings();
  send.State.SetClock = true;
  // All boxes start ticked, so the false ones below show that the page's send button clears them
  // and does not merely tick its own.
  send.State.Boxes.fill(true);
  ASSERT_TRUE(PressButton(kPageGroups));
  ASSERT_TRUE(Form().Click("GroupSendButton"));
  EXPECT_FALSE(send.Preselected.SendAll);
  // The fifth box belongs to the groups page and the sixth, checked further down, to the positions
  // page.
  EXPECT_EQ(send.Preselected.Boxes, (std::array<bool, kSendBoxes>{false, false, false, false, true, false, false}));
  EXPECT_TRUE(send.Preselected.SetClock);

  // Turned off by hand to show that the preselection leaves the clock alone in both states.
  send.State.SetClock = false;
  ASSERT_TRUE(Form().Execute("ActSend"));
  EXPECT_TRUE(send.Preselected.SendAll);
  EXPECT_EQ(send.Preselected.Boxes, (std::array<bool, kSendBoxes>{true, true, true, true, true, true, true}));
  EXPECT_FALSE(send.Preselected.SetClock);
  ASSERT_TRUE(PressButton(kPagePositions));
  ASSERT_TRUE(Form().Click("PositionSendButton"));
  EXPECT_EQ(send.Preselected.Boxes, (std::array<bool, kSendBoxes>{false, false, false, false, false, true, false}));
  EXPECT_EQ(send.Released, 3);
  EXPECT_EQ(send.Runs.size(), 3u);
}

TEST_F(MainFormTest, SendHandsTheDialogsValuesOnWithTheSpeedIndexOneToSevenAsItIs) {
  TRecordingSendDialog send;
  m_program.Context.SendDialog = &send;
  m_program.Context.SendProgress = &send;
  NewSettings();
  const struct {
    // Indexes 1 to 7 go on unchanged, and those outside become 0: -1, 0 and 8 are all sent as 0.
    int Index;
    int Sent;
  } speeds[] = {{-1, 0}, {0, 0}, {1, 1}, {4, 4}, {7, 7}, {8, 0}};
  for (const auto& speed : speeds) {
    // Replaced in each round, so the function uses the captured row only while that row is the
    // current one. The boxes stay as preselected, so there is something to send.
    send.OnShow = [&](TSendDialogChoice& choice) {
      choice.SpeedIndex = speed.Index;
      choice.PortName = "COM2";
      choice.SetClock = true;
      choice.ClockDate = {2024, 2, 29};
      choice.ClockTime = {23, 59, 7, 0};
      choice.HandshakeDisabled = true;
      choice.InterfaceName = "Matrix";
    };
    ASSERT_TRUE(Form().Execute("ActSend"));
    ASSERT_FALSE(send.Runs.empty());
    EXPECT_EQ(send.Runs.back().SpeedIndex, speed.Sent) << speed.Index;
  }
  // The other values are the same in every round, so looking at the last request is enough.
  const TSendRequest& last = send.Runs.back();
  EXPECT_EQ(last.PortName, "COM2");
  EXPECT_TRUE(last.SetClock);
  EXPECT_EQ(last.ClockDate, (TDateValue{2024, 2, 29}));
  EXPECT_EQ(last.ClockTime, (TTimeValue{23, 59, 7, 0}));
  EXPECT_TRUE(last.HandshakeDisabled);
  EXPECT_EQ(last.InterfaceName, "Matrix");
}

TEST_F(MainFormTest, NothingChosenOrCancelShowsNoProgressAndStillReleasesTheConnection) {
  TRecordingSendDialog send;
  m_program.Context.SendDialog = &send;
  m_program.Context.SendProgress = &send;
  NewSettings();
  send.OnShow = [](TSendDialogChoice& choice) {
    choice.Boxes.fill(false);
    choice.SetClock = false;
  };
  // Execute reports that the command ran, not that something was sent; that shows only in Runs.
  ASSERT_TRUE(Form().Execute("ActSend"));
  EXPECT_TRUE(send.Runs.empty());
  EXPECT_EQ(send.Released, 1);
  // The clock alone is something to send.
  send.OnShow = [](TSendDialogChoice& choice) {
    choice.Boxes.fill(false);
    choice.SetClock = true;
  };
  ASSERT_TRUE(Form().Execute("ActSend"));
  EXPECT_EQ(send.Runs.size(), 1u);
  // Without OnShow the preselected boxes stay ticked, so only the Cancel answer can be what stops
  // the run.
  send.OnShow = nullptr;
  send.Answer = ModalResult::Cancel;
  ASSERT_TRUE(Form().Execute("ActSend"));
  EXPECT_EQ(send.Runs.size(), 1u);
  // Three showings and three releases, but only one run: the connection is given back however the
  // dialog ends.
  EXPECT_EQ(send.Released, 3);
}

TEST_F(MainFormTest, EditActionsRunTheCommandOfTheTextPageShownAndNothingElsewhere) {
  std::vector<std::string> ran;
  // Only the first four pages hold texts and have commands of their own; groups and positions have
  // none.
  for (int page = 0; page < 4; ++page) {
    // Each function keeps its own copy of the tag, as this string ends with the round, while the
    // shared list is captured by reference.
    const std::string tag = std::to_string(page);
    TTextPageCommands& commands = Form().TextPages[static_cast<size_t>(page)];
    commands.Paste = [&ran, tag] { ran.push_back("paste " + tag); };
    commands.Copy = [&ran, tag] { ran.push_back("copy " + tag); };
    commands.Cut = [&ran, tag] { ran.push_back("cut " + tag); };
    commands.SelectAll = [&ran, tag] { ran.push_back("select all " + tag); };
    commands.UpdatePopup = [&ran, tag] { ran.push_back("update " + tag); };
  }
  NewSettings();
  // Opening the settings shows the first text page, which may already have run its update.
  ran.clear();
  for (int page : {kPageGroups, kPagePositions}) {
    ASSERT_TRUE(PressButton(page));
    for (const char* action : {"EditPaste1", "EditCopy1", "EditCut1", "EditSelectAll1"}) Form().Execute(action);
  }
  // The message after << is evaluated only if the check fails, and then the list has a first
  // element.
  EXPECT_TRUE(ran.empty()) << ran.front();
  ASSERT_TRUE(PressButton(2));
  // Switching to the page can itself run commands, so the record starts anew before the two edit
  // actions.
  ran.clear();
  Form().Execute("EditPaste1");
  Form().Execute("EditSelectAll1");
  // Each edit action is followed by the page's update, so the popup menu fits the new state of the
  // text.
  EXPECT_EQ(ran, (std::vector<std::string>{"paste 2", "update 2", "select all 2", "update 2"}));
  const TActionState& paste = Form().Form().Get<TActionState>("EditPaste1");
  EXPECT_EQ(paste.Caption, "&Paste");
  EXPECT_EQ(paste.ShortCut, "Ctrl+V");
  EXPECT_EQ(Form().Form().Get<TActionState>("EditSelectAll1").ShortCut, "Ctrl+A");
  EXPECT_EQ(Form().Form().Get<TActionState>("EditCut1").Caption, "Cu&t");
}

TEST_F(MainFormTest, AboutShowsTheAboutBox) {
  NewSettings();
  m_dialogs.ExpectModal("TAboutForm", ModalResult::Ok);
  ASSERT_TRUE(Form().Click("HelpAbout"));
  EXPECT_EQ(m_dialogs.Problems(), "");
  EXPECT_EQ(m_program.Context.About->Form().Caption, "About TaviText");
  EXPECT_EQ(m_program.Context.About->Form().Get<TLabelState>("VersionLabel").Caption, "Version 6.0.1.5");
  // The same button is both default and cancel, so Enter and Escape alike close the box.
  EXPECT_EQ(m_program.Context.About->Form().DefaultButton, "Button1");
  EXPECT_EQ(m_program.Context.About->Form().CancelButton, "Button1");
}

TEST_F(MainFormTest, FilePrintShowsThePrintChoiceAndPrintsOnlyAfterOk) {
  int printed = 0;
  // Takes the place of the real print job, so the test counts starts without a canvas.
  m_program.Context.PrintCommand = [&] { ++printed; };
  NewSettings();
  m_dialogs.ExpectModal("TPrintForm", [](TFormPresenter& form) {
    ASSERT_TRUE(form.Click("PrintSelected"));
    // The input box is the one ticked after choosing the selection, so this click leaves none.
    ASSERT_TRUE(form.Click("InputCheck"));
    ASSERT_TRUE(form.Click("OKButton"));  // nothing chosen: as Cancel
  });
  ASSERT_TRUE(Form().Execute("ActPrint"));
  EXPECT_EQ(printed, 0);
  // The form keeps its choice from one showing to the next.
  m_dialogs.ExpectModal("TPrintForm", [](TFormPresenter& form) {
    EXPECT_TRUE(form.Form().Get<TRadioButtonState>("PrintSelected").Checked);
    ASSERT_TRUE(form.Click("PrintAll"));
    ASSERT_TRUE(form.Click("OKButton"));
  });
  // The toolbar button leads to the same print choice as the menu command.
  ASSERT_TRUE(Form().Click("ToolPrint"));
  EXPECT_EQ(printed, 1);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(MainFormTest, PrintChoiceFollowingWithoutABoxIsCancelAndTheCopiesStay) {
  TPrintForm& print = *m_program.Context.Print;
  const TFormState& f = print.Form();
  // While everything is to be printed the boxes show as ticked but cannot be changed.
  for (const char* box : TPrintForm::kBoxes) {
    EXPECT_TRUE(f.Get<TCheckBoxState>(box).Checked()) << box;
    EXPECT_FALSE(f.Get<TCheckBoxState>(box).Enabled) << box;
  }
  m_dialogs.ExpectModal("TPrintForm", [](TFormPresenter& form) {
    ASSERT_TRUE(form.Click("PrintSelected"));
    EXPECT_TRUE(form.Form().Get<TCheckBoxState>("InputCheck").Checked());
    EXPECT_FALSE(form.Form().Get<TCheckBoxState>("Special").Checked());
    EXPECT_TRUE(form.Form().Get<TCheckBoxState>("Special").Enabled);
    ASSERT_TRUE(form.Click("InputCheck"));
    ASSERT_TRUE(form.Click("OKButton"));
  });
  // The OK button was clicked, yet the result is Cancel, so the caller need not look for an empty
  // choice itself.
  EXPECT_EQ(m_dialogs.ShowModal(print), ModalResult::Cancel);
  m_dialogs.ExpectModal("TPrintForm", [](TFormPresenter& form) {
    // The form still stands on the selection with no box ticked, so this one click makes the
    // choice valid.
    ASSERT_TRUE(form.Click("MacroCheck"));
    ASSERT_TRUE(form.Click("OKButton"));
  });
  EXPECT_EQ(m_dialogs.ShowModal(print), ModalResult::Ok);
  m_dialogs.ExpectModal("TPrintForm", [](TFormPresenter& form) {
    ASSERT_TRUE(form.Click("PrintAll"));
    ASSERT_TRUE(form.Click("OKButton"));
  });
  EXPECT_EQ(m_dialogs.ShowModal(print), ModalResult::Ok);

  // The printer dialog's copies stay for the next commands; a cancelled one changes nothing.
  m_dialogs.ExpectModal("TPrintForm", [](TFormPresenter& form) { ASSERT_TRUE(form.Click("PrinterButton")); form.Close(); });
  // Queued after the print form but before ShowModal, since the printer dialog opens from within
  // the form.
  m_dialogs.ExpectPrintDialog(3);
  m_dialogs.ShowModal(print);
  EXPECT_EQ(m_program.Context.PrintCopies, 3);
  m_dialogs.ExpectModal("TPrintForm", [](TFormPresenter& form) { ASSERT_TRUE(form.Click("PrinterButton")); form.Close(); });
  // Zero copies plays the cancelled printer dialog.
  m_dialogs.ExpectPrintDialog(0);
  m_dialogs.ShowModal(print);
  EXPECT_EQ(m_program.Context.PrintCopies, 3);
  // The copies each printer dialog was opened with: 1 at the start, then the 3 chosen the first
  // time.
  EXPECT_EQ(m_dialogs.PrintDialogs(), (std::vector<int>{1, 3}));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(MainFormTest, MacroChooserFocusesItsListOnActivation) {
  auto* chooser = m_program.Forms.Find("TMakrolist");
  ASSERT_NE(chooser, nullptr);
  EXPECT_EQ(chooser->Form().Caption, "Choose Macro text");
  EXPECT_EQ(chooser->Form().Get<TComboBoxState>("ComboBox1").Bounds.Width, 220);
  m_dialogs.ExpectModal("TMakrolist", [](TFormPresenter& form) {
    EXPECT_EQ(form.Form().ActiveControl, "ComboBox1");
    // Moves the focus away before closing, so the second showing proves that activation sets it
    // back to the list.
    form.Form().ActiveControl = "Button2";
    form.Close(ModalResult::Cancel);
  });
  m_dialogs.ShowModal(*chooser);
  m_dialogs.ExpectModal("TMakrolist", [](TFormPresenter& form) {
    EXPECT_EQ(form.Form().ActiveControl, "ComboBox1");
    ASSERT_TRUE(form.Click("Button1"));
  });
  EXPECT_EQ(m_dialogs.ShowModal(*chooser), ModalResult::Ok);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

// What a print job draws: one line per page break and per text, in order.
class TRecordingCanvas : public IPrintCanvas {
 public:
  explicit TRecordingCanvas(std::vector<std::string>& log) : m_log(log) {}
  void NewPage() override { m_log.push_back("page"); }
  void SetFont(const TPrintFont&) override {}
  void Rectangle(int, int, int, int, std::optional<uint32_t>) override {}
  void Line(int, int, int, int) override {}
  void Text(int x, int y, const std::string& text) override {
    m_log.push_back(std::to_string(x) + "," + std::to_string(y) + " " + text);
  }
  void WrappedText(int, int, int, int, const std::string& text) override { m_log.push_back("box " + text); }

 private:
  // Belongs to the test. The canvas is handed over to the print job, so the log has to outlive it.
  std::vector<std::string>& m_log;
};

TEST_F(MainFormTest, FilePrintStartsOneJobTitledTaviTextOnlyAfterOk) {
  std::vector<std::string> log;
  bool busy = false;
  m_dialogs.PrintCanvas = [&] {
    // Read when the job asks for its canvas, that is while printing; after the command the cursor
    // must be normal again.
    busy = m_dialogs.BusyCursor();
    return std::make_unique<TRecordingCanvas>(log);
  };
  // A fixed clock makes the printed date predictable.
  m_program.Context.TextClock = [] { return compat::CalendarTime{2026, 12, 30, 7, 0, 0, 0}; };
  NewSettings();
  m_dialogs.ExpectModal("TPrintForm", ModalResult::Cancel);
  ASSERT_TRUE(Form().Execute("ActPrint"));
  EXPECT_TRUE(m_dialogs.PrintJobs().empty());
  m_dialogs.ExpectModal("TPrintForm", [](TFormPresenter& form) {
    ASSERT_TRUE(form.Click("PrintSelected"));
    form.Form().Get<TMemoState>("DescriptionMemo").Text = "Ground floor";
    ASSERT_TRUE(form.Click("OKButton"));
  });
  ASSERT_TRUE(Form().Execute("ActPrint"));
  EXPECT_EQ(m_dialogs.PrintJobs(), std::vector<std::string>{"TaviText"});
  EXPECT_TRUE(busy);
  EXPECT_FALSE(m_dialogs.BusyCursor());
  // The description box, then the input texts alone: 32 entries on one page.
  ASSERT_GE(log.size(), 6u);
  EXPECT_EQ(log[0], "box Ground floor");
  EXPECT_EQ(log[1], "1700,50 TaviText");
  // Formatted with the regional settings of the machine, so the check holds for other date formats
  // too; insert puts the coordinates in front.
  EXPECT_EQ(log[2], RegionalSettings().FormatDate({2026, 12, 30}).insert(0, "100,2750 "));
  EXPECT_EQ(log[3], "1800,2750 1/1");
  EXPECT_EQ(log[4], "110,210 Input text");
  // The first page needs no NewPage call, so zero breaks means one page, in line with the 1/1
  // above.
  EXPECT_EQ(std::count(log.begin(), log.end(), "page"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "1360,266 Text"), 1);  // the third pair's heading
  // Three entries share a row, so entry 32 = 10 * 3 + 2 is the second pair of the eleventh row.
  // Its height is 298 + 420 + 10 = 728, and the line ends after the blank because the text is
  // empty.
  EXPECT_EQ(log.back(), "810," + std::to_string(298 + 10 * 42 + 10) + " ");  // entry 32: the second pair of row 11
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
