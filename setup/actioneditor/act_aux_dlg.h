// TActAuxPresenter: the action editor dialog TActAuxDlg, one instance for the
// whole run of the setup program. The user picks an action type, fills its
// parameters in up to eight rows (check box CB_n, name field ED_n, browse
// button BT_n and the type's value control), a delay and a required caption;
// OK builds a new match template.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "setup/actioneditor/action_list_model.h"
#include "setup/actioneditor/value_controls.h"

class CMatchAction;
class CParamMatchAction;
class CServerSetupObject;
class IActionEditorPicks;
template <class Traits>
class TForeignGridPresenter;
struct TMirraneGridTraits;
struct TPlavikGridTraits;

inline constexpr int kParamRowCount = 8;
inline constexpr int32_t kNamedActionTypeId = 77;

// One parameter row's record, the same eight for the dialog's life.
struct TParamRow {
  uint32_t BrowseKind = 0;
  TControlState* ValueControl = nullptr;  // set only for rows with a browse button
  TEditState* NameField = nullptr;        // ED_n
  TButtonState* BrowseButton = nullptr;   // BT_n
  // An edit of another row that mirrors the name looked up for this row's number.
  TEditState* LinkedNameEdit = nullptr;
  // A spin edit of another row whose number qualifies this row's browse.
  TSpinEditState* LinkedNumberEdit = nullptr;
};

// A value control and the row check box it refers to (none until a layout links it).
struct TValueCell {
  const TValueControlInfo* Info = nullptr;
  TControlState* Control = nullptr;
  TCheckBoxState* CheckBox = nullptr;
};

// The date and time the Default button puts into the pickers (local wall-clock).
struct TPickerMoment {
  TDateValue Date;
  TTimeValue Time;
};
using TPickerClock = std::function<TPickerMoment()>;

class TActAuxPresenter : public TFormPresenter, private IActionListObserver {
 public:
  static constexpr const char* kFormName = "TActAuxDlg";

  TActAuxPresenter();
  ~TActAuxPresenter() override;
  // The dialog made last that still lives, or none.
  static TActAuxPresenter* Current();

  // Dialog state set by the entry points.
  CMatchAction* Template = nullptr;  // borrowed from the caller while editing; after OK the new one
  bool DelayShown = false;
  bool NamedActionsAllowed = false;
  bool Rebuilding() const { return m_list.Rebuilding(); }

  TActionListModel& ActionList() { return m_list; }
  TForeignGridPresenter<TMirraneGridTraits>& MirraneGrid() { return *m_mirraneGrid; }
  TForeignGridPresenter<TPlavikGridTraits>& PlavikGrid() { return *m_plavikGrid; }
  const std::vector<TValueCell>& Cells() const { return m_cells; }
  TValueCell* Cell(std::string_view controlName);
  TParamRow& Row(int n) { return m_rows.at(static_cast<size_t>(n - 1)); }
  TCheckBoxState& CheckBox(int n);
  TEditState& NameField(int n);
  TButtonState& BrowseButton(int n);

  // Where the look-ups and picks go: the current setup and the browse
  // functions unless a test sets others (none: back to those).
  void SetSetup(CServerSetupObject* setup) { m_setup = setup; }
  void SetPicks(IActionEditorPicks* picks) { m_picks = picks; }
  // The clock of the Default button; none: the system's local time.
  void SetClock(TPickerClock clock) { m_clock = std::move(clock); }

  // Row operations.
  void HideAllRows();
  void SetupBrowseRow(TButtonState* button, TEditState* nameField, uint32_t kind, int32_t category,
                      TSpinEditState* linkedNumberEdit, TControlState* valueControl);
  void ShowRowCheckBox(TCheckBoxState& checkBox, uint32_t captionId, uint32_t hintId);
  void LinkValueControl(TControlState* valueControl, TCheckBoxState& checkBox, TEditState* linkedNameEdit);
  void RefreshRowName(TCheckBoxState& checkBox);
  // The row's linked number edit and whether it is given (its own row box is
  // visible and checked); none when the row has none.
  TSpinEditState* GetLinkedNumberEdit(TControlState& valueControl, bool& given);
  // The row's linked name edit while its own row box is visible and checked.
  TEditState* GetLinkedNameEdit(TControlState& valueControl);
  // none: the selected item.
  void UpdateOkButton(TListItem* item = nullptr);
  void ResetChoiceControls();

  // Lays out the parameter area for the item's type (none: the selected
  // item; neither: all rows hidden, nothing else changes): the rows of a
  // system type with its description and Special label, or the grid of a
  // foreign product's action.
  void ShowParameterRows(TListItem* item);

  // Handlers.
  void ActionBoxChanging(TListItem* item);
  void CB_Click(TCheckBoxState& checkBox);
  void CSpinEditChange(TSpinEditState& spinEdit);
  void BT_Click(TButtonState& button);
  void CommentFieldChange();
  void OkButtonClick();
  void ClearAllClick();

  // The number a spin edit's text stands for; text that is no integer is 0.
  static int32_t SpinNumber(const TSpinEditState& spinEdit);

 protected:
  void FormCreate() override;
  void FormActivate() override;

  // Loads Template into the controls: its category and type selected, caption
  // and delay, then a system type's values and given flags into its rows or a
  // foreign action into its product's catalogue and alias. Without a template
  // the selected type stays (selecting the first when there is none).
  virtual void LoadTemplate();
  // A new template from the selected type and the controls (one reference,
  // the caller's), or none: a system type's template with the checked rows
  // given, or a foreign action from its catalogue entry and alias.
  virtual CMatchAction* BuildTemplate();

 private:
  void SelectionChanged(TListItem* item) override;
  void AddValueControls();
  void AddRowControls();
  TParamRow* RowOf(const TControlState& control);
  TCheckBoxState* CheckBoxOf(const TControlState& control);
  CServerSetupObject* Setup() const;
  IActionEditorPicks& Picks() const;
  TPickerMoment Now() const;
  void BrowseNumber(TParamRow& row, TSpinEditState& spinEdit);
  // The form's control of a value control's record; none for none.
  TControlState* ValueControlOf(const TValueControlInfo* info);
  // Selects the item of ActionBox, focused and scrolled into view.
  void SelectAndShow(TListItem& item);
  // The values and given flags of a system type's template into its rows.
  void LoadParameters(CParamMatchAction& loaded);
  CMatchAction* BuildSystemTemplate(int32_t typeId);

  // The "Category" and "Action:" boxes with their controls, made before the model over them.
  struct TChoiceControls {
    explicit TChoiceControls(TFormState& form);
    TComboBoxState& Category;
    TListViewState& ActionBox;
  };
  TChoiceControls m_choice;
  TActionListModel m_list;
  std::vector<TParamRow> m_rows;
  std::vector<TValueCell> m_cells;
  std::map<std::string, size_t, std::less<>> m_cellOf;
  // The row of each check box, name field and browse button.
  std::map<const TControlState*, int> m_rowOf;
  CServerSetupObject* m_setup = nullptr;
  IActionEditorPicks* m_picks = nullptr;
  TPickerClock m_clock;
  std::unique_ptr<TForeignGridPresenter<TMirraneGridTraits>> m_mirraneGrid;
  std::unique_ptr<TForeignGridPresenter<TPlavikGridTraits>> m_plavikGrid;
};
