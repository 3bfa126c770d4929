// The print command's pages: the description box, then each chosen table as
// a ruled list with a title bar and column headings over as many pages as it
// needs, a page header "TaviText" and a footer with the date (and the page
// number in the text and group tables), once per copy.
#pragma once

#include <string>

#include "dialogs/common/form_types.h"
#include "dialogs/common/print_canvas.h"
#include "tools/tavitext/text_table_document.h"

namespace tavitext {

struct TPrintChoice {
  // Input, alarm, output and macro texts, the groups, the position list (with
  // the special texts).
  bool Tables[6] = {};
  std::string Description;
  int Copies = 1;
  std::string Date;  // the footer date, already formatted
};

class TPrintForm;

void PrintTables(const TTextTableDocument& document, const TPrintChoice& choice, IPrintCanvas& canvas);

// The print job after the print choice's OK: titled "TaviText" on the print
// service's canvas, with the busy cursor, the choice's tables and description,
// the copies, and today's date in the short date format.
void PrintChosenTables(const TTextTableDocument& document, const TPrintForm& form, int copies,
                       const TDateValue& today);

}  // namespace tavitext
