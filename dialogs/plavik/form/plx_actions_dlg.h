// The platform action selection form: a category box, the list of the
// actions offered up to the priority level, and the grid of the chosen
// action's parameters (the enabled generic ones first) under the comment
// row, with the parameter's and the action's descriptions below. In the
// advanced mode (Ctrl+Alt+E) the track bar sets the priority level and two
// check boxes add the generic Audit and Center PLC parameters; all three
// write DialogSettings() at once. TPlxActionsDlgModel holds the form's rules
// over its controls; TPlxActionsDlg is the form, shown by the generic host.
//
// Controls (in tab order): the split panes PanelMain (panes Panel2 and
// Panel3, none narrower than 50); in Panel2 GroupBox1 "Category:" with
// CbCategory (sorted, "All actions" without object) and GroupBox2 "Action:"
// with LvActions (one column "Action name", no header, sorted by caption); in
// Panel3 the grid VlParameters (row 0 the titles, row 1 the comment, rows 2
// onwards the shown parameters), GbParameterInfo with LbParamDescription and
// GbActionDescription with LbDescription; the hidden panel TntPanel1 with the
// labels whose captions make up the message of a refused value; at the
// bottom PanelAdvanced (TbPriority, CbGenericCenterPLC, CbGenericAudit,
// hidden unless advanced) and PanelButtons (BtnOK default, BtnCancel
// cancel); the action ActAdvancedOptions. Every caption is a text of the
// library's string table.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "dialogs/plavik/model/action_class_info.h"
#include "dialogs/plavik/model/action_info.h"
#include "dialogs/plavik/model/enum_values_info.h"

struct TStringGridState;

namespace PlxPLC {

struct TPlavikPlcConversionException;

// A value or comment the form refuses; the text is the message shown.
class EPlxRefusedValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text of the library's string table in the language in force.
std::string PlxDialogText(uint32_t id);

class TPlxActionsDlgModel {
 public:
  // Builds the controls into the form and the catalogue, and fills the
  // category box (entry 0 selected).
  explicit TPlxActionsDlgModel(TFormState& form);

  TPlavikPlcActionClassInfoList classList;
  TPlavikPlcActionInfoList actionList{0};
  TPlavikPlcEnumValuesInfo enumValues;
  TPlavikPlcGenericParameterInfo genericParameters;
  std::u16string parameterInfoCaption;
  std::u16string actionDescriptionCaption;
  std::u16string comment;
  // The parameters with a grid row: shown parameter i is row i + 2.
  std::vector<TPlavikPlcParameterInfo*> shownParameters;
  TPlavikPlcActionInfo* selectedAction = nullptr;
  bool skipFirstResize = true;
  // Set while the form loads the settings into its controls, and by the
  // wrapper before it destroys the form: the selection, refresh, check-box
  // and track-bar handlers do nothing.
  bool updating = false;
  // Runs first inside every CommitRow; tests raise faults through it.
  std::function<void(int row)> commitProbe;

  void FormCreate();
  void FormActivate();
  void CbCategorySelect();
  void SelectCurrentAction();
  void ClearParameterRows();
  void ShowActionParameters();
  void LvActionsSelectItem(int index, bool selected);
  void GenericClick();
  void PriorityChanged();
  void ActAdvancedOptionsExecute();
  // The entries of the pick list of a grid row (by its row: rows may share a
  // display text).
  std::vector<std::u16string> VlParametersGetPickList(int row) const;
  // Whether the grid may move to the cell; throws EPlxRefusedValue when the
  // cell it leaves holds a text the row refuses.
  bool VlParametersSelectCell(int col, int row);
  // A refused text throws EPlxRefusedValue; any other fault is written to
  // the debug output ("EXCEPTION: " and its message) and the commit ends.
  void CommitRow(int row, bool keepCellText);
  // The cell's edit ends: the row takes its text as typed; on a refusal the
  // grid keeps the focus and EPlxRefusedValue goes on.
  void VlParametersValidate(int col, int row);
  // False when OK must not close the form (no action selected).
  bool BtnOKClick() const;
  void Panel3Resize();
  void VlParametersEditButtonClick();

  // The message of a refused text, from the hidden labels' captions.
  std::string RefusalMessage(const TPlavikPlcConversionException& error) const;

 private:
  // The shown parameter of a grid row, or null.
  TPlavikPlcParameterInfo* ShownParameter(int row) const;

  TFormState& form_;
  TStringGridState* grid_ = nullptr;
};

class TPlxActionsDlg : public TFormPresenter {
 public:
  TPlxActionsDlg();

  TPlxActionsDlgModel& Model() { return model_; }

 protected:
  void FormCreate() override { model_.FormCreate(); }
  void FormActivate() override { model_.FormActivate(); }

 private:
  TPlxActionsDlgModel model_;
};

}  // namespace PlxPLC
