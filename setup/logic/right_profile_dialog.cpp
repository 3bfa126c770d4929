#include "setup/logic/right_profile_dialog.h"

#include <string>

#include "dialogs/common/dialog_services.h"
#include "setup/logic/resource_dialog_fields.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setupmodel/edit/profile_edit.h"
#include "setupmodel/edit/resource_edit.h"
#include "setupmodel/right_profile.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr char kName[] = "RP_E_Name";
constexpr char kDescription[] = "RP_E_Description";
constexpr char kId[] = "RP_E_ProfileID";
constexpr TResourceFields kFields{kName, kId, kDescription, "RP_CB_Enabled", TRightProfileDlg::kMaxProfileID};

namespace Text {
constexpr uint32_t RemoveAllInputs = 10210;
constexpr uint32_t RemoveAllOutputs = 10212;
constexpr uint32_t RemoveAllContacts = 10214;
constexpr uint32_t RemoveInputs = 10216;
constexpr uint32_t RemoveOutputs = 10218;
constexpr uint32_t RemoveContacts = 10220;
constexpr uint32_t NewProfile = 10228;
}  // namespace Text

// The rows of a working list: the resource's global id and name, the entry as data.
template <class Entry>
void FillRows(TProfileList<Entry>& list, TListViewState& rows) {
  rows.BeginUpdate();
  rows.Clear();
  for (int32_t i = 0; i < list.Count(); ++i) {
    Entry* entry = list.Get(i);
    TListItem& row = rows.Add();
    row.Caption = std::to_string(entry->GetGlobalID());
    const TRessource* resource = TProfileEdit::ResourceOf(*entry);
    row.SubItems = {resource != nullptr ? resource->GetName() : std::string()};
    row.Data = entry;
  }
  if (rows.Count() > 0) rows.SelectOnly(&rows.Item(0));
  rows.EndUpdate();
}

template <class Entry>
void RemoveFrom(TProfileList<Entry>& list, void* entry) {
  auto* typed = static_cast<Entry*>(entry);
  if (list.Remove(typed)) delete typed;
}

template <class Entry>
void BindList(TRightProfileDlg::TGroup& group, TProfileList<Entry>& list) {
  group.Fill = [&list](TListViewState& rows) { FillRows(list, rows); };
  group.RemoveEntry = [&list](void* entry) { RemoveFrom(list, entry); };
  group.Clear = [&list] { list.Clear(); };
  group.Count = [&list] { return static_cast<int>(list.Count()); };
}

}  // namespace

TRightProfileDlg::TRightProfileDlg(TSetupSource setup) : TFormPresenter(kRightProfileDialogName), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = "Right profile settings";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 760;

  AddProfileFields(form, "RP");
  form.Add<TPanelState>("RP_P_Groups1").Layout = TLayout::Columns;
  form.Add<TPanelState>("RP_P_Groups2").Layout = TLayout::Columns;

  const char* const names[5][8] = {
      {"RP_GB_Cameras", "RP_LV_VideoInput", "RP_BT_AddVI", "RP_BT_DeleteVI", "RP_BT_DeleteAllVI",
       "RP_CB_CameraListDisabled", "RP_RB_CameraBlock", "RP_RB_CameraAllowed"},
      {"RP_GB_Monitors", "RP_LV_VideoOutput", "RP_BT_AddVO", "RP_BT_DeleteVO", "RP_BT_DeleteAllVO",
       "RP_CB_MonitorListDisabled", "RP_RB_MonitorBlock", "RP_RB_MonitorAllowed"},
      {"RP_GB_Outputs", "RP_LV_OutputContact", "RP_BT_AddOC", "RP_BT_DeleteOC", "RP_BT_DeleteAllOC",
       "RP_CB_OutputListDisabled", "RP_RB_OutputBlock", "RP_RB_OutputAllowed"},
      {"RP_GB_PTZ", "RP_LV_PanTildHead", "RP_BT_AddPT", "RP_BT_DeletePT", "RP_BT_DeleteAllPT", "RP_CB_PTListDisabled",
       "RP_RB_PTBlock", "RP_RB_PTAllowed"},
      {"RP_GB_Sensors", "RP_LV_VideoSensor", "RP_BT_AddVideoSensor", "RP_BT_DeleteVideoSensor",
       "RP_BT_DeleteAllVideoSensor", "RP_CB_VSListDisabled", "RP_RB_VSBlock", "RP_RB_VSAllowed"},
  };
  for (size_t i = 0; i < m_groups.size(); ++i) {
    TGroup& g = m_groups[i];
    const char* const* n = names[i];
    g.Box = n[0];
    g.List = n[1];
    g.Add = n[2];
    g.Remove = n[3];
    g.RemoveAll = n[4];
    g.Disabled = n[5];
    g.Block = n[6];
    g.Allowed = n[7];
  }
  BindList(m_groups[0], WorkVideoInputs);
  BindList(m_groups[1], WorkVideoOutputs);
  BindList(m_groups[2], WorkOutputContacts);
  BindList(m_groups[3], WorkPTZHeads);
  BindList(m_groups[4], WorkVideoSensors);
  m_groups[0].AddEntries = [this](TListViewState& rows) { return AddVideoInputsToProfile(&rows, this, WorkVideoInputs, 0); };
  m_groups[1].AddEntries = [this](TListViewState& rows) { return AddVideoOutputsToProfile(&rows, this, WorkVideoOutputs); };
  m_groups[2].AddEntries = [this](TListViewState& rows) {
    return AddOutputContactsToProfile(&rows, this, WorkOutputContacts);
  };
  m_groups[3].AddEntries = [this](TListViewState& rows) { return AddVideoInputsToProfile(&rows, this, WorkPTZHeads, 1); };
  m_groups[4].AddEntries = [this](TListViewState& rows) {
    return AddVideoInputsToProfile(&rows, this, WorkVideoSensors, 2);
  };
  const uint32_t questions[5][2] = {{Text::RemoveInputs, Text::RemoveAllInputs},
                                    {Text::RemoveOutputs, Text::RemoveAllOutputs},
                                    {Text::RemoveContacts, Text::RemoveAllContacts},
                                    {Text::RemoveInputs, Text::RemoveAllInputs},
                                    {Text::RemoveInputs, Text::RemoveAllInputs}};
  const char* captions[] = {"Video inputs", "Video outputs", "Digital outputs", "PTZ heads", "Video sensors"};
  for (size_t i = 0; i < m_groups.size(); ++i) {
    m_groups[i].RemoveQuestion = questions[i][0];
    m_groups[i].RemoveAllQuestion = questions[i][1];
    BuildGroup(m_groups[i], captions[i]);
  }

  AddCaptioned<TButtonState>(form, "RP_BT_Ok", "", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "RP_BT_Cancel", "", "Cancel").ModalResult = ModalResult::Cancel;
  form.DefaultButton = "RP_BT_Ok";
  form.CancelButton = "RP_BT_Cancel";

  On("RP_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On(kId, TEventKind::KeyPress, [](TFormEvent& event) { FilterDigitKey(event.Key); });
  On(kId, TEventKind::KeyUp, [this](TFormEvent&) { LimitEditToMaximum(Form().Get<TEditState>(kId), kMaxProfileID); });
}

TRightProfileDlg::~TRightProfileDlg() = default;

void TRightProfileDlg::BuildGroup(TGroup& group, const char* caption) {
  TFormState& form = Form();
  const bool first = &group - m_groups.data() < 3;
  auto& box = AddCaptioned<TGroupBoxState>(form, group.Box, first ? "RP_P_Groups1" : "RP_P_Groups2", caption);
  box.Layout = TLayout::Absolute;
  box.Bounds = {0, 0, 244, 236};
  auto& rows = form.Add<TListViewState>(group.List, group.Box);
  rows.Columns = {{"Global ID", 70}, {"Name", 90}};
  rows.MultiSelect = true;
  rows.ReadOnly = true;
  rows.Bounds = {8, 22, 228, 110};
  AddCaptioned<TCheckBoxState>(form, group.Disabled, group.Box, "Disabled").Bounds = {8, 138, 150, 20};
  AddCaptioned<TRadioButtonState>(form, group.Block, group.Box, "Blocking list").Bounds = {8, 160, 150, 20};
  AddCaptioned<TRadioButtonState>(form, group.Allowed, group.Box, "Allowed list").Bounds = {8, 181, 150, 20};
  AddCaptioned<TButtonState>(form, group.Add, group.Box, "Add ...").Bounds = {8, 204, 70, 25};
  AddCaptioned<TButtonState>(form, group.Remove, group.Box, "Remove").Bounds = {82, 204, 70, 25};
  AddCaptioned<TButtonState>(form, group.RemoveAll, group.Box, "Remove All").Bounds = {156, 204, 80, 25};

  const TGroup* g = &group;
  auto update = [this, g](TFormEvent&) { UpdateButtons(*g); };
  On(group.List, TEventKind::SelectItem, update);
  On(group.List, TEventKind::Enter, update);
  On(group.Disabled, TEventKind::Click, update);
  On(group.List, TEventKind::Click, [this, g](TFormEvent&) {
    SelectFocusedRow(Form().Get<TListViewState>(g->List));
    UpdateButtons(*g);
  });
  On(group.List, TEventKind::DoubleClick, [this, g](TFormEvent&) { AddToGroup(*g); });
  On(group.List, TEventKind::KeyDown, [this, g](TFormEvent& event) {
    if (event.Key == VirtualKey::Insert) {
      event.Key = 0;
      AddToGroup(*g);
    } else if (event.Key == VirtualKey::Delete) {
      event.Key = 0;
      RemoveFromGroup(*g, false);
    }
  });
  On(group.Add, TEventKind::Click, [this, g](TFormEvent&) { AddToGroup(*g); });
  On(group.Remove, TEventKind::Click, [this, g](TFormEvent&) { RemoveFromGroup(*g, false); });
  On(group.RemoveAll, TEventKind::Click, [this, g](TFormEvent&) { RemoveFromGroup(*g, true); });
}

void TRightProfileDlg::UpdateButtons(const TGroup& group) {
  TFormState& form = Form();
  const bool disabled = form.Get<TCheckBoxState>(group.Disabled).Checked();
  const auto& rows = form.Get<TListViewState>(group.List);
  for (const char* name : {group.List, group.Block, group.Allowed, group.Add}) form.Control(name).Enabled = !disabled;
  form.Control(group.Remove).Enabled =
      !disabled && rows.Selected() != nullptr && form.ActiveControl == group.List && group.Count() > 0;
  form.Control(group.RemoveAll).Enabled = !disabled && rows.Count() > 0;
}

void TRightProfileDlg::ShowRows(const TGroup& group) { group.Fill(Form().Get<TListViewState>(group.List)); }

void TRightProfileDlg::FormActivate() {
  TFormState& form = Form();
  for (const TGroup& group : m_groups) {
    form.Get<TListViewState>(group.List).Clear();
    form.Control(group.Box).Enabled = true;
  }
  ClearWorkingLists();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (AddMode) {
    MultiEdit = false;
    ProposeNewObject(form, kFields, Text::NewProfile, setup != nullptr ? &setup->RightProfiles() : nullptr);
    for (const TGroup& group : m_groups) {
      form.CheckRadio(group.Block);
      form.Get<TCheckBoxState>(group.Disabled).SetChecked(true);
    }
  } else {
    if (MultiEdit) {
      ShowSeveralObjects(form, kFields, SourceList);
      for (const TGroup& group : m_groups) form.Control(group.Box).Enabled = false;
    } else if (Current != nullptr) {
      ShowOneObject(form, kFields, *Current);
      TProfileEdit::CopyList(Current->VideoInputs(), WorkVideoInputs);
      TProfileEdit::CopyList(Current->VideoOutputs(), WorkVideoOutputs);
      TProfileEdit::CopyList(Current->OutputContacts(), WorkOutputContacts);
      TProfileEdit::CopyList(Current->PTZHeads(), WorkPTZHeads);
      TProfileEdit::CopyList(Current->VideoSensors(), WorkVideoSensors);
      const bool flags[5][2] = {{WorkVideoInputs.Enabled, WorkVideoInputs.Allowed},
                                {WorkVideoOutputs.Enabled, WorkVideoOutputs.Allowed},
                                {WorkOutputContacts.Enabled, WorkOutputContacts.Allowed},
                                {WorkPTZHeads.Enabled, WorkPTZHeads.Allowed},
                                {WorkVideoSensors.Enabled, WorkVideoSensors.Allowed}};
      for (size_t i = 0; i < m_groups.size(); ++i) {
        ShowRows(m_groups[i]);
        form.Get<TCheckBoxState>(m_groups[i].Disabled).SetChecked(!flags[i][0]);
        form.CheckRadio(flags[i][1] ? m_groups[i].Allowed : m_groups[i].Block);
      }
    }
  }
  form.ActiveControl = AddMode ? kName : kDescription;
  for (const TGroup& group : m_groups) UpdateButtons(group);
}

void TRightProfileDlg::AddToGroup(const TGroup& group) {
  TFormState& form = Form();
  if (!form.IsUsable(group.Add)) return;
  auto& rows = form.Get<TListViewState>(group.List);
  if (group.AddEntries(rows)) {
    ShowRows(group);
    SelectFocusedRow(rows);
    form.ActiveControl = group.List;
  }
  UpdateButtons(group);
}

void TRightProfileDlg::RemoveFromGroup(const TGroup& group, bool all) {
  TFormState& form = Form();
  if (!form.IsUsable(all ? group.RemoveAll : group.Remove)) return;
  const uint32_t question = all ? group.RemoveAllQuestion : group.RemoveQuestion;
  if (ConfirmDialogById(0, question, 0, ButtonsYesNo, ModalResult::Yes) != ModalResult::Yes) return;
  auto& rows = form.Get<TListViewState>(group.List);
  rows.BeginUpdate();
  if (all) {
    rows.Clear();
    group.Clear();
  } else {
    for (TListItem* row = rows.Selected(); row != nullptr;) {
      TListItem* next = rows.NextSelected(row);
      group.RemoveEntry(row->Data);
      rows.Delete(*row);
      row = next;
    }
  }
  rows.EndUpdate();
  UpdateButtons(group);
}

void TRightProfileDlg::OkClick() {
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  CRightProfileList& profiles = setup->RightProfiles();
  if (MultiEdit) return WriteSeveralObjects(form, kFields, SourceList);
  TRessource* written = WriteOneObject(
      *this, kFields, profiles, AddMode, Current,
      [&](int32_t id, const std::string& name, const std::string& description, bool active) {
        return new CRightProfile(&setup->ServerInterface(), id, name, description, active);
      });
  if (written == nullptr) return;
  Current = static_cast<CRightProfile*>(written);
  auto store = [&form](auto& work, auto& target, const TGroup& group) {
    TProfileEdit::CopyList(work, target);
    target.Enabled = !form.Get<TCheckBoxState>(group.Disabled).Checked();
    target.Allowed = form.Get<TRadioButtonState>(group.Allowed).Checked;
  };
  store(WorkVideoInputs, Current->VideoInputs(), m_groups[0]);
  store(WorkVideoOutputs, Current->VideoOutputs(), m_groups[1]);
  store(WorkOutputContacts, Current->OutputContacts(), m_groups[2]);
  store(WorkPTZHeads, Current->PTZHeads(), m_groups[3]);
  store(WorkVideoSensors, Current->VideoSensors(), m_groups[4]);
}

void TRightProfileDlg::FormClose() { ClearWorkingLists(); }

void TRightProfileDlg::ClearWorkingLists() {
  for (const TGroup& group : m_groups) group.Clear();
}
