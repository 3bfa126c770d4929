/*
 * Lays the chosen tables out on a print canvas, page by page. PrintChosenTables reads the print
 * form and opens the print job, PrintTables runs through the copies and tables, and TPagePrinter
 * draws each table at fixed coordinates. Two flags in TPagePrinter decide when a new page is due,
 * so StartCopy has to come before a copy's content, and each table begins with StartTable.
 */
#include "tools/tavitext/table_printer.h"

#include <algorithm>
#include <vector>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/regional_settings.h"
#include "tools/tavitext/print_form.h"

namespace tavitext {

namespace {

constexpr int kLeft = 100;
constexpr int kRight = 1800;
constexpr int kTop = 200;
// A full page ends exactly here: 200 for the top, 56 for the title, 42 for the headings and 56
// rows of 42 make 2650. A change to one of these heights needs new PerPage values.
constexpr int kBottom = 2650;
constexpr int kTitleHeight = 56;
constexpr int kRowHeight = 42;
constexpr int kInset = 10;
constexpr uint32_t kTitleGrey = 0xCCCCCC;
constexpr uint32_t kHeadingGrey = 0xEEEEEE;
constexpr int kTitleFont = 42;
constexpr int kCellFont = 28;

// One of the tables in the order they print.
struct TListLayout {
  int Kind;
  const char* Title;
  // How many number and value columns stand side by side; entries run across a row before they go
  // down.
  int Pairs;
  int NumberWidth;
  int ValueWidth;
  // Must be a multiple of Pairs, as a full page gets PerPage / Pairs rows: 168 / 3 and 280 / 5
  // both give 56.
  int PerPage;
  const char* ValueHeading;
};

// Three pairs of 150 + 400 take 1650 of the 1700 units between the left and right edges.
constexpr TListLayout kTextLayout(int kind, const char* title) { return {kind, title, 3, 150, 400, 168, "Text"}; }
constexpr TListLayout kGroupLayout(int kind, const char* title) { return {kind, title, 5, 150, 150, 280, "Group"}; }

class TPagePrinter {
 public:
  TPagePrinter(IPrintCanvas& canvas, const std::string& date) : m_canvas(canvas), m_date(date) {}

  // A copy after the first starts on a new page.
  void StartCopy() {
    // Nothing printed yet means no page break, so a first copy that came out empty leaves no blank
    // page.
    if (m_anyPrinted) m_canvas.NewPage();
    m_tableOnPage = false;
  }
  // A table after another one starts on a new page.
  void StartTable() {
    // The description does not set this flag, so the first table shares its page.
    if (m_tableOnPage) m_canvas.NewPage();
    m_tableOnPage = false;
  }
  void Description(const std::string& text) {
    // Ends at 150, above the table frame, which starts at 200.
    m_canvas.Rectangle(kLeft, 50, kRight, 150);
    m_canvas.SetFont({"Arial", kTitleFont, false});
    m_canvas.WrappedText(kLeft + kInset, 50 + kInset, kRight - kInset, 150 - kInset, text);
    m_anyPrinted = true;
  }
  void List(const TTextTableDocument& document, const TListLayout& layout);
  void PositionList(const TTextTableDocument& document);
  void SpecialTexts(const TTextTableDocument& document);

 private:
  // Header, footer, frame and title bar of a table's page; the frame's bottom.
  void Page(const char* title, int bottom, const std::string& number, bool boldTitle = false) {
    // Set here rather than in StartTable, so that the flags speak of a table actually drawn.
    m_tableOnPage = m_anyPrinted = true;
    m_canvas.SetFont({"Arial", kCellFont, false});
    m_canvas.Text(1700, 50, "TaviText");
    m_canvas.Text(kLeft, 2750, m_date);
    if (!number.empty()) m_canvas.Text(1800, 2750, number);
    m_canvas.Rectangle(kLeft, kTop, kRight, bottom);
    m_canvas.Rectangle(kLeft, kTop, kRight, kTop + kTitleHeight, kTitleGrey);
    m_canvas.SetFont({"Arial", kTitleFont, boldTitle});
    m_canvas.Text(kLeft + kInset, kTop + kInset, title);
  }
  // The heading row: the texts at the columns' left edges.
  void Headings(const std::vector<std::pair<int, std::string>>& columns) {
    const int top = kTop + kTitleHeight;
    m_canvas.Rectangle(kLeft, top, kRight, top + kRowHeight, kHeadingGrey);
    m_canvas.SetFont({"Arial", kCellFont, true});
    for (const auto& [x, text] : columns) m_canvas.Text(x + kInset, top + kInset, text);
  }
  // The vertical rules between the columns, from the heading row down.
  void Rules(const std::vector<int>& edges, int bottom) {
    for (int x : edges)
      if (x > kLeft && x < kRight) m_canvas.Line(x, kTop + kTitleHeight, x, bottom);
  }

  IPrintCanvas& m_canvas;
  std::string m_date;
  bool m_anyPrinted = false;
  bool m_tableOnPage = false;
};

void TPagePrinter::List(const TTextTableDocument& document, const TListLayout& layout) {
  const TTableList& list = document.List(layout.Kind);
  const int entries = list.Count();
  // Returns before StartTable, so an empty list costs no page.
  if (entries == 0) return;
  StartTable();
  // Rounds up: 168 texts fit on one page, 169 need two.
  const int pages = (entries - 1) / layout.PerPage + 1;
  const int pairWidth = layout.NumberWidth + layout.ValueWidth;
  std::vector<std::pair<int, std::string>> headings;
  std::vector<int> edges;
  for (int pair = 0; pair < layout.Pairs; ++pair) {
    const int x = kLeft + pair * pairWidth;
    headings.emplace_back(x, "No.");
    headings.emplace_back(x + layout.NumberWidth, layout.ValueHeading);
    edges.push_back(x);
    edges.push_back(x + layout.NumberWidth);
  }
  // The right edge of the last pair, 1750 for texts and 1600 for groups, gets a rule of its own
  // because it lies inside the frame.
  edges.push_back(kLeft + layout.Pairs * pairWidth);
  for (int page = 0; page < pages; ++page) {
    const bool last = page == pages - 1;
    // Counting from entries - 1 keeps a full last page at its 56 rows instead of 0. With 200
    // texts, 199 % 168 = 31 and 31 / 3 + 1 = 11 rows hold the remaining 32.
    const int rows = last ? ((entries - 1) % layout.PerPage) / layout.Pairs + 1 : layout.PerPage / layout.Pairs;
    // The last page's frame shrinks to its rows: 11 rows end at 298 + 462 = 760.
    const int bottom = last ? kTop + kTitleHeight + kRowHeight + rows * kRowHeight : kBottom;
    Page(layout.Title, bottom, std::to_string(page + 1) + "/" + std::to_string(pages));
    Headings(headings);
    m_canvas.SetFont({"Arial", kCellFont, false});
    for (int row = 0; row < rows; ++row) {
      const int y = kTop + kTitleHeight + kRowHeight + row * kRowHeight;
      const int first = page * layout.PerPage + row * layout.Pairs;
      // The second condition leaves the rest of an unfinished last row blank.
      for (int pair = 0; pair < layout.Pairs && first + pair < entries; ++pair) {
        const TTableEntry& entry = list.Entry(first + pair);
        std::string value;
        if (entry.Text) value = entry.Text->Text();
        if (entry.Group) {
          const std::string name = entry.Group->GetName();
          // Groups print as the last character of their name; an empty name leaves the cell blank.
          if (!name.empty()) value = name.substr(name.size() - 1);
        }
        const int x = kLeft + pair * pairWidth;
        m_canvas.Text(x + kInset, y + kInset, entry.Caption);
        m_canvas.Text(x + layout.NumberWidth + kInset, y + kInset, value);
      }
      m_canvas.Line(kLeft, y + kRowHeight, kRight, y + kRowHeight);
    }
    Rules(edges, bottom);
    // Breaks only between the pages of this list; the break before the next table is left to
    // StartTable.
    if (!last) m_canvas.NewPage();
  }
}

void TPagePrinter::PositionList(const TTextTableDocument& document) {
  StartTable();
  const auto& positions = document.Positions();
  // One heading row and seven position rows, ending at 592. The frame does not follow the size of
  // Positions(), so more rows would run past it.
  const int bottom = kTop + kTitleHeight + kRowHeight * 8;
  Page("Position List", bottom, "");
  std::vector<std::pair<int, std::string>> headings{{kLeft, "Text"}};
  std::vector<int> edges{kLeft};
  // The column order is that of the entry's cells, with both inputs for OA first; the send line
  // sorts by input instead.
  const char* cells[] = {"I1 -> OA", "I2 -> OA", "I1 -> OB", "I2 -> OB"};
  for (int cell = 0; cell < 4; ++cell) {
    headings.emplace_back(kLeft + 300 + cell * 350, cells[cell]);
    // The columns start at 400, 750, 1100 and 1450, so the last one ends at the frame's right
    // edge, 1800.
    edges.push_back(kLeft + 300 + cell * 350);
  }
  Headings(headings);
  for (size_t row = 0; row < positions.size(); ++row) {
    const int y = kTop + kTitleHeight + kRowHeight + static_cast<int>(row) * kRowHeight;
    // The font is set again for each row because the caption is bold and the cells are not.
    m_canvas.SetFont({"Arial", kCellFont, true});
    m_canvas.Text(kLeft + kInset, y + kInset, positions[row].Caption);
    m_canvas.SetFont({"Arial", kCellFont, false});
    for (size_t cell = 0; cell < positions[row].Cells.size() && cell < 4; ++cell)
      m_canvas.Text(kLeft + 300 + static_cast<int>(cell) * 350 + kInset, y + kInset, positions[row].Cells[cell]);
    m_canvas.Line(kLeft, y + kRowHeight, kRight, y + kRowHeight);
  }
  Rules(edges, bottom);
}

void TPagePrinter::SpecialTexts(const TTextTableDocument& document) {
  StartTable();
  // There is no heading row here, so the four rows start right below the title and end at 424.
  const int bottom = kTop + kTitleHeight + 4 * kRowHeight;
  Page("Special Texts", bottom, "", true);
  const std::pair<const char*, const std::string*> rows[] = {{"Date", &document.DateText},
                                                             {"Time", &document.TimeText},
                                                             {"Video loss text", &document.VideoLossText},
                                                             {"Sync test channel text", &document.SyncTestText}};
  for (int row = 0; row < 4; ++row) {
    const int y = kTop + kTitleHeight + row * kRowHeight;
    m_canvas.SetFont({"Arial", kCellFont, true});
    m_canvas.Text(kLeft + kInset, y + kInset, rows[row].first);
    m_canvas.SetFont({"Arial", kCellFont, false});
    m_canvas.Text(kLeft + 500 + kInset, y + kInset, *rows[row].second);
    // The frame's bottom edge closes the fourth row.
    if (row < 3) m_canvas.Line(kLeft, y + kRowHeight, kRight, y + kRowHeight);
  }
  m_canvas.Line(kLeft + 500, kTop + kTitleHeight, kLeft + 500, bottom);
}

}  // namespace

void PrintTables(const TTextTableDocument& document, const TPrintChoice& choice, IPrintCanvas& canvas) {
  static constexpr TListLayout kTexts[] = {kTextLayout(TableInputText, "Input text"), kTextLayout(TableAlarmText, "Alarm text"),
                                           kTextLayout(TableOutputText, "Output text"), kTextLayout(TableMacroText, "Macro text")};
  static constexpr TListLayout kGroups[] = {kGroupLayout(TableInputGroup, "Input groups"),
                                            kGroupLayout(TableOutputGroup, "Output groups")};
  TPagePrinter printer(canvas, choice.Date);
  // A copy count of 0 or less still prints one copy.
  for (int copy = 0; copy < std::max(1, choice.Copies); ++copy) {
    printer.StartCopy();
    if (!choice.Description.empty()) printer.Description(choice.Description);
    for (int table = 0; table < 4; ++table)
      if (choice.Tables[table]) printer.List(document, kTexts[table]);
    // Box 4 covers both group lists; each starts on a page of its own unless it is empty.
    if (choice.Tables[4])
      for (const TListLayout& layout : kGroups) printer.List(document, layout);
    if (choice.Tables[5]) {
      printer.PositionList(document);
      printer.SpecialTexts(document);
    }
  }
}

void PrintChosenTables(const TTextTableDocument& document, const TPrintForm& form, int copies,
                       const TDateValue& today) {
  TPrintChoice choice;
  // The special texts print with the position list; their own box is not read.
  for (int table = 0; table < 6; ++table)
    choice.Tables[table] = form.Form().Get<TCheckBoxState>(TPrintForm::kBoxes[static_cast<size_t>(table)]).Checked();
  choice.Description = form.Form().Get<TMemoState>("DescriptionMemo").Text;
  choice.Copies = copies;
  choice.Date = RegionalSettings().FormatDate(today);
  // Declared before the canvas and so destroyed after it, which keeps the busy cursor until the
  // canvas has been released.
  TBusyCursor busy;
  std::unique_ptr<IPrintCanvas> canvas = DialogServices().BeginPrintJob("TaviText");
  // Without a canvas nothing is printed, and the caller is not told.
  if (canvas) PrintTables(document, choice, *canvas);
}

}  // namespace tavitext
