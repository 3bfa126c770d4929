#include <QApplication>
#include <QMessageBox>
#include <QThread>

#include <mutex>

#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/library_application.h"

namespace {

struct TPending {
  std::mutex Lock;
  std::vector<TLibraryWarning> Warnings;
};

TPending& Pending() {
  static auto* pending = new TPending;  // warnings may come before and after every static's life
  return *pending;
}

// A box can be shown: the process's widget application runs on this thread.
bool CanShowNow() {
  const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  return application != nullptr && application->thread() == QThread::currentThread();
}

void ShowBox(const TLibraryWarning& warning) {
  QMessageBox box(QMessageBox::Warning, ToQt(warning.Caption), ToQt(warning.Text), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  box.exec();
}

bool TakeFirst(TLibraryWarning& warning) {
  TPending& pending = Pending();
  std::lock_guard<std::mutex> guard(pending.Lock);
  if (pending.Warnings.empty()) return false;
  warning = pending.Warnings.front();
  pending.Warnings.erase(pending.Warnings.begin());
  return true;
}

void Keep(const TLibraryWarning& warning) {
  TPending& pending = Pending();
  std::lock_guard<std::mutex> guard(pending.Lock);
  pending.Warnings.push_back(warning);
}

// Kept warnings stay in order before a new one.
void WarningBoxSink(const TLibraryWarning& warning) {
  Keep(warning);
  ShowPendingLibraryWarnings();
}

}  // namespace

void InstallLibraryWarningBox() { SetLibraryWarningSink(WarningBoxSink); }

void ShowPendingLibraryWarnings() {
  if (!CanShowNow()) return;
  TLibraryWarning warning;
  while (TakeFirst(warning)) ShowBox(warning);
}

std::vector<TLibraryWarning> PendingLibraryWarnings() {
  TPending& pending = Pending();
  std::lock_guard<std::mutex> guard(pending.Lock);
  return pending.Warnings;
}
