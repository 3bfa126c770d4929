// The action selection form of the recording product: a category box, the
// list of its actions and the grid of the chosen action's parameters under
// the comment row, with the parameter's and the action's descriptions below.
// TMrvActionsDlgModel holds its rules over the form's controls;
// TMrvActionsDlg is the form, shown by the generic host.
//
// Controls (in tab order): the split panes Panel1 (panes Panel2 and Panel3,
// none narrower than 50); in Panel2 GroupBox1 "Category:" with CbCategory
// (sorted, "All actions" without object) and GroupBox2 "Action:" with
// LvActions (one column "Action name", no header, sorted by caption); in
// Panel3 the grid VlParameters (row 0 the titles, row 1 the comment, rows 2
// onwards the parameters), GbParameterInfo with LbParamDescription and
// GbActionDescription with LbDescription; the hidden panel TntPanel1 with the
// labels whose captions make up the message of a refused value; BtnOK
// (default) and BtnCancel (cancel). Every caption is a text of the library's
// string table.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "dialogs/mirrane/model/action_class_info.h"
#include "dialogs/mirrane/model/action_info.h"
#include "dialogs/mirrane/model/enum_values_info.h"

struct TStringGridState;

namespace MrvPLC {

class TPlcConversionException;

// A value or comment the form refuses; the text is the message shown.
class EMrvRefusedValue : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The parameter types whose rows pick their value from a list: Bool and the
// enumeration types, ascending.
std::span<const int32_t> PickListTypes();
bool IsPickListType(int32_t type);

// A text of the library's string table in the language in force.
std::string DialogText(uint32_t id);

class TMrvActionsDlgModel {
 public:
  // Builds the controls into the form and the catalogue, and fills the
  // category box (entry 0 selected).
  explicit TMrvActionsDlgModel(TFormState& form);

  TPlcActionClassInfoList classList;
  TPlcActionInfoList actionList;
  TPlcEnumValuesInfo enumValues;
  std::u16string parameterInfoCaption;
  std::u16string actionDescriptionCaption;
  std::u16string comment;
  TPlcActionInfo* selectedAction = nullptr;
  bool skipFirstResize = true;
  // Set by the wrapper before it destroys the form: the selection, cell and
  // refresh handlers do nothing.
  bool closing = false;

  void FormCreate();
  void FormActivate();
  void CbCategorySelect();
  void SelectCurrentAction();
  void ClearParameterRows();
  void ShowActionParameters();
  void LvActionsSelectItem(int index, bool selected);
  // The entries of the pick list of a grid row (by its row: rows may share a
  // display name).
  std::vector<std::u16string> VlParametersGetPickList(int row) const;
  // Whether the grid may move to the cell; throws EMrvRefusedValue when the
  // cell it leaves holds a text the row refuses.
  bool VlParametersSelectCell(int col, int row);
  void CommitRow(int row, bool keepCellText);
  // The cell's edit ends: the row takes its text as typed; on a refusal the
  // grid keeps the focus and EMrvRefusedValue goes on.
  void VlParametersValidate(int col, int row);
  // False when OK must not close the form (no action selected).
  bool BtnOKClick() const;
  void Panel3Resize();
  void VlParametersEditButtonClick();

  // The message of a refused text, from the hidden labels' captions.
  std::string RefusalMessage(const TPlcConversionException& error) const;

 private:
  TFormState& form_;
  TStringGridState* grid_ = nullptr;
};

class TMrvActionsDlg : public TFormPresenter {
 public:
  TMrvActionsDlg();

  TMrvActionsDlgModel& Model() { return model_; }

 protected:
  void FormCreate() override { model_.FormCreate(); }
  void FormActivate() override { model_.FormActivate(); }

 private:
  TMrvActionsDlgModel model_;
};

}  // namespace MrvPLC
