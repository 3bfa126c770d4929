#include "dialogs/common/host/library_application.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <QWindow>

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "dialogs/common/host/host_focus.h"
#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/host/qt_regional_settings.h"

namespace {

std::string ProgramPath() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  return n > 0 ? std::string(path, static_cast<size_t>(n)) : std::string("halcyra");
}

// What EnsureApplication made. Never destroyed as a static: a QApplication
// deleted by a static destructor meets Qt's own statics gone. Its end is
// registered with atexit once the application exists, so it runs before
// every Qt static made since, at the library's unload or the process's end.
struct TLibraryApplication {
  std::string Program;
  int Argc = 1;
  char* Argv[2] = {nullptr, nullptr};
  std::unique_ptr<QApplication> Application;
  std::unique_ptr<TQtDialogServices> Services;
  std::unique_ptr<TQtRegionalSettings> Regional;
};

TLibraryApplication& Made() {
  static auto* made = new TLibraryApplication;
  return *made;
}

void EndMadeApplication() {
  TLibraryApplication& made = Made();
  if (made.Services) {
    IDialogServices* installed = SetDialogServices(nullptr);
    if (installed != made.Services.get()) SetDialogServices(installed);
  }
  if (made.Regional) {
    const IRegionalSettings* installed = SetRegionalSettings(nullptr);
    if (installed != made.Regional.get()) SetRegionalSettings(installed);
  }
  // Windows of the library's forms that are still alive go before the application.
  for (QWidget* window : QApplication::topLevelWidgets()) delete window;
  made.Services.reset();
  made.Regional.reset();
  made.Application.reset();
}

uintptr_t g_hostWindow = 0;
// Set at a library's load and by its style call, read on the GUI thread.
std::string* g_styleSheet = new std::string;  // outlives the statics of any unload order
QPointer<QWindow> g_foreignWindow;  // the host window's wrapper, made on first use
uintptr_t g_foreignId = 0;

QWindow* ForeignHostWindow() {
  if (g_hostWindow == 0 || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  if (!g_foreignWindow || g_foreignId != g_hostWindow) {
    delete g_foreignWindow.data();
    g_foreignWindow = QWindow::fromWinId(static_cast<WId>(g_hostWindow));
    g_foreignId = g_hostWindow;
  }
  return g_foreignWindow.data();
}

}  // namespace

void EnsureApplication() {
  QCoreApplication* existing = QCoreApplication::instance();
  if (existing != nullptr) {
    if (QThread::currentThread() != existing->thread()) throw TWrongThread();
    if (qobject_cast<QApplication*>(existing) == nullptr)
      throw std::runtime_error("the program's Qt application cannot show dialogs");
  }
  TLibraryApplication& made = Made();
  if (existing == nullptr) {
    made.Program = ProgramPath();
    made.Argv[0] = made.Program.data();
    made.Application = std::make_unique<QApplication>(made.Argc, made.Argv);
    QApplication::setFont(HostFont());
    // Before the end is registered: the icon theme's statics must outlive it.
    UseHostIconTheme();
    std::atexit(EndMadeApplication);
  }
  KeepFocusInTheProgram();
  if (IDialogServices* services = SetDialogServices(nullptr)) {
    SetDialogServices(services);
  } else {
    if (!made.Services) made.Services = std::make_unique<TQtDialogServices>();
    SetDialogServices(made.Services.get());
  }
  if (const IRegionalSettings* settings = SetRegionalSettings(nullptr)) {
    SetRegionalSettings(settings);
  } else {
    if (!made.Regional) made.Regional = std::make_unique<TQtRegionalSettings>();
    SetRegionalSettings(made.Regional.get());
  }
  ShowPendingLibraryWarnings();
}

void SetHostWindow(uintptr_t window) { g_hostWindow = window; }

bool PostToApplication(std::function<void()> call) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  QMetaObject::invokeMethod(application, std::move(call), Qt::QueuedConnection);
  return true;
}

uintptr_t HostWindow() { return g_hostWindow; }

void SetLibraryStyleSheet(std::string sheet) { *g_styleSheet = std::move(sheet); }

std::string LibraryStyleSheet() { return *g_styleSheet; }

void AttachToHostWindow(QWidget* window) {
  if (window == nullptr) return;
  const QString sheet = ToQt(*g_styleSheet);
  if (!sheet.isEmpty() && window->styleSheet() != sheet) window->setStyleSheet(sheet);
  if (window->parentWidget() != nullptr) return;
  QWindow* host = ForeignHostWindow();
  if (host == nullptr) return;
  window->winId();  // the native window, so that it has a handle to attach
  if (QWindow* handle = window->windowHandle()) handle->setTransientParent(host);
}
