/*
 * Provides a reusable list with add, edit, remove and move actions, whose entries are handled by
 * an exchangeable adapter. The first class creates the controls inside a form; the model binds
 * their events and keeps the enabled states in step with the selection. AttachInterface fills the
 * list through one adapter, the user's actions go to that adapter, and StoreItems hands the rows
 * to another and empties the list. Rows carry their entries as data, so a removed row is first
 * released through the adapter, while a moved row passes its data on without a release.
 */
#include "setup/shared/list_frame.h"

#include <algorithm>
#include <vector>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_presenter.h"
#include "dialogs/common/form_state.h"

namespace {

constexpr const char* kNoHint = "*** hint is not available ***";

struct TActionText {
  const char* Name;
  const char* Caption;
  const char* Hint;
  TStandardIcon Icon;
};

// The order is fixed: the constructor walks this table in parallel with its arrays of action
// pointers, buttons and bounds, and the menu uses it shifted by one.
constexpr TActionText kActions[] = {
    {"Action_Add", "&Add", "Add", TStandardIcon::Add},
    {"Action_Edit", "&Edit", "Edit", TStandardIcon::Edit},
    {"Action_Del", "&Remove", "Remove", TStandardIcon::Remove},
    {"Action_Up", "Move &up", "Move up", TStandardIcon::Up},
    {"Action_Down", "Move &down", "Move down", TStandardIcon::Down},
};

}  // namespace

// Prefixing the frame's name keeps several frames on one form apart: "Frame1" and "ListView" give
// "Frame1.ListView".
std::string TTaviListView0::ControlName(std::string_view frame, std::string_view control) {
  std::string name(frame);
  name += '.';
  name += control;
  return name;
}

// The form owns the controls and this class keeps plain pointers to them, so the form must outlive
// it. The bounds set here are those of the minimum size; Resize replaces most of them.
TTaviListView0::TTaviListView0(TFormState& form, const std::string& name, const std::string& parent) {
  auto named = [&name](const char* control) { return ControlName(name, control); };
  Frame = &form.Add<TPanelState>(name, parent);
  Frame->Layout = TLayout::Absolute;
  Frame->Bounds = {0, 0, kMinWidth, kMinHeight};

  lrEditButton = &form.Add<TSpeedButtonState>(named("lrEditButton"), name);
  lrEditButton->Caption = "if";
  lrEditButton->Bounds = {1, 6, 23, 22};
  lrEditButton->Flat = true;
  // The three controls of the resource line stay hidden until SetLogicalRessource is called.
  lrEditButton->Visible = false;
  lrEditField = &form.Add<TEditState>(named("lrEditField"), name);
  lrEditField->ReadOnly = true;
  lrEditField->Colour = TColour::ButtonFace;
  lrEditField->Bounds = {27, 6, 105, 21};
  lrEditField->Visible = false;
  lrDeleteButton = &form.Add<TSpeedButtonState>(named("lrDeleteButton"), name);
  lrDeleteButton->Caption = "\xC3\x97";  // ×
  lrDeleteButton->Bounds = {136, 6, 23, 22};
  lrDeleteButton->Flat = true;
  lrDeleteButton->Visible = false;

  ListView = &form.Add<TListViewState>(named("ListView"), name);
  ListView->Bounds = {0, 0, 159, 115};
  TListColumn column;
  column.AutoSize = true;
  ListView->Columns.push_back(column);
  ListView->ShowColumnHeaders = false;
  ListView->MultiSelect = true;
  ListView->ReadOnly = true;
  // The menu is referred to by name and is created further down.
  ListView->PopupMenu = named("PopupMenu0");

  // Must list the actions in the order of kActions.
  TActionState** actions[] = {&Action_Add, &Action_Edit, &Action_Del, &Action_Up, &Action_Down};
  for (size_t i = 0; i < std::size(kActions); ++i) {
    TActionState& action = form.Add<TActionState>(named(kActions[i].Name), name);
    action.Caption = kActions[i].Caption;
    action.Hint = kActions[i].Hint;
    action.Icon = kActions[i].Icon;
    *actions[i] = &action;
  }

  // Glyphs only: the captions stay empty, the hints are the actions'.
  const char* buttonNames[] = {"ButtonAdd", "ButtonEdit", "ButtonRemove", "BitBtnUp", "BitBtnDown"};
  TButtonState** buttons[] = {&ButtonAdd, &ButtonEdit, &ButtonRemove, &BitBtnUp, &BitBtnDown};
  const TBounds buttonBounds[] = {{0, 120, 25, 25}, {32, 120, 27, 25}, {64, 120, 28, 25}, {96, 120, 31, 25},
                                  {128, 120, 31, 25}};
  for (size_t i = 0; i < std::size(buttonNames); ++i) {
    TButtonState& button = form.Add<TButtonState>(named(buttonNames[i]), name);
    // The button is tied to the action by name, so clicking it and choosing the menu item run the
    // same handler.
    button.Action = (*actions[i])->Name;
    button.Icon = kActions[i].Icon;
    button.GlyphOnly = true;
    button.Hint = kActions[i].Hint;
    button.Bounds = buttonBounds[i];
    *buttons[i] = &button;
  }

  PopupMenu0 = &form.Add<TPopupMenuState>(named("PopupMenu0"), name);
  const char* itemNames[] = {"MenuItemEdit", "MenuItemRemove", "MenuItemUp", "MenuItemDown"};
  for (size_t i = 0; i < std::size(itemNames); ++i) {
    TMenuItemState& item = form.Add<TMenuItemState>(named(itemNames[i]), PopupMenu0->Name);
    // The menu has no Add item, so its first entry is action 1, Edit.
    const TActionState* action = *actions[i + 1];
    item.Action = action->Name;
    item.Caption = action->Caption;
  }
}

TListFrameModel::TListFrameModel(TFormPresenter& owner, const std::string& name, const std::string& parent)
    : m_owner(owner), m_controls(owner.Form(), name, parent) {
  Bind();
  m_controls.Action_Edit->Visible = true;
  EnableList();
}

TListFrameModel::~TListFrameModel() {
  // Items still holding entries give them back through the adapter that made them.
  if (m_interface)
    for (int i = 0; i < ListView().Count(); ++i) m_interface->ReleaseItem(ListView().Item(i));
}

// The handlers capture this, so the model must exist for as long as the owner can raise these
// events.
void TListFrameModel::Bind() {
  const TTaviListView0& c = m_controls;
  m_owner.On(c.Action_Add->Name, TEventKind::Execute, [this](TFormEvent&) { Action_AddExecute(); });
  m_owner.On(c.Action_Edit->Name, TEventKind::Execute, [this](TFormEvent&) { Action_EditExecute(); });
  m_owner.On(c.Action_Del->Name, TEventKind::Execute, [this](TFormEvent&) { Action_DelExecute(); });
  m_owner.On(c.Action_Up->Name, TEventKind::Execute, [this](TFormEvent&) { Action_UpExecute(); });
  m_owner.On(c.Action_Down->Name, TEventKind::Execute, [this](TFormEvent&) { Action_DownExecute(); });
  m_owner.On(c.ListView->Name, TEventKind::SelectItem, [this](TFormEvent&) { UpdateActions(); });
  m_owner.On(c.ListView->Name, TEventKind::KeyDown, [this](TFormEvent& e) { ListKeyDown(e); });
  m_owner.On(c.ListView->Name, TEventKind::DoubleClick, [this](TFormEvent&) { ListDoubleClick(); });
  m_owner.On(c.ListView->Name, TEventKind::MouseDown, [this](TFormEvent& e) { e.Allow = MouseDown(e.Button, e.Index); });
  m_owner.On(c.ListView->Name, TEventKind::DragOver, [this](TFormEvent& e) {
    // A drag counts as the list's own when the source has the list's full name, frame prefix
    // included.
    e.Allow = DragOver(e.Source == ListView().Name, e.Index, TDragRow{e.ItemTop, e.RowHeight, e.ClientHeight});
  });
  m_owner.On(c.ListView->Name, TEventKind::DragDrop,
             [this](TFormEvent& e) { DragDrop(e.Source == ListView().Name, e.Index); });
  m_owner.On(c.Frame->Name, TEventKind::Resize, [this](TFormEvent& e) { Resize(e.Width, e.Height); });
  m_owner.On(c.lrEditButton->Name, TEventKind::Click, [this](TFormEvent&) {
    if (m_logicalRessource) m_logicalRessource->Edit();
    // Editing or clearing may change the text, so the field is read again in both handlers.
    UpdateLogicalRessourceField();
  });
  m_owner.On(c.lrDeleteButton->Name, TEventKind::Click, [this](TFormEvent&) {
    if (m_logicalRessource) m_logicalRessource->Clear();
    UpdateLogicalRessourceField();
  });
}

void TListFrameModel::AttachInterface(std::unique_ptr<TaviListView0_Interface> adapter) {
  // Must run before the new adapter is stored: the old rows go back through the adapter they came
  // with, and ClearItems also resets m_interface.
  ClearItems();
  m_interface = std::move(adapter);
  if (!m_interface) return;
  TListViewState& list = ListView();
  list.BeginUpdate();
  m_interface->FillList(list);
  list.EndUpdate();
  // The first row is selected, so the actions have something to work on right away.
  if (list.Count() > 0) list.SelectOnly(&list.Item(0));
  UpdateActions();
}

// The given adapter replaces the one that filled the list. It receives the rows in order and then
// also releases them, so it must be able to free entries made by the former one.
void TListFrameModel::StoreItems(std::unique_ptr<TaviListView0_Interface> adapter) {
  m_interface = std::move(adapter);
  if (m_interface) {
    TListViewState& list = ListView();
    // An empty list still makes one call, with no item and the first flag set, so the adapter
    // learns of the empty result. Otherwise just row 0 carries the flag.
    if (list.Count() == 0) m_interface->StoreItem(nullptr, true);
    for (int i = 0; i < list.Count(); ++i) m_interface->StoreItem(&list.Item(i), i == 0);
  }
  ClearItems();
}

void TListFrameModel::ClearItems() {
  TListViewState& list = ListView();
  if (list.Count() > 0) {
    list.BeginUpdate();
    while (list.Count() > 0) {
      TListItem& item = list.Item(0);
      // The entry is released while its row still exists; deleting the row first would lose the
      // pointer to it.
      if (m_interface) m_interface->ReleaseItem(item);
      list.Delete(item);
    }
    list.EndUpdate();
  }
  m_interface.reset();
  UpdateActions();
}

void TListFrameModel::EnableList() {
  ListView().Enabled = true;
  m_controls.Action_Add->Enabled = true;
  m_controls.Frame->Enabled = true;
  // Edit, Remove, Up and Down are not simply switched on but follow the selection.
  UpdateActions();
}

void TListFrameModel::DisableList() {
  ListView().Enabled = false;
  for (TActionState* action : {m_controls.Action_Add, m_controls.Action_Edit, m_controls.Action_Del,
                               m_controls.Action_Up, m_controls.Action_Down})
    action->Enabled = false;
  m_controls.Frame->Enabled = false;
}

// Turns the four selection-dependent actions off and then on again as the selection allows:
// several rows permit Remove alone, one row also Edit. Of three rows, the first can go down, the
// middle both ways and the last up.
void TListFrameModel::UpdateActions() {
  TTaviListView0& c = m_controls;
  c.Action_Edit->Enabled = c.Action_Del->Enabled = c.Action_Up->Enabled = c.Action_Down->Enabled = false;
  const TListViewState& list = ListView();
  const int selected = list.SelCount();
  if (selected >= 1) c.Action_Del->Enabled = true;
  if (selected == 1) {
    c.Action_Edit->Enabled = true;
    const int index = list.IndexOf(list.Selected());
    c.Action_Up->Enabled = index > 0;
    c.Action_Down->Enabled = index < list.Count() - 1;
  }
}

void TListFrameModel::Action_AddExecute() {
  if (!m_interface) return;
  TListViewState& list = ListView();
  TListItem& item = list.Add();
  // The row is added first so that the adapter can fill it. If the adapter declines, the row is
  // deleted without ReleaseItem, so a declined row must not hold an entry.
  if (!m_interface->AddItem(item)) {
    list.Delete(item);
  } else {
    list.SelectOnly(&item);
    m_owner.Form().ActiveControl = list.Name;
    list.MakeVisible(&item);
  }
  UpdateActions();
}

void TListFrameModel::Action_EditExecute() {
  TListViewState& list = ListView();
  if (!m_interface || list.SelCount() != 1) return;
  m_interface->EditItem(*list.Selected());
  m_owner.Form().ActiveControl = list.Name;
}

// Walks through the selected rows and asks about each until the answer is for all. With three rows
// selected, Yes then Yes to all removes the first on its own answer and the other two without
// further questions.
void TListFrameModel::Action_DelExecute() {
  TListViewState& list = ListView();
  TListItem* item = list.Selected();
  if (!m_interface || !item) return;
  bool ask = true;
  bool remove = false;
  while (item) {
    // Fetched before the row can be deleted, since the search starts from it.
    TListItem* next = list.NextSelected(item);
    if (ask) {
      TMessageRequest request;
      request.Type = TMessageType::None;
      request.Text = m_interface->RemoveQuestion(*item);
      request.Buttons = ButtonYes | ButtonNo | ButtonCancel;
      // The answers for all are offered while another selected row follows.
      if (next) request.Buttons |= ButtonYesToAll | ButtonNoToAll;
      switch (DialogServices().MessageDialog(request)) {
        case ModalResult::Yes: remove = true; break;
        case ModalResult::No: remove = false; break;
        case ModalResult::YesToAll:
          remove = true;
          ask = false;
          break;
        // Clearing next ends the loop after this row; rows already removed stay removed.
        default: next = nullptr; remove = false;  // Cancel and No to all end here
      }
    }
    if (remove) {
      m_interface->ReleaseItem(*item);
      list.Delete(*item);
    }
    item = next;
  }
  // When no row is left selected, the focused one is selected so that the keyboard user can carry
  // on from there.
  if (list.SelCount() == 0) {
    for (int i = 0; i < list.Count(); ++i)
      if (list.Item(i).Focused) list.Item(i).Selected = true;
  }
  m_owner.Form().ActiveControl = list.Name;
  UpdateActions();
}

// The copy shares the original's data pointer. Callers delete the original without ReleaseItem, so
// the entry ends up with one row and is not freed.
TListItem& TListFrameModel::CopyItem(const TListItem& item, int index) {
  TListItem& copy = ListView().Insert(index);
  copy.Caption = item.Caption;
  copy.SubItems = item.SubItems;
  copy.Data = item.Data;
  return copy;
}

void TListFrameModel::Action_UpExecute() {
  TListViewState& list = ListView();
  TListItem* selected = list.Selected();
  const int index = list.IndexOf(selected);
  if (index <= 0) return;
  // The item above moves below the selected one.
  TListItem& above = list.Item(index - 1);
  // Moving the neighbour leaves the selected row object in place. From A, B with B selected, the
  // copy gives A, B, A, and deleting the first A leaves B, A.
  CopyItem(above, index + 1);
  list.Delete(above);
  list.SelectOnly(selected);
  m_owner.Form().ActiveControl = list.Name;
  UpdateActions();
}

void TListFrameModel::Action_DownExecute() {
  TListViewState& list = ListView();
  TListItem* selected = list.Selected();
  const int index = list.IndexOf(selected);
  if (index < 0 || index >= list.Count() - 1) return;
  // The item below moves above the selected one.
  TListItem& below = list.Item(index + 1);
  // Inserting at the selected row's index pushes that row and the one below down by one. A, B with
  // A selected becomes B, A, B, and deleting the last B leaves B, A.
  CopyItem(below, index);
  list.Delete(below);
  list.SelectOnly(selected);
  m_owner.Form().ActiveControl = list.Name;
  UpdateActions();
}

void TListFrameModel::ListKeyDown(TFormEvent& event) {
  switch (event.Key) {
    case VirtualKey::Return: Action_EditExecute(); break;
    case VirtualKey::Insert: Action_AddExecute(); break;
    case VirtualKey::Delete: Action_DelExecute(); break;
    default: return;
  }
  // A zero key marks the event as used up. This happens for the three keys even if the action did
  // nothing, such as Return with two rows selected; other keys pass on unchanged.
  event.Key = 0;
}

void TListFrameModel::ListDoubleClick() {
  // The next mouse press is refused as a drag start, so a double click does not also begin
  // dragging the row.
  m_suppressDrag = true;
  if (ListView().Selected()) Action_EditExecute();
  else Action_AddExecute();
}

bool TListFrameModel::MouseDown(TMouseButton button, int index) {
  // The flag works once: it is cleared here, and the press after this one can start a drag again.
  if (m_suppressDrag) {
    m_suppressDrag = false;
    return false;
  }
  return button == TMouseButton::Left && index >= 0 && index < ListView().Count();
}

// Accepts drags from this list and scrolls near the edges, so that rows out of view can be
// reached.
bool TListFrameModel::DragOver(bool ownSource, int index, const TDragRow& row) {
  if (!ownSource) return false;
  TListViewState& list = ListView();
  // The first row and positions outside the rows accept the drag without scrolling.
  if (index <= 0 || index >= list.Count()) return true;
  if (index == list.Count() - 1) {
    list.MakeVisible(&list.Item(index), TScrollTo::PartlyVisibleIsEnough);
    return true;
  }
  if (list.Count() < 2) return true;
  const int h = row.RowHeight;
  // Scrolls down when less than one and a third rows remain below the item's top, and up when that
  // top is less than a row from the list's. With a row height of 18 the lower limit is 24: a
  // client height of 100 and an item top of 80 leave 20, so the next row is shown.
  if (row.ClientHeight - row.ItemTop < h + h / 3) list.MakeVisible(&list.Item(index + 1));
  if (row.ItemTop < h) list.MakeVisible(&list.Item(index - 1));
  return true;
}

void TListFrameModel::DragDrop(bool ownSource, int index) {
  TListViewState& list = ListView();
  TListItem* selected = list.Selected();
  if (!ownSource || !selected || index < 0 || index >= list.Count()) return;
  const int from = list.IndexOf(selected);
  // The moved row ends at the drop index either way. From 3 to 1 the copy goes in at 1 and the
  // original, now at 4, is deleted. From 1 to 3 it goes in at 4 and slides to 3 when row 1 is
  // deleted.
  TListItem& copy = CopyItem(*selected, index < from ? index : index + 1);
  list.Delete(*selected);
  list.SelectOnly(&copy);
  UpdateActions();
}

void TListFrameModel::Resize(int width, int height) {
  TTaviListView0& c = m_controls;
  // Below the minimum size the layout stops shrinking, which keeps the widths and heights computed
  // from it usable.
  width = std::max(width, TTaviListView0::kMinWidth);
  height = std::max(height, TTaviListView0::kMinHeight);
  c.Frame->Bounds.Width = width;
  c.Frame->Bounds.Height = height;
  // Anchored on all sides: the list keeps its distances to the frame's edges.
  const int top = m_logicalRessource ? TTaviListView0::kResourceLine : 0;
  // The 35 below the list hold a gap of 5, the buttons of 25 and another 5 under them.
  c.ListView->Bounds = {0, top, width - 1, height - 35 - top};
  // The field starts at 27 and so ends at width - 28, four short of the delete button.
  c.lrEditField->Bounds.Width = width - 55;
  c.lrDeleteButton->Bounds.Left = width - 24;
  LayOutButtons();
}

void TListFrameModel::LayOutButtons() {
  TTaviListView0& c = m_controls;
  // Five equal buttons with four gaps of 4 make up the list's width. A list 199 wide gives (199 -
  // 16) / 5 = 36, with the buttons at 1, 41, 81, 121 and 161; the remainder stays free on the
  // right.
  const int w = (c.ListView->Bounds.Width - 16) / 5;
  const int top = c.Frame->Bounds.Height - 30;
  TButtonState* buttons[] = {c.ButtonAdd, c.ButtonEdit, c.ButtonRemove, c.BitBtnUp, c.BitBtnDown};
  for (int i = 0; i < 5; ++i) buttons[i]->Bounds = {1 + i * (w + 4), top, w, 25};
}

void TListFrameModel::SetLogicalRessource(CAbsLogicalRessource* resource) {
  m_logicalRessource = resource;
  TTaviListView0& c = m_controls;
  c.lrEditField->Visible = c.lrEditButton->Visible = c.lrDeleteButton->Visible = true;
  // Moves the top down and shortens the list by the same amount, so its lower edge and the buttons
  // stay put. Resize reserves the same line while a resource is set.
  c.ListView->Bounds.Top += TTaviListView0::kResourceLine;
  c.ListView->Bounds.Height -= TTaviListView0::kResourceLine;
  UpdateLogicalRessourceField();
}

void TListFrameModel::UpdateLogicalRessourceField() {
  if (!m_logicalRessource) return;
  TEditState& field = *m_controls.lrEditField;
  field.Text = m_logicalRessource->GetText();
  if (!m_logicalRessource->MayShowHint(&m_owner)) {
    field.Hint = kNoHint;
    return;
  }
  const int width = DialogServices().TextWidth(field.Text, 0);
  // The hint repeats the text when it does not fit, allowing 5 for the field's edges. In a field
  // 105 wide, a text of 101 gets the hint and one of 100 does not.
  field.Hint = width > field.Bounds.Width - 5 ? field.Text : std::string();
}
