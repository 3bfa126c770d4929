// The controls of the main window, in tab order: the menus and their actions,
// the tool bar, and beside each other the navigation bar and the pages.
#include <string>

#include "dialogs/common/string_table.h"
#include "halcyra_version.h"
#include "tools/tavitext/groups_frame.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/tavitext_text.h"
#include "tools/tavitext/text_frame.h"

namespace tavitext {

namespace {

// One row describes a File command twice over: its action, which carries the caption and shortcut,
// and the menu item that points to that action by name.
struct TCommand {
  const char* Action;
  const char* Item;
  const char* Caption;
  const char* ShortCut;
};
// The row order is the order of the File menu. The action names are also used by the tool bar
// table in BuildControls, so a renamed action must be changed there too. Exit has an empty
// shortcut.
constexpr TCommand kFileCommands[] = {
    {"ActNew", "FileNew", "&New", "Ctrl+N"},           {"ActOpen", "FileOpen", "&Open", "Ctrl+O"},
    {"ActSave", "FileSave", "&Save", "Ctrl+S"},        {"ActImport", "FileImport", "&Import...", "Ctrl+I"},
    {"ActExport", "FileExport", "&Export...", "Ctrl+E"}, {"ActSend", "FileSend", "Sen&d...", "F9"},
    {"ActPrint", "FilePrint", "&Print...", "Ctrl+P"},  {"ActExit", "FileExit", "&Exit", ""},
};
// Indexed by page 0..5, in step with kViewItems. The ampersand marks the access key, which the
// button captions below do without.
constexpr const char* kViewCaptions[] = {"&Input text", "&Alarm text", "&Output text",
                                         "&Macro text", "&Groups",     "&Positions"};
constexpr const char* kButtonCaptions[] = {"Input text", "Alarm text", "Output text",
                                           "Macro text", "Groups",     "Position"};
constexpr TStandardIcon kButtonPictures[] = {TStandardIcon::Right,    TStandardIcon::Warning, TStandardIcon::Left,
                                             TStandardIcon::File,     TStandardIcon::Folder,  TStandardIcon::Computer};
// Seven entries, one more than the navigation tables, because the start page has a sheet but
// neither a button nor a View item.
constexpr const char* kPageCaptions[] = {"Input text", "Alarm text", "Output text", "Macro text",
                                         "Groups",     "Positions",  "Start Page"};



}  // namespace

// The position in this array is the page number, so reordering it would tie a button to another
// page's caption and picture.
const std::array<const char*, kNavigationPages> TMainForm::kNavigationButtons = {
    "InputButton", "AlarmButton", "OutputButton", "MacroButton", "GroupsButton", "PositionButton"};
const std::array<const char*, kNavigationPages> TMainForm::kViewItems = {
    "ViewInput", "ViewAlarm", "ViewOutput", "ViewMacro", "ViewGroups", "ViewPositions"};
// Must stay in step with kPageCaptions and the page constants: index 6 is kPageStart, which
// BuildStartPage uses to find its sheet.
const std::array<const char*, 7> TMainForm::kPages = {"TabInputText",  "TabAlarmText", "TabOutputText",
                                                     "TabMacroText",  "TabGroups",    "TabPositions",
                                                     "TabStartPage"};
// Indexed by table kind, not by page: kinds 4 and 5 are the input and output group lists, while
// page 5 is the positions page.
const std::array<const char*, kTableKinds> TMainForm::kLists = {"InputList",  "AlarmList",      "OutputList",
                                                               "CustomList", "InputGroupList", "OutputGroupList"};

// Adds the controls from the outside in, parents before the children that name them. The order of
// the calls is also the tab order, so moving one changes how the keyboard walks through the
// window.
void TMainForm::BuildControls() {
  TFormState& f = Form();
  f.Caption = "TaviText";
  f.MainWindow = true;
  f.Border = TBorderStyle::Sizeable;
  f.Position = TFormPosition::ScreenCenter;
  f.ClientWidth = 640;
  f.ClientHeight = 420;
  f.Width = 760;
  f.Height = 540;
  BuildMenus();

  f.Add<TToolBarState>("ToolBar1");
  // Each button only names its action. Caption and shortcut stay with the action, while hint and
  // icon are given here.
  const struct {
    const char* Name;
    const char* Action;
    const char* Hint;
    TStandardIcon Icon;
  } tools[] = {{"ToolNew", "ActNew", "New", TStandardIcon::NewDocument},
               {"ToolOpen", "ActOpen", "Open", TStandardIcon::Open},
               {"ToolSave", "ActSave", "Save", TStandardIcon::Save},
               {"ToolSeparator", "", "", TStandardIcon::None},
               {"ToolPrint", "ActPrint", "Print...", TStandardIcon::Print},
               {"ToolSend", "ActSend", "Send...", TStandardIcon::Send}};
  for (const auto& tool : tools) {
    auto& button = f.Add<TToolButtonState>(tool.Name, "ToolBar1");
    button.Action = tool.Action;
    button.Hint = tool.Hint;
    button.Icon = tool.Icon;
    // An empty action name is what marks a separator; a real button left without an action would
    // turn into one.
    button.Separator = *tool.Action == '\0';
  }

  auto& split = f.Add<TSplitterState>("MainSplitter");
  // The left pane starts at 104, just wider than the navigation bar's 100.
  split.Sizes = {104, 640};
  split.MinPaneSize = 80;
  BuildNavigationBar();

  auto& pages = f.Add<TPageControlState>("PageControl1", "MainSplitter");
  // With the tabs hidden, the page has to be changed from outside the page control, as by the
  // navigation buttons and the View menu.
  pages.ShowTabs = false;
  // The loop covers all seven sheets before any page content is built, since the frames and
  // BuildStartPage fill sheets that already exist.
  for (size_t page = 0; page < kPages.size(); ++page)
    f.Add<TTabSheetState>(kPages[page], "PageControl1").Caption = kPageCaptions[page];
  for (int page = 0; page < 4; ++page) TTextFrame::Build(f, page);
  TGroupsFrame::Build(f);
  TPositionsFrame::Build(f);
  BuildStartPage();
}

// Walks kFileCommands twice: first for the actions, then for the menu items that refer to them by
// name. View, Options and Help items get a caption but no action here.
void TMainForm::BuildMenus() {
  TFormState& f = Form();
  for (const TCommand& command : kFileCommands) {
    auto& action = f.Add<TActionState>(command.Action);
    action.Caption = command.Caption;
    action.ShortCut = command.ShortCut;
  }
  f.Add<TMainMenuState>("MainMenu1");
  f.Add<TMenuItemState>("FileMenu", "MainMenu1").Caption = "&File";
  for (const TCommand& command : kFileCommands) f.Add<TMenuItemState>(command.Item, "FileMenu").Action = command.Action;
  f.Add<TMenuItemState>("ViewMenu", "MainMenu1").Caption = "&View";
  for (int page = 0; page < kNavigationPages; ++page) {
    auto& item = f.Add<TMenuItemState>(kViewItems[static_cast<size_t>(page)], "ViewMenu");
    item.Caption = kViewCaptions[page];
    // Pages count from 0 and function keys from 1: page 0 gets Ctrl+F1 and page 5 gets Ctrl+F6.
    item.ShortCut = "Ctrl+F" + std::to_string(page + 1);
  }
  f.Add<TMenuItemState>("OptionsMenu", "MainMenu1").Caption = "&Options";
  f.Add<TMenuItemState>("OptionsSpecialTexts", "OptionsMenu").Caption = "&Special texts...";
  f.Add<TMenuItemState>("OptionsChangeSize", "OptionsMenu").Caption = "&Change list size...";
  f.Add<TMenuItemState>("HelpMenu", "MainMenu1").Caption = "&Help";
  f.Add<TMenuItemState>("HelpIndex", "HelpMenu").Caption = "Help &Index";
  f.Add<TMenuItemState>("HelpAbout", "HelpMenu").Caption = "&About";
}

// Builds two panels under the bar, of which the second is hidden, and puts a button for each
// navigation page on the first.
void TMainForm::BuildNavigationBar() {
  TFormState& f = Form();
  auto& bar = f.Add<TOutlookBarState>("OutlookBar", "MainSplitter");
  bar.Bounds.Width = 100;
  bar.Sheets = {{"Text", "TextPanel"}, {"Empty", "EmptyPanel"}};
  auto& text = f.Add<TOutlookPanelState>("TextPanel", "OutlookBar");
  text.Layout = TLayout::Absolute;
  for (int page = 0; page < kNavigationPages; ++page) {
    auto& button = f.Add<TOutlookButtonState>(kNavigationButtons[static_cast<size_t>(page)], "TextPanel");
    button.Caption = kButtonCaptions[page];
    button.Picture = kButtonPictures[page];
    // Buttons stand 64 apart and are 58 high, leaving a gap of 6. Page 0 starts at 8 and page 5 at
    // 8 + 5 * 64 = 328, ending at 386.
    button.Bounds = {8, 8 + page * 64, 80, 58};
  }
  f.Add<TOutlookPanelState>("EmptyPanel", "OutlookBar").Visible = false;
  // Index 0 is TextPanel, the first entry of Sheets. The reference bar is used here after further
  // Add calls, so the form must keep its control states at fixed addresses.
  bar.ActivePanel = 0;
}

// Fetches its sheet with Get instead of adding it, so it must run after the sheet loop in
// BuildControls.
void TMainForm::BuildStartPage() {
  TFormState& f = Form();
  const std::string sheet = kPages[kPageStart];
  f.Get<TTabSheetState>(sheet).Layout = TLayout::Absolute;
  auto& name = f.Add<TLabelState>("StartName", sheet);
  name.Caption = "TaviText";
  name.Bold = true;
  name.FontHeight = 24;
  name.Bounds = {24, 24, 300, 32};
  auto& version = f.Add<TLabelState>("StartVersion", sheet);
  // The two texts are joined at compile time, which works only while HALCYRA_VERSION is a string
  // literal macro.
  version.Caption = "Version " HALCYRA_VERSION;
  version.Bounds = {24, 64, 300, 18};
  auto& hint = f.Add<TLabelState>("StartHint", sheet);
  hint.Caption = TaviTextString(TaviTextText::NoSettingsOpened);
  hint.WordWrap = true;
  hint.Bounds = {24, 100, 420, 36};
}

}  // namespace tavitext
