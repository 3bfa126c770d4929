// The controls that the action selection forms of the dialog libraries share:
// split panes with the category box and the action list on the left and the
// parameter grid with the parameter's and the action's description boxes on
// the right; the fit of the grid's two columns to its width; the message of a
// refused value from the captions of a form's hidden labels.
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/basic_controls.h"
#include "dialogs/common/form_presenter.h"
#include "dialogs/common/string_grid_state.h"
#include "dialogs/common/utf_text.h"

struct TFormState;
struct TListItem;
struct TListViewState;

using TCaptionBefore = bool (*)(const std::string&, const std::string&);

struct TActionSelectionTexts {
  std::string Category;           // GroupBox1
  std::string Action;             // GroupBox2
  std::string ActionName;         // the list's column
  std::string ParameterTitle;     // the grid's titles
  std::string ValueTitle;
  std::string CommentKey;         // the key of row 1
  std::string ParameterInfo;      // GbParameterInfo
  std::string ActionDescription;  // GbActionDescription
};

// Adds to the form the split panes of that name (panes Panel2, 200 wide, and
// Panel3, none narrower than 50): in Panel2 GroupBox1 with CbCategory (a drop-
// down list) and GroupBox2 with LvActions (read-only, no header, one column,
// sorted by caption with the comparison); in Panel3 VlParameters (two
// columns of those widths, row 0 the titles, row 1 the comment; current cell
// (1, 1)), GbParameterInfo with LbParamDescription and GbActionDescription
// with LbDescription (each 65 high). Answers the grid.
TStringGridState& AddActionSelectionPanes(TFormState& form, const std::string& panes, const TActionSelectionTexts& texts,
                                          std::vector<int> columnWidths, TCaptionBefore captionBefore);

// CbCategory's entries, sorted by captionBefore (stable); entry 0 selected.
void FillCategories(TFormState& form, std::vector<TComboItem> entries, TCaptionBefore captionBefore);

// LvActions' item of the data, else its first; selected alone and scrolled
// wholly into view. Null for an empty list.
TListItem* SelectListedAction(TFormState& form, const void* data);

// No parameter rows, row 1 current; both descriptions empty, both boxes
// captioned with their caption and ":".
void ClearDescriptions(TFormState& form, TStringGridState& grid, const std::u16string& parameterInfoCaption,
                       const std::u16string& actionDescriptionCaption);

// The box captioned caption " [" name "]:", its label the description.
void ShowDescription(TFormState& form, const char* box, const char* label, const std::u16string& caption,
                     const std::u16string& name, const std::u16string& description);

// A move of the grid's current cell to (col, row) leaves a value cell: the row
// it leaves must take its text first.
bool LeavesValueCell(const TStringGridState& grid, int col, int row);

// Column 0 keeps its share of the grid's width and column 1 takes the rest;
// nothing before the grid was shown.
void FitParameterColumns(TStringGridState& grid);

// From the captions of the form's labels: LbStrValue " '" text "' "
// LbStrIsNotValid, two line feeds, the caption of the hint label (none for
// an empty name) and, with allowed values, LbStrAllowedValues, a line feed,
// per value two spaces, the value and a line feed, one more line feed and
// LbStrUseContext.
std::string RefusedValueMessage(const TFormState& form, const std::u16string& text, const char* hintLabel,
                                const std::vector<std::u16string>& allowedValues);

// Binds the events of the shared controls to the model's handlers of the
// same names: CbCategorySelect, LvActionsSelectItem, VlParametersSelectCell,
// VlParametersValidate (the edit ends or the grid loses the focus),
// VlParametersGetPickList, BtnOKClick (false keeps the form open) and
// Panel3Resize (a new size of the split panes).
template <class Model>
void BindActionSelectionEvents(TFormPresenter& form, Model& model, const std::string& panes) {
  form.On("CbCategory", TEventKind::Click, [&model](TFormEvent&) { model.CbCategorySelect(); });
  form.On("LvActions", TEventKind::SelectItem,
          [&model](TFormEvent& event) { model.LvActionsSelectItem(event.Index, event.Selected); });
  form.On("VlParameters", TEventKind::SelectCell,
          [&model](TFormEvent& event) { event.Allow = model.VlParametersSelectCell(event.Col, event.Row); });
  for (const TEventKind kind : {TEventKind::LeaveCell, TEventKind::Exit})
    form.On("VlParameters", kind, [&model](TFormEvent& event) { model.VlParametersValidate(event.Col, event.Row); });
  form.On("VlParameters", TEventKind::PickList, [&form, &model](TFormEvent& event) {
    auto& grid = form.Form().Get<TStringGridState>("VlParameters");
    for (const std::u16string& entry : model.VlParametersGetPickList(event.Row))
      grid.PickList.push_back(Utf16ToUtf8(entry));
  });
  form.On("BtnOK", TEventKind::Click, [&form, &model](TFormEvent&) {
    if (!model.BtnOKClick()) form.KeepOpen();
  });
  form.On(panes, TEventKind::Change, [&model](TFormEvent&) { model.Panel3Resize(); });
}
