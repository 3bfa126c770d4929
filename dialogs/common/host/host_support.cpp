#include "dialogs/common/host/host_support.h"

#include "dialogs/common/form_presenter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStandardPaths>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include <algorithm>
#include <array>
#include <map>
#include <utility>

QString WithoutMnemonic(const std::string& caption) {
  QString out;
  const QString text = ToQt(caption);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&')) {
      if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
        out += QLatin1Char('&');
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

QFont HostFont() {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  return font;
}

double DesignScale(const QFont& font) {
  constexpr double kDesignAverageWidth = 6.0;
  const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return QFontMetrics(font).horizontalAdvance(letters) / 52.0 / kDesignAverageWidth;
}

QColor ColourOf(TColour colour, const QWidget* widget) {
  // The system colours come from the style's palette, not from the widget's
  // own, which an earlier colour may have changed.
  const QPalette palette = widget ? QApplication::palette(widget) : QApplication::palette();
  switch (colour) {
    case TColour::Default: return {};
    case TColour::Silver: return {0xC0, 0xC0, 0xC0};
    case TColour::Lime: return {0x00, 0xFF, 0x00};
    case TColour::Red: return {0xFF, 0x00, 0x00};
    case TColour::Yellow: return {0xFF, 0xFF, 0x00};
    case TColour::White: return {0xFF, 0xFF, 0xFF};
    case TColour::Black: return {0x00, 0x00, 0x00};
    case TColour::Green: return {0x00, 0x80, 0x00};
    case TColour::ButtonFace: return palette.color(QPalette::Button);
    case TColour::Window: return palette.color(QPalette::Base);
    case TColour::InactiveBorder: return {0xD4, 0xD0, 0xC8};
    case TColour::Gray: return {0x80, 0x80, 0x80};
    case TColour::InactiveCaption: return {0xBF, 0xCD, 0xDB};
    case TColour::AppWorkSpace: return {0xAB, 0xAB, 0xAB};
    case TColour::Blue: return {0x00, 0x00, 0xFF};
    case TColour::Navy: return {0x00, 0x00, 0x80};
    case TColour::Fuchsia: return {0xFF, 0x00, 0xFF};
    case TColour::Aqua: return {0x00, 0xFF, 0xFF};
  }
  return {};
}

namespace {

// The pictures: a name of the icon theme (none: the style's own picture) and
// the style's picture where the theme lacks the name.
struct TPicture {
  TStandardIcon Icon;
  const char* ThemeName;
  QStyle::StandardPixmap Fallback;
};

constexpr TPicture kPictures[] = {
    {TStandardIcon::Ok, nullptr, QStyle::SP_DialogOkButton},
    {TStandardIcon::Cancel, nullptr, QStyle::SP_DialogCancelButton},
    {TStandardIcon::Apply, nullptr, QStyle::SP_DialogApplyButton},
    {TStandardIcon::Add, nullptr, QStyle::SP_FileDialogNewFolder},
    {TStandardIcon::Remove, nullptr, QStyle::SP_TrashIcon},
    {TStandardIcon::Edit, nullptr, QStyle::SP_FileDialogDetailedView},
    {TStandardIcon::Up, nullptr, QStyle::SP_ArrowUp},
    {TStandardIcon::Down, nullptr, QStyle::SP_ArrowDown},
    {TStandardIcon::Open, nullptr, QStyle::SP_DialogOpenButton},
    {TStandardIcon::Save, nullptr, QStyle::SP_DialogSaveButton},
    {TStandardIcon::Refresh, nullptr, QStyle::SP_BrowserReload},
    {TStandardIcon::Information, nullptr, QStyle::SP_MessageBoxInformation},
    {TStandardIcon::Warning, nullptr, QStyle::SP_MessageBoxWarning},
    {TStandardIcon::Error, nullptr, QStyle::SP_MessageBoxCritical},
    {TStandardIcon::Question, nullptr, QStyle::SP_MessageBoxQuestion},
    {TStandardIcon::Computer, nullptr, QStyle::SP_ComputerIcon},
    {TStandardIcon::Folder, nullptr, QStyle::SP_DirIcon},
    {TStandardIcon::File, nullptr, QStyle::SP_FileIcon},
    {TStandardIcon::Left, nullptr, QStyle::SP_ArrowLeft},
    {TStandardIcon::Right, nullptr, QStyle::SP_ArrowRight},
    {TStandardIcon::NewDocument, "document-new", QStyle::SP_FileIcon},
    {TStandardIcon::Import, "document-import", QStyle::SP_DialogOpenButton},
    {TStandardIcon::Export, "document-export", QStyle::SP_DialogSaveButton},
    {TStandardIcon::NetworkConnect, "network-connect", QStyle::SP_DriveNetIcon},
    {TStandardIcon::NetworkDisconnect, "network-disconnect", QStyle::SP_DialogCancelButton},
    {TStandardIcon::Upload, "svn-commit", QStyle::SP_ArrowUp},
    {TStandardIcon::UserWithLock, "preferences-desktop-user-password", QStyle::SP_DirHomeIcon},
    {TStandardIcon::CalendarWeek, "view-calendar-week", QStyle::SP_FileDialogDetailedView},
    {TStandardIcon::Stopwatch, "chronometer", QStyle::SP_BrowserReload},
    {TStandardIcon::Tag, "tag", QStyle::SP_FileDialogContentsView},
    {TStandardIcon::LogViewer, "utilities-log-viewer", QStyle::SP_FileDialogListView},
    {TStandardIcon::ConnectedNodes, "format-connect-node", QStyle::SP_CommandLink},
    {TStandardIcon::InsertText, "insert-text", QStyle::SP_FileIcon},
    {TStandardIcon::Notification, "preferences-desktop-notification", QStyle::SP_MessageBoxInformation},
    {TStandardIcon::Link, "edit-link", QStyle::SP_FileLinkIcon},
    {TStandardIcon::Important, "emblem-important", QStyle::SP_MessageBoxCritical},
    {TStandardIcon::Display, "video-display", QStyle::SP_DesktopIcon},
    {TStandardIcon::Bell, "preferences-desktop-notification-bell", QStyle::SP_MessageBoxWarning},
    {TStandardIcon::VideoMixer, "mixer-video", QStyle::SP_MediaPlay},
    {TStandardIcon::Repeat, "media-playlist-repeat", QStyle::SP_BrowserReload},
    {TStandardIcon::Webcam, "camera-web", QStyle::SP_MediaSeekForward},
    {TStandardIcon::TaskDone, "task-complete", QStyle::SP_DialogApplyButton},
    {TStandardIcon::DatabaseServer, "network-server-database", QStyle::SP_DriveHDIcon},
    {TStandardIcon::HardDisk, "drive-harddisk", QStyle::SP_DriveHDIcon},
    {TStandardIcon::Workgroup, "network-workgroup", QStyle::SP_DriveNetIcon},
    {TStandardIcon::Move, "transform-move", QStyle::SP_TitleBarNormalButton},
    {TStandardIcon::Engineering, "applications-engineering", QStyle::SP_ComputerIcon},
    {TStandardIcon::Terminal, "utilities-terminal", QStyle::SP_ComputerIcon},
    {TStandardIcon::Sync, "folder-sync", QStyle::SP_BrowserReload},
    {TStandardIcon::Print, "document-print", QStyle::SP_ComputerIcon},
    {TStandardIcon::Send, "mail-send", QStyle::SP_ArrowRight},
};

constexpr size_t kPictureCount = static_cast<size_t>(TStandardIcon::Send) + 1;

// Each picture made once per style: the style's pictures are decoded from
// their files at every call, a list of 10,000 rows asked 10,000 times.
class TPictureCache {
 public:
  const QIcon& Get(TStandardIcon icon, const QStyle* style) {
    auto [at, added] = m_byStyle.try_emplace(style);
    if (added) {
      QObject::connect(style, &QObject::destroyed, [this, style] { m_byStyle.erase(style); });
    }
    TEntry& entry = at->second[static_cast<size_t>(icon)];
    if (!entry.Made) {
      entry.Icon = Make(icon, style);
      entry.Made = true;
    }
    return entry.Icon;
  }

 private:
  struct TEntry {
    QIcon Icon;
    bool Made = false;
  };
  static QIcon Make(TStandardIcon icon, const QStyle* style) {
    for (const TPicture& picture : kPictures) {
      if (picture.Icon != icon) continue;
      if (picture.ThemeName != nullptr) {
        QIcon themed = QIcon::fromTheme(QLatin1String(picture.ThemeName));
        if (!themed.isNull()) return themed;
      }
      return style->standardIcon(picture.Fallback);
    }
    return {};
  }
  std::map<const QStyle*, std::array<TEntry, kPictureCount>> m_byStyle;
};

}  // namespace

void UseHostIconTheme() {
  static bool done = false;
  if (done) return;
  done = true;
  // The theme's folders under every data folder of the desktop's search path
  // (the offscreen platform knows none of them).
  QStringList paths = QIcon::themeSearchPaths();
  for (const QString& folder :
       QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                 QStandardPaths::LocateDirectory))
    if (!paths.contains(folder)) paths.append(folder);
  QIcon::setThemeSearchPaths(paths);
  QIcon::setThemeName(QLatin1String(kHostIconTheme));
  // Qt's cache of theme icons is made now, with the theme: an application that
  // ends at the process's exit (EnsureApplication's) then ends before it.
  (void)QIcon::fromTheme(QStringLiteral("document-new"));
}

QIcon IconOf(TStandardIcon icon, const QWidget* widget) {
  if (icon == TStandardIcon::None || static_cast<size_t>(icon) >= kPictureCount) return {};
  UseHostIconTheme();
  // Never destroyed: the styles' ends empty it while the application lives.
  static auto* cache = new TPictureCache;
  return cache->Get(icon, widget ? widget->style() : QApplication::style());
}

namespace {
// Never destroyed: read by boxes shown at the end of the process.
QString& Title() {
  static auto* title = new QString;
  return *title;
}
}  // namespace

QString ApplicationTitle() { return Title().isEmpty() ? QApplication::applicationDisplayName() : Title(); }

QString SetApplicationTitle(const QString& title) { return std::exchange(Title(), title); }

int VirtualKeyOf(const QKeyEvent& event) {
  const int key = event.key();
  const bool keypad = event.modifiers() & Qt::KeypadModifier;
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return (keypad ? 96 : VirtualKey::Digit0) + (key - Qt::Key_0);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return VirtualKey::LetterA + (key - Qt::Key_A);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VirtualKey::F1 + (key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VirtualKey::Back;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VirtualKey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VirtualKey::Return;
    case Qt::Key_Shift: return VirtualKey::Shift;
    case Qt::Key_Control: return VirtualKey::Control;
    case Qt::Key_Alt: return VirtualKey::Menu;
    case Qt::Key_Escape: return VirtualKey::Escape;
    case Qt::Key_Space: return VirtualKey::Space;
    case Qt::Key_PageUp: return VirtualKey::Prior;
    case Qt::Key_PageDown: return VirtualKey::Next;
    case Qt::Key_End: return VirtualKey::End;
    case Qt::Key_Home: return VirtualKey::Home;
    case Qt::Key_Left: return VirtualKey::Left;
    case Qt::Key_Up: return VirtualKey::Up;
    case Qt::Key_Right: return VirtualKey::Right;
    case Qt::Key_Down: return VirtualKey::Down;
    case Qt::Key_Insert: return VirtualKey::Insert;
    case Qt::Key_Delete: return VirtualKey::Delete;
    case Qt::Key_Plus: return keypad ? VirtualKey::Add : VirtualKey::OemPlus;
    case Qt::Key_Minus: return keypad ? VirtualKey::Subtract : VirtualKey::OemMinus;
    case Qt::Key_Comma: return VirtualKey::OemComma;
    case Qt::Key_Period: return keypad ? 110 : VirtualKey::OemPeriod;
    default: break;
  }
  // Qt numbers the other keys of printable characters by their Latin-1 code.
  return key >= 0x20 && key <= 0xFF ? VirtualKeyOfCharacter(key) : 0;
}

int CharacterOf(const QKeyEvent& event) {
  const int key = event.key();
  if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) return key - Qt::Key_A + 1;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return KeyChar::Return;
    case Qt::Key_Escape: return KeyChar::Escape;
    case Qt::Key_Backspace: return KeyChar::Back;
    case Qt::Key_Delete:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0;
    default: break;
  }
  const QString text = event.text();
  if (text.isEmpty()) return 0;
  const char32_t code = text.toUcs4().value(0);
  return code < 32 ? 0 : static_cast<int>(code);
}

uint32_t ShiftOf(Qt::KeyboardModifiers modifiers) {
  uint32_t shift = ShiftNone;
  if (modifiers & Qt::ShiftModifier) shift |= ShiftShift;
  if (modifiers & Qt::AltModifier) shift |= ShiftAlt;
  if (modifiers & Qt::ControlModifier) shift |= ShiftCtrl;
  return shift;
}

TMouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return TMouseButton::Left;
    case Qt::RightButton: return TMouseButton::Right;
    case Qt::MiddleButton: return TMouseButton::Middle;
    default: return TMouseButton::None;
  }
}

uint32_t MouseShiftOf(const QMouseEvent& event) {
  uint32_t shift = ShiftOf(event.modifiers());
  if (event.buttons() & Qt::LeftButton) shift |= ShiftLeftButton;
  if (event.buttons() & Qt::RightButton) shift |= ShiftRightButton;
  return shift;
}

QKeySequence ShortCutOf(const std::string& text) {
  QStringList parts = ToQt(text).split(QLatin1Char('+'));
  for (QString& part : parts) {
    if (part == QLatin1String("Ins")) part = QStringLiteral("Insert");
    if (part == QLatin1String("Del")) part = QStringLiteral("Delete");
  }
  return QKeySequence::fromString(parts.join(QLatin1Char('+')), QKeySequence::PortableText);
}

int Utf16Position(const std::string& text, int byteOffset) {
  if (byteOffset <= 0) return 0;
  const size_t end = std::min(text.size(), static_cast<size_t>(byteOffset));
  return static_cast<int>(QString::fromUtf8(text.data(), static_cast<qsizetype>(end)).size());
}

int Utf8Offset(const QString& text, int position) {
  return static_cast<int>(text.left(position).toUtf8().size());
}
