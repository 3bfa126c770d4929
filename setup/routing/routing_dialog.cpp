/*
 * Shows the monitor groups and video paths of the routing in two lists and lets the user add, edit
 * and remove them. Edits go to a private copy of the routing, which only OK writes back. The rows
 * hold plain pointers to the copy's objects, so after a change the copy's flags are updated and
 * the affected lists are filled again. A list's keys, double clicks, buttons and menu items lead
 * to the same named actions.
 */
#include "setup/routing/routing_dialog.h"

#include <string>

#include "dialogs/common/form_state.h"
#include "dialogs/common/string_table.h"
#include "setup/routing/monitor_group_dialog.h"
#include "setup/routing/routing_checks.h"
#include "setup/routing/routing_forms.h"
#include "setup/routing/routing_lists.h"
#include "setup/routing/video_path_dialog.h"
#include "setup/toolkit/dialog_manager.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/video_routing_setup.h"

namespace {

constexpr int kClientWidth = 696;
constexpr int kClientHeight = 480;

// One list with its buttons, actions and pop-up menu; prefix "MG" or "VP".
void AddListBox(TFormState& f, const std::string& prefix, const char* caption, const std::string& list,
                const char* menu, std::vector<TListColumn> columns) {
  // The names are put together from prefix and verb: MG and Add give Action_MG_Add, Button_MG_Add
  // and MI_MG_Add. The constructor uses the same names for its handlers and list adapters, so the
  // patterns have to change together.
  const std::string box = "GroupBox_" + prefix;
  f.Add<TGroupBoxState>(box).Caption = caption;
  auto& view = f.Add<TListViewState>(list, box);
  view.Columns = std::move(columns);
  view.MultiSelect = true;
  view.ReadOnly = true;
  view.PopupMenu = menu;
  const std::string panel = "Panel_" + prefix + "_Buttons";
  f.Add<TPanelState>(panel, box).Layout = TLayout::Columns;
  f.Add<TPopupMenuState>(menu);
  for (auto [verb, text] : {std::pair{"Add", "&Add"}, {"Edit", "&Edit"}, {"Remove", "&Remove"}}) {
    const std::string action = "Action_" + prefix + "_" + verb;
    f.Add<TActionState>(action).Caption = text;
    auto& button = f.Add<TButtonState>("Button_" + prefix + "_" + verb, panel);
    button.Caption = text;
    button.Action = action;
    f.Add<TMenuItemState>("MI_" + prefix + "_" + verb, menu).Action = action;
  }
}

template <class T>
T* RowObject(const TListItem* row) {
  // Data is an untyped pointer, so T must be the type that was stored when the row was filled.
  return row != nullptr ? static_cast<T*>(row->Data) : nullptr;
}

// Selects, focuses and shows the row of the object, or the first row.
void SelectRow(TListViewState& list, const void* object) {
  TListItem* row = object != nullptr ? list.FindData(object) : nullptr;
  // Null, or an object without a row, falls back to the first row; an empty list stays without a
  // selection.
  if (row == nullptr && list.Count() > 0) row = &list.Item(0);
  if (row == nullptr) return;
  list.SelectOnly(row);
  list.MakeVisible(row);
}

void ClearUnlessKept(TListViewState& list, bool keep) {
  // With keep the old rows stay and the caller's new rows are appended to them.
  if (keep) return;
  list.BeginUpdate();
  list.Clear();
  list.EndUpdate();
}

}  // namespace

// The dialog works on m_copy, made from routing here; m_routing is only the target of OK. The
// lists stay empty until FormActivate fills them.
TVR_Dialog_Main::TVR_Dialog_Main(TFormPresenter* /*owner*/, CVR_SetupObject& routing, TVideoOutputList& outputs,
                                 TVideoInputList& inputs)
    : TFormPresenter("TVR_Dialog_Main"),
      m_routing(routing),
      m_copy(std::make_unique<CVR_SetupObject>(routing)),
      m_outputs(outputs),
      m_inputs(inputs) {
  TFormState& f = Form();
  SetUpRoutingDialog(f, "Video routing", kClientWidth, kClientHeight);

  AddListBox(f, "MG", "Remote monitor groups", "ListView_MG", "PopupMenu_MGs",
             {{"Name", 100}, {"Description", 100}, {"Video outputs", 300}, {"Status", 50, TAlignment::Left, true}});
  AddListBox(f, "VP", "Video paths", "ListView_VP", "PopupMenu_VPs",
             {{"Name", 100},
              {"Description", 100},
              {"Video links", 200},
              {"Remote group", 100},
              {"Status", 50, TAlignment::Left, true}});
  f.Add<TPanelState>("Panel_Buttons").Layout = TLayout::Columns;
  AddOkCancel(f, "Panel_Buttons");
  f.ActiveControl = "ListView_MG";

  m_groups = std::make_unique<CQX_ListView_VR_MGs>(*this, "ListView_MG", "Button_MG_Add", "Button_MG_Edit",
                                                   "Button_MG_Remove");
  m_paths = std::make_unique<CQX_ListView_VR_VPs>(*this, "ListView_VP", "ListView_MG", "Button_VP_Add",
                                                  "Button_VP_Edit", "Button_VP_Remove");

  On("Action_MG_Add", TEventKind::Execute, [this](TFormEvent&) { EditGroup(nullptr); });
  On("Action_MG_Edit", TEventKind::Execute, [this](TFormEvent&) {
    if (auto* group = RowObject<CVR_MonitorGroup>(m_groups->ListView->Selected())) EditGroup(group);
  });
  On("Action_MG_Remove", TEventKind::Execute, [this](TFormEvent&) { RemoveGroups(); });
  On("Action_VP_Add", TEventKind::Execute, [this](TFormEvent&) { EditPath(nullptr); });
  On("Action_VP_Edit", TEventKind::Execute, [this](TFormEvent&) {
    if (auto* path = RowObject<CVR_VideoPath>(m_paths->ListView->Selected())) EditPath(path);
  });
  On("Action_VP_Remove", TEventKind::Execute, [this](TFormEvent&) { RemovePaths(); });

  for (auto [list, prefix] : {std::pair{"ListView_MG", "MG"}, {"ListView_VP", "VP"}}) {
    const std::string p = prefix;
    const std::string edit = "Action_" + p + "_Edit";
    const std::string add = "Action_" + p + "_Add";
    const std::string remove = "Action_" + p + "_Remove";
    // The names are captured by value, as the handlers outlive the strings of this loop.
    On(list, TEventKind::KeyDown, [this, edit, add, remove](TFormEvent& e) {
      ListKey(e, edit.c_str(), add.c_str(), remove.c_str());
    });
    On(list, TEventKind::DoubleClick, [this, list, edit, add](TFormEvent&) {
      Execute(Form().Get<TListViewState>(list).Selected() != nullptr ? edit : add);
    });
  }
  On("ListView_MG", TEventKind::SelectItem, [this](TFormEvent&) { m_groups->UpdateButtons(true); });
  On("ListView_VP", TEventKind::SelectItem, [this](TFormEvent&) { m_paths->UpdateButtons(true); });
  On("BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

TVR_Dialog_Main::~TVR_Dialog_Main() = default;

void TVR_Dialog_Main::ListKey(TFormEvent& event, const char* edit, const char* add, const char* remove) {
  const char* action = nullptr;
  switch (event.Key) {
    case VirtualKey::Return:
    case VirtualKey::Space: action = edit; break;
    case VirtualKey::Insert: action = add; break;
    case VirtualKey::Delete: action = remove; break;
    default: return;
  }
  // Only a key that maps to an action is cleared; the others return above with the event
  // unchanged.
  event.Key = 0;
  Execute(action);
}

void TVR_Dialog_Main::FormShow() { m_activated = false; }

// Fills the lists once per showing. Later activations return at once and so leave rows and
// selection alone. The flags have to be updated before the fills, which write them into the status
// column.
void TVR_Dialog_Main::FormActivate() {
  if (m_activated) return;
  m_activated = true;
  Refresh();
  m_copy->UpdateState();
  FillGroupList(nullptr, false);
  m_groups->SetEnabled(true);
  FillPathList(nullptr, false);
  m_paths->SetEnabled(true);
}

void TVR_Dialog_Main::FillGroupList(const CVR_MonitorGroup* select, bool keep) {
  TListViewState& list = *m_groups->ListView;
  ClearUnlessKept(list, keep);
  const CVR_ListOfMGs& groups = m_copy->MonitorGroups;
  for (int32_t i = 0; i < groups.Count(); ++i) {
    CVR_MonitorGroup* group = groups.Group(i);
    std::string outputs;
    for (int32_t k = 0; k < group->VideoOutputs.Count(); ++k)
      outputs += (k > 0 ? ", " : "") + std::to_string(group->VideoOutputs.GetAt(k));
    TListItem& row = list.Add();
    row.Caption = group->Name;
    row.SubItems = {group->Description, outputs, RoutingStatusText(group->Valid, group->Active)};
    row.Data = group;
  }
  SelectRow(list, select);
}

void TVR_Dialog_Main::FillPathList(const CVR_VideoPath* select, bool keep) {
  TListViewState& list = *m_paths->ListView;
  ClearUnlessKept(list, keep);
  const CVR_ListOfVPs& paths = m_copy->VideoPathes;
  for (int32_t i = 0; i < paths.Count(); ++i) {
    CVR_VideoPath* path = paths.Path(i);
    std::string links;
    for (int32_t k = 0; k < path->VideoLinks.Count(); ++k) {
      const CVR_VideoLink& link = path->VideoLinks.GetAt(k);
      // Links from output 3 to input 7 and from output 5 to input 9 become "3->7, 5->9".
      links += (k > 0 ? ", " : "") + std::to_string(link.IDVO) + "->" + std::to_string(link.IDVI);
    }
    const CVR_MonitorGroup* group = m_copy->MonitorGroups.FindGroupByID(path->IDMG);
    TListItem& row = list.Add();
    row.Caption = path->Name;
    row.SubItems = {path->Description, links, group != nullptr ? group->Name : "",
                    RoutingStatusText(path->Valid, path->Active)};
    row.Data = path;
  }
  SelectRow(list, select);
}

// slot goes in as the group to edit, or null for a new one, and names the row to select
// afterwards. A result other than OK leaves the lists as they are. Both lists are filled again,
// because a group's outputs decide whether the paths leading to it are valid.
void TVR_Dialog_Main::EditGroup(CVR_MonitorGroup* group) {
  CVR_MonitorGroup* slot = group;
  if (EditMonitorGroup(this, slot, m_copy->MonitorGroups, m_outputs) != ModalResult::Ok) return;
  m_copy->UpdateState();
  FillGroupList(slot, false);
  m_groups->UpdateButtons(true);
  FillPathList(nullptr, false);
  m_paths->UpdateButtons(true);
  Form().ActiveControl = "ListView_MG";
}

void TVR_Dialog_Main::EditPath(CVR_VideoPath* path) {
  CVR_VideoPath* slot = path;
  if (EditVideoPath(this, slot, *m_copy, m_outputs, m_inputs) != ModalResult::Ok) return;
  // The groups' flags do not depend on the paths, so the group list need not be filled again.
  m_copy->UpdateState();
  FillPathList(slot, false);
  m_paths->UpdateButtons(true);
  Form().ActiveControl = "ListView_VP";
}

// Answers whether the row may go. A group stays while a valid path leads to it, and the error
// names that path; an invalid path does not hold it.
bool TVR_Dialog_Main::ConfirmGroupRemoval(TListItem& row) {
  auto* group = RowObject<CVR_MonitorGroup>(&row);
  if (group == nullptr) return true;
  if (const CVR_VideoPath* user = m_copy->VideoPathes.FindValidPathOfGroup(group->ID)) {
    ShowRoutingError(FormatText(TaviSetString(RoutingText::GroupUsedByPath), {group->Name, user->Name}),
                     TaviSetString(RoutingText::GroupRemovalRefused));
    return false;
  }
  // The row lets go of the group before Remove, so it is not left pointing to an object the list
  // no longer holds.
  row.Data = nullptr;
  m_copy->MonitorGroups.Remove(group);
  return true;
}

bool TVR_Dialog_Main::RemovePath(TListItem& row) {
  auto* path = RowObject<CVR_VideoPath>(&row);
  row.Data = nullptr;
  if (path != nullptr) m_copy->VideoPathes.Remove(path);
  return true;
}

void TVR_Dialog_Main::RemoveGroups() {
  const int before = m_groups->ListView->Count();
  m_groups->RemoveSelected([this](TFormPresenter*, TListItem& row) { return ConfirmGroupRemoval(row); }, this);
  if (m_groups->ListView->Count() == before) return;
  // Removing a group can make another one valid: with A holding 3, 4 and B holding 4, 5, B is
  // blocked only while A exists. Paths of B may then become valid too, hence both fills.
  m_copy->UpdateState();
  FillGroupList(nullptr, false);
  FillPathList(nullptr, false);
  m_groups->UpdateButtons(true);
  m_paths->UpdateButtons(true);
  Form().ActiveControl = "ListView_MG";
}

void TVR_Dialog_Main::RemovePaths() {
  const int before = m_paths->ListView->Count();
  m_paths->RemoveSelected([this](TFormPresenter*, TListItem& row) { return RemovePath(row); }, this);
  if (m_paths->ListView->Count() == before) return;
  // A removed path frees its ends, so another path that uses the same output or input may become
  // valid.
  m_copy->UpdateState();
  FillPathList(nullptr, false);
  m_paths->UpdateButtons(true);
  Form().ActiveControl = "ListView_VP";
}

void TVR_Dialog_Main::OkClick() {
  CVR_MonitorGroup* group = nullptr;
  CVR_VideoPath* path = nullptr;
  // This reads the flags of the last UpdateState and does not work them out again, so a change to
  // the copy must be followed by that call. On true exactly one of group and path is set.
  if (m_copy->FindFirstProblem(group, path)) {
    uint32_t text = 0;
    std::string name;
    if (group != nullptr) {
      text = group->Valid ? RoutingText::NamedGroupInactive : RoutingText::NamedGroupInvalid;
      name = group->Name;
    } else {
      text = path->Valid ? RoutingText::NamedPathInactive : RoutingText::NamedPathInvalid;
      name = path->Name;
    }
    const int answer = ShowMessageDialog(TMessageType::Confirmation, TaviSetString(TaviSetText::Caption),
                                         FormatText(TaviSetString(text), {name}),
                                         TaviSetString(RoutingText::SaveAnyway), ButtonsYesNo, ModalResult::None);
    // Any answer but Yes keeps the dialog open, with the copy and its edits intact.
    if (answer != ModalResult::Yes) {
      KeepOpen();
      return;
    }
  }
  m_routing.Assign(*m_copy);
}

bool ShowVideoRouting(TFormPresenter* owner, CServerSetupObject& setup) {
  CQX_DialogManager manager(
      std::make_unique<TVR_Dialog_Main>(owner, setup.VideoRouting, setup.VideoOutputs(), setup.VideoInputs()));
  // True means the dialog ended with OK; the setup's routing has then been overwritten, even when
  // nothing was edited.
  return manager.ShowModal() == ModalResult::Ok;
}
