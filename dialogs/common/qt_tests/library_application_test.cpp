#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <thread>

#include "child_checks.h"
#include "dialogs/common/host/form_host.h"
#include "dialogs/common/host/library_application.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/host/qt_regional_settings.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "sample_form.h"

namespace {

std::string WrongThreadText() {
  std::string text;
  std::thread other([&text] {
    try {
      EnsureApplication();
      text = "no exception";
    } catch (const TWrongThread& e) {
      text = e.what();
    } catch (...) {
      text = "another exception";
    }
  });
  other.join();
  return text;
}

std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// A process without an application: the first call makes one on this thread,
// with the program as its argument vector and the Qt services; the second
// keeps it; another thread is refused; the library's unload (the process's
// end) deletes it with a form's window still open.
int EnsureApplicationMakesOne() {
  static TSampleForm form;  // made first, so it outlives the application, as a library's forms may
  if (QCoreApplication::instance() != nullptr) return 1;
  EnsureApplication();
  QCoreApplication* made = QCoreApplication::instance();
  if (qobject_cast<QApplication*>(made) == nullptr) return 2;
  EnsureApplication();
  if (QCoreApplication::instance() != made) return 3;
  if (made->thread() != QThread::currentThread()) return 4;
  if (QCoreApplication::arguments() != QStringList{QString::fromStdString(ProgramPath())}) return 5;
  if (dynamic_cast<TQtDialogServices*>(&DialogServices()) == nullptr) return 6;
  if (dynamic_cast<const TQtRegionalSettings*>(&RegionalSettings()) == nullptr) return 7;
  if (WrongThreadText() != kWrongThreadText) return 8;
  HostWindowOf(form).Open();
  if (!HostWindowOf(form).isVisible()) return 9;
  std::printf("application made once\n");
  return 0;
}

}  // namespace

int RunChildCheck(const std::string& name) {
  if (name == "ensure-application") return EnsureApplicationMakesOne();
  if (const int result = RunResourceWarningCheck(name); result != -1) return result;
  std::fprintf(stderr, "unknown child check %s\n", name.c_str());
  return 100;
}

int RunChild(const std::string& name, std::string* output) {
  const std::string command = "'" + ProgramPath() + "' 2>&1";
  setenv(kChildCheckVariable, name.c_str(), 1);
  FILE* child = popen(command.c_str(), "r");
  unsetenv(kChildCheckVariable);
  if (child == nullptr) return -1;
  char buffer[4096];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, child)) > 0) output->append(buffer, n);
  const int status = pclose(child);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

namespace {

TEST(EnsureApplication, WithoutAnApplicationOneIsMadeOnceOnTheCallingThreadAndGoesAtUnload) {
  std::string output;
  EXPECT_EQ(RunChild("ensure-application", &output), 0) << output;
  EXPECT_NE(output.find("application made once"), std::string::npos) << output;
}

TEST(EnsureApplication, TheProgramsApplicationAndServicesAreKeptAndOtherThreadsRefused) {
  TScriptedDialogServices scripted;
  const TFixedRegionalSettings regional("de_DE");
  const IRegionalSettings* former = SetRegionalSettings(&regional);
  QCoreApplication* program = QCoreApplication::instance();
  EnsureApplication();
  EnsureApplication();
  EXPECT_EQ(QCoreApplication::instance(), program);
  EXPECT_EQ(&DialogServices(), &scripted);
  EXPECT_EQ(&RegionalSettings(), &regional);
  EXPECT_EQ(WrongThreadText(), "dialogs must run on the GUI thread");
  SetRegionalSettings(former);
}

TEST(HostWindowOfLibrary, OffscreenTheDialogsAreApplicationModalWithoutATransientParent) {
  ASSERT_EQ(QGuiApplication::platformName(), "offscreen");
  SetHostWindow(0x2a00007);
  EXPECT_EQ(HostWindow(), 0x2a00007u);
  TSampleForm form;
  THostWindow& window = HostWindowOf(form);
  TModalDeadline deadline(window);
  Qt::WindowModality modality = Qt::NonModal;
  const QWindow* parent = nullptr;
  bool seen = false;
  QTimer::singleShot(0, &window, [&] {
    seen = true;
    modality = window.windowModality();
    parent = window.windowHandle() ? window.windowHandle()->transientParent() : nullptr;
    window.findChild<QPushButton*>("BT_Cancel")->click();
  });
  EXPECT_EQ(ShowFormModal(form), ModalResult::Cancel);
  EXPECT_TRUE(seen);
  EXPECT_EQ(modality, Qt::ApplicationModal);
  EXPECT_EQ(parent, nullptr);
  SetHostWindow(0);
  EXPECT_EQ(HostWindow(), 0u);
}

}  // namespace
