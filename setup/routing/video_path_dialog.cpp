/*
 * Edits a video path as a list of rows, each owning a heap copy of one link, so nothing reaches
 * the stored path before OK. FormShow fills the rows from the slot, and the add, edit, remove and
 * move actions work on these copies and redraw the rows whose text or end markers changed. OkClick
 * builds a candidate path from the controls, checks its name, monitor group and chain of links,
 * and then updates the existing path or adds a new one. FreeRows releases the copies on closing,
 * on destruction and before a refill.
 */
#include "setup/routing/video_path_dialog.h"

#include <utility>

#include "dialogs/common/form_state.h"
#include "dialogs/common/string_table.h"
#include "setup/routing/routing_checks.h"
#include "setup/routing/routing_forms.h"
#include "setup/routing/video_link_dialog.h"
#include "setup/routing/video_path_links.h"
#include "setup/toolkit/dialog_manager.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/resource_list.h"
#include "setupmodel/video_resource.h"
#include "setupmodel/video_routing_setup.h"

namespace {

constexpr int kClientWidth = 726;
constexpr int kClientHeight = 347;
constexpr const char* kMarker = "===>";

// A link may name an ID that is not in the list; its row then shows an empty name.
std::string NameOf(const TRessource* resource) { return resource != nullptr ? resource->GetName() : std::string(); }

// Takes the caption from the action, so the action must already have been added to the form.
TButtonState& AddActionButton(TFormState& f, const char* name, const char* parent, const char* action) {
  auto& button = f.Add<TButtonState>(name, parent);
  button.Action = action;
  button.Caption = f.Get<TActionState>(action).Caption;
  return button;
}

}  // namespace

// The slot is a reference to the caller's pointer: OkClick can then hand a new path back through
// it. The slot, the routing and both resource lists must outlive the dialog.
TVR_DlgVideoPath1::TVR_DlgVideoPath1(TFormPresenter* /*owner*/, CVR_VideoPath*& slot, CVR_SetupObject& routing,
                                     TVideoOutputList& outputs, TVideoInputList& inputs)
    : TFormPresenter("TVR_DlgVideoPath1"), m_slot(slot), m_routing(routing), m_outputs(outputs), m_inputs(inputs) {
  TFormState& f = Form();
  SetUpRoutingDialog(f, "Video path", kClientWidth, kClientHeight);

  // The actions come first because AddActionButton reads their captions.
  for (auto [name, caption] : {std::pair{"Action_Add", "&Add"}, {"Action_Edit", "&Edit"}, {"Action_Remove", "&Remove"},
                               {"Action_Up", "&Up"}, {"Action_Down", "&Down"}})
    f.Add<TActionState>(name).Caption = caption;

  AddControlLabel(f, "L_Name", "Name:", "E_Name");
  f.Add<TEditState>("E_Name");
  AddControlLabel(f, "L_Description", "Description:", "E_Description");
  f.Add<TEditState>("E_Description");
  AddControlLabel(f, "L_MGs", "Remote monitor group:", "ComboBox_MGs");
  f.Add<TComboBoxState>("ComboBox_MGs").Style = TComboStyle::DropDownList;

  AddControlLabel(f, "L_Links", "Video links:", "ListView");
  f.Add<TPanelState>("Panel_Links");
  auto& list = f.Add<TListViewState>("ListView", "Panel_Links");
  // Seven columns: a row's Caption fills the first and its six SubItems the others, in the order
  // ShowLinkRow writes them.
  list.Columns = {{"Source", 50},
                  {"output ID", 70, TAlignment::Right},
                  {"output name", 100, TAlignment::Center},
                  {"", 50, TAlignment::Center},
                  {"input ID", 70, TAlignment::Right},
                  {"input name", 100, TAlignment::Center},
                  {"Destination", 65}};
  list.MultiSelect = true;
  list.ReadOnly = true;
  list.PopupMenu = "PopupMenu1";
  f.Add<TPanelState>("Panel_LinkButtons", "Panel_Links").Layout = TLayout::Columns;
  AddActionButton(f, "Button_Add", "Panel_LinkButtons", "Action_Add");
  AddActionButton(f, "Button_Edit", "Panel_LinkButtons", "Action_Edit");
  AddActionButton(f, "Button_Remove", "Panel_LinkButtons", "Action_Remove");
  AddActionButton(f, "BitBtnUp", "Panel_LinkButtons", "Action_Up").Icon = TStandardIcon::Up;
  AddActionButton(f, "BitBtnDown", "Panel_LinkButtons", "Action_Down").Icon = TStandardIcon::Down;

  f.Add<TPanelState>("Panel_Buttons").Layout = TLayout::Columns;
  AddOkCancel(f, "Panel_Buttons");

  f.Add<TPopupMenuState>("PopupMenu1");
  f.Add<TMenuItemState>("MI_Add", "PopupMenu1").Action = "Action_Add";
  f.Add<TMenuItemState>("MI_Edit", "PopupMenu1").Action = "Action_Edit";
  f.Add<TMenuItemState>("MI_Remove", "PopupMenu1").Action = "Action_Remove";
  f.Add<TMenuItemState>("MI_Separator", "PopupMenu1").Caption = "-";
  f.Add<TMenuItemState>("MI_Up", "PopupMenu1").Action = "Action_Up";
  f.Add<TMenuItemState>("MI_Down", "PopupMenu1").Action = "Action_Down";
  f.ActiveControl = "E_Name";

  // The adapter looks up the list's buttons by name in its constructor, so it is created after all
  // of them.
  m_adapter = std::make_unique<CQX_ListView_VRVP_VLs>(*this, "ListView", "Button_Add", "Button_Edit", "Button_Remove",
                                                      "BitBtnUp", "BitBtnDown");

  // The handlers hang on the actions, so a button and the menu item with the same action share one
  // handler.
  On("Action_Add", TEventKind::Execute, [this](TFormEvent&) { AddLink(); });
  On("Action_Edit", TEventKind::Execute, [this](TFormEvent&) { EditLink(); });
  On("Action_Remove", TEventKind::Execute, [this](TFormEvent&) { RemoveLinks(); });
  On("Action_Up", TEventKind::Execute, [this](TFormEvent&) { MoveSelected(-1); });
  On("Action_Down", TEventKind::Execute, [this](TFormEvent&) { MoveSelected(1); });
  On("ListView", TEventKind::DoubleClick, [this](TFormEvent&) {
    // A double click on empty space leaves nothing selected and is ignored.
    if (m_adapter->ListView->Selected() != nullptr) EditLink();
  });
  On("ListView", TEventKind::SelectItem, [this](TFormEvent&) { m_adapter->UpdateButtons(true); });
  On("BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

TVR_DlgVideoPath1::~TVR_DlgVideoPath1() { FreeRows(); }

// Deletes the links before clearing the list, because Data is an untyped pointer whose link the
// row does not free itself. Calling it again is harmless: the list is then empty.
void TVR_DlgVideoPath1::FreeRows() {
  if (!m_adapter) return;
  TListViewState& list = *m_adapter->ListView;
  for (int i = 0; i < list.Count(); ++i) {
    delete RowLink(list.Item(i));
    list.Item(i).Data = nullptr;
  }
  list.Clear();
}

void TVR_DlgVideoPath1::AddLinkRow(const CVR_VideoLink& link) {
  auto copy = std::make_unique<CVR_VideoLink>(link);
  // The row is now the owner; the link is freed later by FreeRows or FreeRowLink.
  m_adapter->ListView->Add().Data = copy.release();
}

// The markers depend on the row's position and on the row count, so a row must be redrawn when it
// becomes, or stops being, the first or last one.
void TVR_DlgVideoPath1::ShowLinkRow(int index) {
  TListViewState& list = *m_adapter->ListView;
  TListItem& row = list.Item(index);
  row.Caption = index == 0 ? kMarker : "";
  row.SubItems.clear();
  const CVR_VideoLink* link = RowLink(row);
  if (link == nullptr) return;
  row.SubItems = {std::to_string(link->IDVO),
                  NameOf(m_outputs.Find(link->IDVO)),
                  "--->",
                  std::to_string(link->IDVI),
                  NameOf(m_inputs.Find(link->IDVI)),
                  index == list.Count() - 1 ? kMarker : ""};
}

void TVR_DlgVideoPath1::SwapRows(int a, int b) {
  TListViewState& list = *m_adapter->ListView;
  TListItem& first = list.Item(a);
  TListItem& second = list.Item(b);
  // Only the link pointers change places. Redrawing both rows afterwards keeps the markers at
  // their positions while the IDs and names move.
  std::swap(first.Data, second.Data);
  ShowLinkRow(a);
  ShowLinkRow(b);
  // The selection follows the moved link. Moving row 2 up calls SwapRows(1, 2): row 1 was not
  // selected and becomes so, and row 2 loses it. Moving row 1 down makes the same call with row 1
  // selected, and row 2 takes over.
  const bool wasSelected = first.Selected;
  first.Selected = !wasSelected;
  first.Focused = !wasSelected;
  second.Selected = wasSelected;
  second.Focused = wasSelected;
  m_adapter->UpdateButtons(true);
}

bool TVR_DlgVideoPath1::FreeRowLink(TListItem& row) {
  CVR_VideoLink* link = RowLink(row);
  if (link == nullptr) return false;
  delete link;
  row.Data = nullptr;
  return true;
}

void TVR_DlgVideoPath1::FormShow() {
  // Starts from an empty list, so showing the form again neither doubles the rows nor leaks their
  // links.
  FreeRows();
  TFormState& f = Form();
  if (m_slot != nullptr) {
    auto& name = f.Get<TEditState>("E_Name");
    name.Text = m_slot->Name;
    name.ReadOnly = true;
    f.Get<TEditState>("E_Description").Text = m_slot->Description;
    for (int32_t i = 0; i < m_slot->VideoLinks.Count(); ++i) AddLinkRow(m_slot->VideoLinks.GetAt(i));
    // A second pass, since the last-row marker needs the final count. Drawn while being added,
    // every row would in turn have been the last and kept its marker.
    for (int i = 0; i < m_adapter->ListView->Count(); ++i) ShowLinkRow(i);
  }
  auto& groups = f.Get<TComboBoxState>("ComboBox_MGs");
  groups.Clear();
  int chosen = -1;
  const CVR_ListOfMGs& list = m_routing.MonitorGroups;
  for (int32_t i = 0; i < list.Count(); ++i) {
    // The group's ID travels with the item as its object, and OkClick reads it back from there.
    groups.AddItem(list.Group(i)->Name, list.Group(i)->ID);
    // Items are added in list order, so the group's index is also the item's index. The first
    // match wins; without one, chosen stays -1.
    if (m_slot != nullptr && chosen < 0 && list.Group(i)->ID == m_slot->IDMG) chosen = i;
  }
  groups.Select(chosen);
  m_adapter->SetEnabled(true);
}

void TVR_DlgVideoPath1::FormClose() { FreeRows(); }

void TVR_DlgVideoPath1::AddLink() {
  CVR_VideoLink link;
  if (EditVideoLink(this, m_slot, m_routing.VideoPathes, link) != ModalResult::Ok) return;
  TListViewState& list = *m_adapter->ListView;
  // The row that was last must lose its end marker. With two rows, formerLast is 1 and the new row
  // is 2, and both are redrawn; for the first link formerLast is -1 and there is nothing to
  // redraw.
  const int formerLast = list.Count() - 1;
  AddLinkRow(link);
  list.SelectOnly(nullptr);
  const int added = list.Count() - 1;
  ShowLinkRow(added);
  if (formerLast >= 0) ShowLinkRow(formerLast);
  list.SelectOnly(&list.Item(added));
  m_adapter->UpdateButtons(true);
  Form().ActiveControl = "ListView";
}

void TVR_DlgVideoPath1::EditLink() {
  TListViewState& list = *m_adapter->ListView;
  TListItem* row = list.Selected();
  if (row == nullptr || RowLink(*row) == nullptr) return;
  // The link dialog gets the row's own copy as its record, so OK changes it in place and the row
  // keeps its pointer. The stored path still has its old link.
  if (EditVideoLink(this, m_slot, m_routing.VideoPathes, *RowLink(*row)) != ModalResult::Ok) return;
  ShowLinkRow(list.IndexOf(row));
  m_adapter->UpdateButtons(true);
  Form().ActiveControl = "ListView";
}

void TVR_DlgVideoPath1::RemoveLinks() {
  TListViewState& list = *m_adapter->ListView;
  const int before = list.Count();
  m_adapter->RemoveSelected([this](TFormPresenter*, TListItem& row) { return FreeRowLink(row); }, this);
  // An unchanged count means that no row went, so the display is still right.
  if (list.Count() == before) return;
  list.BeginUpdate();
  // Removing rows can change which one is first or last, so all are redrawn.
  for (int i = 0; i < list.Count(); ++i) ShowLinkRow(i);
  list.EndUpdate();
  m_adapter->UpdateButtons(true);
}

void TVR_DlgVideoPath1::MoveSelected(int step) {
  TListViewState& list = *m_adapter->ListView;
  // Exactly one row can move; this check also covers calls that come through the menu.
  if (list.SelCount() != 1) return;
  const int index = list.IndexOf(list.Selected());
  const int other = index + step;
  if (other < 0 || other >= list.Count()) return;
  // SwapRows gets the lower index first in both directions.
  if (step < 0) SwapRows(other, index);
  else SwapRows(index, other);
}

// Shows the error and moves the focus to the control to correct. It does not touch the modal
// result: OkClick has already asked for the form to stay open.
void TVR_DlgVideoPath1::Refuse(const std::string& text, const std::string& detail, const char* focus) {
  ShowRoutingError(text, detail);
  if (focus != nullptr) Form().ActiveControl = focus;
}

void TVR_DlgVideoPath1::OkClick() {
  // Comes first so that each early return below leaves the dialog open with the user's entries.
  // Setting the modal result to Ok after the last check is what ends it.
  KeepOpen();
  TFormState& f = Form();
  CVR_ListOfVPs& paths = m_routing.VideoPathes;
  CVR_VideoPath path;
  // An existing path keeps its ID; a new one takes the list's next.
  path.ID = m_slot != nullptr ? m_slot->ID : paths.NextID();
  path.Name = f.Get<TEditState>("E_Name").Text;
  path.Description = f.Get<TEditState>("E_Description").Text;
  const TListViewState& list = *m_adapter->ListView;
  for (int i = 0; i < list.Count(); ++i) {
    CVR_VideoLink* link = RowLink(list.Item(i));
    if (link == nullptr) continue;
    // The row order becomes the link order, counted from 0. The chain check below relies on it,
    // because it walks the links in sequence.
    link->Order = i;
    path.VideoLinks.Insert(*link);
  }
  const auto& combo = f.Get<TComboBoxState>("ComboBox_MGs");
  // The index is checked against the items before it is used; with no selection the ID is 0 and
  // goes through the same group lookup.
  const bool chosen = combo.ItemIndex >= 0 && combo.ItemIndex < static_cast<int>(combo.Items.size());
  path.IDMG = chosen ? static_cast<int32_t>(combo.Items[static_cast<size_t>(combo.ItemIndex)].Object) : 0;

  if (path.Name.empty()) return Refuse(TaviSetString(RoutingText::EmptyString), {}, "E_Name");
  const CVR_Resource* named = paths.FindByName(path.Name);
  // Finding the edited path itself is no clash. For a new path m_slot is null, so any match is
  // refused.
  if (named != nullptr && named != m_slot) return Refuse(TaviSetString(RoutingText::DoubleNames), {}, "E_Name");
  const CVR_MonitorGroup* group = m_routing.MonitorGroups.FindGroupByID(path.IDMG);
  if (group == nullptr) return Refuse(TaviSetString(RoutingText::GroupMissing), {}, "ComboBox_MGs");
  if (!group->Valid) return Refuse(TaviSetString(RoutingText::GroupInvalid), {}, "ComboBox_MGs");
  // Refusing an empty path here also guarantees that the loop below sets previous, which is
  // dereferenced after it.
  if (path.VideoLinks.Count() == 0) return Refuse(TaviSetString(RoutingText::PathEmpty), {}, "ListView");

  const std::string notConnected = TaviSetString(RoutingText::PathNotConnected);
  TVideoInput* previous = nullptr;
  for (int32_t i = 0; i < path.VideoLinks.Count(); ++i) {
    TVideoInput* input = nullptr;
    TVideoOutput* output = nullptr;
    if (!CheckVideoLink(path.VideoLinks.GetAt(i), paths, m_slot, input, output)) return;
    // Each link must start at the interface where the one before it ended. If link 0 ends at an
    // input of interface A, link 1 needs an output of A; an output of B is refused with both
    // resources in the message. The first link has no predecessor and skips the test.
    if (previous != nullptr && previous->GetOwner() != output->GetOwner()) {
      return Refuse(FormatText(TaviSetString(RoutingText::LinksApart),
                               {std::to_string(previous->GetGlobalID()), previous->GetName(),
                                std::to_string(output->GetGlobalID()), output->GetName()}),
                    notConnected, "ListView");
    }
    previous = input;
  }
  // A valid group's outputs exist.
  const TVideoOutput* head = m_outputs.Find(group->VideoOutputs.GetAt(0));
  // The chain must end at the interface that owns the group's first output, as previous now holds
  // the last link's input.
  if (head == nullptr || previous->GetOwner() != head->GetOwner()) {
    return Refuse(FormatText(TaviSetString(RoutingText::LastInputApart),
                             {std::to_string(previous->GetGlobalID()), previous->GetName()}),
                  notConnected, "ListView");
  }

  f.ModalResult = ModalResult::Ok;
  // The existing object is updated in place, so other pointers to this path stay good. It is
  // stored as neither valid nor active, whatever it was before.
  if (m_slot != nullptr) {
    m_slot->Name = path.Name;
    m_slot->Description = path.Description;
    m_slot->ID = path.ID;
    m_slot->Valid = false;
    m_slot->Active = false;
    m_slot->VideoLinks.Assign(path.VideoLinks);
    m_slot->IDMG = path.IDMG;
    return;
  }
  auto created = std::make_unique<CVR_VideoPath>(path);
  m_slot = created.get();
  // The slot already points to the new path when the raw pointer is handed to the list; both then
  // refer to the same object.
  paths.Add(created.release());
}

int EditVideoPath(TFormPresenter* owner, CVR_VideoPath*& slot, CVR_SetupObject& routing, TVideoOutputList& outputs,
                  TVideoInputList& inputs) {
  CQX_DialogManager manager(std::make_unique<TVR_DlgVideoPath1>(owner, slot, routing, outputs, inputs));
  return manager.ShowModal();
}
