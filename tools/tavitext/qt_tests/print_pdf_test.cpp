// The print command into a PDF file, read back with poppler's pdfinfo and
// pdftotext: pages, titles, headings, page numbers, copies, the description
// box and the position list with the special texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "compat/tests/temp_dir.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/regional_settings.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/print_form.h"
#include "tools/tavitext/tavitext_forms.h"

using namespace tavitext;

namespace {

// Returns what a shell command writes to its standard output. The exit status is dropped, so a
// tool that cannot run shows up as an empty text, which the page count and text checks of the
// tests then catch.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    // The buffer has no closing zero, so exactly the n bytes read are appended; a read of 0 bytes
    // ends the loop.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// Counts places that do not overlap: "aa" occurs twice in "aaaa". what must not be empty, or the
// search would never move on.
int Count(const std::string& text, const std::string& what) {
  int count = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

class PrintPdf : public ::testing::Test {
 protected:
  PrintPdf() : m_registry("HALCYRA_REGISTRY", m_dir / "registry"), m_former(SetDialogServices(&m_services)) {
    m_services.PrintToFile = m_dir / "tables.pdf";
    m_program.Context.Document.New();
    // The pages carry the day's date, whose digits and slashes could pass for a page number.
    m_program.Context.TextClock = [] { return compat::CalendarTime{2026, 12, 30, 7, 0, 0, 0}; };
  }
  ~PrintPdf() override { SetDialogServices(m_former); }

  // The print choice's "Print &Following:" with the tables named (boxes of
  // TPrintForm::kBoxes), then the print run; the pages' texts.
  std::vector<std::string> Print(std::initializer_list<int> tables, const std::string& description = "",
                                 int copies = 1) {
    // The choice is written into the form's state instead of being clicked. The file is read back
    // before returning, because the next call prints to the same path.
    TPrintForm& form = *m_program.Context.Print;
    form.Form().CheckRadio("PrintSelected");
    // The form lives as long as the fixture, so boxes ticked by an earlier call would otherwise
    // print again.
    for (const char* box : TPrintForm::kBoxes) form.Form().Get<TCheckBoxState>(box).SetChecked(false);
    for (int table : tables) form.Form().Get<TCheckBoxState>(TPrintForm::kBoxes[static_cast<size_t>(table)]).SetChecked(true);
    // Set on every call, also when empty, so that a description from an earlier print does not
    // carry over.
    form.Form().Get<TMemoState>("DescriptionMemo").Text = description;
    m_program.Context.PrintCopies = copies;
    m_program.Context.PrintCommand();
    const std::string file = m_services.PrintToFile;
    Info = Output("pdfinfo '" + file + "'");
    const std::string text = Output("pdftotext -layout '" + file + "' -");
    std::vector<std::string> pages;
    size_t start = 0;
    // pdftotext ends each page with a form feed: "a\fb\f" gives the two pages "a" and "b". Empty
    // output gives no pages.
    for (size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
      pages.push_back(text.substr(start, end - start));
    return pages;
  }

  void Resize(int table, int entries) {
    TTableList& list = m_program.Context.Document.List(table);
    list.Resize(entries);
  }

  // The pdfinfo output of the latest Print, also shown when a page count is wrong.
  std::string Info;
  compat::testing::TempDir m_dir;
  compat::testing::ScopedEnv m_registry;
  TQtDialogServices m_services;
  IDialogServices* m_former;
  // Declared last, so the program is built when the registry variable and the dialog services are
  // already in place.
  TTaviTextProgram m_program;
};

TEST_F(PrintPdf, ThirtyTwoInputTextsFitOnePage) {
  m_program.Context.Document.List(TableInputText).Entry(0).Text->SetText("Main gate");
  const auto pages = Print({0});
  EXPECT_NE(Info.find("Title:           TaviText"), std::string::npos) << Info;
  ASSERT_EQ(pages.size(), 1u) << Info;
  EXPECT_EQ(Count(pages[0], "TaviText"), 1);
  EXPECT_EQ(Count(pages[0], "Input text"), 1);
  // Three pairs of columns, each headed "No." and "Text". The title "Input text" has a small t and
  // so adds nothing to the count of "Text" below.
  EXPECT_EQ(Count(pages[0], "No."), 3);
  EXPECT_EQ(Count(pages[0], "Text"), 3 + 1);  // the headings and "TaviText"
  EXPECT_EQ(Count(pages[0], "1/1"), 1);
  EXPECT_EQ(Count(pages[0], RegionalSettings().FormatDate({2026, 12, 30})), 1);
  EXPECT_NE(pages[0].find("0001"), std::string::npos);
  EXPECT_NE(pages[0].find("0032"), std::string::npos);
  EXPECT_NE(pages[0].find("Main gate"), std::string::npos);
}

TEST_F(PrintPdf, EntriesBeyondAPageGoOnMorePagesNumberedPerTable) {
  struct TCase {
    int table;
    int entries;
    // The number after the slash, whereas pages counts the whole file: 4096 input groups take 15
    // pages numbered up to "15/15", and the output groups make it 16.
    int tablePages;
    size_t pages;
  };
  // The groups box prints the output groups on a page of their own after the input groups.
  const TCase cases[] = {{0, 169, 2, 2}, {4, 4096, 15, 15 + 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.entries);
    m_program.Context.Document.InputSize = c.entries;
    // Turns the box number into the table to resize; the cases use only boxes 0 and 4.
    Resize(c.table == 0 ? TableInputText : TableInputGroup, c.entries);
    const auto pages = Print({c.table});
    ASSERT_EQ(pages.size(), c.pages);
    const std::string total = "/" + std::to_string(c.tablePages);
    for (int page = 0; page < c.tablePages; ++page)
      EXPECT_NE(pages[static_cast<size_t>(page)].find(std::to_string(page + 1) + total), std::string::npos) << page;
  }
}

// A page holds 168 texts, so 169 is the smallest count that needs a second page, and 0169 stands
// there alone.
TEST_F(PrintPdf, TheSecondPageOfAHundredSixtyNineTextsHoldsOneRow) {
  Resize(TableInputText, 169);
  const auto pages = Print({0});
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("0168"), std::string::npos);
  EXPECT_NE(pages[1].find("0169"), std::string::npos);
  EXPECT_EQ(pages[1].find("0168"), std::string::npos);
  EXPECT_EQ(pages[1].find("0170"), std::string::npos);
}

TEST_F(PrintPdf, TwoCopiesPrintTheDocumentTwiceEachFromANewPage) {
  const auto one = Print({0, 1}, "Ground level");
  ASSERT_EQ(one.size(), 2u);
  EXPECT_NE(one[0].find("Ground level"), std::string::npos);
  EXPECT_NE(one[1].find("Alarm text"), std::string::npos);
  const auto two = Print({0, 1}, "Ground level", 2);
  ASSERT_EQ(two.size(), 4u);
  // The second copy starts at index 2. Comparing whole pages also covers the page numbers, which
  // must start again, and works because the clock is fixed.
  EXPECT_EQ(two[2], one[0]);
  EXPECT_EQ(two[3], one[1]);
}

TEST_F(PrintPdf, ThePositionListPrintsWithTheSpecialTextsOnASecondPage) {
  const auto pages = Print({5});
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_NE(pages[0].find("Position List"), std::string::npos);
  for (const char* heading : {"I1 -> OA", "I2 -> OA", "I1 -> OB", "I2 -> OB"})
    EXPECT_NE(pages[0].find(heading), std::string::npos) << heading;
  EXPECT_EQ(pages[0].find("/1"), std::string::npos);  // no page number
  EXPECT_NE(pages[1].find("Special Texts"), std::string::npos);
  EXPECT_NE(pages[1].find("Video loss text"), std::string::npos);
  EXPECT_NE(pages[1].find("Video loss on input %I"), std::string::npos);
  EXPECT_NE(pages[1].find("Sync test channel text"), std::string::npos);
}

TEST_F(PrintPdf, AnEmptyDescriptionPrintsNoBox) {
  // Finding the description here first shows that its absence from the second print is not just a
  // failure to read it.
  const std::string withBox = Print({0}, "Ground level").front();
  const std::string without = Print({0}).front();
  EXPECT_NE(withBox.find("Ground level"), std::string::npos);
  EXPECT_EQ(without.find("Ground level"), std::string::npos);
}

}  // namespace
