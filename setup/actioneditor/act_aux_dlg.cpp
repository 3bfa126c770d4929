#include "setup/actioneditor/act_aux_dlg.h"

#include <charconv>
#include <ctime>

#include "dialogs/common/dialog_services.h"
#include "server/match/match_action.h"
#include "setup/actioneditor/action_picks.h"
#include "setup/actioneditor/action_type_rows.h"
#include "setup/actioneditor/browse_kinds.h"
#include "setup/actioneditor/foreign_grid.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/taviset_string.h"

namespace {

constexpr uint32_t kNotCreatedString = 50230;
constexpr uint32_t kRestOfTimeString = 40803;

constexpr int32_t kPhoenixHintTypeId = 212;
constexpr uint32_t kPhoenixHintString = 50229;

// Geometry of the parameter rows inside GBPar: row n lies at 30n.
constexpr int kRowStep = 30;
constexpr int kCheckBoxLeft = 4;
constexpr int kCheckBoxWidth = 147;
constexpr int kCheckBoxHeight = 20;
constexpr int kValueLeft = 154;
constexpr int kNarrowValueWidth = 89;  // spin edits, lists, date pickers
constexpr int kTextValueWidth = 259;
constexpr int kBrowsedTextWidth = 211;  // a text edit beside its browse button
constexpr int kNameFieldLeft = 257;
constexpr int kNameFieldWidth = 118;
constexpr int kButtonLeft = 380;
constexpr int kButtonWidth = 33;
constexpr int kTimePickerLeft = 257;
constexpr int kTimePickerWidth = 73;
constexpr int kControlHeight = 22;

int RowTop(int n) { return kRowStep * n; }

std::string RowName(const char* prefix, int n) { return prefix + std::to_string(n); }

bool IsBlank(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) > ' ') return false;
  return true;
}

TPickerMoment LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {TDateValue{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday},
          TTimeValue{local.tm_hour, local.tm_min, local.tm_sec, 0}};
}

TActAuxPresenter*& CurrentDialog() {
  static TActAuxPresenter* dialog = nullptr;
  return dialog;
}

template <class T>
T& Place(T& control, int left, int top, int width, int height) {
  control.Bounds = TBounds{left, top, width, height};
  return control;
}

}  // namespace

const std::vector<std::string>& ValueItemTexts(TValueItems items) {
  static const std::vector<std::string> kNone;
  static const std::vector<std::string> kTrueFalse = {"True", "False"};
  static const std::vector<std::string> kResourceTypes = {"Digital input", "Digital output", "Video input",
                                                          "Video output", "Monitor group"};
  static const std::vector<std::string> kMeasureTimes = {"A", "B", "C", "D", "E"};
  switch (items) {
    case TValueItems::TrueFalse: return kTrueFalse;
    case TValueItems::ResourceTypes: return kResourceTypes;
    case TValueItems::MeasureTimes: return kMeasureTimes;
    default: return kNone;
  }
}

TActAuxPresenter::TActAuxPresenter()
    : TFormPresenter(kFormName),
      m_choice(Form()),
      m_list(m_choice.Category, m_choice.ActionBox),
      m_rows(kParamRowCount) {
  TFormState& form = Form();
  form.Caption = "Action settings...";
  form.Border = TBorderStyle::Dialog;
  form.Position = TFormPosition::OwnerCenter;
  form.Layout = TLayout::Absolute;
  form.ClientWidth = 652;
  form.ClientHeight = 430;
  form.ActiveControl = "ActionBox";
  form.DefaultButton = "OkButton";
  form.CancelButton = "Button2";

  auto& parameters = Place(form.Add<TGroupBoxState>("GBPar"), 224, 8, 420, 266);
  parameters.Caption = "Parameters:";
  parameters.Layout = TLayout::Absolute;
  AddRowControls();
  AddValueControls();
  // Both grids' panels at the same place; at most one shows.
  m_mirraneGrid = std::make_unique<TMirraneGrid>(*this, "GBPar", 3, 16, "DescriptionField", [this] { return Setup(); });
  m_plavikGrid = std::make_unique<TPlavikGrid>(*this, "GBPar", 3, 16, "DescriptionField", [this] { return Setup(); });

  Place(form.Add<TLabelState>("Label1"), 224, 280, 80, 16).Caption = "Description:";
  auto& description = Place(form.Add<TLabelState>("DescriptionField"), 224, 298, 420, 34);
  description.WordWrap = true;
  description.Colour = TColour::ButtonFace;
  auto& silent = Place(form.Add<TLabelState>("Silent"), 560, 280, 84, 16);
  silent.Caption = "Special";
  silent.Hint = "This action has a special processing";
  silent.Visible = false;
  auto& hint = Place(form.Add<TLabelState>("lblHint"), 224, 336, 420, 16);
  hint.Caption = "Special hint";
  hint.Visible = false;

  auto& delayBox = Place(form.Add<TGroupBoxState>("GroupBox3"), 224, 354, 230, 40);
  delayBox.Layout = TLayout::Absolute;
  auto& delayLabel = Place(form.Add<TLabelState>("DELab1", "GroupBox3"), 8, 17, 90, 13);
  delayLabel.Caption = "Delay execution:";
  delayLabel.Hint = "You can delay the execution of the action (0 - no delay)";
  Place(form.Add<TSpinEditState>("DESpin", "GroupBox3"), 102, 13, 90, 21).Increment = 100;
  Place(form.Add<TLabelState>("DELab2", "GroupBox3"), 198, 17, 24, 13).Caption = "ms";

  auto& captionLabel = Place(form.Add<TLabelState>("Label4"), 462, 354, 182, 16);
  captionLabel.Caption = "Caption (required):";
  captionLabel.Hint = "Put here some string that helps you to recall the meaning of the action";
  captionLabel.FocusControl = "CommentField";
  Place(form.Add<TEditState>("CommentField"), 462, 372, 182, 22);

  auto& ok = Place(form.Add<TButtonState>("OkButton"), 404, 400, 76, 25);
  ok.Caption = "Ok";
  ok.ModalResult = ModalResult::Ok;
  auto& cancel = Place(form.Add<TButtonState>("Button2"), 486, 400, 76, 25);
  cancel.Caption = "Cancel";
  cancel.ModalResult = ModalResult::Cancel;
  auto& reset = Place(form.Add<TButtonState>("Button1"), 568, 400, 76, 25);
  reset.Caption = "Default";
  reset.Hint = "Initialize all fields with default values";

  m_list.SetObserver(this);
  CurrentDialog() = this;
  On("Category", TEventKind::Change, [this](TFormEvent&) { m_list.CategoryChange(); });
  On("ActionBox", TEventKind::SelectItem, [this](TFormEvent& e) {
    TListViewState& list = m_list.ActionBox();
    if (e.Selected && e.Index >= 0 && e.Index < list.Count()) ActionBoxChanging(&list.Item(e.Index));
  });
  for (int n = 1; n <= kParamRowCount; ++n) {
    On(RowName("CB_", n), TEventKind::Click, [this, n](TFormEvent&) { CB_Click(CheckBox(n)); });
    On(RowName("BT_", n), TEventKind::Click, [this, n](TFormEvent&) { BT_Click(BrowseButton(n)); });
  }
  for (TValueCell& cell : m_cells) {
    if (cell.Info->Kind != TValueKind::Spin) continue;
    auto* spin = static_cast<TSpinEditState*>(cell.Control);
    On(cell.Info->Name, TEventKind::Change, [this, spin](TFormEvent&) { CSpinEditChange(*spin); });
  }
  On("CommentField", TEventKind::Change, [this](TFormEvent&) { CommentFieldChange(); });
  On("OkButton", TEventKind::Click, [this](TFormEvent&) { OkButtonClick(); });
  On("Button1", TEventKind::Click, [this](TFormEvent&) { ClearAllClick(); });
}

namespace {

TGroupBoxState& AddBox(TFormState& form, const char* name, const char* caption, TBounds bounds) {
  auto& box = form.Add<TGroupBoxState>(name);
  box.Caption = caption;
  box.Bounds = bounds;
  return box;
}

}  // namespace

TActAuxPresenter::TChoiceControls::TChoiceControls(TFormState& form)
    : Category((AddBox(form, "GroupBox1", "Category", {8, 8, 210, 62}), form.Add<TComboBoxState>("Category", "GroupBox1"))),
      ActionBox((AddBox(form, "GroupBox2", "Action:", {8, 76, 210, 346}), form.Add<TListViewState>("ActionBox", "GroupBox2"))) {}

TActAuxPresenter::~TActAuxPresenter() {
  m_list.SetObserver(nullptr);
  if (CurrentDialog() == this) CurrentDialog() = nullptr;
}

TActAuxPresenter* TActAuxPresenter::Current() { return CurrentDialog(); }

void TActAuxPresenter::AddRowControls() {
  for (int n = 1; n <= kParamRowCount; ++n) {
    const int top = RowTop(n) - 1;
    auto& box = Place(Form().Add<TCheckBoxState>(RowName("CB_", n), "GBPar"), kCheckBoxLeft, RowTop(n), kCheckBoxWidth,
                      kCheckBoxHeight);
    box.Caption = "CB...";
    box.Visible = n <= 6;  // CB_7 and CB_8 start hidden
    auto& name = Place(Form().Add<TEditState>(RowName("ED_", n), "GBPar"), kNameFieldLeft, top, kNameFieldWidth,
                       kControlHeight);
    name.ReadOnly = true;
    name.Colour = TColour::ButtonFace;
    name.TabStop = false;
    auto& button = Place(Form().Add<TButtonState>(RowName("BT_", n), "GBPar"), kButtonLeft, top, kButtonWidth,
                         kControlHeight);
    button.Caption = "...";
    m_rowOf[&box] = n;
    m_rowOf[&name] = n;
    m_rowOf[&button] = n;
  }
}

void TActAuxPresenter::AddValueControls() {
  m_cells.reserve(ValueControls().size());
  for (const TValueControlInfo& info : ValueControls()) {
    TControlState* control = nullptr;
    switch (info.Kind) {
      case TValueKind::Spin: {
        auto& spin = Form().Add<TSpinEditState>(info.Name, "GBPar");
        spin.MinValue = spin.MaxValue = 0;  // no limits: the whole int32 range
        spin.SetValue(0);
        control = &spin;
        break;
      }
      case TValueKind::Edit: control = &Form().Add<TEditState>(info.Name, "GBPar"); break;
      case TValueKind::Combo: {
        auto& combo = Form().Add<TComboBoxState>(info.Name, "GBPar");
        combo.Style = TComboStyle::DropDownList;
        for (const std::string& text : ValueItemTexts(info.Items)) combo.AddItem(text);
        control = &combo;
        break;
      }
      case TValueKind::Date:
      case TValueKind::Time: {
        auto& picker = Form().Add<TDateTimePickerState>(info.Name, "GBPar");
        picker.Mode = info.Kind == TValueKind::Date ? TPickerKind::Date : TPickerKind::Time;
        picker.Date = TDateValue{2001, 1, 1};
        picker.Time = TTimeValue{12, 0, 0, 0};
        control = &picker;
        break;
      }
    }
    m_cellOf.emplace(info.Name, m_cells.size());
    m_cells.push_back(TValueCell{&info, control, nullptr});
  }
  // Each value control sits in its row of its type's layout.
  for (const TActionTypeRows& type : ActionEditorTable::kActionTypeRows) {
    int n = 0;
    for (const TParamRowSpec& rowLayout : type.Rows()) {
      ++n;
      TControlState& control = *m_cells[ValueControlIndex(*rowLayout.Control)].Control;
      int width = kNarrowValueWidth;
      if (control.Kind == TControlKind::Edit) width = rowLayout.BaseBrowseKind != 0 ? kBrowsedTextWidth : kTextValueWidth;
      Place(control, kValueLeft, RowTop(n) - 1, width, kControlHeight);
      if (rowLayout.TimeControl != nullptr)
        Place(*m_cells[ValueControlIndex(*rowLayout.TimeControl)].Control, kTimePickerLeft, RowTop(n) - 1, kTimePickerWidth,
              kControlHeight);
    }
  }
}

TControlState* TActAuxPresenter::ValueControlOf(const TValueControlInfo* info) {
  return info == nullptr ? nullptr : m_cells[ValueControlIndex(*info)].Control;
}

TValueCell* TActAuxPresenter::Cell(std::string_view controlName) {
  auto it = m_cellOf.find(controlName);
  return it == m_cellOf.end() ? nullptr : &m_cells[it->second];
}

TCheckBoxState& TActAuxPresenter::CheckBox(int n) { return Form().Get<TCheckBoxState>(RowName("CB_", n)); }
TEditState& TActAuxPresenter::NameField(int n) { return Form().Get<TEditState>(RowName("ED_", n)); }
TButtonState& TActAuxPresenter::BrowseButton(int n) { return Form().Get<TButtonState>(RowName("BT_", n)); }

TCheckBoxState* TActAuxPresenter::CheckBoxOf(const TControlState& control) {
  if (auto it = m_rowOf.find(&control); it != m_rowOf.end()) return &CheckBox(it->second);
  if (TValueCell* cell = Cell(control.Name); cell != nullptr && cell->Control == &control) return cell->CheckBox;
  return nullptr;
}

TParamRow* TActAuxPresenter::RowOf(const TControlState& control) {
  TCheckBoxState* box = CheckBoxOf(control);
  if (box == nullptr) return nullptr;
  return &Row(m_rowOf.at(box));
}

CServerSetupObject* TActAuxPresenter::Setup() const { return m_setup != nullptr ? m_setup : CurrentSetup(); }
IActionEditorPicks& TActAuxPresenter::Picks() const { return m_picks != nullptr ? *m_picks : BrowseFunctionPicks(); }
TPickerMoment TActAuxPresenter::Now() const { return m_clock ? m_clock() : LocalNow(); }

int32_t TActAuxPresenter::SpinNumber(const TSpinEditState& spinEdit) {
  const std::string& text = spinEdit.Text;
  const char* first = text.data();
  const char* last = first + text.size();
  while (first < last && *first == ' ') ++first;
  while (last > first && last[-1] == ' ') --last;
  if (first < last && *first == '+') ++first;
  int32_t number = 0;
  auto [end, error] = std::from_chars(first, last, number);
  return error == std::errc() && end == last ? number : 0;
}

// --- rows ---------------------------------------------------------------

void TActAuxPresenter::HideAllRows() {
  for (TControlState* control : Form().Children("GBPar"))
    if (control->Visible) control->Visible = false;
}

void TActAuxPresenter::SetupBrowseRow(TButtonState* button, TEditState* nameField, uint32_t kind, int32_t category,
                                      TSpinEditState* linkedNumberEdit, TControlState* valueControl) {
  if (button == nullptr || nameField == nullptr || valueControl == nullptr) return;
  valueControl->Visible = true;
  nameField->Visible = valueControl->Kind == TControlKind::SpinEdit;
  button->Visible = true;
  const uint32_t final = RefineBrowseKind(kind, category);
  button->Hint = BrowseKindHint(final);
  TParamRow* row = RowOf(*button);
  if (row == nullptr) return;
  row->BrowseKind = final;
  row->ValueControl = valueControl;
  row->LinkedNumberEdit = linkedNumberEdit;
}

void TActAuxPresenter::ShowRowCheckBox(TCheckBoxState& checkBox, uint32_t captionId, uint32_t hintId) {
  checkBox.Caption = TaviSetString(captionId);
  checkBox.Hint = TaviSetString(hintId);
  checkBox.Visible = true;
  checkBox.SetChecked(true);
  CB_Click(checkBox);
}

void TActAuxPresenter::LinkValueControl(TControlState* valueControl, TCheckBoxState& checkBox,
                                        TEditState* linkedNameEdit) {
  if (valueControl == nullptr) return;
  TValueCell* cell = Cell(valueControl->Name);
  if (cell != nullptr) {
    cell->CheckBox = &checkBox;
    // A date picker's time partner belongs to the same row.
    const std::string& name = valueControl->Name;
    if (cell->Info->Kind == TValueKind::Date)
      if (TValueCell* time = Cell(name.substr(0, name.size() - 1) + "T")) time->CheckBox = &checkBox;
  }
  if (auto it = m_rowOf.find(&checkBox); it != m_rowOf.end()) Row(it->second).LinkedNameEdit = linkedNameEdit;
}

void TActAuxPresenter::RefreshRowName(TCheckBoxState& checkBox) {
  auto it = m_rowOf.find(&checkBox);
  if (!checkBox.Visible || it == m_rowOf.end()) return;
  TControlState* value = Row(it->second).ValueControl;
  if (value != nullptr && value->Kind == TControlKind::SpinEdit) CSpinEditChange(static_cast<TSpinEditState&>(*value));
}

TSpinEditState* TActAuxPresenter::GetLinkedNumberEdit(TControlState& valueControl, bool& given) {
  given = false;
  TParamRow* row = RowOf(valueControl);
  if (row == nullptr || row->LinkedNumberEdit == nullptr) return nullptr;
  TCheckBoxState* box = CheckBoxOf(*row->LinkedNumberEdit);
  given = box != nullptr && box->Visible && box->Checked();
  return row->LinkedNumberEdit;
}

TEditState* TActAuxPresenter::GetLinkedNameEdit(TControlState& valueControl) {
  TParamRow* row = RowOf(valueControl);
  if (row == nullptr || row->LinkedNameEdit == nullptr) return nullptr;
  TCheckBoxState* box = CheckBoxOf(*row->LinkedNameEdit);
  return box != nullptr && box->Visible && box->Checked() ? row->LinkedNameEdit : nullptr;
}

void TActAuxPresenter::UpdateOkButton(TListItem* item) {
  if (item == nullptr) item = m_list.SelectedAction();
  Form().Get<TButtonState>("OkButton").Enabled =
      item != nullptr && (TActionListModel::TypeIdOf(*item) != kNamedActionTypeId || NamedActionsAllowed) &&
      !IsBlank(Form().Get<TEditState>("CommentField").Text);
}

void TActAuxPresenter::ResetChoiceControls() {
  for (TValueCell& cell : m_cells)
    if (cell.Info->Kind == TValueKind::Combo) static_cast<TComboBoxState*>(cell.Control)->Select(0);
}

// --- form events ----------------------------------------------------------

void TActAuxPresenter::FormCreate() {
  m_list.FillCategories();
  ResetChoiceControls();
  HideAllRows();
  for (int n = 1; n <= kParamRowCount; ++n) {
    TParamRow& row = Row(n);
    row.BrowseKind = 0;
    row.NameField = &NameField(n);
    row.BrowseButton = &BrowseButton(n);
  }
}

void TActAuxPresenter::FormActivate() {
  Form().ActiveControl = "ActionBox";
  TComboBoxState& category = m_list.Category();
  if (category.ItemIndex < 0 && !category.Items.empty()) category.Select(0);
  for (const char* name : {"DELab1", "DELab2"}) Form().Get<TLabelState>(name).Visible = DelayShown;
  Form().Get<TSpinEditState>("DESpin").Visible = DelayShown;
  m_mirraneGrid->Activate();
  m_plavikGrid->Activate();
  LoadTemplate();
  UpdateOkButton();
}

namespace {

template <class T>
T* As(TControlState* control, TControlKind kind) {
  return control != nullptr && control->Kind == kind ? static_cast<T*>(control) : nullptr;
}

// The grid instead of the rows: emptied, then filled with the product's action of the code.
template <class Grid>
void ShowForeignGrid(Grid& grid, int32_t code) {
  grid.SetVisible(true);
  grid.ClearParameterGrid();
  grid.FillParameterGrid(code);
}

}  // namespace

void TActAuxPresenter::ShowParameterRows(TListItem* item) {
  HideAllRows();
  if (item == nullptr) item = m_list.SelectedAction();
  if (item == nullptr) return;
  const int32_t typeId = TActionListModel::TypeIdOf(*item);
  auto& hint = Form().Get<TLabelState>("lblHint");
  hint.Visible = typeId == kPhoenixHintTypeId;
  if (hint.Visible) hint.Caption = TaviSetString(kPhoenixHintString);
  auto& silent = Form().Get<TLabelState>("Silent");
  if (typeId >= TMirraneGridTraits::Base && typeId < TPlavikGridTraits::Base) {
    ShowForeignGrid(*m_mirraneGrid, typeId - TMirraneGridTraits::Base);
    silent.Visible = false;
  } else if (typeId >= TPlavikGridTraits::Base) {
    ShowForeignGrid(*m_plavikGrid, typeId - TPlavikGridTraits::Base);
    silent.Visible = false;
  } else if (const TActionTypeRows* type = FindActionTypeRows(typeId)) {
    int n = 0;
    for (const TParamRowSpec& rowLayout : type->Rows()) {
      TCheckBoxState& box = CheckBox(++n);
      TControlState* control = ValueControlOf(rowLayout.Control);
      if (rowLayout.BaseBrowseKind != 0) {
        SetupBrowseRow(&BrowseButton(n), &NameField(n), rowLayout.BaseBrowseKind, type->ActionCategory,
                       As<TSpinEditState>(ValueControlOf(rowLayout.LinkedNumberEdit), TControlKind::SpinEdit), control);
      } else {
        control->Visible = true;
        if (TControlState* time = ValueControlOf(rowLayout.TimeControl)) time->Visible = true;
      }
      ShowRowCheckBox(box, rowLayout.CaptionId, rowLayout.HintId);
      TEditState* nameEdit = As<TEditState>(ValueControlOf(rowLayout.LinkedNameEdit), TControlKind::Edit);
      LinkValueControl(control, box, nameEdit);
      // The name row comes later and lays itself out then.
      if (nameEdit != nullptr) nameEdit->Visible = true;
    }
    silent.Visible = type->ShowsSpecial;
    Form().Get<TLabelState>("DescriptionField").Caption = TaviSetString(type->DescriptionId);
  }
  for (int n = 1; n <= kParamRowCount; ++n) RefreshRowName(CheckBox(n));
}

void TActAuxPresenter::SelectionChanged(TListItem* item) { ActionBoxChanging(item); }

void TActAuxPresenter::ActionBoxChanging(TListItem* item) {
  if (!IsShowing() || Rebuilding() || item == nullptr) return;
  ShowParameterRows(item);
  UpdateOkButton(item);
}

void TActAuxPresenter::CB_Click(TCheckBoxState& checkBox) {
  const bool checked = checkBox.Checked();
  auto it = m_rowOf.find(&checkBox);
  if (it == m_rowOf.end()) return;
  // A plain row: its shown value controls follow the box.
  for (TValueCell& cell : m_cells)
    if (cell.CheckBox == &checkBox && cell.Control->Visible) cell.Control->Enabled = checked;
  TParamRow& row = Row(it->second);
  if (row.ValueControl == nullptr) return;
  row.ValueControl->Enabled = checked;
  if (row.BrowseButton != nullptr && row.BrowseButton->Visible) row.BrowseButton->Enabled = checked;
  if (row.NameField != nullptr && row.NameField->Visible) row.NameField->Enabled = checked;
}

void TActAuxPresenter::CSpinEditChange(TSpinEditState& spinEdit) {
  TParamRow* row = RowOf(spinEdit);
  // Only the browse row whose value control this is has a name to show.
  if (row == nullptr || row->ValueControl != &spinEdit || row->NameField == nullptr) return;
  const int32_t number = SpinNumber(spinEdit);
  TEditState* linkedName = GetLinkedNameEdit(spinEdit);
  if (number == 0) {
    row->NameField->Text = row->BrowseKind == BrowseKind::TimeRange ? TaviSetString(kRestOfTimeString) : std::string();
    return;
  }
  std::string name;
  if (CServerSetupObject* setup = Setup()) {
    std::optional<int32_t> code;
    bool given = false;
    if (TSpinEditState* codeEdit = GetLinkedNumberEdit(spinEdit, given); codeEdit != nullptr && given)
      code = SpinNumber(*codeEdit);
    name = BrowseKindName(*setup, row->BrowseKind, number, code);
  }
  row->NameField->Text = name;
  if (linkedName != nullptr) linkedName->Text = name;
}

namespace {

// A value the program writes into a spin edit; its change runs the look-up.
void SetSpin(TActAuxPresenter& dialog, TSpinEditState& spin, int32_t value) {
  const std::string before = spin.Text;
  spin.SetValue(value);
  if (spin.Text != before) dialog.CSpinEditChange(spin);
}

}  // namespace

void TActAuxPresenter::BrowseNumber(TParamRow& row, TSpinEditState& spinEdit) {
  const uint32_t kind = row.BrowseKind;
  if (kind == BrowseKind::None || kind == BrowseKind::NamedAction || kind > BrowseKind::Last) return;
  int32_t result = SpinNumber(spinEdit);
  bool chosen = false;
  if (kind == BrowseKind::ErrorSubCode || kind == BrowseKind::WarningSubCode) {
    bool given = false;
    TSpinEditState* codeEdit = GetLinkedNumberEdit(spinEdit, given);
    const bool used = codeEdit != nullptr && given;
    int32_t code = used ? SpinNumber(*codeEdit) : 0;
    int32_t subCode = result;
    chosen = Picks().PickSubCode(this, kind == BrowseKind::ErrorSubCode, code, subCode);
    if (chosen) {
      result = subCode;
      if (used) SetSpin(*this, *codeEdit, code);
    }
  } else if (kind == BrowseKind::QsmEvent) {
    bool given = false;
    TSpinEditState* serverEdit = GetLinkedNumberEdit(spinEdit, given);
    TEditState* serverNameEdit = serverEdit != nullptr ? GetLinkedNameEdit(*serverEdit) : nullptr;
    const bool useNumber = serverEdit != nullptr && given;
    const int32_t server = useNumber ? SpinNumber(*serverEdit) : 0;
    std::string serverText;
    if (serverNameEdit != nullptr) serverText = serverNameEdit->Text;
    else if (server != 0 && Setup() != nullptr) serverText = BrowseKindName(*Setup(), BrowseKind::QsmServer, server);
    int32_t eventId = result;
    int32_t serverId = server;
    chosen = Picks().PickQsmEvent(this, eventId, serverText, serverId);
    if (chosen) {
      result = eventId;
      if (useNumber) SetSpin(*this, *serverEdit, serverId);
      else if (serverNameEdit != nullptr) serverNameEdit->Text = serverText;
    }
  } else {
    int64_t value = result;
    chosen = Picks().PickNumber(this, kind, value);
    if (chosen) result = static_cast<int32_t>(value);
  }
  if (chosen) SetSpin(*this, spinEdit, result);
}

void TActAuxPresenter::BT_Click(TButtonState& button) {
  TParamRow* row = RowOf(button);
  if (row == nullptr || row->ValueControl == nullptr) return;
  if (row->ValueControl->Kind == TControlKind::SpinEdit) {
    BrowseNumber(*row, static_cast<TSpinEditState&>(*row->ValueControl));
  } else if (row->ValueControl->Kind == TControlKind::Edit && row->BrowseKind == BrowseKind::NamedAction) {
    Picks().PickNamedAction(this, static_cast<TEditState&>(*row->ValueControl));
  }
}

void TActAuxPresenter::CommentFieldChange() { UpdateOkButton(); }

void TActAuxPresenter::OkButtonClick() {
  Template = nullptr;
  CMatchAction* built = BuildTemplate();
  if (built == nullptr) {
    TMessageRequest request;
    request.Type = TMessageType::Error;
    request.Text = TaviSetString(kNotCreatedString);
    DialogServices().MessageDialog(request);
    KeepOpen();
    return;
  }
  built->SetName(Form().Get<TEditState>("CommentField").Text);
  built->SetDelay(SpinNumber(Form().Get<TSpinEditState>("DESpin")));
  Template = built;
}

void TActAuxPresenter::ClearAllClick() {
  for (TValueCell& cell : m_cells) {
    switch (cell.Info->Kind) {
      case TValueKind::Spin: SetSpin(*this, *static_cast<TSpinEditState*>(cell.Control), 0); break;
      case TValueKind::Edit: static_cast<TEditState*>(cell.Control)->Text.clear(); break;
      case TValueKind::Combo: static_cast<TComboBoxState*>(cell.Control)->Select(0); break;
      case TValueKind::Date:
      case TValueKind::Time: {
        const TPickerMoment now = Now();
        auto* picker = static_cast<TDateTimePickerState*>(cell.Control);
        picker->Date = now.Date;
        picker->Time = now.Time;
        break;
      }
    }
  }
  for (int n = 1; n <= kParamRowCount; ++n) {
    TCheckBoxState& box = CheckBox(n);
    if (box.Checked()) continue;
    box.SetChecked(true);
    CB_Click(box);
  }
  Form().Get<TSpinEditState>("DESpin").SetValue(0);
  Form().Get<TEditState>("CommentField").Text.clear();
  CommentFieldChange();
}
