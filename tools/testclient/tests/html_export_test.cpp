// The HTML page of the database viewer's grids, line by line, and the export
// through the save dialog to the desktop's browser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "compat/file_util.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "dialogs/common/string_grid_state.h"
#include "test_client_support.h"
#include "tools/testclient/html_export.h"

namespace testclient_test {
namespace {

using Texts = std::vector<std::string>;

const Texts kHead = {
    "<html>",
    "<head>",
    "  <title>HALCYRA - ACTION TABLE</title>",
    "  <style type=\"text/css\">",
    "    td.gray     { background-color: #cccccc; color: #000000; }",
    "    td.even     { background-color: #ffffcc; color: #000000; }",
    "    td.odd      { background-color: #ccffff; color: #000000; }",
    "  </style>",
    "</head>",
    "<body>",
    "<table cellpadding=4 border=2>",
};
const Texts kTail = {"</table>", "</body>", "</html>"};

Texts Lines(const std::string& page) {
  Texts lines;
  std::istringstream in(page);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

Texts Page(const Texts& rows) {
  Texts page = kHead;
  page.insert(page.end(), rows.begin(), rows.end());
  page.insert(page.end(), kTail.begin(), kTail.end());
  return page;
}

// The page of a grid of these rows.
std::string PageOf(const std::vector<Texts>& rows) {
  TStringGridState grid("SG_Actions");
  grid.SetSize(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()));
  for (size_t row = 0; row < rows.size(); ++row)
    for (size_t col = 0; col < rows[row].size(); ++col) grid.Cell(static_cast<int>(col), static_cast<int>(row)) = rows[row][col];
  return GridPageText(grid, "HALCYRA - ACTION TABLE");
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HtmlPage, HeaderAndDataRowsWithTheirClasses) {
  const std::string page = PageOf({{"PK", "Type name", "Action data"},
                                   {"41", "CrossSwitch", ""},
                                   {"", "skipped", "row"},
                                   {"40", "<b>&", "a > b"}});
  EXPECT_EQ(page.find('\r'), std::string::npos);
  EXPECT_EQ(page.back(), '\n');
  EXPECT_EQ(Lines(page), Page({"  <tr>",
                               "    <td class=gray>PK</td>",
                               "    <td class=gray>Type name</td>",
                               "    <td class=gray>Action data</td>",
                               "  </tr>",
                               "  <tr>",
                               "    <td class=gray>41</td>",
                               "    <td class=even>CrossSwitch</td>",
                               "    <td class=even>-</td>",
                               "  </tr>",
                               "  <tr>",
                               "    <td class=gray>40</td>",
                               "    <td class=even>&lt;b&gt;&amp;</td>",
                               "    <td class=even>a &gt; b</td>",
                               "  </tr>"}));
}

TEST(HtmlPage, EvenRowNumbersAreOddAndAnEmptyDataRowIsLeftOut) {
  EXPECT_EQ(Lines(PageOf({{"PK", "Text"}, {"", ""}})),
            Page({"  <tr>", "    <td class=gray>PK</td>", "    <td class=gray>Text</td>", "  </tr>"}));
  const Texts lines = Lines(PageOf({{"PK", "Text"}, {"1", "a"}, {"2", "b"}}));
  EXPECT_EQ(lines[kHead.size() + 9], "    <td class=gray>2</td>");
  EXPECT_EQ(lines[kHead.size() + 10], "    <td class=odd>b</td>");
}

TEST(HtmlPage, TheHtmlParserFindsNoError) {
  compat::testing::TempDir folder;
  const std::string path = folder / "page.html";
  std::ofstream(path, std::ios::binary)
      << PageOf({{"PK", "Action data"}, {"1", "<script>alert(\"x\")</script> & <b>"}, {"2", ""}});
  FILE* run = popen(("xmllint --html --noout '" + path + "' 2>&1").c_str(), "r");
  ASSERT_NE(run, nullptr);
  std::string output;
  std::array<char, 256> chunk{};
  while (fgets(chunk.data(), static_cast<int>(chunk.size()), run)) output += chunk.data();
  EXPECT_EQ(pclose(run), 0) << output;
  EXPECT_EQ(output, "");
}

class HtmlExport : public TestClientTest {
 protected:
  void SetUp() override {
    window_ = Window();
    auto& alarms = window_->Form().Get<TStringGridState>("SG_Alarms");
    alarms.Cell(0, 1) = "7";
    alarms.Cell(2, 1) = "door <open>";
  }
  TFormState& Form() { return window_->Form(); }

  TScriptedDialogServices dialogs_;
  std::unique_ptr<TForm_TaviAPITestMain> window_;
  compat::testing::TempDir folder_;
};

TEST_F(HtmlExport, WritesThePageOfTheClickedGridAndOpensItInTheBrowser) {
  const std::string path = folder_ / "alarms.html";
  dialogs_.ExpectSaveFile(path);
  window_->Click("Btn_ExportAlarms");
  EXPECT_EQ(Read(path), GridPageText(Form().Get<TStringGridState>("SG_Alarms"), "HALCYRA - ALARM TABLE"));
  EXPECT_NE(Read(path).find("<td class=even>door &lt;open&gt;</td>"), std::string::npos);
  EXPECT_EQ(dialogs_.OpenedDocuments(), Texts{path});
  ASSERT_EQ(dialogs_.FileDialogs().size(), 1u);
  const TFileDialogRequest& asked = dialogs_.FileDialogs()[0].Request;
  EXPECT_EQ(asked.FileName, "db_alarms");
  EXPECT_EQ(asked.DefaultExt, "html");
  EXPECT_EQ(asked.Filter, "HTML files|*.html;*.htm");
  EXPECT_EQ(asked.Options & (FileOverwritePrompt | FilePathMustExist), FileOverwritePrompt | FilePathMustExist);

  // The action grid's page replaces the file; unchecked, nothing is opened.
  Form().Get<TCheckBoxState>("CB_StartBrowser").SetChecked(false);
  dialogs_.ExpectSaveFile(path);
  window_->Click("Btn_ExportActions");
  EXPECT_EQ(Read(path), GridPageText(Form().Get<TStringGridState>("SG_Actions"), "HALCYRA - ACTION TABLE"));
  EXPECT_EQ(dialogs_.FileDialogs()[1].Request.FileName, "db_actions");
  EXPECT_EQ(dialogs_.OpenedDocuments(), Texts{path});
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(HtmlExport, ACancelledDialogWritesNothing) {
  dialogs_.ExpectSaveFile("");
  window_->Click("Btn_ExportActions");
  EXPECT_TRUE(std::filesystem::is_empty(folder_.path()));
  EXPECT_EQ(dialogs_.OpenedDocuments(), Texts{});
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(HtmlExport, AFileThatCannotBeCreatedWarnsAndOpensNothing) {
  const std::string locked = folder_ / "locked";
  ASSERT_EQ(mkdir(locked.c_str(), 0555), 0);
  std::ofstream(folder_ / "plain") << "x";
  Texts paths = {folder_ / "plain/page.html", locked};  // under a file; a folder itself
  // A folder without write permission stops every user but root.
  if (geteuid() != 0) paths.push_back(locked + "/page.html");
  // Root may write into the locked folder, but no file replaces it.
  const char* causes[] = {"Not a directory", geteuid() == 0 ? "Is a directory" : "Permission denied",
                          "Permission denied"};
  for (size_t i = 0; i < paths.size(); ++i) {
    dialogs_.ExpectSaveFile(paths[i]);
    dialogs_.ExpectMessage("Error!", "Unable to create the file\n" + paths[i] + ": " + causes[i], ModalResult::Ok);
    window_->Click("Btn_ExportAlarms");
  }
  EXPECT_EQ(dialogs_.Messages().front().Type, TMessageType::Warning);
  EXPECT_EQ(dialogs_.OpenedDocuments(), Texts{});
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(HtmlExport, AWriteThatFailsLeavesTheGoodFileByteIdenticalAndNoTemporaryFile) {
  const std::string path = folder_ / "alarms.html";
  std::ofstream(path, std::ios::binary) << "<html>former page</html>\n";
  compat::InjectReplaceFault(50, ENOSPC);
  dialogs_.ExpectSaveFile(path);
  dialogs_.ExpectMessage("Error!", "Unable to create the file\n" + path + ": No space left on device", ModalResult::Ok);
  window_->Click("Btn_ExportAlarms");
  EXPECT_EQ(Read(path), "<html>former page</html>\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), {}), 1);
  EXPECT_EQ(dialogs_.OpenedDocuments(), Texts{});
  EXPECT_EQ(dialogs_.Problems(), "");
}

TEST_F(HtmlExport, ABrowserThatDoesNotStartIsReported) {
  dialogs_.OpenDocumentResult = false;
  const std::string path = folder_ / "actions.html";
  dialogs_.ExpectSaveFile(path);
  dialogs_.ExpectMessage("Error!", "Cannot find browser", ModalResult::Ok);
  window_->Click("Btn_ExportActions");
  EXPECT_FALSE(Read(path).empty());
  EXPECT_EQ(dialogs_.Problems(), "");
}

}  // namespace
}  // namespace testclient_test
