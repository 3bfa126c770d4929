#include "dialogs/common/host/host_support.h"

#include "dialogs/common/form_presenter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QStringList>
#include <QStyle>
#include <QWidget>

#include <algorithm>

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

QIcon IconOf(TStandardIcon icon, const QWidget* widget) {
  QStyle* style = widget ? widget->style() : QApplication::style();
  QStyle::StandardPixmap pixmap;
  switch (icon) {
    case TStandardIcon::None: return {};
    case TStandardIcon::Ok: pixmap = QStyle::SP_DialogOkButton; break;
    case TStandardIcon::Cancel: pixmap = QStyle::SP_DialogCancelButton; break;
    case TStandardIcon::Apply: pixmap = QStyle::SP_DialogApplyButton; break;
    case TStandardIcon::Add: pixmap = QStyle::SP_FileDialogNewFolder; break;
    case TStandardIcon::Remove: pixmap = QStyle::SP_TrashIcon; break;
    case TStandardIcon::Edit: pixmap = QStyle::SP_FileDialogDetailedView; break;
    case TStandardIcon::Up: pixmap = QStyle::SP_ArrowUp; break;
    case TStandardIcon::Down: pixmap = QStyle::SP_ArrowDown; break;
    case TStandardIcon::Open: pixmap = QStyle::SP_DialogOpenButton; break;
    case TStandardIcon::Save: pixmap = QStyle::SP_DialogSaveButton; break;
    case TStandardIcon::Refresh: pixmap = QStyle::SP_BrowserReload; break;
    case TStandardIcon::Information: pixmap = QStyle::SP_MessageBoxInformation; break;
    case TStandardIcon::Warning: pixmap = QStyle::SP_MessageBoxWarning; break;
    case TStandardIcon::Error: pixmap = QStyle::SP_MessageBoxCritical; break;
    case TStandardIcon::Question: pixmap = QStyle::SP_MessageBoxQuestion; break;
    case TStandardIcon::Computer: pixmap = QStyle::SP_ComputerIcon; break;
    case TStandardIcon::Folder: pixmap = QStyle::SP_DirIcon; break;
    case TStandardIcon::File: pixmap = QStyle::SP_FileIcon; break;
    case TStandardIcon::Left: pixmap = QStyle::SP_ArrowLeft; break;
    case TStandardIcon::Right: pixmap = QStyle::SP_ArrowRight; break;
    default: return {};
  }
  return style->standardIcon(pixmap, nullptr, widget);
}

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
