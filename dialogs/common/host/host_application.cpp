#include "dialogs/common/host/host_application.h"

#include <QApplication>
#include <QSessionManager>

#include "dialogs/common/host/host_focus.h"
#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/host/qt_regional_settings.h"

struct THostApplication::TImpl {
  std::unique_ptr<QApplication> Application;  // none when the process had one
  TQtDialogServices Services;
  TQtRegionalSettings Regional;
  IDialogServices* FormerServices = nullptr;
  const IRegionalSettings* FormerRegional = nullptr;
  QString FormerTitle;
};

THostApplication::THostApplication(int& argc, char** argv, const std::string& displayName) {
  std::unique_ptr<QApplication> application;
  if (!QApplication::instance()) application = std::make_unique<QApplication>(argc, argv);
  m_impl = std::make_unique<TImpl>();
  m_impl->Application = std::move(application);
  QApplication::setFont(HostFont());
  KeepFocusInTheProgram();
  // Not Qt's display name: the platform would add it to every window's title.
  m_impl->FormerTitle = SetApplicationTitle(QString::fromStdString(displayName));
  UseHostIconTheme();
  m_impl->FormerServices = SetDialogServices(&m_impl->Services);
  m_impl->FormerRegional = SetRegionalSettings(&m_impl->Regional);
}

void THostApplication::SetDisplayName(const std::string& displayName) {
  SetApplicationTitle(QString::fromStdString(displayName));
}

THostApplication::~THostApplication() {
  SetDialogServices(m_impl->FormerServices);
  SetRegionalSettings(m_impl->FormerRegional);
  SetApplicationTitle(m_impl->FormerTitle);
}

void THostApplication::OnSessionEnd(std::function<void()> call) {
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp, [call](QSessionManager&) {
    if (call) call();
  });
}

int THostApplication::Run(TFormPresenter& mainForm) {
  THostWindow& window = HostWindowOf(mainForm);
  QObject::connect(&window, &QDialog::finished, qApp, [] { QCoreApplication::quit(); });
  window.Open();
  if (!mainForm.IsShowing()) return 0;
  return QApplication::exec();
}
