// TRegistryEditorDlg: the raw editor of a whole setup tree. Keys in a tree
// view, the selected key's values in a grid; keys are added, renamed,
// deleted, copied, cut, pasted and dragged, values added and edited through
// the value editors, and the tree or one key imported and exported as files.
// Every change goes into the caller's tree at once; the modal result (Yes to
// the save question: OK, No: Cancel) tells the caller whether to keep it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dialogs/common/form_presenter.h"

class TEditBinaryDlg;
class TEditBoolDlg;
class TEditDateTimeDlg;
class TEditStringDlg;
class TEditValueDlg;
class TFormRegistry;
class TQsmRegNode;
class TQsmRegistry;
struct TTreeNode;

struct TRegistryValueEditors {
  TEditValueDlg& Integer;
  TEditBoolDlg& Bool;
  TEditDateTimeDlg& DateTime;
  TEditStringDlg& String;
  TEditBinaryDlg& Binary;
};

class TRegistryEditorDlg : public TFormPresenter {
 public:
  // halcyraTree and tree stay the caller's; a whole-file import replaces both.
  TRegistryEditorDlg(bool& halcyraTree, std::unique_ptr<TQsmRegistry>& tree, TRegistryValueEditors editors);
  ~TRegistryEditorDlg() override;

  // The editor that is open, if any (the value editors ask it for names).
  static TRegistryEditorDlg* OpenEditor();

  // Whether the selected key has no subkey and no value of that name; shows
  // the refusal.
  bool CheckNewValueName(const std::string& name);

  TQsmRegNode* SelectedKey() const;
  const TQsmRegNode* ClipboardKey() const { return m_clipboard.get(); }
  bool HasClipboard() const { return m_clipboard != nullptr; }
  // The tree node that shows the key, if any.
  TTreeNode* NodeOf(const TQsmRegNode* key) const;
  // The status bar's text for a node: the captions from the root down, "\" between.
  static std::string KeyPath(const TTreeNode& node);

 protected:
  void FormShow() override;
  bool FormCloseQuery() override;
  void FormClose() override;

 private:
  void BuildTree();
  void AddSubKeys(TTreeNode& node, TQsmRegNode& key);
  void SortTree();
  void TreeChange();
  void ShowValues(TQsmRegNode& key);
  void SetCommands(bool keyBelowRoot);
  bool TreeFocused() const;
  bool GridFocused() const;

  void NewKeyClick();
  void EditingKey(TFormEvent& event);
  void KeyEdited(TFormEvent& event);
  void NewValue(uint8_t type);
  void EditValue();
  void ShowValueRow(int row, const std::string& name);
  void DeleteClick();
  bool DeleteSelectedKey(bool ask);
  void DeleteSelectedValue();
  void RenameClick();
  void CopyKeyClick();
  void CutKeyClick();
  void PasteKeyClick();
  // Adds a copy of the clipboard key below the selected key; false with the
  // refusal shown when the key holds an entry of its name.
  bool PasteInto(TTreeNode& target);
  void EndDrag(TFormEvent& event);
  void ImportWholeFile();
  void ExportWholeFile();
  void ExportNode();
  void ImportNode();
  // The overwrite questions before a file is written; true to write.
  bool MayWrite(const std::string& path);
  void ExitClick();

  bool& m_halcyraTree;
  std::unique_ptr<TQsmRegistry>& m_tree;
  TRegistryValueEditors m_editors;
  std::unique_ptr<TQsmRegNode> m_clipboard;
  std::string m_savedKeyName;
  bool m_ctrlDown = false;
};

// Registers the value editors and makes the setup object manager's tree edit
// open this editor with them.
void RegisterRegistryEditorForms(TFormRegistry& registry);
