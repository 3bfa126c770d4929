// A registry tree editor over a tree the test builds, with its value editors
// and scripted dialogs.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dialogs/common/regional_settings.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "dialogs/common/string_grid_state.h"
#include "dialogs/common/tree_view_state.h"
#include "setup/toolkit/registry/registry_editor.h"
#include "setup/toolkit/registry/value_editors.h"
#include "setupmodel/registry.h"

// Holds all that an editor needs for one test: a registry tree, the value editors, scripted
// dialogs and fixed regional settings. Tests fill the tree first and then call Open.
class RegistryEditorTest : public testing::Test {
 protected:
  // m_regional is declared before m_former, so it exists when its address is installed. The
  // destructor puts the former settings back before any member is destroyed.
  RegistryEditorTest() : m_former(SetRegionalSettings(&m_regional)) {}
  ~RegistryEditorTest() override { SetRegionalSettings(m_former); }

  // The editor works on the fixture's own halcyra and tree, so tests see an import in both. A
  // second call constructs the new editor before the old one is destroyed.
  void Open() {
    editor = std::make_unique<TRegistryEditorDlg>(halcyra, tree, TRegistryValueEditors{integer, boolean, dateTime, text, binary});
    editor->BeginShow(true);
  }
  TTreeViewState& Tree() { return editor->Form().Get<TTreeViewState>("TreeView"); }
  TStringGridState& Grid() { return editor->Form().Get<TStringGridState>("KeyList"); }
  std::string Status() { return editor->Form().Get<TStatusBarState>("StatusBar").SimpleText; }
  // The tree node of the key at the path below the root ("" the root).
  TTreeNode* Node(const std::string& path) {
    TQsmRegNode* key = tree->OpenKeyPath(path, false);
    return key ? editor->NodeOf(key) : nullptr;
  }
  // The user selects the key's node.
  void Select(const std::string& path) {
    // Setting Selected alone does not notify the editor; Change does that. A failed ASSERT leaves
    // only this helper, not the test.
    TTreeNode* node = Node(path);
    ASSERT_NE(node, nullptr) << path;
    Tree().Selected = node;
    editor->Change("TreeView");
  }
  void Drag(const std::string& from, const std::string& to, uint32_t shift = ShiftNone) {
    // StartDrag is given no node, so the source must be selected first.
    Select(from);
    editor->Focus("TreeView");
    ASSERT_TRUE(editor->StartDrag("TreeView"));
    ASSERT_TRUE(editor->DropNode("TreeView", Node(to), shift));
  }

  TScriptedDialogServices dialogs;
  TEditValueDlg integer;
  TEditBoolDlg boolean;
  TEditDateTimeDlg dateTime;
  TEditStringDlg text;
  TEditBinaryDlg binary;
  bool halcyra = true;
  std::unique_ptr<TQsmRegistry> tree = std::make_unique<TQsmRegistry>("Halcyra Parameters");
  std::unique_ptr<TRegistryEditorDlg> editor;

 private:
  TFixedRegionalSettings m_regional{"en_US"};
  const IRegionalSettings* m_former;
};
