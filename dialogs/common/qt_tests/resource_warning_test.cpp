// The version guard's warning box in a dialog library (the probe library of
// the resource-language loader, its German module of another version beside
// it), in child processes: loaded without an application, the library keeps
// the warning and shows it before its first dialog; loaded into a running
// application, it shows the box at once.
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "child_checks.h"
#include "dialogs/common/form_types.h"
#include "dialogs/common/tests/resource_language/probe_folder.h"

namespace {

constexpr char kWarningText[] =
    "Warning:\n\nVersion of resource DLL libLangProbe.DEU (9.9.9.9) does not match original file version (1.2.3.4) "
    "!\n\nLanguage will not be loaded.";

struct TProbe {
  void* Library = nullptr;
  int (*PendingWarnings)() = nullptr;
  int (*ShowDialog)() = nullptr;
};

// Loads the probe from the folder with the German locale.
TProbe LoadProbe(const TProbeFolder& folder) {
  setenv("LANG", "de_DE.UTF-8", 1);
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "QUANDREL_RESOURCE"}) unsetenv(variable);
  TProbe probe;
  probe.Library = dlopen(folder.Library().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (probe.Library == nullptr) {
    std::printf("%s\n", dlerror());
    return probe;
  }
  probe.PendingWarnings = reinterpret_cast<int (*)()>(dlsym(probe.Library, "LangProbe_PendingWarnings"));
  probe.ShowDialog = reinterpret_cast<int (*)()>(dlsym(probe.Library, "LangProbe_ShowDialog"));
  return probe;
}

// Answers the modal windows as they come, for at most 20 seconds, and writes
// down each: "box <caption>|<text>|<checks>" (the box is saved as a
// screenshot) or "form <name>|<caption>".
class TModalAnswers {
 public:
  TModalAnswers() {
    m_deadline.setSingleShot(true);
    QObject::connect(&m_deadline, &QTimer::timeout, [] {
      std::printf("no answer in time\n");
      std::fflush(stdout);
      std::_Exit(50);
    });
    m_deadline.start(20000);
    Next();
  }

  std::vector<std::string> Seen;

 private:
  void Next() {
    QTimer::singleShot(5, [this] { Answer(); });
  }

  void Answer() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || !modal->isVisible()) return Next();
    if (modal == m_answered) return Next();  // still closing
    m_answered = modal;
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      std::string checks;
      checks += box->icon() == QMessageBox::Warning ? "warning icon" : "other icon";
      checks += box->windowModality() == Qt::ApplicationModal ? ", application modal" : ", not application modal";
      checks += box->windowFlags().testFlag(Qt::WindowStaysOnTopHint) ? ", on top" : ", not on top";
      checks += box->parentWidget() == nullptr ? ", no owner" : ", owned";
      Seen.push_back("box " + box->windowTitle().toStdString() + "|" + box->text().toStdString() + "|" + checks);
      QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
      box->grab().save(QStringLiteral(HALCYRA_SCREENSHOT_DIR "/resource_language_warning.png"));
      box->button(QMessageBox::Ok)->click();
    } else {
      Seen.push_back("form " + modal->objectName().toStdString() + "|" + modal->windowTitle().toStdString());
      if (auto* ok = modal->findChild<QPushButton*>("BT_Ok")) ok->click();
    }
    Next();
  }

  QTimer m_deadline;
  // A guarded pointer: a new window made where a deleted one lay is not taken for it.
  QPointer<QWidget> m_answered;
};

std::string Box() { return std::string("box libLangProbe|") + kWarningText + "|warning icon, application modal, on top, no owner"; }

int Compare(const std::vector<std::string>& seen, const std::vector<std::string>& expected, int step) {
  if (seen == expected) return 0;
  for (const std::string& s : seen) std::printf("seen: %s\n", s.c_str());
  return step;
}

// Loaded without an application: nothing is shown, the warning is kept; the
// library's first dialog shows it first.
int WarningBeforeTheFirstDialog() {
  const TProbeFolder folder("libLangProbe.so", {{"libLangProbe.V9", "libLangProbe.DEU"}});
  const TProbe probe = LoadProbe(folder);
  if (probe.PendingWarnings == nullptr || probe.ShowDialog == nullptr) return 1;
  if (QCoreApplication::instance() != nullptr) return 2;
  if (probe.PendingWarnings() != 1) return 3;
  int argc = 1;
  char name[] = "halcyra_dialog_host_qt_tests";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  if (probe.PendingWarnings() != 1) return 4;
  TModalAnswers answers;
  if (probe.ShowDialog() != ModalResult::Ok) return 5;
  if (const int step = Compare(answers.Seen, {Box(), "form TLangProbeForm|Probe dialog"}, 6)) return step;
  if (probe.PendingWarnings() != 0) return 7;
  // Shown once: the next dialog comes alone.
  answers.Seen.clear();
  if (probe.ShowDialog() != ModalResult::Ok) return 8;
  if (const int step = Compare(answers.Seen, {"form TLangProbeForm|Probe dialog"}, 9)) return step;
  std::printf("warning shown before the dialog\n");
  return 0;
}

// Loaded into a running application on its thread: the box comes during the load.
int WarningDuringTheLoad() {
  const TProbeFolder folder("libLangProbe.so", {{"libLangProbe.V9", "libLangProbe.DEU"}});
  int argc = 1;
  char name[] = "halcyra_dialog_host_qt_tests";
  char* argv[] = {name, nullptr};
  QApplication application(argc, argv);
  TModalAnswers answers;
  const TProbe probe = LoadProbe(folder);
  if (probe.PendingWarnings == nullptr) return 1;
  if (const int step = Compare(answers.Seen, {Box()}, 2)) return step;
  if (probe.PendingWarnings() != 0) return 3;
  std::printf("warning shown during the load\n");
  return 0;
}

TEST(LibraryWarningBox, KeptWhileTheLibraryLoadsWithoutAnApplicationAndShownBeforeItsFirstDialog) {
  std::string output;
  EXPECT_EQ(RunChild("resource-warning-before-first-dialog", &output), 0) << output;
  EXPECT_NE(output.find("warning shown before the dialog"), std::string::npos) << output;
}

TEST(LibraryWarningBox, ShownAtOnceWhenTheLibraryLoadsIntoARunningApplication) {
  std::string output;
  EXPECT_EQ(RunChild("resource-warning-during-load", &output), 0) << output;
  EXPECT_NE(output.find("warning shown during the load"), std::string::npos) << output;
}

}  // namespace

int RunResourceWarningCheck(const std::string& name) {
  if (name == "resource-warning-before-first-dialog") return WarningBeforeTheFirstDialog();
  if (name == "resource-warning-during-load") return WarningDuringTheLoad();
  return -1;
}
