/*
 * Lets the user pick one of the .hdf files in the process's current directory. FormCreate adds a
 * row for each file and ties it to a path in m_paths; OK or a double click runs Choose, which
 * copies the selected row's path to m_chosen. SelectHolidayDefinitionFile creates the form, shows
 * it modally and hands that path to the caller.
 */
#include "setup/calendar/holiday_definitions_form.h"

#include <filesystem>
#include <system_error>

#include "dialogs/common/dialog_services.h"
#include "setup/calendar/holiday_file.h"
#include "setup/toolkit/form_building.h"
#include "setupmodel/registry.h"

TSelectHolidayDefinitionsModel::TSelectHolidayDefinitionsModel() : TFormPresenter("TSelectHolidayDefinitionsForm") {
  TFormState& form = Form();
  form.Caption = "Select holiday definitions";
  form.Border = TBorderStyle::Dialog;
  form.Position = TFormPosition::OwnerCenter;
  form.DefaultButton = "btnOK";
  form.CancelButton = "btnCancel";
  auto& list = form.Add<TListViewState>("lbHolidayDefinitions");
  list.Columns = {{"", 300, TAlignment::Left, true}};
  list.ShowColumnHeaders = false;
  list.Compare = [](const TListItem& a, const TListItem& b) { return CompareRegNames(a.Caption, b.Caption); };
  form.Add<TPanelState>("pnlButtons").Layout = TLayout::Columns;
  auto& ok = AddCaptioned<TButtonState>(form, "btnOK", "pnlButtons", "OK");
  ok.ModalResult = ModalResult::Ok;
  ok.Enabled = false;
  AddCaptioned<TButtonState>(form, "btnCancel", "pnlButtons", "Cancel").ModalResult = ModalResult::Cancel;

  On("lbHolidayDefinitions", TEventKind::SelectItem, [this](TFormEvent&) {
    if (Form().Get<TListViewState>("lbHolidayDefinitions").SelCount() > 0)
      Form().Get<TButtonState>("btnOK").Enabled = true;
  });
  On("btnOK", TEventKind::Click, [this](TFormEvent&) {
    // The button has a modal result of its own, so a click without a selection has to hold the
    // form open; the double click has none and closes the form itself.
    if (!Choose()) KeepOpen();
  });
  On("lbHolidayDefinitions", TEventKind::DoubleClick, [this](TFormEvent&) {
    if (Choose()) Close(ModalResult::Ok);
  });
}

void TSelectHolidayDefinitionsModel::FormCreate() {
  namespace fs = std::filesystem;
  // The overloads that fill an error code are used, so a folder that can't be listed gives an
  // empty list and no exception.
  std::error_code error;
  const fs::path folder = fs::current_path(error);
  auto& list = Form().Get<TListViewState>("lbHolidayDefinitions");
  if (!error) {
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      // Kept apart from error, which ends the loop: an entry whose kind can't be found out is
      // skipped and the listing goes on.
      std::error_code kind;
      if (!IsHolidayFileName(name) || !it->is_regular_file(kind)) continue;
      // A deque leaves its elements in place when it grows at the end, so the pointers put into
      // item.Data stay valid; a vector could move the strings.
      m_paths.push_back(folder.string() + "/" + name);
      TListItem& item = list.Add();
      TProfileFile file;
      // A refused file still gets a row, with an empty caption; the import tells the reason once
      // it is chosen.
      ReadHolidayFile(m_paths.back(), file);
      item.Caption = HolidayFileDescription(file);
      item.Data = &m_paths.back();
    }
  }
  list.AlphaSort();
  if (list.Count() > 0) {
    list.SelectOnly(&list.Item(0));
    Form().Get<TButtonState>("btnOK").Enabled = true;
  }
}

bool TSelectHolidayDefinitionsModel::Choose() {
  const TListItem* item = Form().Get<TListViewState>("lbHolidayDefinitions").Selected();
  if (item == nullptr) return false;
  m_chosen = *static_cast<const std::string*>(item->Data);
  return true;
}

bool SelectHolidayDefinitionFile(std::string& path) {
  TSelectHolidayDefinitionsModel form;
  form.Create();
  const bool chosen = DialogServices().ShowModal(form) == ModalResult::Ok && !form.ChosenPath().empty();
  path = chosen ? form.ChosenPath() : std::string();
  return chosen;
}
