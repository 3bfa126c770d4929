#include "setup/toolkit/registry/registry_editor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>

#include "compat/file_util.h"
#include "dialogs/common/basic_controls.h"
#include "dialogs/common/command_controls.h"
#include "dialogs/common/container_controls.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_registry.h"
#include "dialogs/common/regional_settings.h"
#include "dialogs/common/string_grid_state.h"
#include "dialogs/common/string_table.h"
#include "dialogs/common/tree_view_state.h"
#include "setup/toolkit/hex_text.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/registry/registry_export.h"
#include "setup/toolkit/registry/registry_text.h"
#include "setup/toolkit/registry/registry_values.h"
#include "setup/toolkit/registry/value_editors.h"
#include "setup/toolkit/set_file.h"
#include "setup/toolkit/setup_object_manager.h"
#include "setup/toolkit/shell_text.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/registry.h"
#include "setupmodel/setup_stream_file.h"

namespace {

TRegistryEditorDlg* g_openEditor = nullptr;

constexpr char kHalcyraRootName[] = "Halcyra Parameters";
constexpr char kTree[] = "TreeView";
constexpr char kGrid[] = "KeyList";

TQsmRegNode* KeyOf(const TTreeNode* node) { return node ? static_cast<TQsmRegNode*>(node->Data) : nullptr; }

// A message box of the editor: the application's caption.
int Message(TMessageType type, const std::string& text, TMessageButtons buttons) {
  return ShowMessageDialog(type, "", text, "", buttons, 0);
}

bool CaptionBefore(const TTreeNode& a, const TTreeNode& b) { return CompareRegNames(a.Text, b.Text) < 0; }

bool Below(const TTreeNode* node, const TTreeNode* ancestor) {
  for (const TTreeNode* p = node ? node->Parent() : nullptr; p; p = p->Parent())
    if (p == ancestor) return true;
  return false;
}

TTreeNode* FindNode(TTreeNode& node, const TQsmRegNode* key) {
  if (node.Data == key) return &node;
  for (int i = 0; i < node.Count(); ++i)
    if (TTreeNode* found = FindNode(node.Child(i), key)) return found;
  return nullptr;
}

}  // namespace

TRegistryEditorDlg::TRegistryEditorDlg(bool& halcyraTree, std::unique_ptr<TQsmRegistry>& tree,
                                       TRegistryValueEditors editors)
    : TFormPresenter("TRegistryEditorDlg"), m_halcyraTree(halcyraTree), m_tree(tree), m_editors(editors) {
  TFormState& f = Form();
  f.Caption = "Halcyra Editor";
  f.Border = TBorderStyle::Sizeable;
  f.ClientWidth = 680;
  f.ClientHeight = 460;
  f.MinClientWidth = 320;
  f.MinClientHeight = 220;

  f.Add<TMainMenuState>("MainMenu");
  auto menu = [&](const char* name, const char* parent, const char* caption, const char* shortCut = "") -> TMenuItemState& {
    auto& item = f.Add<TMenuItemState>(name, parent);
    item.Caption = caption;
    item.ShortCut = shortCut;
    return item;
  };
  menu("Halcyra1", "MainMenu", "Halcyra");
  menu("ImportHalcyraFile", "Halcyra1", "Import Halcyra File ...");
  menu("ExportHalcyraFile", "Halcyra1", "Export Halcyra File ...");
  menu("N1", "Halcyra1", "-");
  menu("ImportNodeFromFile", "Halcyra1", "Import Node From File ...");
  menu("ExportNode", "Halcyra1", "Export Node To File ...");
  menu("N2", "Halcyra1", "-");
  menu("Exit", "Halcyra1", "Exit");
  menu("Edit1", "MainMenu", "Edit");
  menu("New", "Edit1", "New");
  menu("NewKey", "New", "Key");
  menu("N3", "New", "-");
  menu("AddStringValue", "New", "String Value");
  menu("BYTEValue", "New", "BYTE Value");
  menu("WORDValue", "New", "WORD Value");
  menu("DWORDValue", "New", "DWORD Value");
  menu("QWORDValue", "New", "QWORD Value");
  menu("BOOLValue", "New", "BOOL Value");
  menu("DateTimeValue", "New", "DateTime Value");
  menu("BinaryValue", "New", "Binary Value");
  menu("N4", "Edit1", "-");
  menu("Delete", "Edit1", "Delete", "Del");
  menu("Rename", "Edit1", "Rename");
  menu("N5", "Edit1", "-");
  menu("CopyKey", "Edit1", "Copy Key");
  menu("CutKey", "Edit1", "Cut Key");
  menu("PasteKey", "Edit1", "Paste Key");
  menu("N6", "Edit1", "-");
  menu("Find", "Edit1", "Find", "Ctrl+F");
  menu("FindNext", "Edit1", "Find Next", "F3");
  menu("View1", "MainMenu", "View");
  menu("MenuStatusBar", "View1", "Status Bar").Checked = true;
  menu("N7", "View1", "-");
  menu("Refresh1", "View1", "Refresh", "F5");
  menu("Options1", "MainMenu", "Options");
  menu("MenuConfirmDeletion", "Options1", "Confirm Deletion").Checked = true;
  menu("Help1", "MainMenu", "Help");
  menu("HelpTopics1", "Help1", "Help Topics");
  menu("AboutHalcyraEditor1", "Help1", "About Halcyra Editor");

  auto& panes = f.Add<TSplitterState>("Splitter");
  panes.Orientation = TOrientation::Horizontal;
  panes.Sizes = {220, 460};
  panes.MinPaneSize = 60;
  auto& keys = f.Add<TTreeViewState>(kTree, "Splitter");
  keys.ReadOnly = false;
  keys.DragNodes = true;
  keys.PopupMenu = "PopupMenu";
  auto& grid = f.Add<TStringGridState>(kGrid, "Splitter");
  grid.FixedCols = 0;
  grid.FixedRows = 1;
  grid.SetSize(2, 2);
  grid.ColWidths = {131, 1600};
  grid.DefaultRowHeight = 20;
  grid.RowSelect = true;
  grid.Col = 0;
  f.Add<TStatusBarState>("StatusBar");

  f.Add<TPopupMenuState>("PopupMenu");
  menu("newkey1", "PopupMenu", "New Key");
  menu("Delete_01", "PopupMenu", "Delete");
  menu("Rename_01", "PopupMenu", "Rename");
  menu("ExportNodeToFile", "PopupMenu", "Export Node To File ...");

  auto click = [this](const char* name, void (TRegistryEditorDlg::*handler)()) {
    On(name, TEventKind::Click, [this, handler](TFormEvent&) { (this->*handler)(); });
  };
  click("ImportHalcyraFile", &TRegistryEditorDlg::ImportWholeFile);
  click("ExportHalcyraFile", &TRegistryEditorDlg::ExportWholeFile);
  click("ImportNodeFromFile", &TRegistryEditorDlg::ImportNode);
  click("ExportNode", &TRegistryEditorDlg::ExportNode);
  click("ExportNodeToFile", &TRegistryEditorDlg::ExportNode);
  click("Exit", &TRegistryEditorDlg::ExitClick);
  click("NewKey", &TRegistryEditorDlg::NewKeyClick);
  click("Delete", &TRegistryEditorDlg::DeleteClick);
  click("Delete_01", &TRegistryEditorDlg::DeleteClick);
  click("Rename", &TRegistryEditorDlg::RenameClick);
  click("Rename_01", &TRegistryEditorDlg::RenameClick);
  click("CopyKey", &TRegistryEditorDlg::CopyKeyClick);
  click("CutKey", &TRegistryEditorDlg::CutKeyClick);
  click("PasteKey", &TRegistryEditorDlg::PasteKeyClick);
  static const struct {
    const char* item;
    uint8_t type;
  } kNewValues[] = {{"AddStringValue", setfile::kTypeText}, {"BYTEValue", setfile::kTypeInt8},
                    {"WORDValue", setfile::kTypeInt16},     {"DWORDValue", setfile::kTypeInt32},
                    {"QWORDValue", setfile::kTypeInt64},    {"BOOLValue", setfile::kTypeBool},
                    {"DateTimeValue", setfile::kTypeDateTime}, {"BinaryValue", setfile::kTypeBytes}};
  for (const auto& v : kNewValues) {
    const uint8_t type = v.type;
    On(v.item, TEventKind::Click, [this, type](TFormEvent&) { NewValue(type); });
  }
  On("MenuStatusBar", TEventKind::Click, [this](TFormEvent&) {
    auto& item = Form().Get<TMenuItemState>("MenuStatusBar");
    item.Checked = !item.Checked;
    Form().Get<TStatusBarState>("StatusBar").Visible = item.Checked;
  });
  On("MenuConfirmDeletion", TEventKind::Click, [this](TFormEvent&) {
    auto& item = Form().Get<TMenuItemState>("MenuConfirmDeletion");
    item.Checked = !item.Checked;
  });
  On("PopupMenu", TEventKind::Popup, [this](TFormEvent&) { Form().Get<TMenuItemState>("newkey1").Enabled = false; });

  On(kTree, TEventKind::Change, [this](TFormEvent&) { TreeChange(); });
  On(kTree, TEventKind::Editing, [this](TFormEvent& e) { EditingKey(e); });
  On(kTree, TEventKind::Edited, [this](TFormEvent& e) { KeyEdited(e); });
  On(kTree, TEventKind::StartDrag, [this](TFormEvent&) { CopyKeyClick(); });
  On(kTree, TEventKind::EndDrag, [this](TFormEvent& e) { EndDrag(e); });
  On(kTree, TEventKind::KeyDown, [this](TFormEvent& e) {
    if (e.Key == VirtualKey::Control) m_ctrlDown = true;
    if (e.Key == VirtualKey::Return) {
      auto& tree = Form().Get<TTreeViewState>(kTree);
      if (tree.Contains(tree.Selected)) tree.Selected->Expanded = !tree.Selected->Expanded;
    }
  });
  On(kTree, TEventKind::KeyUp, [this](TFormEvent& e) {
    if (e.Key == VirtualKey::Control) m_ctrlDown = false;
  });
  On(kGrid, TEventKind::DoubleClick, [this](TFormEvent&) { EditValue(); });
  On(kGrid, TEventKind::KeyDown, [this](TFormEvent& e) {
    if (e.Key != VirtualKey::Return) return;
    e.Key = 0;
    EditValue();
  });
  On(kGrid, TEventKind::Enter, [this](TFormEvent&) {
    const auto& grid = Form().Get<TStringGridState>(kGrid);
    const bool values = grid.RowCount() > 1 && !grid.Cell(0, 1).empty();
    Form().Get<TMenuItemState>("Delete").Enabled = values;
    Form().Get<TMenuItemState>("Rename").Enabled = values;
  });
  On(kGrid, TEventKind::Exit, [this](TFormEvent&) { TreeChange(); });
  // A new size of the form takes the focus from the grid to the tree.
  On("", TEventKind::Resize, [this](TFormEvent&) {
    if (GridFocused()) Form().ActiveControl = kTree;
  });
}

TRegistryEditorDlg::~TRegistryEditorDlg() {
  if (g_openEditor == this) g_openEditor = nullptr;
}

TRegistryEditorDlg* TRegistryEditorDlg::OpenEditor() { return g_openEditor; }

void TRegistryEditorDlg::FormShow() {
  g_openEditor = this;
  for (const char* name : {"Find", "FindNext", "Refresh1", "AboutHalcyraEditor1", "Help1", "PasteKey"})
    Form().Get<TMenuItemState>(name).Enabled = false;
  m_clipboard.reset();
  auto& grid = Form().Get<TStringGridState>(kGrid);
  grid.Cell(0, 0) = TaviSetString(RegistryText::NameHeader);
  grid.Cell(1, 0) = TaviSetString(RegistryText::DataHeader);
  BuildTree();
  Form().ActiveControl = kTree;
}

bool TRegistryEditorDlg::FormCloseQuery() {
  const int answer = ConfirmDialogById(RegistryText::Caption, RegistryText::SaveChanges, 0, ButtonsYesNoCancel,
                                       ModalResult::Yes);
  if (answer == ModalResult::Yes) {
    Form().ModalResult = ModalResult::Ok;
    return true;
  }
  if (answer == ModalResult::No) {
    Form().ModalResult = ModalResult::Cancel;
    return true;
  }
  return false;
}

void TRegistryEditorDlg::FormClose() {
  m_clipboard.reset();
  if (g_openEditor == this) g_openEditor = nullptr;
}

void TRegistryEditorDlg::ExitClick() { Close(ModalResult::Cancel); }

// --- the tree ---

std::string TRegistryEditorDlg::KeyPath(const TTreeNode& node) {
  std::string path = node.Text;
  for (const TTreeNode* p = node.Parent(); p && p->Parent(); p = p->Parent()) path = p->Text + "\\" + path;
  return path;
}

TQsmRegNode* TRegistryEditorDlg::SelectedKey() const {
  const auto& tree = Form().Get<TTreeViewState>(kTree);
  return tree.Contains(tree.Selected) ? KeyOf(tree.Selected) : nullptr;
}

TTreeNode* TRegistryEditorDlg::NodeOf(const TQsmRegNode* key) const {
  auto& tree = const_cast<TTreeViewState&>(Form().Get<TTreeViewState>(kTree));
  return key ? FindNode(tree.Root(), key) : nullptr;
}

void TRegistryEditorDlg::BuildTree() {
  auto& tree = Form().Get<TTreeViewState>(kTree);
  tree.EndEditing();
  tree.Clear();
  if (!m_tree) return;
  TTreeNode& root =
      tree.Add(TaviSetString(m_halcyraTree ? RegistryText::HalcyraRoot : RegistryText::QuasmereRoot));
  root.Data = &m_tree->Root();
  root.Icon = TStandardIcon::Folder;
  root.Expanded = true;
  AddSubKeys(root, m_tree->Root());
  tree.Selected = &root;
  TreeChange();
}

void TRegistryEditorDlg::AddSubKeys(TTreeNode& node, TQsmRegNode& key) {
  TQsmRegNode* sub = nullptr;
  for (int32_t i = key.FirstSubNode(sub); i >= 0; i = key.NextSubNode(i, sub)) {
    TTreeNode& child = node.Add(sub->Name());
    child.Data = sub;
    child.Icon = TStandardIcon::Folder;
    AddSubKeys(child, *sub);
  }
}

void TRegistryEditorDlg::SortTree() { Form().Get<TTreeViewState>(kTree).Root().Sort(CaptionBefore, true); }

void TRegistryEditorDlg::SetCommands(bool keyBelowRoot) {
  for (const char* name : {"Delete", "Delete_01", "Rename", "Rename_01", "CutKey"})
    Form().Get<TMenuItemState>(name).Enabled = keyBelowRoot;
}

void TRegistryEditorDlg::TreeChange() {
  auto& tree = Form().Get<TTreeViewState>(kTree);
  TTreeNode* node = tree.Contains(tree.Selected) ? tree.Selected : nullptr;
  Form().Get<TStatusBarState>("StatusBar").SimpleText = node ? KeyPath(*node) : std::string();
  SetCommands(node && node->Parent() != &tree.Root());
  auto& grid = Form().Get<TStringGridState>(kGrid);
  grid.SetSize(2, 2);
  grid.Cell(0, 1).clear();
  grid.Cell(1, 1).clear();
  grid.Row = 1;
  if (TQsmRegNode* key = KeyOf(node)) ShowValues(*key);
}

void TRegistryEditorDlg::ShowValues(TQsmRegNode& key) {
  auto& grid = Form().Get<TStringGridState>(kGrid);
  int values = 0;
  TQsmRegBase* value = nullptr;
  for (int32_t i = key.FirstValue(value); i >= 0; i = key.NextValue(i, value)) ++values;
  // The grid gets its size once: each resize moves every cell.
  grid.SetSize(2, std::max(2, values + 1));
  const IRegionalSettings& regional = RegionalSettings();
  int row = 0;
  for (int32_t i = key.FirstValue(value); i >= 0; i = key.NextValue(i, value)) {
    ++row;
    grid.Cell(0, row) = value->Name();
    grid.Cell(1, row) = ValueText(*value, regional);
  }
  grid.Row = std::max(1, row);
}

bool TRegistryEditorDlg::TreeFocused() const { return Form().ActiveControl == kTree; }

bool TRegistryEditorDlg::GridFocused() const { return Form().ActiveControl == kGrid; }

void TRegistryEditorDlg::NewKeyClick() {
  auto& tree = Form().Get<TTreeViewState>(kTree);
  TQsmRegNode* key = SelectedKey();
  if (!key) return;
  const std::string base = TaviSetString(RegistryText::NewKey);
  std::string name = base;
  for (int counter = 1; key->Child(name) != nullptr; ++counter) name = base + std::to_string(counter);
  TQsmRegNode* created = key->OpenKey(name, true);
  if (!created) return;
  TTreeNode* parent = tree.Selected;
  TTreeNode& node = parent->Add(name);
  node.Data = created;
  node.Icon = TStandardIcon::Folder;
  parent->Expanded = true;
  parent->Sort(CaptionBefore, false);
  m_savedKeyName = name;
  tree.Selected = &node;
  TreeChange();
  Form().ActiveControl = kTree;
  tree.EditNode(node);
}

void TRegistryEditorDlg::EditingKey(TFormEvent& event) {
  auto& tree = Form().Get<TTreeViewState>(kTree);
  TTreeNode* node = tree.Selected;
  if (!tree.Contains(node) || node->Parent() == &tree.Root()) {
    event.Allow = false;
    return;
  }
  m_savedKeyName = node->Text;
}

void TRegistryEditorDlg::KeyEdited(TFormEvent& event) {
  auto& tree = Form().Get<TTreeViewState>(kTree);
  TTreeNode* node = tree.Editing();
  if (!node) return;
  if (node->Parent() == &tree.Root()) {
    event.Text = node->Text;
    return;
  }
  TQsmRegNode* parentKey = KeyOf(node->Parent());
  TQsmRegNode* key = KeyOf(node);
  // Any entry of that name, the key itself included, keeps the old name.
  if (!parentKey || !key || parentKey->Child(event.Text) != nullptr || event.Text.size() > setfile::kMaxNameLength ||
      !parentKey->RenameKey(key->Name(), event.Text)) {
    DialogServices().Beep();
    event.Text = m_savedKeyName;
    return;
  }
  node->Text = event.Text;
  node->Parent()->Sort(CaptionBefore, false);
  if (tree.Selected == node) Form().Get<TStatusBarState>("StatusBar").SimpleText = KeyPath(*node);
}

void TRegistryEditorDlg::RenameClick() {
  if (GridFocused()) {
    EditValue();
    return;
  }
  auto& tree = Form().Get<TTreeViewState>(kTree);
  if (!tree.Contains(tree.Selected)) return;
  EditNode(kTree, *tree.Selected);
  if (tree.Editing()) tree.EditNode(*tree.Selected);  // the host opens the editor
}

// --- values ---

bool TRegistryEditorDlg::CheckNewValueName(const std::string& name) {
  TQsmRegNode* key = SelectedKey();
  if (!key || key->Child(name) == nullptr) return true;
  Message(TMessageType::Error, TaviSetString(RegistryText::DoubleEntries), ButtonsOK);
  return false;
}

namespace {

// Writes what the value editor of the type holds; false when the type has none.
bool WriteEdited(TQsmRegNode& key, const std::string& name, uint8_t type, const TRegistryValueEditors& editors) {
  switch (type) {
    case setfile::kTypeBool: return key.WriteBool(name, editors.Bool.GetValue());
    case setfile::kTypeInt8: return key.WriteChar(name, static_cast<int8_t>(editors.Integer.GetValue()));
    case setfile::kTypeInt16: return key.WriteShort(name, static_cast<int16_t>(editors.Integer.GetValue()));
    case setfile::kTypeInt32: return key.WriteInt(name, static_cast<int32_t>(editors.Integer.GetValue()));
    case setfile::kTypeInt64: return key.WriteInt64(name, static_cast<int64_t>(editors.Integer.GetValue()));
    case setfile::kTypeDateTime: return key.WriteDateTime(name, editors.DateTime.GetValue());
    case setfile::kTypeText: return key.WriteString(name, editors.String.GetValue());
    case setfile::kTypeBytes: {
      const std::string bytes = editors.Binary.GetValue();
      return key.WriteBytes(name, bytes.data(), bytes.size());
    }
    default: return false;
  }
}

TValueEditorDlg& EditorOf(uint8_t type, const TRegistryValueEditors& editors) {
  switch (type) {
    case setfile::kTypeBool: return editors.Bool;
    case setfile::kTypeDateTime: return editors.DateTime;
    case setfile::kTypeText: return editors.String;
    case setfile::kTypeBytes: return editors.Binary;
    default: return editors.Integer;
  }
}

}  // namespace

void TRegistryEditorDlg::NewValue(uint8_t type) {
  TQsmRegNode* key = SelectedKey();
  if (!key) return;
  TValueEditorDlg& editor = EditorOf(type, m_editors);
  editor.BeginNew();
  switch (type) {
    case setfile::kTypeBool: m_editors.Bool.SetValue(true); break;
    case setfile::kTypeText: m_editors.String.SetValue(""); break;
    case setfile::kTypeBytes: m_editors.Binary.SetValue(""); break;
    case setfile::kTypeDateTime: break;
    default:
      m_editors.Integer.SetType(type);
      m_editors.Integer.SetValue(0);
  }
  if (!editor.Run()) return;
  const std::string name = editor.ValueName();
  if (!WriteEdited(*key, name, type, m_editors)) return;
  auto& grid = Form().Get<TStringGridState>(kGrid);
  int row = 1;
  if (grid.RowCount() > 2 || !grid.Cell(0, 1).empty()) {
    row = grid.RowCount();
    grid.SetSize(2, row + 1);
  }
  ShowValueRow(row, name);
  grid.Row = row;
}

void TRegistryEditorDlg::ShowValueRow(int row, const std::string& name) {
  TQsmRegNode* key = SelectedKey();
  const TQsmRegBase* value = key ? key->Child(name) : nullptr;
  auto& grid = Form().Get<TStringGridState>(kGrid);
  grid.Cell(0, row) = name;
  grid.Cell(1, row) = value ? ValueText(*value, RegionalSettings()) : std::string();
}

void TRegistryEditorDlg::EditValue() {
  TQsmRegNode* key = SelectedKey();
  auto& grid = Form().Get<TStringGridState>(kGrid);
  if (!key || grid.Row < 1 || grid.Row >= grid.RowCount()) return;
  const int row = grid.Row;
  const std::string name = grid.Cell(0, row);
  const TQsmRegBase* value = key->Child(name);
  if (name.empty() || !value || value->IsNode()) return;
  const uint8_t type = value->TypeCode();
  TValueEditorDlg& editor = EditorOf(type, m_editors);
  editor.BeginExisting(name);
  switch (type) {
    case setfile::kTypeBool: m_editors.Bool.SetValue(static_cast<const TQsmRegBoolValue&>(*value).Value() != 0); break;
    case setfile::kTypeInt8:
      m_editors.Integer.SetType(type);
      m_editors.Integer.SetValue(static_cast<uint8_t>(static_cast<const TQsmRegInt8Value&>(*value).Value()));
      break;
    case setfile::kTypeInt16:
      m_editors.Integer.SetType(type);
      m_editors.Integer.SetValue(static_cast<uint16_t>(static_cast<const TQsmRegInt16Value&>(*value).Value()));
      break;
    case setfile::kTypeInt32:
      m_editors.Integer.SetType(type);
      m_editors.Integer.SetValue(static_cast<uint32_t>(static_cast<const TQsmRegInt32Value&>(*value).Value()));
      break;
    case setfile::kTypeInt64:
      m_editors.Integer.SetType(type);
      m_editors.Integer.SetValue(static_cast<uint64_t>(static_cast<const TQsmRegInt64Value&>(*value).Value()));
      break;
    case setfile::kTypeDateTime:
      m_editors.DateTime.SetValue(static_cast<const TQsmRegDateTimeValue&>(*value).Value());
      break;
    case setfile::kTypeText: {
      std::string text;
      key->ReadString(name, text, RegistryLimits::TextBytes);
      m_editors.String.SetValue(text);
      break;
    }
    case setfile::kTypeBytes: {
      const std::string& data = static_cast<const TQsmRegBytesValue&>(*value).Data();
      m_editors.Binary.SetValue(data.substr(0, RegistryLimits::EditedBytes));
      break;
    }
    default: return;
  }
  if (!editor.Run()) return;
  if (WriteEdited(*key, name, type, m_editors)) ShowValueRow(row, name);
}

// --- delete, copy, cut, paste, drag ---

void TRegistryEditorDlg::DeleteClick() {
  if (GridFocused())
    DeleteSelectedValue();
  else
    DeleteSelectedKey(true);
}

bool TRegistryEditorDlg::DeleteSelectedKey(bool ask) {
  auto& tree = Form().Get<TTreeViewState>(kTree);
  TTreeNode* node = tree.Contains(tree.Selected) ? tree.Selected : nullptr;
  if (!node || node->Parent() == &tree.Root()) return false;
  if (ask && Form().Get<TMenuItemState>("MenuConfirmDeletion").Checked &&
      Message(TMessageType::Confirmation, TaviSetString(RegistryText::DeleteKeyQuestion), ButtonsYesNo) !=
          ModalResult::Yes)
    return false;
  TQsmRegNode* parentKey = KeyOf(node->Parent());
  TQsmRegNode* key = KeyOf(node);
  if (!parentKey || !key || !parentKey->DeleteKey(key->Name())) return false;
  tree.Delete(*node);
  TreeChange();
  return true;
}

void TRegistryEditorDlg::DeleteSelectedValue() {
  TQsmRegNode* key = SelectedKey();
  auto& grid = Form().Get<TStringGridState>(kGrid);
  if (!key || grid.Row < 1 || grid.Row >= grid.RowCount() || grid.Cell(0, grid.Row).empty()) return;
  if (Form().Get<TMenuItemState>("MenuConfirmDeletion").Checked &&
      Message(TMessageType::Confirmation, TaviSetString(RegistryText::DeleteValueQuestion), ButtonsYesNo) !=
          ModalResult::Yes)
    return;
  if (!key->DeleteValue(grid.Cell(0, grid.Row))) return;
  if (grid.RowCount() <= 2) {
    grid.Cell(0, 1).clear();
    grid.Cell(1, 1).clear();
    return;
  }
  for (int r = grid.Row; r + 1 < grid.RowCount(); ++r) {
    grid.Cell(0, r) = grid.Cell(0, r + 1);
    grid.Cell(1, r) = grid.Cell(1, r + 1);
  }
  grid.SetSize(2, grid.RowCount() - 1);
  grid.Row = std::min(grid.Row, grid.RowCount() - 1);
}

void TRegistryEditorDlg::CopyKeyClick() {
  TQsmRegNode* key = SelectedKey();
  if (!key) return;
  auto copy = std::make_unique<TQsmRegNode>(key->Name());
  CopyKeyContents(*key, *copy);
  m_clipboard = std::move(copy);
  Form().Get<TMenuItemState>("PasteKey").Enabled = true;
}

void TRegistryEditorDlg::CutKeyClick() {
  CopyKeyClick();
  DeleteSelectedKey(true);
}

void TRegistryEditorDlg::PasteKeyClick() {
  auto& tree = Form().Get<TTreeViewState>(kTree);
  if (!m_clipboard || !tree.Contains(tree.Selected)) return;
  PasteInto(*tree.Selected);
}

bool TRegistryEditorDlg::PasteInto(TTreeNode& target) {
  TQsmRegNode* key = KeyOf(&target);
  if (!key || !m_clipboard) return false;
  // A key of that name, or a value of that name: a key cannot take it.
  if (key->Child(m_clipboard->Name()) != nullptr) {
    Message(TMessageType::Confirmation, TaviSetString(RegistryText::DoubleKeys), ButtonsOK);
    return false;
  }
  TQsmRegNode* sub = key->OpenKey(m_clipboard->Name(), true);
  if (!sub) return false;
  CopyKeyContents(*m_clipboard, *sub);
  TTreeNode& node = target.Add(sub->Name());
  node.Data = sub;
  node.Icon = TStandardIcon::Folder;
  AddSubKeys(node, *sub);
  target.Expanded = true;
  SortTree();
  return true;
}

void TRegistryEditorDlg::EndDrag(TFormEvent& event) {
  auto& tree = Form().Get<TTreeViewState>(kTree);
  TTreeNode* target = tree.DropTarget;
  TTreeNode* source = tree.Contains(tree.Selected) ? tree.Selected : nullptr;
  if (!target || !m_clipboard) return;
  m_ctrlDown = (event.Shift & ShiftCtrl) != 0;
  if (m_ctrlDown) {
    tree.Selected = target;
    TreeChange();
    PasteInto(*target);
    return;
  }
  if (!source || source->Parent() == &tree.Root()) return;
  const std::string name = m_clipboard->Name();
  TQsmRegNode* targetKey = KeyOf(target);
  uint32_t refusal = 0;
  if (Below(target, source))
    refusal = RegistryText::MoveBelowItself;
  else if (target == source || (targetKey && targetKey->KeyExists(name)))
    refusal = RegistryText::MoveOntoItself;
  if (refusal != 0) {
    Message(TMessageType::Confirmation, FormatText(TaviSetString(refusal), {name}), ButtonsOK);
    return;
  }
  if (!targetKey || targetKey->ValueExists(name)) {
    Message(TMessageType::Confirmation, TaviSetString(RegistryText::DoubleKeys), ButtonsOK);
    return;
  }
  // The move deletes the source without asking.
  if (!DeleteSelectedKey(false)) return;
  tree.Selected = target;
  TreeChange();
  PasteInto(*target);
}

// --- files ---

bool TRegistryEditorDlg::MayWrite(const std::string& path) {
  if (access(path.c_str(), F_OK) != 0 && errno == ENOENT) return true;
  if (Message(TMessageType::Information, TaviSetString(RegistryText::FileExists), ButtonsYesNo) != ModalResult::Yes)
    return false;
  if (access(path.c_str(), W_OK) != 0 && errno == EACCES) {
    if (Message(TMessageType::Warning, TaviSetString(RegistryText::FileIsReadOnly), ButtonsYesNo) != ModalResult::Yes)
      return false;
    struct stat info {};
    if (stat(path.c_str(), &info) == 0) chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
  }
  return true;
}

namespace {

// Writes the tree as a .set file; a failure shows as the stream's error in the
// program's exception box, with the file and the cause.
void ExportSetFile(const TQsmRegistry& tree, const std::string& path) {
  if (WriteSetFile(tree, path)) return;
  const int err = errno;
  std::string message = setfile::kErrorWrite;
  message += '\n';
  message += compat::FileErrorText(path, err);
  DialogServices().ShowException(message);
}

// An XML or text export that was not written names the file and the cause.
void ExportFailed(const std::string& path, int err) {
  Message(TMessageType::Error, TaviSetString(ShellText::FileWriteError) + "\n" + compat::FileErrorText(path, err),
          ButtonsOK);
}

// The import's message, with the refusal of a file for its size as its last line.
void ImportFailed(uint32_t textId, const std::string& tooLarge) {
  std::string text = TaviSetString(textId);
  if (!tooLarge.empty()) text += "\n" + tooLarge;
  Message(TMessageType::Confirmation, text, ButtonsOK);
}

}  // namespace

void TRegistryEditorDlg::ImportWholeFile() {
  TFileDialogRequest request;
  request.DefaultExt = TaviSetString(RegistryText::SetExtension);
  request.Filter = TaviSetString(RegistryText::ImportFilter);
  request.Options = FileMustExist;
  if (!DialogServices().OpenFileDialog(request)) return;
  const bool halcyra = request.FilterIndex != 2;
  bool read = false;
  std::string tooLarge;
  {
    TBusyCursor busy;
    try {
      std::unique_ptr<TQsmRegistry> tree = ReadSetFile(request.FileName, halcyra ? kHalcyraRootName : "");
      m_tree = std::move(tree);
      m_halcyraTree = halcyra;
      read = true;
    } catch (const ESetFileTooLarge& error) {
      tooLarge = error.what();
    } catch (const std::exception&) {
    }
  }
  if (read)
    BuildTree();
  else
    ImportFailed(RegistryText::CannotOpenFile, tooLarge);
  Form().ActiveControl = kTree;
}

void TRegistryEditorDlg::ExportWholeFile() {
  if (!m_tree) return;
  TFileDialogRequest request;
  request.DefaultExt = TaviSetString(RegistryText::SetExtension);
  request.FileName = TaviSetString(RegistryText::WholeFileName);
  request.Filter = TaviSetString(m_halcyraTree ? RegistryText::ExportFilter : RegistryText::QuasmereExportFilter);
  request.Options = FilePathMustExist;
  if (!DialogServices().SaveFileDialog(request)) return;
  TBusyCursor busy;
  if (!MayWrite(request.FileName)) return;
  const int kind = m_halcyraTree ? request.FilterIndex : 1;
  if (kind == 2) {
    if (!ExportXml(*m_tree, request.FileName)) ExportFailed(request.FileName, errno);
  } else if (kind == 3) {
    if (!ExportText(*m_tree, request.FileName)) ExportFailed(request.FileName, errno);
  } else {
    ExportSetFile(*m_tree, request.FileName);
  }
}

void TRegistryEditorDlg::ExportNode() {
  TQsmRegNode* key = SelectedKey();
  if (!key) return;
  TFileDialogRequest request;
  request.DefaultExt = TaviSetString(RegistryText::SetExtension);
  request.FileName = TaviSetString(RegistryText::NodeFileName);
  request.Filter = TaviSetString(RegistryText::ExportFilter);
  request.Options = FilePathMustExist;
  if (!DialogServices().SaveFileDialog(request)) return;
  if (!MayWrite(request.FileName)) return;
  TQsmRegistry node(key->Name());
  CopyKeyContents(*key, node.Root());
  ExportSetFile(node, request.FileName);
}

void TRegistryEditorDlg::ImportNode() {
  auto& tree = Form().Get<TTreeViewState>(kTree);
  TQsmRegNode* key = SelectedKey();
  if (!key) return;
  TFileDialogRequest request;
  request.DefaultExt = TaviSetString(RegistryText::SetExtension);
  request.Filter = TaviSetString(RegistryText::ImportFilter);
  request.Options = FileMustExist;
  if (!DialogServices().OpenFileDialog(request)) return;
  std::unique_ptr<TQsmRegistry> file;
  std::string tooLarge;
  {
    TBusyCursor busy;
    try {
      file = ReadSetFile(request.FileName, key->Name());
    } catch (const ESetFileTooLarge& error) {
      tooLarge = error.what();
    } catch (const std::exception&) {
    }
  }
  if (!file) {
    ImportFailed(RegistryText::NamesDiffer, tooLarge);
    return;
  }
  // A key that meets a value of its name (or the other way round) is refused before anything changes.
  if (MergeMeetsOtherKind(file->Root(), *key)) {
    Message(TMessageType::Confirmation, TaviSetString(RegistryText::DoubleKeys), ButtonsOK);
    return;
  }
  CopyKeyContents(file->Root(), *key);
  TTreeNode* node = tree.Selected;
  while (node->Count() > 0) tree.Delete(node->Child(node->Count() - 1));
  tree.Selected = node;
  AddSubKeys(*node, *key);
  SortTree();
  TreeChange();
}

void RegisterRegistryEditorForms(TFormRegistry& registry) {
  RegisterValueEditorForms(registry);
  TFormRegistry* forms = &registry;
  SetRegistryEditorFactory([forms](bool& taviSetFormat,
                                   std::unique_ptr<TQsmRegistry>& tree) -> std::unique_ptr<TFormPresenter> {
    auto* integer = dynamic_cast<TEditValueDlg*>(forms->Create("TEditValueDlg"));
    auto* boolean = dynamic_cast<TEditBoolDlg*>(forms->Create("TEditBoolDlg"));
    auto* dateTime = dynamic_cast<TEditDateTimeDlg*>(forms->Create("TEditDateTimeDlg"));
    auto* text = dynamic_cast<TEditStringDlg*>(forms->Create("TEditStringDlg"));
    auto* binary = dynamic_cast<TEditBinaryDlg*>(forms->Create("TEditBinaryDlg"));
    if (!integer || !boolean || !dateTime || !text || !binary) return nullptr;
    return std::make_unique<TRegistryEditorDlg>(taviSetFormat, tree,
                                                TRegistryValueEditors{*integer, *boolean, *dateTime, *text, *binary});
  });
}
