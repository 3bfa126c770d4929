/*
 * Shows the condition set of the current setup as a tree of templates and their instances, and
 * lets the user switch nodes on and off, replace the set from XML and move instances to and from
 * delimited files. The setup's text is the master copy: it is imported into the condition engine,
 * and the tree is rebuilt from what the engine enumerates. Changes made inside the engine travel
 * the other way, as an export that becomes the setup's text and is imported again. FormCreate has
 * to start the engine before any import or rebuild, and the destructor shuts it down. Disabled
 * names are kept in two sets that are copied into the setup as they change.
 */
#include "setup/logic/special_conditions_dlg.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "compat/file_util.h"
#include "compat/text_file.h"
#include "condition/TaviCondition.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/string_table.h"
#include "setup/logic/condition_callbacks.h"
#include "setup/logic/condition_file.h"
#include "setup/logic/delimited_text.h"
#include "setup/logic/instance_file.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

namespace {

// Ids of texts in the string table. The ...ById boxes take them directly; kConditionsRoot,
// kInstanceFileNotRead, kRowsNotImported, kXmlNotImported and kFileNotWritten are looked up with
// TaviSetString, the last four as patterns that FormatText fills.
constexpr uint32_t kXmlTooLarge = 11300;
constexpr uint32_t kConditionsRoot = 11301;
constexpr uint32_t kClearQuestion = 11302;
constexpr uint32_t kInvalidFile = 11303;
constexpr uint32_t kInvalidFileFormat = 11304;
constexpr uint32_t kAppendQuestion = 11305;
constexpr uint32_t kDeleteInstancesQuestion = 11306;
constexpr uint32_t kInstanceFileNotRead = 11307;
constexpr uint32_t kInstancesTooLarge = 11308;
constexpr uint32_t kRowsNotImported = 11309;
constexpr uint32_t kXmlNotImported = 11310;
constexpr uint32_t kFileNotWritten = 11311;
// At most this many refused rows are named in the box that counts them.
constexpr size_t kRowsNamed = 5;

// Registration and lookup both go through this constant, so ShowWarnings finds the form that
// RegisterSpecialConditionsForms entered.
constexpr const char* kWarningsForm = "TSpecialConditionsWarningsDlg";
constexpr const char* kXmlFilter = "XML files (*.xml)|*.xml|All files (*.*)|*.*";
// The order of the filters matters: FormatOfFilter turns the position, counted from 1, into the
// delimiter. Position 2 is the tab, 3 the semicolon, and any other value falls back to the comma.
constexpr const char* kCsvFilter =
    "Comma separated file (*.csv)|*.csv|Tab separated file (*.txt)|*.txt|Semicolon separated file (*.csv)|*.csv";

// One parameter of an instance read from a file, owned while the line is added.
struct TTaviConditionStringReplacement {
  // Both strings are owned because the engine is handed plain pointers into them; they have to
  // stay where they are until the instance is added.
  std::string Name;
  std::string Value;
};
using TTaviConditionStringReplacements = std::vector<TTaviConditionStringReplacement>;

// The lines of an instance file being written and the fields of the row at hand.
struct TTaviCondExportInstances {
  // Format has to be set before the engine is queried, since the row callback joins with it.
  // Fields is only working space, emptied for each row; Lines keeps the joined rows without line
  // ends.
  std::vector<std::string> Lines;
  std::vector<std::string> Fields;
  TDelimitedFormat Format;
};

// The pictures of the three node states.
constexpr TStandardIcon kImageIcons[] = {TStandardIcon::Apply, TStandardIcon::Warning, TStandardIcon::Cancel};

// The image indexes the array unchecked, so it must be a TConditionImage value, and the array must
// keep the order of that enum. The icon is the only place a node's state is kept: ImageOf reads it
// back from the same array.
void SetImage(TTreeNode& node, int image) { node.Icon = kImageIcons[image]; }

// The condition root is the tree's only top-level node.
bool IsConditionRoot(const TTreeNode& node) { return node.Parent() != nullptr && node.Parent()->Parent() == nullptr; }
// Levels below the tree's invisible root: the condition root first, then templates, then
// instances. A node that is neither condition root nor template is therefore taken for an
// instance.
bool IsTemplateNode(const TTreeNode& node) { return node.Parent() != nullptr && IsConditionRoot(*node.Parent()); }

// A node keeps its own disabled state; below a disabled node an enabled one
// shows that, and loses it again once nothing above is disabled.
void Propagate(TTreeNode& node) {
  // The condition root has nothing above it that carries a state, so only the nodes below it are
  // adjusted.
  if (!IsConditionRoot(node)) {
    const int parent = TSpecialConditionsDlg::ImageOf(*node.Parent());
    const int own = TSpecialConditionsDlg::ImageOf(node);
    // Example: with the root disabled, an enabled template changes to ConditionBelowDisabled; once
    // the root is enabled again the next line turns it back. A node that is itself
    // ConditionDisabled matches neither line and so keeps its own state.
    if (parent != ConditionEnabled && own == ConditionEnabled) SetImage(node, ConditionBelowDisabled);
    if (parent == ConditionEnabled && own == ConditionBelowDisabled) SetImage(node, ConditionEnabled);
  }
  // Children come after their parent because they read the image just settled here: a template
  // that became ConditionBelowDisabled passes that on to its enabled instances.
  for (int i = 0; i < node.Count(); ++i) Propagate(node.Child(i));
}

// Callback for both import reports and exports. user is the address of a std::string that must
// outlive the engine call. Each call replaces the text instead of adding to it, and a null or
// empty report clears it.
void StoreReport(uintptr_t user, const char* text, int32_t length) {
  auto* target = reinterpret_cast<std::string*>(user);
  if (text == nullptr || length <= 0) {
    target->clear();
  } else {
    // Takes length bytes and does not look for a terminator.
    target->assign(text, static_cast<size_t>(length));
  }
}

// Relies on the engine calling StoreReport before TaviConditionExport returns, because the target
// is a local string. If nothing is reported the result is empty.
std::string EngineExport() {
  std::string text;
  TaviConditionExport(StoreReport, reinterpret_cast<uintptr_t>(&text));
  return text;
}

// "/data/sets/a.csv" gives "/data/sets"; a path without a slash gives an empty string, which
// ProposedName takes as no folder.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The name read from the conditions as a file name in the folder: no folder
// parts of its own, no control characters.
std::string ProposedName(const std::string& folder, const std::string& name) {
  const std::string file = compat::PlainFileName(name);
  return folder.empty() ? file : folder + "/" + file;
}

// Open dialogs take existing files only; save dialogs ask before replacing one.
TFileDialogRequest FileRequest(const char* extension, const char* filter, bool save) {
  TFileDialogRequest request;
  request.DefaultExt = extension;
  request.Filter = filter;
  request.Options = save ? FileOverwritePrompt : FileMustExist;
  return request;
}

TDelimitedFormat FormatOfFilter(int filterIndex) {
  TDelimitedFormat format;
  format.Delimiter = filterIndex == 2 ? '\t' : filterIndex == 3 ? ';' : ',';
  return format;
}

// An error box of the program's caption with the text.
void ErrorBox(const std::string& text) {
  ShowMessageDialog(TMessageType::Error, TaviSetString(TaviSetText::Caption), text, "", ButtonsOK, 0);
}

// Whole or not at all; a file not written is named with the cause.
void WriteFile(const std::string& path, const std::string& bytes) {
  // The cause shown below comes from errno, so ReplaceFile has to leave it set when it returns
  // false.
  if (compat::ReplaceFile(path, bytes)) return;
  ErrorBox(FormatText(TaviSetString(kFileNotWritten), {compat::FileErrorText(path, errno)}));
}

}  // namespace

// The same comparison sorts the tree and finds a template again in SelectTemplate, so names that
// count as one in the sets count as one there too.
bool TConditionNameLess::operator()(std::string_view a, std::string_view b) const { return CompareRegNames(a, b) < 0; }

// --- warnings ------------------------------------------------------------------

TSpecialConditionsWarningsDlg::TSpecialConditionsWarningsDlg() : TFormPresenter("TSpecialConditionsWarningsDlg") {
  TFormState& f = Form();
  f.Caption = "Warning!";
  f.Border = TBorderStyle::Sizeable;
  f.ClientWidth = 400;
  f.ClientHeight = 300;
  f.Add<TLabelState>("Label1").Caption = "There are some warnings / errors:";
  auto& memo = f.Add<TMemoState>("Memo");
  memo.ReadOnly = true;
  memo.WordWrap = false;
  memo.ScrollBars = TScrollBars::Both;
  auto& list = f.Add<TListViewState>("ListView");
  list.Columns.push_back({"Message", 300});
  list.Visible = false;
  list.FixedHeight = true;  // takes none of the memo's room
  auto& close = f.Add<TButtonState>("Button1");
  close.Caption = "&Close";
  // The only button serves as default and as cancel button, so the box can be left either way with
  // the same result.
  close.ModalResult = ModalResult::Cancel;
  f.DefaultButton = "Button1";
  f.CancelButton = "Button1";
}

void TSpecialConditionsWarningsDlg::SetWarnings(const std::string& text) {
  std::string lines;
  for (const std::string& line : SplitTextLines(text)) {
    // The break is put before a line and only when text already stands there. Lines "", "a", "b"
    // therefore give "a\nb": empty lines at the start vanish, later ones stay.
    if (!lines.empty()) lines += '\n';
    lines += line;
  }
  Form().Get<TMemoState>("Memo").Text = lines;
}

// --- the dialog ------------------------------------------------------------------

TSpecialConditionsDlg::TSpecialConditionsDlg(const TFormRegistry* forms)
    : TFormPresenter("TSpecialConditionsDlg"), m_forms(forms) {
  TFormState& f = Form();
  f.Caption = "Special conditions";
  f.Border = TBorderStyle::Sizeable;
  f.ClientWidth = 500;
  f.ClientHeight = 400;
  auto& tree = f.Add<TTreeViewState>("TreeView");
  tree.ReadOnly = true;
  tree.PopupMenu = "PopupMenu";
  struct TButton {
    const char* Name;
    const char* Caption;
    const char* Hint;
    int Result;
  };
  // A result of 0 leaves the dialog open, and the button works only through its Click handler.
  // BtOk and BtCancel have no handler here; they just end the dialog with their result.
  for (const TButton& b : {TButton{"BtImport", "&Import", "Import special conditions", 0},
                           TButton{"BtExport", "&Export",
                                   "Export special conditions.\nHold CTRL pressed to export just the parsed file.", 0},
                           TButton{"BtClear", "C&lear", "Delete all conditions", 0},
                           TButton{"BtOk", "&Ok", "", ModalResult::Ok}, TButton{"BtCancel", "&Cancel", "", ModalResult::Cancel}}) {
    auto& button = f.Add<TButtonState>(b.Name);
    button.Caption = b.Caption;
    button.Hint = b.Hint;
    button.ModalResult = b.Result;
  }
  f.DefaultButton = "BtOk";
  f.CancelButton = "BtCancel";

  struct TAction {
    const char* Name;
    const char* Caption;
    const char* ShortCut;
    const char* Item;
  };
  // The order is that of the popup menu. The row without an action name is the separator: the
  // first loop skips it, the second still makes a menu item of it.
  const TAction actions[] = {{"ActEnableItems", "Enable item", "Ins", "Enableitem1"},
                             {"ActDisableItem", "Disable item", "Del", "Disableitem1"},
                             {"", "-", "", "N1"},
                             {"ActImportInstances", "Import instances", "", "Importinstances1"},
                             {"ActExportInstances", "Export instances", "", "Exportinstances1"},
                             {"ActDeleteInstances", "Delete instances", "", "Deleteinstances1"}};
  for (const TAction& a : actions) {
    if (*a.Name == '\0') continue;
    auto& action = f.Add<TActionState>(a.Name);
    action.Caption = a.Caption;
    action.ShortCut = a.ShortCut;
  }
  f.Add<TPopupMenuState>("PopupMenu");
  for (const TAction& a : actions) {
    auto& item = f.Add<TMenuItemState>(a.Item, "PopupMenu");
    item.Caption = a.Caption;
    item.Action = a.Name;
  }

  On("BtImport", TEventKind::Click, [this](TFormEvent&) { ImportFile(); });
  On("BtExport", TEventKind::Click, [this](TFormEvent&) { ExportFile(); });
  On("BtClear", TEventKind::Click, [this](TFormEvent&) { ClearConditions(); });
  // Enabling and disabling hang on the actions and not on the menu items, so shortcut and menu
  // share one path.
  On("ActEnableItems", TEventKind::Execute, [this](TFormEvent&) { SetEnabled(true); });
  On("ActDisableItem", TEventKind::Execute, [this](TFormEvent&) { SetEnabled(false); });
  On("ActImportInstances", TEventKind::Execute, [this](TFormEvent&) { ImportInstances(); });
  On("ActExportInstances", TEventKind::Execute, [this](TFormEvent&) { ExportInstances(); });
  On("ActDeleteInstances", TEventKind::Execute, [this](TFormEvent&) { DeleteInstances(); });
  On("TreeView", TEventKind::ContextPopup, [this](TFormEvent& e) { TreeContextPopup(e); });
}

TSpecialConditionsDlg::~TSpecialConditionsDlg() {
  // FormCreate may never have run; then there is no engine to take down.
  if (!m_engine) return;
  const TTaviConditionCallbacks none{};
  // The empty callback table goes in before the shutdown, so the engine has no setup functions
  // left to call while it closes.
  TaviConditionSetCallbacks(&none);
  TaviConditionDeinitialize();
}

// Searches the array SetImage writes from. An icon that is not in it, such as that of a node never
// given a state, counts as enabled.
int TSpecialConditionsDlg::ImageOf(const TTreeNode& node) {
  for (int i = 0; i < 3; ++i) {
    if (node.Icon == kImageIcons[i]) return i;
  }
  return ConditionEnabled;
}

void TSpecialConditionsDlg::FormCreate() {
  TaviConditionInitialize();
  const TTaviConditionCallbacks callbacks = SetupConditionCallbacks();
  TaviConditionSetCallbacks(&callbacks);
  // Tells the destructor that the engine was started and has to be stopped.
  m_engine = true;
}

// Asked for again by the methods that need it and not stored, because there may be no current
// setup. Callers must expect null; most return at once, while RebuildTree shows the root as
// enabled.
TTaviConditionsSetupObject* TSpecialConditionsDlg::Conditions() const {
  CServerSetupObject* setup = CurrentSetup();
  return setup != nullptr ? &setup->SpecialConditions : nullptr;
}

void TSpecialConditionsDlg::FormShow() {
  TTaviConditionsSetupObject* conditions = Conditions();
  if (conditions == nullptr) return;
  // Both lists must be filled before RebuildTree. It marks the nodes from them and then writes
  // them back to the setup, so rebuilding with empty lists would wipe the setup's disabled names.
  m_disabledTemplates = TConditionNameList(conditions->DisabledTemplates.begin(), conditions->DisabledTemplates.end());
  m_disabledInstances = TConditionNameList(conditions->DisabledInstances.begin(), conditions->DisabledInstances.end());
  ImportText(conditions->ConditionText);
  ShowWarnings();
  RebuildTree();
}

void TSpecialConditionsDlg::ImportText(const std::string& text) {
  // Cleared first, so a report from an earlier import cannot remain if the engine has nothing to
  // say this time.
  m_warnings.clear();
  TaviConditionImport(text.c_str(), StoreReport, reinterpret_cast<uintptr_t>(&m_warnings));
}

// Stays quiet when the last import reported nothing or the form cannot be found. The text remains
// in m_warnings either way and can be read through Warnings().
void TSpecialConditionsDlg::ShowWarnings() {
  if (m_warnings.empty() || m_forms == nullptr) return;
  auto* dialog = m_forms->FindAs<TSpecialConditionsWarningsDlg>(kWarningsForm);
  if (dialog == nullptr) return;
  dialog->SetWarnings(m_warnings);
  DialogServices().ShowModal(*dialog);
}

namespace {

// Everything the enumeration callback needs, since it is given only one integer-sized argument. It
// lives on the stack of RebuildTree, so it is valid only during that enumeration.
struct TRebuild {
  TTreeNode* Root;
  TConditionNameList* Templates;
  TConditionNameList* Instances;
  const TConditionNameList* DisabledTemplates;
  const TConditionNameList* DisabledInstances;
};

// Called for one template with the names of its instances; null names become empty ones. The icons
// set here are the nodes' own states, without regard to what is above them.
void AddTemplate(uintptr_t user, const char* templateName, int32_t count, const char* const* instanceNames) {
  auto& r = *reinterpret_cast<TRebuild*>(user);
  const std::string name = templateName != nullptr ? templateName : "";
  TTreeNode& node = r.Root->Add(name);
  SetImage(node, r.DisabledTemplates->count(name) ? ConditionDisabled : ConditionEnabled);
  r.Templates->insert(name);
  for (int32_t i = 0; i < count && instanceNames != nullptr; ++i) {
    const std::string instance = instanceNames[i] != nullptr ? instanceNames[i] : "";
    SetImage(node.Add(instance), r.DisabledInstances->count(instance) ? ConditionDisabled : ConditionEnabled);
    // Instance names of all templates share one set, and the lookup above goes by name alone. A
    // disabled name therefore marks the instances of that name under different templates alike.
    r.Instances->insert(instance);
  }
  node.Expanded = true;
  // Only now do the children exist, so one pass settles the whole branch. Under a disabled root,
  // an enabled template and its enabled instances all end as ConditionBelowDisabled.
  Propagate(node);
}

template <class Set>
void Prune(TConditionNameList& disabled, const TConditionNameList& present, Set& model) {
  // Forgets disabled names that no longer exist; erase returns the next position, which keeps the
  // loop valid. With {A, B} disabled and {B, C} present, {B} is left and the setup's set becomes
  // the same.
  for (auto it = disabled.begin(); it != disabled.end();) it = present.count(*it) ? std::next(it) : disabled.erase(it);
  model.clear();
  model.insert(disabled.begin(), disabled.end());
}

}  // namespace

void TSpecialConditionsDlg::RebuildTree() {
  TTaviConditionsSetupObject* conditions = Conditions();
  auto& tree = Form().Get<TTreeViewState>("TreeView");
  // The old nodes are gone after this. Callers that want a template selected again keep its name,
  // not a pointer to its node.
  tree.Clear();
  TTreeNode& root = tree.Add(TaviSetString(kConditionsRoot));
  const bool enabled = conditions == nullptr || conditions->ConditionEnabled;
  // The root needs its image before the enumeration, because AddTemplate spreads the state from
  // it.
  SetImage(root, enabled ? ConditionEnabled : ConditionDisabled);
  m_templates.clear();
  m_instances.clear();
  TRebuild rebuild{&root, &m_templates, &m_instances, &m_disabledTemplates, &m_disabledInstances};
  TaviConditionEnumerate(reinterpret_cast<uintptr_t>(&rebuild), AddTemplate);
  root.Sort([](const TTreeNode& a, const TTreeNode& b) { return CompareRegNames(a.Text, b.Text) < 0; }, true);
  root.Expanded = true;
  if (conditions == nullptr) return;
  // Runs after the enumeration, since it compares with the names just collected. A template
  // missing from the new set also loses its disabled mark and comes back enabled if it is imported
  // later.
  Prune(m_disabledTemplates, m_templates, conditions->DisabledTemplates);
  Prune(m_disabledInstances, m_instances, conditions->DisabledInstances);
}

void TSpecialConditionsDlg::SetEnabled(bool on) {
  TTaviConditionsSetupObject* conditions = Conditions();
  auto& tree = Form().Get<TTreeViewState>("TreeView");
  // The focus is checked because the actions have shortcuts: Ins and Del must not touch the
  // conditions while another control is active.
  if (conditions == nullptr || Form().ActiveControl != "TreeView" || !tree.Contains(tree.Selected)) return;
  TTreeNode& node = *tree.Selected;
  // The list ignores case and is the one edited; the setup's set is then refilled from it as a
  // whole, so the two cannot drift apart.
  auto toggle = [on](TConditionNameList& list, std::set<std::string>& model, const std::string& name) {
    if (on) {
      list.erase(name);
    } else {
      list.insert(name);
    }
    model.clear();
    model.insert(list.begin(), list.end());
  };
  if (IsConditionRoot(node)) {
    conditions->ConditionEnabled = on;
  } else if (IsTemplateNode(node)) {
    toggle(m_disabledTemplates, conditions->DisabledTemplates, node.Text);
  } else {
    toggle(m_disabledInstances, conditions->DisabledInstances, node.Text);
  }
  // The node first gets its own state and Propagate corrects it. Enabling a template below a
  // disabled root sets ConditionEnabled, which turns into ConditionBelowDisabled at once.
  SetImage(node, on ? ConditionEnabled : ConditionDisabled);
  Propagate(node);
}

TTreeNode* TSpecialConditionsDlg::SelectedTemplate() {
  auto& tree = Form().Get<TTreeViewState>("TreeView");
  TTreeNode* node = tree.Contains(tree.Selected) ? tree.Selected : nullptr;
  // Only an instance moves up to its parent. The condition root stays as it is and is turned into
  // null by the next line.
  if (node != nullptr && !IsTemplateNode(*node) && !IsConditionRoot(*node)) node = node->Parent();
  return node != nullptr && IsTemplateNode(*node) ? node : nullptr;
}

void TSpecialConditionsDlg::SelectTemplate(const std::string& name) {
  auto& tree = Form().Get<TTreeViewState>("TreeView");
  // Before the first rebuild there is no condition root to search.
  if (tree.Root().Count() == 0) return;
  TTreeNode& root = tree.Root().Child(0);
  for (int i = 0; i < root.Count(); ++i) {
    if (CompareRegNames(root.Child(i).Text, name) != 0) continue;
    tree.Selected = &root.Child(i);
    // The tree also gets the focus, which SetEnabled requires, so Ins and Del work on the
    // reselected template. If the name is not found, selection and focus stay untouched.
    Form().ActiveControl = "TreeView";
    return;
  }
}

void TSpecialConditionsDlg::TreeContextPopup(TFormEvent& event) {
  auto& tree = Form().Get<TTreeViewState>("TreeView");
  if (!tree.Contains(tree.Selected)) {
    // Marks the event as dealt with, so no menu opens without a selected node.
    event.Handled = true;
    return;
  }
  // True for instances as well: the three commands then act on the template above, through
  // SelectedTemplate.
  const bool onTemplate = !IsConditionRoot(*tree.Selected);
  for (const char* item : {"Importinstances1", "Exportinstances1", "Deleteinstances1"})
    Form().Get<TMenuItemState>(item).Visible = onTemplate;
}

// For changes made in the engine itself. The export is read back at once, so that engine, warnings
// and tree all reflect exactly the text the setup now holds.
void TSpecialConditionsDlg::StoreEngineSet(bool showWarnings, const std::string& templateName) {
  TTaviConditionsSetupObject* conditions = Conditions();
  if (conditions == nullptr) return;
  conditions->ConditionText = EngineExport();
  ImportText(conditions->ConditionText);
  if (showWarnings) ShowWarnings();
  RebuildTree();
  SelectTemplate(templateName);
}

void TSpecialConditionsDlg::ClearConditions() {
  TTaviConditionsSetupObject* conditions = Conditions();
  if (conditions == nullptr) return;
  // Any answer but Yes leaves the set alone.
  if (ConfirmDialogById(0, kClearQuestion, 0, ButtonsYesNo, 0) != ModalResult::Yes) return;
  conditions->ConditionText.clear();
  ImportText(conditions->ConditionText);
  ShowWarnings();
  // With no templates left, the rebuild also empties the setup's lists of disabled names.
  RebuildTree();
}

void TSpecialConditionsDlg::ImportFile() {
  TTaviConditionsSetupObject* conditions = Conditions();
  if (conditions == nullptr) return;
  TFileDialogRequest request = FileRequest("xml", kXmlFilter, false);
  if (!DialogServices().OpenFileDialog(request)) return;
  // The file is checked whole first: a refused one changes nothing.
  const TConditionFile file = TConditionFile::FromFile(request.FileName, kMaxImportSize);
  switch (file.Outcome()) {
    case TConditionFile::TOutcome::TooLarge: ErrorDialogById(0, kXmlTooLarge, 0, ButtonsOK, 0); return;
    case TConditionFile::TOutcome::Refused:
      ErrorBox(FormatText(TaviSetString(kXmlNotImported), {file.RefusalText()}));
      return;
    case TConditionFile::TOutcome::Read: break;
  }
  // The file's text is stored as it was read, not as the engine would write it, which lets
  // ExportFile give it back unchanged.
  conditions->ConditionText = file.Text();
  ImportText(conditions->ConditionText);
  ShowWarnings();
  RebuildTree();
}

void TSpecialConditionsDlg::ExportFile() {
  TTaviConditionsSetupObject* conditions = Conditions();
  if (conditions == nullptr) return;
  // Read before the file dialog opens, since the user will have let go of the key by the time it
  // closes.
  const bool parsed = DialogServices().IsCtrlHeld();
  TFileDialogRequest request = FileRequest("xml", kXmlFilter, true);
  if (!DialogServices().SaveFileDialog(request)) return;
  WriteFile(request.FileName, parsed || conditions->ConditionText.empty() ? EngineExport() : conditions->ConditionText);
}

bool TSpecialConditionsDlg::ChooseInstanceFile(bool save, std::string& templateName, TFileDialogRequest& request) {
  TTreeNode* node = SelectedTemplate();
  if (node == nullptr) return false;
  templateName = node->Text;
  // Opening and saving remember their folders separately. The reference is written only after the
  // user has accepted a file, so a cancelled dialog leaves the remembered folder alone.
  std::string& folder = save ? m_lastSaveFolder : m_lastOpenFolder;
  request = FileRequest("csv", kCsvFilter, save);
  request.FileName = ProposedName(folder, templateName);
  if (!(save ? DialogServices().SaveFileDialog(request) : DialogServices().OpenFileDialog(request))) return false;
  folder = FolderOf(request.FileName);
  return true;
}

void TSpecialConditionsDlg::ImportInstances() {
  std::string name;
  TFileDialogRequest request;
  if (!ChooseInstanceFile(false, name, request)) return;
  // UTF-8, or UTF-16 with its mark as spreadsheets save it; nothing of a file
  // refused as a whole changes.
  TInstanceFile file =
      TInstanceFile::FromFile(request.FileName, kMaxInstanceFileSize, FormatOfFilter(request.FilterIndex));
  switch (file.Outcome()) {
    case TInstanceFile::TOutcome::NoLines: ErrorDialogById(0, kInvalidFile, 0, ButtonsOK, 0); return;
    case TInstanceFile::TOutcome::NoHeader: ErrorDialogById(0, kInvalidFileFormat, 0, ButtonsOK, 0); return;
    case TInstanceFile::TOutcome::Refused:
      ErrorBox(FormatText(TaviSetString(kInstanceFileNotRead), {file.RefusalText()}));
      return;
    case TInstanceFile::TOutcome::Read: break;
  }
  const std::vector<std::string>& header = file.Header();
  // Asked only after the file has been accepted. Yes adds to the template's instances, No replaces
  // them, and anything else leaves without a change.
  const int answer = ConfirmDialogById(0, kAppendQuestion, 0, ButtonsYesNoCancel, 0);
  if (answer != ModalResult::Yes && answer != ModalResult::No) return;
  TTaviConditionsSetupObject* conditions = Conditions();
  const std::string before = conditions ? conditions->ConditionText : std::string();
  // For No the old instances go first; if the engine cannot delete them, no row is added.
  bool ok = answer == ModalResult::Yes || TaviConditionDeleteInstances(name.c_str());
  std::vector<std::string> fields;
  while (ok && file.NextRow(fields)) {
    TTaviConditionStringReplacements replacements;
    // Column 0 is the instance's name, the others are parameters named by the header. The shorter
    // of row and header decides: header Name, A, B with row x, 1 passes only A = 1.
    for (size_t i = 1; i < fields.size() && i < header.size(); ++i) replacements.push_back({header[i], fields[i]});
    // Built in a second pass, once replacements has stopped growing. Pointers taken while it grows
    // could dangle, because a reallocation moves the strings.
    std::vector<TTaviConditionReplacement> pairs;
    for (const TTaviConditionStringReplacement& r : replacements) pairs.push_back({r.Name.c_str(), r.Value.c_str()});
    ok = TaviConditionAddInstance(name.c_str(), fields[0].c_str(), static_cast<uint32_t>(pairs.size()),
                                  pairs.empty() ? nullptr : pairs.data());
  }
  // Conditions the XML import would refuse could not be exported and read
  // back: the engine goes back to the set as it was.
  if (conditions != nullptr && EngineExport().size() > kMaxImportSize) {
    // The setup's text has not been touched yet, so putting the old text back into the engine and
    // redrawing the tree undoes the import. An export of exactly kMaxImportSize bytes is still
    // accepted.
    ImportText(before);
    RebuildTree();
    SelectTemplate(name);
    ErrorDialogById(0, kInstancesTooLarge, 0, ButtonsOK, 0);
    return;
  }
  StoreEngineSet(true, name);
  const std::vector<std::string>& refused = file.RefusedRows();
  if (refused.empty()) return;
  std::string rows = FormatText(TaviSetString(kRowsNotImported), {std::to_string(refused.size())});
  // With 7 refused rows the box gives the count 7, names the first five and ends with "...".
  for (size_t i = 0; i < refused.size() && i < kRowsNamed; ++i) rows += "\n" + refused[i];
  if (refused.size() > kRowsNamed) rows += "\n...";
  ErrorBox(rows);
}

void TSpecialConditionsDlg::ExportInstances() {
  std::string name;
  TFileDialogRequest request;
  if (!ChooseInstanceFile(true, name, request)) return;
  TTaviCondExportInstances rows;
  rows.Format = FormatOfFilter(request.FilterIndex);
  // The engine takes a plain function, so the lambda captures nothing and reaches its rows through
  // user.
  TaviConditionQueryTemplate(reinterpret_cast<uintptr_t>(&rows), name.c_str(),
                             [](uintptr_t user, int32_t count, const char* const* texts) {
                               auto& r = *reinterpret_cast<TTaviCondExportInstances*>(user);
                               r.Fields.clear();
                               // A null text becomes an empty field, which keeps the later columns
                               // in place.
                               for (int32_t i = 0; i < count; ++i) r.Fields.emplace_back(texts[i] != nullptr ? texts[i] : "");
                               r.Lines.push_back(JoinDelimited(r.Fields, r.Format));
                             });
  std::string text;
  for (const std::string& line : rows.Lines) text += line + "\r\n";
  WriteFile(request.FileName, text);
}

void TSpecialConditionsDlg::DeleteInstances() {
  TTreeNode* node = SelectedTemplate();
  if (node == nullptr) return;
  // A copy, because StoreEngineSet clears the tree, and the node with its text, before it selects
  // the template by this name.
  const std::string name = node->Text;
  if (ConfirmDialogById(0, kDeleteInstancesQuestion, 0, ButtonsYesNo, 0) != ModalResult::Yes) return;
  TaviConditionDeleteInstances(name.c_str());
  StoreEngineSet(false, name);
}

void RegisterSpecialConditionsForms(TFormRegistry& registry) {
  // The dialogs keep this pointer to look up the warnings form, so the registry has to outlive
  // them.
  const TFormRegistry* forms = &registry;
  registry.Register("TSpecialConditionsDlg", [forms] { return std::make_unique<TSpecialConditionsDlg>(forms); });
  registry.Register(kWarningsForm, [] { return std::make_unique<TSpecialConditionsWarningsDlg>(); });
}
