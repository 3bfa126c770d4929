// The group and position pages of the main window. TGroupsFrame ("Position
// groups") assigns every video input to input group 1 or 2 and every output
// to output group A or B, one list panel per side with its "Edit" menu;
// TPositionsFrame ("Positions") lists where each kind of text shows in the
// four group combinations and opens the position editor.
#pragma once

#include "dialogs/common/form_state.h"

struct TFormEvent;

namespace tavitext {

class TMainForm;

// What tells the two group sides apart.
struct TGroupSide {
  int TableKind;         // input or output groups
  const char* List;      // "InputGroupList"
  const char* Panel;     // the list's panel in the page
  const char* Menu;      // the group menu
  const char* Group1;    // its items
  const char* Group2;
  const char* SelectAll;
  const char* EditButton;
  const char* SendButton;
};

class TGroupsFrame {
 public:
  explicit TGroupsFrame(TMainForm& mainForm);
  TGroupsFrame(const TGroupsFrame&) = delete;
  TGroupsFrame& operator=(const TGroupsFrame&) = delete;

  static void Build(TFormState& form);
  static const TGroupSide& Side(int side);  // 0 inputs, 1 outputs

  void UpdateInputGroupMenu() { UpdateMenu(Side(0)); }
  void UpdateOutputGroupMenu() { UpdateMenu(Side(1)); }

 private:
  TListViewState& List(const TGroupSide& side);
  void ShowPanel();
  // The first selected entry moves to the other group.
  void Toggle(const TGroupSide& side);
  void SetGroup(const TGroupSide& side, bool second);
  void SelectAll(const TGroupSide& side);
  void UpdateMenu(const TGroupSide& side);
  void KeyDown(const TGroupSide& side, TFormEvent& event);

  TMainForm& m_mainForm;
};

class TPositionsFrame {
 public:
  explicit TPositionsFrame(TMainForm& mainForm);
  TPositionsFrame(const TPositionsFrame&) = delete;
  TPositionsFrame& operator=(const TPositionsFrame&) = delete;

  static void Build(TFormState& form);
  // Every cell shows the description of its position.
  void RefreshTexts();
  // The position editor over copies of the seven entries.
  void Edit();

 private:
  TMainForm& m_mainForm;
};

}  // namespace tavitext
