#include "dialogs/common/host/qt_dialog_services.h"
#include "dialogs/common/host/qt_printer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QProcess>
#include <QDir>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QFileInfo>
#include <QInputDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

#include "dialogs/common/form_types.h"
#include "dialogs/common/host/form_host.h"
#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/host_window.h"

namespace {

QMessageBox::Icon MessageIcon(TMessageType type) {
  switch (type) {
    case TMessageType::Warning: return QMessageBox::Warning;
    case TMessageType::Error: return QMessageBox::Critical;
    case TMessageType::Information: return QMessageBox::Information;
    case TMessageType::Confirmation: return QMessageBox::Question;
    case TMessageType::None: break;
  }
  return QMessageBox::NoIcon;
}

struct TStandard {
  TMessageButton Button;
  QMessageBox::StandardButton Standard;
};

constexpr TStandard kStandardButtons[] = {
    {ButtonYes, QMessageBox::Yes},         {ButtonNo, QMessageBox::No},
    {ButtonOk, QMessageBox::Ok},           {ButtonCancel, QMessageBox::Cancel},
    {ButtonAbort, QMessageBox::Abort},     {ButtonRetry, QMessageBox::Retry},
    {ButtonIgnore, QMessageBox::Ignore},   {ButtonNoToAll, QMessageBox::NoToAll},
    {ButtonYesToAll, QMessageBox::YesToAll},
};

std::string Trimmed(std::string text) {
  while (!text.empty() && text.front() == ' ') text.erase(text.begin());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The caption of a box: the request's, else the application's title.
QString CaptionOf(const std::string& caption) { return caption.empty() ? ApplicationTitle() : ToQt(caption); }

}  // namespace

QWidget* DialogParent() {
  QWidget* parent = QApplication::activeModalWidget();
  return parent ? parent : QApplication::activeWindow();
}

void ShowExceptionBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, parent);
  AttachToHostWindow(&box);
  box.exec();
}

struct TQtDialogServices::TTimers {
  std::map<int, std::unique_ptr<QTimer>> Running;
  int Next = 1;
};



TQtDialogServices::TQtDialogServices() : m_timers(std::make_unique<TTimers>()) {}

TQtDialogServices::~TQtDialogServices() {
  while (m_busy-- > 0) QApplication::restoreOverrideCursor();
}

int TQtDialogServices::MessageDialog(const TMessageRequest& request) {
  THostWindow::PushAll();
  QMessageBox box(MessageIcon(request.Type), CaptionOf(request.Caption), ToQt(request.Text), QMessageBox::NoButton,
                  DialogParent());
  AttachToHostWindow(&box);
  std::map<QAbstractButton*, int> results;
  for (const TStandard& s : kStandardButtons) {
    if (!(request.Buttons & s.Button)) continue;
    results[box.addButton(s.Standard)] = ButtonResult(s.Button);
  }
  if (request.Buttons & ButtonAll)
    results[box.addButton(QStringLiteral("&All"), QMessageBox::AcceptRole)] = ModalResult::All;
  auto buttonOf = [&](int result) -> QAbstractButton* {
    for (auto& [button, r] : results)
      if (r == result) return button;
    return nullptr;
  };
  // Escape answers Cancel, else No, else OK, as the message dialogs always did.
  for (int result : {ModalResult::Cancel, ModalResult::No, ModalResult::Ok}) {
    if (QAbstractButton* escape = buttonOf(result)) {
      box.setEscapeButton(escape);
      break;
    }
  }
  QAbstractButton* preferred = nullptr;
  if (request.DefaultResult != ModalResult::None) preferred = buttonOf(request.DefaultResult);
  for (auto& [button, result] : results)
    if (auto* push = qobject_cast<QPushButton*>(button)) push->setDefault(false);
  if (auto* push = qobject_cast<QPushButton*>(preferred)) {
    box.setDefaultButton(push);
    push->setFocus();
  }
  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  auto it = results.find(clicked);
  return it == results.end() ? ModalResult::None : it->second;
}

void TQtDialogServices::ShowException(const std::string& text) {
  THostWindow::PushAll();
  ShowExceptionBox(DialogParent(), ToQt(text));
}

std::string QtNameFilters(const std::string& filter) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= filter.size()) {
    const size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  std::string out;
  for (size_t i = 0; i + 1 < parts.size() || (i < parts.size() && !parts[i].empty()); i += 2) {
    std::string description = Trimmed(parts[i]);
    std::string patterns = i + 1 < parts.size() ? parts[i + 1] : "*";
    for (char& c : patterns)
      if (c == ';') c = ' ';
    patterns = Trimmed(patterns);
    if (patterns.empty()) patterns = "*";
    const std::string group = "(" + patterns + ")";
    const bool named = description.size() >= group.size() &&
                       description.compare(description.size() - group.size(), group.size(), group) == 0;
    if (!out.empty()) out += ";;";
    out += named ? description : (description.empty() ? group : description + " " + group);
  }
  return out;
}

bool TQtDialogServices::FileDialog(bool save, TFileDialogRequest& request) {
  THostWindow::PushAll();
  QFileDialog dialog(DialogParent(), ToQt(request.Title), ToQt(request.InitialDir));
  AttachToHostWindow(&dialog);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(!save && (request.Options & FileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  if (save && !(request.Options & FileOverwritePrompt)) dialog.setOption(QFileDialog::DontConfirmOverwrite);
  if (!request.DefaultExt.empty()) dialog.setDefaultSuffix(ToQt(request.DefaultExt));
  const QStringList filters = ToQt(QtNameFilters(request.Filter)).split(QStringLiteral(";;"), Qt::SkipEmptyParts);
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.value(std::clamp(request.FilterIndex, 1, static_cast<int>(filters.size())) - 1));
  }
  if (!request.FileName.empty()) dialog.selectFile(ToQt(request.FileName));
  for (;;) {
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    if (!(request.Options & FilePathMustExist)) break;
    // The dialog accepts a name in a folder that does not exist: ask again.
    const QFileInfo chosen(dialog.selectedFiles().value(0));
    if (chosen.absoluteDir().exists()) break;
    QMessageBox::warning(&dialog, dialog.windowTitle(),
                         QStringLiteral("%1\nThe path does not exist.").arg(QDir::toNativeSeparators(chosen.filePath())));
  }
  request.FileName = FromQt(dialog.selectedFiles().value(0));
  const int index = static_cast<int>(filters.indexOf(dialog.selectedNameFilter()));
  if (index >= 0) request.FilterIndex = index + 1;
  return true;
}

bool TQtDialogServices::OpenFileDialog(TFileDialogRequest& request) { return FileDialog(false, request); }

bool TQtDialogServices::PrintDialog(TPrintDialogRequest& request) {
  THostWindow::PushAll();
  QPrinter& printer = ApplicationPrinter().Printer;
  printer.setCopyCount(std::max(1, request.Copies));
  QPrintDialog dialog(&printer, DialogParent());
  AttachToHostWindow(&dialog);
  if (dialog.exec() != QDialog::Accepted) return false;
  request.Copies = printer.copyCount();
  return true;
}

TQtDialogServices::TPrinter& TQtDialogServices::ApplicationPrinter() {
  if (!m_printer) m_printer = std::make_unique<TPrinter>();
  return *m_printer;
}

bool TQtDialogServices::SaveFileDialog(TFileDialogRequest& request) { return FileDialog(true, request); }

bool TQtDialogServices::InputQuery(const std::string& caption, const std::string& prompt, std::string& text) {
  THostWindow::PushAll();
  QInputDialog dialog(DialogParent());
  dialog.setObjectName("InputQuery");
  AttachToHostWindow(&dialog);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setWindowTitle(CaptionOf(caption));
  dialog.setLabelText(QString::fromStdString(prompt));
  dialog.setTextValue(QString::fromStdString(text));
  if (dialog.exec() != QDialog::Accepted) return false;
  text = dialog.textValue().toStdString();
  return true;
}

int TQtDialogServices::ShowModal(TFormPresenter& form) { return ShowFormModal(form); }

void TQtDialogServices::ShowForm(TFormPresenter& form) { ::ShowForm(form); }

void TQtDialogServices::Beep() { QApplication::beep(); }

void TQtDialogServices::SetBusyCursor(bool busy) {
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++m_busy;
  } else if (m_busy > 0) {
    QApplication::restoreOverrideCursor();
    --m_busy;
  }
}

void TQtDialogServices::ProcessMessages() {
  THostWindow::PushAll();
  QCoreApplication::processEvents();
}

bool TQtDialogServices::IsCtrlHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier; }

int TQtDialogServices::StartTimer(int intervalMs, std::function<void()> tick) {
  const int id = m_timers->Next++;
  auto timer = std::make_unique<QTimer>();
  timer->setInterval(intervalMs);
  QObject::connect(timer.get(), &QTimer::timeout, [tick = std::move(tick)] {
    if (tick) tick();
    THostWindow::PushAll();
  });
  timer->start();
  m_timers->Running[id] = std::move(timer);
  return id;
}

std::string TQtDialogServices::ClipboardText() { return FromQt(QGuiApplication::clipboard()->text()); }

void TQtDialogServices::SetClipboardText(const std::string& text) { QGuiApplication::clipboard()->setText(ToQt(text)); }

bool TQtDialogServices::OpenDocument(const std::string& fileOrUrl) {
  const QString text = ToQt(fileOrUrl);
  // An absolute path or a text without ":" is a file; anything else a URL.
  const QUrl url = text.startsWith('/') || !text.contains(':') ? QUrl::fromLocalFile(QFileInfo(text).absoluteFilePath())
                                                               : QUrl(text, QUrl::StrictMode);
  if (!url.isValid()) return false;
  if (QDesktopServices::openUrl(url)) return true;
  // A platform without desktop services (offscreen): the desktop's opener itself.
  return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}

void TQtDialogServices::StopTimer(int id) {
  auto it = m_timers->Running.find(id);
  if (it == m_timers->Running.end()) return;
  // The tick may stop its own timer: the timer goes once its signal returned.
  it->second.release()->deleteLater();
  m_timers->Running.erase(it);
}

int TQtDialogServices::TextWidth(const std::string& text, int fontHeight) {
  // In the forms' design pixels, as the host windows draw them.
  QFont font = HostFont();
  const double scale = DesignScale(font);
  if (fontHeight > 0) font.setPixelSize(fontHeight);
  return static_cast<int>(std::ceil(QFontMetrics(font).horizontalAdvance(ToQt(text)) / scale));
}
