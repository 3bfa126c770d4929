// The HTML export of the database viewer's grids: the page and the click of
// both "Export" buttons.
#include "tools/testclient/html_export.h"

#include <cerrno>

#include "compat/file_util.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/string_grid_state.h"
#include "tools/testclient/database_viewer.h"
#include "tools/testclient/main_window.h"

namespace {

constexpr char kStyle[] =
    "  <style type=\"text/css\">\n"
    "    td.gray     { background-color: #cccccc; color: #000000; }\n"
    "    td.even     { background-color: #ffffcc; color: #000000; }\n"
    "    td.odd      { background-color: #ccffff; color: #000000; }\n"
    "  </style>\n"
    "</head>\n"
    "<body>\n"
    "<table cellpadding=4 border=2>\n";
constexpr char kTail[] =
    "</table>\n"
    "</body>\n"
    "</html>\n";

// The text as the browser shows it: markup in it stays text.
void AppendEscaped(std::string& page, const std::string& text) {
  for (const char c : text) {
    switch (c) {
      case '&': page += "&amp;"; break;
      case '<': page += "&lt;"; break;
      case '>': page += "&gt;"; break;
      default: page += c;
    }
  }
}

const char* CellClass(int col, int row) {
  if (row == 0 || col == 0) return "gray";
  return row % 2 == 1 ? "even" : "odd";
}

void Warn(const std::string& text) {
  DialogServices().MessageDialog({TMessageType::Warning, "Error!", text, ButtonOk, 0});
}

}  // namespace

std::string GridPageText(const TStringGridState& grid, const std::string& title) {
  std::string page = "<html>\n<head>\n  <title>";
  AppendEscaped(page, title);
  page += "</title>\n";
  page += kStyle;
  for (int row = 0; row < grid.RowCount(); ++row) {
    if (grid.ColCount() == 0 || grid.Cell(0, row).empty()) continue;
    page += "  <tr>\n";
    for (int col = 0; col < grid.ColCount(); ++col) {
      page += "    <td class=";
      page += CellClass(col, row);
      page += '>';
      const std::string& text = grid.Cell(col, row);
      if (text.empty())
        page += '-';
      else
        AppendEscaped(page, text);
      page += "</td>\n";
    }
    page += "  </tr>\n";
  }
  page += kTail;
  return page;
}

void TDatabaseViewer::Btn_ExportActionsClick(const std::string& button) {
  const bool actions = button == "Btn_ExportActions";
  const TStringGridState& grid = Grid(actions ? "SG_Actions" : "SG_Alarms");
  const std::string title = actions ? "HALCYRA - ACTION TABLE" : "HALCYRA - ALARM TABLE";
  TFileDialogRequest& dialog = m_window.SaveDialog;
  dialog.FileName = actions ? "db_actions" : "db_alarms";
  if (!DialogServices().SaveFileDialog(dialog)) return;
  const std::string path = dialog.FileName;
  // Whole or not at all: a failed write leaves the file as it was.
  if (!compat::ReplaceFile(path, GridPageText(grid, title))) {
    Warn("Unable to create the file\n" + compat::FileErrorText(path, errno));
    return;
  }
  if (m_form.Get<TCheckBoxState>("CB_StartBrowser").Checked() && !DialogServices().OpenDocument(path))
    Warn("Cannot find browser");
}
