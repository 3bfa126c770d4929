// libPlxActionsDlgs.so as the setup program uses it: this program links
// libMrvActionsDlgs.so, whose thirteen names of the same family come first in
// the process, and opens the platform library with the project's loader
// (RTLD_LOCAL), taking its calls from that handle. The action selection form
// is found among the application's windows and driven with QTest; the match
// actions come from and go to the real action library. The checks of a fresh
// load (language module, style file) run this program again in a child.
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "compat/com/com.h"
#include "compat/library_loader.h"
#include "compat/utf8.h"
#include "dialogs/apidlgs/qt_tests/dialog_checks.h"
#include "dialogs/mirrane/mrv_actions_dlgs.h"
#include "dialogs/common/qt_test_main/no_application.h"
#include "dialogs/plavik/plx_actions_dlgs.h"
#include "dialogs/plavik/style_draw.h"
#include "platform/actions/include/plx_actions.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr char kChildVariable[] = "PLXACTIONSDLGS_TEST_CHILD";
constexpr char kPassedFile[] = "passed";

// The platform library's calls, from its handle.
struct TPlxDialogs {
  decltype(&PlxActDlgs_ShowDialog) ShowDialog = nullptr;
  decltype(&PlxActDlgs_SetPriorityLevel) SetPriorityLevel = nullptr;
  decltype(&PlxActDlgs_SetGenericAudit) SetGenericAudit = nullptr;
  decltype(&PlxActDlgs_SetStyle) SetStyle = nullptr;
  decltype(&Stylehelper::DrawElementWorkaround) DrawElement = nullptr;
};

const TPlxDialogs& Plx() {
  static const TPlxDialogs calls = [] {
    // The library's own folder, unless a check names another.
    setenv("HALCYRA_LIB_DIR", fs::path(PLX_DLGS_LIBRARY).parent_path().c_str(), 0);
    std::string error;
    void* library = compat::LoadLibrary("libPlxActionsDlgs.so", &error);
    EXPECT_NE(library, nullptr) << error;
    TPlxDialogs bound;
    EXPECT_TRUE(compat::BindSymbol(library, "PlxActDlgs_ShowDialog", bound.ShowDialog));
    EXPECT_TRUE(compat::BindSymbol(library, "PlxActDlgs_SetPriorityLevel", bound.SetPriorityLevel));
    EXPECT_TRUE(compat::BindSymbol(library, "PlxActDlgs_SetGenericAudit", bound.SetGenericAudit));
    EXPECT_TRUE(compat::BindSymbol(library, "PlxActDlgs_SetStyle", bound.SetStyle));
    EXPECT_TRUE(compat::BindSymbol(
        library, "_ZN11Stylehelper21DrawElementWorkaroundEP8QPainterN6QStyle16PrimitiveElementERK5QRect",
        bound.DrawElement));
    return bound;
  }();
  return calls;
}


std::string Utf8(const char16_t* text) { return text ? compat::Utf16ToUtf8(text) : std::string(); }

// A new template of the action with the description and String parameters.
PlxAction* Template(const char16_t* action, const char16_t* description,
                    const std::vector<std::pair<const char16_t*, const char16_t*>>& strings) {
  PlxAction* made = PlavikMatchAct_CreateActionByName(action);
  EXPECT_NE(made, nullptr);
  if (made == nullptr) return nullptr;
  EXPECT_TRUE(PlavikMatchAct_SetDescriptionW(made, description));
  for (const auto& [name, value] : strings) {
    TPlxValueRecord record{};
    record.Type = 5;
    record.Text = SysAllocString(value);
    EXPECT_TRUE(PlavikMatchAct_SetParameterByName(made, name, &record));
    SysFreeString(record.Text);
  }
  return made;
}

// The parameter's value as text ("" for a String it holds empty), or nullopt-like "<none>".
std::string Parameter(PlxAction* match, const char16_t* name) {
  TPlxValueRecord record{};
  if (!PlavikMatchAct_GetParameterByName(match, name, &record)) return "<none>";
  std::string text = record.Type == 5 ? Utf8(record.Text) : "<type " + std::to_string(record.Type) + ">";
  SysFreeString(record.Text);
  return text;
}

std::string Description(PlxAction* match) {
  const char16_t* text = nullptr;
  return PlavikMatchAct_GetDescriptionW(match, &text) ? Utf8(text) : "<none>";
}

std::string PlainName(PlxAction* match) {
  const char16_t* text = nullptr;
  return PlxAct_GetActionPlainNameW(match, &text) ? Utf8(text) : "<none>";
}

// The names of the action's parameters (code 0: the generic ones).
std::vector<std::u16string> ParameterNames(int32_t code) {
  std::vector<TPlavikParameterPlainInfo> records(256);
  const int32_t n = Plavik_Action_EnumerateActionParameters(records.data(), static_cast<int32_t>(records.size()), code);
  std::vector<std::u16string> names;
  for (int32_t i = 0; i < n; ++i) names.emplace_back(records[static_cast<size_t>(i)].NameW);
  return names;
}

QTableWidget* Grid(QWidget& form) { return form.findChild<QTableWidget*>("VlParameters"); }
QTreeWidget* Actions(QWidget& form) { return form.findChild<QTreeWidget*>("LvActions"); }
void Click(QWidget& form, const char* button) {
  auto* found = form.findChild<QPushButton*>(button);
  ASSERT_NE(found, nullptr) << button;
  QTest::mouseClick(found, Qt::LeftButton);
}
// The grid row (1 the comment) whose key reads caption, or -1.
int RowOf(QWidget& form, const QString& caption) {
  QTableWidget* grid = Grid(form);
  for (int i = 0; i < grid->rowCount(); ++i)
    if (grid->item(i, 0) && grid->item(i, 0)->text() == caption) return i + 1;
  return -1;
}
std::string Value(QWidget& form, int row) { return Grid(form)->item(row - 1, 1)->text().toStdString(); }
// The caption of the first listed action, which is the selected one.
std::string FirstListedAndSelected(QWidget& form) {
  QTreeWidget* list = Actions(form);
  EXPECT_NE(list->currentItem(), nullptr);
  if (list->currentItem() == nullptr) return {};
  const std::string first = list->topLevelItem(0)->text(0).toStdString();
  EXPECT_EQ(list->currentItem()->text(0).toStdString(), first);
  return first;
}

int32_t WithForm(const std::function<void(QWidget&)>& script, void* match, void** made) {
  return WithModal<int32_t>("TPlxActionsDlg", script, [&] { return Plx().ShowDialog(match, made, 0); });
}

class PlxDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Plx().ShowDialog, nullptr);
    Plx().SetPriorityLevel(5);
    Plx().SetGenericAudit(false);
  }
  void TearDown() override {
    for (PlxAction* handle : handles_) PlxAct_CloseHandle(handle);
  }
  PlxAction* Keep(void* handle) {
    if (handle) handles_.push_back(static_cast<PlxAction*>(handle));
    return static_cast<PlxAction*>(handle);
  }

 private:
  std::vector<PlxAction*> handles_;
};

TEST_F(PlxDialogs, TheRecordingProductNamesOfTheProcessAreTheOtherLibrarys) {
  EXPECT_EQ(MrvActDlgs_InterfaceVersion(), 106);
  ASSERT_NE(Plx().ShowDialog, nullptr);
  EXPECT_EQ(MrvActDlgs_InterfaceVersion(), 106) << "opening the platform library changes nothing";
}

TEST_F(PlxDialogs, WithoutTemplateOkGivesTheFirstListedActionWithNoParameter) {
  void* made = reinterpret_cast<void*>(1);
  std::string first;
  const int32_t result = WithForm(
      [&](QWidget& form) {
        first = FirstListedAndSelected(form);
        EXPECT_EQ(Value(form, 1), "");
        Click(form, "BtnOK");
      },
      nullptr, &made);
  PlxAction* action = Keep(made);
  ASSERT_EQ(result, 1);
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(PlainName(action), first);
  int32_t code = 0;
  ASSERT_TRUE(PlavikMatchAct_GetActionCode(action, &code));
  std::vector<std::u16string> names = ParameterNames(code);
  const std::vector<std::u16string> generic = ParameterNames(0);
  names.insert(names.end(), generic.begin(), generic.end());
  ASSERT_FALSE(names.empty());
  for (const auto& name : names) EXPECT_EQ(Parameter(action, name.c_str()), "<none>") << Utf8(name.c_str());
}

TEST_F(PlxDialogs, ATemplateOfAListedActionOpensOnItWithItsValueAndComment) {
  PlxAction* door = Keep(Template(u"ABCPlayFile", u"gate", {{u"FileName", u"front.wav"}}));
  void* made = nullptr;
  const int32_t result = WithForm(
      [&](QWidget& form) {
        ASSERT_NE(Actions(form)->currentItem(), nullptr);
        EXPECT_EQ(Actions(form)->currentItem()->text(0).toStdString(), PlainName(door));
        const int row = RowOf(form, "file name");
        ASSERT_GT(row, 1);
        EXPECT_EQ(Value(form, row), "front.wav");
        EXPECT_EQ(Value(form, 1), "gate");
        Click(form, "BtnOK");
      },
      door, &made);
  PlxAction* action = Keep(made);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(PlainName(action), PlainName(door));
  EXPECT_EQ(Description(action), "gate");
  EXPECT_EQ(Parameter(action, u"FileName"), "front.wav");
  EXPECT_EQ(Parameter(action, u"AutoRepeat"), "<none>");
}

TEST_F(PlxDialogs, AnActionAboveTheLevelOpensOnTheFirstListedOneAndKeepsDescriptionAndGenericParameters) {
  PlxAction* camera = Keep(Template(u"CameraAbsolutePosition", u"gate",
                                    {{u"PLCServer", u"plc1"}, {u"ClientAccount", u"anna"}}));
  void* made = nullptr;
  std::string first;
  const int32_t result = WithForm(
      [&](QWidget& form) {
        first = FirstListedAndSelected(form);
        EXPECT_TRUE(Actions(form)->findItems(QString::fromStdString(PlainName(camera)), Qt::MatchExactly).isEmpty());
        EXPECT_EQ(Value(form, 1), "gate");
        Click(form, "BtnOK");
      },
      camera, &made);
  PlxAction* action = Keep(made);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(PlainName(action), first);
  EXPECT_EQ(Description(action), "gate");
  EXPECT_EQ(Parameter(action, u"PLCServer"), "plc1");
  EXPECT_EQ(Parameter(action, u"ClientAccount"), "anna");
  EXPECT_EQ(Parameter(action, u"ClientHost"), "<none>");
}

TEST_F(PlxDialogs, AnAuditParameterWithAuditOffIsNotShownButCarriedOver) {
  PlxAction* door = Keep(Template(u"ABCPlayFile", u"", {{u"ClientAccount", u"anna"}}));
  void* made = nullptr;
  const int32_t result = WithForm(
      [&](QWidget& form) {
        EXPECT_EQ(RowOf(form, "client account"), -1);
        EXPECT_GT(RowOf(form, "file name"), 1);
        Click(form, "BtnOK");
      },
      door, &made);
  PlxAction* action = Keep(made);
  ASSERT_EQ(result, 1);
  EXPECT_EQ(Parameter(action, u"ClientAccount"), "anna");
}

TEST_F(PlxDialogs, CancelGivesNoneAndANullTemplate) {
  PlxAction* door = Keep(Template(u"ABCPlayFile", u"gate", {}));
  void* made = reinterpret_cast<void*>(1);
  EXPECT_EQ(WithForm([](QWidget& form) { Click(form, "BtnCancel"); }, door, &made), 0);
  EXPECT_EQ(made, nullptr);
}

TEST_F(PlxDialogs, TheLevelSetThroughTheExportStandsOnTheTrackBar) {
  ASSERT_TRUE(Plx().SetPriorityLevel(7));
  void* made = nullptr;
  WithForm(
      [](QWidget& form) {
        QTest::keyClick(&form, Qt::Key_E, Qt::ControlModifier | Qt::AltModifier);
        auto* priority = form.findChild<QSlider*>("TbPriority");
        ASSERT_NE(priority, nullptr);
        EXPECT_TRUE(priority->isVisible());
        EXPECT_EQ(priority->value(), 7);
        Click(form, "BtnCancel");
      },
      nullptr, &made);
}

TEST_F(PlxDialogs, ADateTimeRowReadsThePlatformForm) {
  PlxAction* denied = Keep(Template(u"ACSAccessDenied", u"", {}));
  void* made = nullptr;
  const int32_t result = WithForm(
      [](QWidget& form) {
        const int row = RowOf(form, "time stamp");
        ASSERT_GT(row, 1);
        QTableWidget* grid = Grid(form);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row - 1, 1)).center());
        ASSERT_EQ(grid->currentRow(), row - 1);
        const QString text = "2018-02-03T04:05 GMT-01:30";
        QTest::keyClick(grid, text[0].toLatin1());
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text.mid(1));
        // Leaving the cell commits it; a refused text would show a box and keep the cell.
        Click(form, "BtnOK");
      },
      denied, &made);
  PlxAction* action = Keep(made);
  ASSERT_EQ(result, 1);
  TPlxValueRecord record{};
  ASSERT_TRUE(PlavikMatchAct_GetParameterByName(action, u"TimeStamp", &record));
  const uint8_t expected[8] = {0xA0, 0x87, 0xDF, 0x8A, 0xF8, 0x0B, 0x5A, 0x00};
  EXPECT_EQ(std::memcmp(&record.Value.DateTime, expected, 8), 0);
}

// Runs this program (or program, a link to it) again with only the test,
// the child variable set and the variables given, and expects it to pass to its end.
void RunChild(const std::string& test, const fs::path& folder, std::vector<std::string> variables,
              std::string program = "") {
  if (program.empty()) program = fs::read_symlink("/proc/self/exe").string();
  const std::string filter = "--gtest_filter=" + test;
  variables.push_back(std::string(kChildVariable) + "=" + folder.string());
  // Ours first: the first of a name counts.
  std::vector<char*> env;
  for (auto& v : variables) env.push_back(v.data());
  for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
  env.push_back(nullptr);
  std::vector<char*> argv = {program.data(), const_cast<char*>(filter.c_str()), nullptr};
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), env.data()), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed (its output is above)";
  EXPECT_TRUE(fs::exists(folder / kPassedFile)) << "the child ran its checks to the end";
}

fs::path ChildFolder() { return getenv(kChildVariable) ? fs::path(getenv(kChildVariable)) : fs::path(); }
void ChildPassed() {
  if (!::testing::Test::HasFailure()) std::ofstream(ChildFolder() / kPassedFile) << "1";
}

// A new folder of this test's own, removed at its end.
class TTestFolder {
 public:
  explicit TTestFolder(const fs::path& under) {
    std::string name = (under / "plxactionsdlgs_XXXXXX").string();
    EXPECT_NE(mkdtemp(name.data()), nullptr);
    path_ = name;
  }
  ~TTestFolder() { fs::remove_all(path_); }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

// The Bool values' display names, by value, as the action library hands them out.
std::vector<std::string> BoolTexts() {
  std::vector<TPlavikEnumPlainInfo> records(static_cast<size_t>(Plavik_Action_GetNumberOfEnumValues(0, 0)));
  const int32_t n = Plavik_Action_EnumerateEnumValues(records.data(), static_cast<int32_t>(records.size()), 0, 0);
  std::vector<std::string> texts(2);
  for (int32_t i = 0; i < n; ++i) {
    const auto& record = records[static_cast<size_t>(i)];
    if (record.EnumType == 1 && record.Value >= 0 && record.Value < 2)
      texts[static_cast<size_t>(record.Value)] = record.DisplayNameUtf8;
  }
  return texts;
}

// A German locale and the German language chosen: the module of the locale's
// language is checked at load, the chosen one refused when it is loaded. The
// child opens the library before it has an application, as a program that
// loads it at its start.
TEST(PlxLoad, ALanguageModuleOfAnotherVersionGivesTheNativeTextsAndAWarningAtTheFirstDialog) {
  TTestFolder folder(fs::temp_directory_path());
  fs::copy_file(PLX_DLGS_LIBRARY, folder.Path() / "libPlxActionsDlgs.so");
  fs::copy_file(PLX_DLGS_GERMAN_MODULE, folder.Path() / fs::path(PLX_DLGS_GERMAN_MODULE).filename());
  RunChild("PlxLoadChild.RefusedLanguageModule", folder.Path(),
           {"QUANDREL_RESOURCE=DEU", "LC_ALL=de_DE.UTF-8", "HALCYRA_LIB_DIR=" + folder.Path().string(),
            std::string(kNoApplicationVariable) + "=1"});
}

TEST(PlxLoadChild, RefusedLanguageModule) {
  if (ChildFolder().empty()) GTEST_SKIP() << "run by PlxLoad";
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  ASSERT_NE(Plx().ShowDialog, nullptr);
  int argc = 1;
  std::string self = fs::read_symlink("/proc/self/exe").string();
  char* argv[] = {self.data(), nullptr};
  QApplication application(argc, argv);
  EXPECT_EQ(BoolTexts(), (std::vector<std::string>{"no", "yes"}));
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing shown before the first dialog";
  std::string warning;
  AnswerMessageBox(&warning, QMessageBox::Ok);
  // The form comes after the box: polled, so that nothing waits inside the box's loop.
  bool formSeen = false;
  QTimer poll;
  poll.setInterval(10);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal->objectName() != "TPlxActionsDlg" || !modal->isActiveWindow()) return;
    poll.stop();
    formSeen = true;
    EXPECT_FALSE(warning.empty()) << "the warning came first";
    Click(*modal, "BtnCancel");
  });
  poll.start();
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, [] {
    while (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  deadline.start(30000);
  void* made = nullptr;
  EXPECT_EQ(Plx().ShowDialog(nullptr, &made, 0), 0);
  EXPECT_TRUE(formSeen);
  EXPECT_NE(warning.find("does not match original file version"), std::string::npos) << warning;
  EXPECT_NE(warning.find("Language will not be loaded."), std::string::npos) << warning;
  ChildPassed();
}

TEST(PlxLoad, TheStyleFileBesideTheProgramColoursTheLibrarysDialogsOnly) {
  // The program's folder is the folder of the style file: a link to this
  // program in a folder of the test's own (beside it, for a hard link).
  const fs::path self = fs::read_symlink("/proc/self/exe");
  TTestFolder folder(self.parent_path());
  const fs::path program = folder.Path() / self.filename();
  std::error_code linked;
  fs::create_hard_link(self, program, linked);
  if (linked) fs::copy_file(self, program);
  std::ofstream(folder.Path() / "QuandrelStyle.vsf");  // empty: no style
  RunChild("PlxLoadChild.StyleFile", folder.Path(), {}, program.string());
}

// The colour of the middle of the window's top left corner area.
QColor CornerColour(QWidget& window) { return window.grab().toImage().pixelColor(2, 2); }

TEST(PlxLoadChild, StyleFile) {
  if (ChildFolder().empty()) GTEST_SKIP() << "run by PlxLoad";
  const QColor styled(1, 2, 3);
  QDialog own;
  own.resize(200, 100);
  own.show();
  ASSERT_NE(Plx().ShowDialog, nullptr);
  void* made = nullptr;
  WithForm(
      [&](QWidget& form) {
        EXPECT_NE(CornerColour(form), styled) << "an empty file is no style";
        Click(form, "BtnCancel");
      },
      nullptr, &made);
  std::ofstream(ChildFolder() / "QuandrelStyle.vsf") << "QDialog { background: rgb(1, 2, 3); }";
  ASSERT_TRUE(Plx().SetStyle(0));
  WithForm(
      [&](QWidget& form) {
        EXPECT_EQ(CornerColour(form), styled);
        SaveWindowGrab(form, "plxactionsdlgs_styled.png");
        Click(form, "BtnCancel");
      },
      nullptr, &made);
  EXPECT_NE(CornerColour(own), styled) << "the program's own window";
  EXPECT_TRUE(own.styleSheet().isEmpty());
  EXPECT_TRUE(qApp->styleSheet().isEmpty());
  // The style unit's drawing entry paints on the program's painter by the library's sheet.
  std::ofstream(ChildFolder() / "QuandrelStyle.vsf") << "QWidget { background: rgb(4, 5, 6); }";
  ASSERT_TRUE(Plx().SetStyle(0));
  ASSERT_NE(Plx().DrawElement, nullptr);
  QImage image(20, 20, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  EXPECT_TRUE(Plx().DrawElement(&painter, QStyle::PE_Widget, QRect(5, 5, 10, 10)));
  painter.end();
  EXPECT_EQ(image.pixelColor(10, 10), QColor(4, 5, 6));
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::white));
  EXPECT_FALSE(Plx().DrawElement(nullptr, QStyle::PE_Widget, QRect(5, 5, 10, 10)));
  ChildPassed();
}

}  // namespace
