#include "tools/tavitext/groups_frame.h"

#include "dialogs/common/dialog_services.h"
#include "tools/tavitext/edit_position_form.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/table_list.h"

namespace tavitext {

namespace {

constexpr TGroupSide kSides[] = {
    {TableInputGroup, "InputGroupList", "InputGroupPanel", "InputGroupMenu", "InputGroup1Item", "InputGroup2Item",
     "InputSelectAllItem", "InputEditButton", "GroupSendButton"},
    {TableOutputGroup, "OutputGroupList", "OutputGroupPanel", "OutputGroupMenu", "OutputGroupAItem",
     "OutputGroupBItem", "OutputSelectAllItem", "OutputEditButton", "OutputGroupSendButton"},
};
constexpr int kButtonWidth = 92;
constexpr int kButtonHeight = 26;
// Where a menu opened from the keyboard appears in the list.
constexpr int kKeyboardMenuAt = 10;

TLabelState& TitleBar(TFormState& f, const std::string& name, const std::string& page, const char* title) {
  auto& label = f.Add<TLabelState>(name, page);
  label.Caption = title;
  label.Bold = true;
  label.TextColour = TColour::White;
  label.Colour = TColour::Gray;
  label.Bounds.Height = 22;
  return label;
}

TPanelState& ButtonColumn(TFormState& f, const std::string& name, const std::string& parent) {
  auto& column = f.Add<TPanelState>(name, parent);
  column.Layout = TLayout::Absolute;
  column.Bounds.Width = kButtonWidth + 16;
  return column;
}

}  // namespace

const TGroupSide& TGroupsFrame::Side(int side) { return kSides[side]; }

void TGroupsFrame::Build(TFormState& f) {
  const std::string sheet = TMainForm::kPages[kPageGroups];
  TitleBar(f, "GroupsTitle", sheet, "Position groups");
  auto& choice = f.Add<TGroupBoxState>("GroupChoice", sheet);
  choice.Caption = "Show group assignment for:";
  choice.Layout = TLayout::Columns;
  f.Add<TRadioButtonState>("ShowInputGroups", "GroupChoice").Caption = "Video inputs";
  f.Add<TRadioButtonState>("ShowOutputGroups", "GroupChoice").Caption = "Video outputs";
  // Both list panels fill the page; the choice shows one of them.
  auto& panels = f.Add<TPageControlState>("GroupPanels", sheet);
  panels.ShowTabs = false;
  const struct {
    const char* Number;
    const char* Group1;
    const char* Group2;
  } kTexts[] = {{"Input No.", "Input group 1", "Input group 2"}, {"Output No.", "Output group A", "Output group B"}};
  for (int index = 0; index < 2; ++index) {
    const TGroupSide& side = kSides[index];
    f.Add<TTabSheetState>(side.Panel, "GroupPanels").Layout = TLayout::Columns;
    auto& list = f.Add<TListViewState>(side.List, side.Panel);
    list.Columns = {{kTexts[index].Number, 80}, {"Position group", 250}};
    list.MultiSelect = true;
    list.ReadOnly = true;
    list.PopupMenu = side.Menu;
    const std::string buttons = std::string(side.List) + "Buttons";
    ButtonColumn(f, buttons, side.Panel);
    auto& edit = f.Add<TButtonState>(side.EditButton, buttons);
    edit.Caption = "Edit";
    edit.Icon = TStandardIcon::Down;
    edit.Bounds = {8, 30, kButtonWidth, kButtonHeight};
    auto& send = f.Add<TButtonState>(side.SendButton, buttons);
    send.Caption = "&Send...";
    send.Bounds = {8, 62, kButtonWidth, kButtonHeight};

    f.Add<TPopupMenuState>(side.Menu);
    f.Add<TMenuItemState>(side.Group1, side.Menu).Caption = kTexts[index].Group1;
    f.Add<TMenuItemState>(side.Group2, side.Menu).Caption = kTexts[index].Group2;
    f.Add<TMenuItemState>(std::string(side.Menu) + "Separator", side.Menu).Caption = "-";
    f.Add<TMenuItemState>(side.SelectAll, side.Menu).Caption = "Select all";
  }
}

TGroupsFrame::TGroupsFrame(TMainForm& mainForm) : m_mainForm(mainForm) {
  for (const char* radio : {"ShowInputGroups", "ShowOutputGroups"})
    m_mainForm.On(radio, TEventKind::Click, [this](TFormEvent&) { ShowPanel(); });
  for (const TGroupSide& side : kSides) {
    const TGroupSide* s = &side;
    m_mainForm.On(side.List, TEventKind::DoubleClick, [this, s](TFormEvent&) { Toggle(*s); });
    m_mainForm.On(side.List, TEventKind::KeyDown, [this, s](TFormEvent& event) { KeyDown(*s, event); });
    m_mainForm.On(side.Group1, TEventKind::Click, [this, s](TFormEvent&) { SetGroup(*s, false); });
    m_mainForm.On(side.Group2, TEventKind::Click, [this, s](TFormEvent&) { SetGroup(*s, true); });
    m_mainForm.On(side.SelectAll, TEventKind::Click, [this, s](TFormEvent&) { SelectAll(*s); });
    m_mainForm.On(side.Menu, TEventKind::Popup, [this, s](TFormEvent&) { UpdateMenu(*s); });
    m_mainForm.On(side.EditButton, TEventKind::Click, [this, s](TFormEvent&) {
      // Below the button's lower left corner.
      const auto& button = m_mainForm.Form().Get<TButtonState>(s->EditButton);
      m_mainForm.OpenPopup(s->Menu, s->EditButton, 0, button.Bounds.Height);
      m_mainForm.Form().ActiveControl = s->List;
    });
    m_mainForm.On(side.SendButton, TEventKind::Click, [this, s](TFormEvent&) {
      m_mainForm.ShowSendDialog(false);
      m_mainForm.Form().ActiveControl = s->List;
    });
  }
}

TListViewState& TGroupsFrame::List(const TGroupSide& side) {
  return m_mainForm.Form().Get<TListViewState>(side.List);
}

void TGroupsFrame::ShowPanel() {
  TFormState& f = m_mainForm.Form();
  const bool inputs = f.Get<TRadioButtonState>("ShowInputGroups").Checked;
  f.Get<TPageControlState>("GroupPanels").ActivePage = inputs ? 0 : 1;
  if (m_mainForm.CurrentPage() == kPageGroups) f.ActiveControl = kSides[inputs ? 0 : 1].List;
}

namespace {

void SetEntryGroup(int tableKind, TListItem& item, bool second) {
  auto* entry = static_cast<TTableEntry*>(item.Data);
  if (!entry || !entry->Group) return;
  entry->Group->SecondGroup = second;
  entry->Cell = GroupCell(tableKind, second);
  item.SubItems = {entry->Cell};
}

bool IsSecondGroup(const TListItem& item) {
  const auto* entry = static_cast<const TTableEntry*>(item.Data);
  return entry && entry->Group && entry->Group->SecondGroup;
}

}  // namespace

void TGroupsFrame::Toggle(const TGroupSide& side) {
  if (TListItem* item = List(side).Selected()) SetEntryGroup(side.TableKind, *item, !IsSecondGroup(*item));
  m_mainForm.Document().Modified = true;
}

void TGroupsFrame::SetGroup(const TGroupSide& side, bool second) {
  TListViewState& list = List(side);
  list.BeginUpdate();
  for (TListItem* item = list.Selected(); item; item = list.NextSelected(item))
    SetEntryGroup(side.TableKind, *item, second);
  list.EndUpdate();
  m_mainForm.Document().Modified = true;
}

void TGroupsFrame::SelectAll(const TGroupSide& side) {
  TListViewState& list = List(side);
  list.BeginUpdate();
  for (int index = 0; index < list.Count(); ++index) list.Item(index).Selected = true;
  list.EndUpdate();
}

void TGroupsFrame::UpdateMenu(const TGroupSide& side) {
  TFormState& f = m_mainForm.Form();
  TListViewState& list = List(side);
  const int selected = list.SelCount();
  auto& group1 = f.Get<TMenuItemState>(side.Group1);
  auto& group2 = f.Get<TMenuItemState>(side.Group2);
  group1.Enabled = group2.Enabled = selected > 0;
  f.Get<TMenuItemState>(side.SelectAll).Enabled = selected < list.Count();
  if (selected == 0) return;
  const bool second = IsSecondGroup(*list.Selected());
  bool shared = true;
  for (TListItem* item = list.NextSelected(list.Selected()); item; item = list.NextSelected(item))
    shared = shared && IsSecondGroup(*item) == second;
  group1.Checked = shared && !second;
  group2.Checked = shared && second;
}

void TGroupsFrame::KeyDown(const TGroupSide& side, TFormEvent& event) {
  const bool menuKey = (event.Key == VirtualKey::F1 + 9 && event.Shift == ShiftShift) ||
                       ((event.Key == VirtualKey::Return || event.Key == VirtualKey::F1 + 1) && event.Shift == ShiftNone);
  if (menuKey) {
    event.Key = 0;
    m_mainForm.OpenPopup(side.Menu, side.List, kKeyboardMenuAt, kKeyboardMenuAt);
  } else if (event.Key == VirtualKey::Space && event.Shift == ShiftNone) {
    event.Key = 0;
    Toggle(side);
  }
}

void TPositionsFrame::Build(TFormState& f) {
  const std::string sheet = TMainForm::kPages[kPagePositions];
  f.Get<TTabSheetState>(sheet).Layout = TLayout::Columns;
  f.Add<TPanelState>("PositionFrame", sheet);
  TitleBar(f, "PositionsTitle", "PositionFrame", "Positions");
  auto& list = f.Add<TListViewState>("PositionList", "PositionFrame");
  list.Columns = {{"Text", 120}, {"I1 -> OA", 130}, {"I2 -> OA", 130}, {"I1 -> OB", 130}, {"I2 -> OB", 130}};
  list.ReadOnly = true;
  ButtonColumn(f, "PositionButtons", sheet);
  auto& edit = f.Add<TButtonState>("PositionEditButton", "PositionButtons");
  edit.Caption = "&Edit...";
  edit.Bounds = {8, 30, kButtonWidth, kButtonHeight};
  auto& send = f.Add<TButtonState>("PositionSendButton", "PositionButtons");
  send.Caption = "&Send...";
  send.Bounds = {8, 62, kButtonWidth, kButtonHeight};
}

TPositionsFrame::TPositionsFrame(TMainForm& mainForm) : m_mainForm(mainForm) {
  m_mainForm.On("PositionEditButton", TEventKind::Click, [this](TFormEvent&) { Edit(); });
  m_mainForm.On("PositionSendButton", TEventKind::Click, [this](TFormEvent&) {
    m_mainForm.ShowSendDialog(false);
    m_mainForm.Form().ActiveControl = "PositionList";
  });
  m_mainForm.On("PositionList", TEventKind::KeyDown, [this](TFormEvent& event) {
    if ((event.Key == VirtualKey::Return || event.Key == VirtualKey::F1 + 1) && event.Shift == ShiftNone) {
      event.Key = 0;
      Edit();
    }
    // Whatever the key did, the list keeps the focus.
    m_mainForm.Form().ActiveControl = "PositionList";
  });
}

void TPositionsFrame::RefreshTexts() {
  auto& view = m_mainForm.Form().Get<TListViewState>("PositionList");
  for (int index = 0; index < view.Count(); ++index) {
    TListItem& item = view.Item(index);
    auto* entry = static_cast<TPositionListEntry*>(item.Data);
    if (!entry) continue;
    item.SubItems.resize(kGroupCombinations);
    for (int combination = 0; combination < kGroupCombinations; ++combination) {
      const std::string text = TEditPositionForm::Describe(entry->Entry.Position(combination));
      entry->Cells[static_cast<size_t>(combination)] = text;
      item.SubItems[static_cast<size_t>(combination)] = text;
    }
  }
}

void TPositionsFrame::Edit() {
  TEditPositionForm* editor = m_mainForm.Context().PositionEditor;
  auto& view = m_mainForm.Form().Get<TListViewState>("PositionList");
  if (editor) {
    for (int index = 0; index < view.Count() && index < kPositionKinds; ++index)
      if (auto* entry = static_cast<TPositionListEntry*>(view.Item(index).Data))
        editor->WorkEntries[static_cast<size_t>(index)].Assign(entry->Entry);
    editor->Loading = true;
    editor->Form().CheckRadio("InputGroup1");
    editor->Form().CheckRadio("OutputGroupA");
    editor->LastInputGroup1 = true;
    editor->LastOutputGroupA = true;
    editor->Loading = false;
    if (DialogServices().ShowModal(*editor) == ModalResult::Ok) {
      for (int index = 0; index < view.Count() && index < kPositionKinds; ++index)
        if (auto* entry = static_cast<TPositionListEntry*>(view.Item(index).Data))
          entry->Entry.Assign(editor->WorkEntries[static_cast<size_t>(index)]);
      m_mainForm.Document().Modified = true;
      RefreshTexts();
    }
  }
  m_mainForm.Form().ActiveControl = "PositionList";
}

}  // namespace tavitext
