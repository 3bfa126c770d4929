// Small conversions of the Qt host: texts, colours, pictures, keys and short cuts.
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QString>

#include <string>

#include "dialogs/common/form_types.h"

// Item data of the host's list and tree widgets: the address of a tree node,
// and the icon last shown.
constexpr int kNodeRole = Qt::UserRole + 1;
constexpr int kStateRole = Qt::UserRole + 2;

class QKeyEvent;
class QMouseEvent;
class QWidget;

inline QString ToQt(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string FromQt(const QString& text) { return text.toStdString(); }

// Set-if-different, so that a copy fires no signal and repaints nothing that stayed.
template <class W, class V, class Get, class Set>
void Update(W* widget, const V& value, Get get, Set set) {
  if ((widget->*get)() != value) (widget->*set)(value);
}

// A caption with "&" marking the mnemonic, for a widget that shows no mnemonic:
// single "&" dropped, "&&" kept as one "&".
QString WithoutMnemonic(const std::string& caption);

// The font of the host's windows: an 8-point sans, Liberation Sans at 11
// pixels (the pixel size of the forms' 8-point design fonts at 96 dpi).
QFont HostFont();
// The one factor from a form's design to the host, the same rule for every
// form: the font's average character width (the 52 letters A-Z a-z, as
// dialog units measure it) over the design font's (6 pixels for the 8-point
// dialog fonts the forms were drawn with).
double DesignScale(const QFont& font);
// The window property that holds a host window's factor.
inline constexpr const char* kDesignScaleProperty = "halcyraDesignScale";

// The colour, or an invalid colour for Default (the style's own).
QColor ColourOf(TColour colour, const QWidget* widget);
// The picture, from the host's icon theme or the widget's style; made once
// per style.
QIcon IconOf(TStandardIcon icon, const QWidget* widget);
// The host's pictures come from this freedesktop icon theme (a Debian
// package), whatever the desktop's theme is.
constexpr char kHostIconTheme[] = "oxygen";
// Makes it the application's icon theme (once).
void UseHostIconTheme();

// The virtual key number of a Qt key event (0 for keys without one) and its
// character for key-press events (Ctrl with a letter gives 1 to 26; keys that
// type nothing give 0).
int VirtualKeyOf(const QKeyEvent& event);
int CharacterOf(const QKeyEvent& event);
uint32_t ShiftOf(Qt::KeyboardModifiers modifiers);
// A mouse event's button, and its keys with the buttons held.
TMouseButton ButtonOf(Qt::MouseButton button);
uint32_t MouseShiftOf(const QMouseEvent& event);

// "Ctrl+M", "Ctrl+Alt+S", "F5", "Ins", "Del" as a key sequence.
QKeySequence ShortCutOf(const std::string& text);

// A window of the host takes the library's style sheet (when there is one);
// one without a Qt parent belongs to the program's window that SetHostWindow
// named, where the platform has foreign windows.
void AttachToHostWindow(QWidget* window);
// The program's title for boxes without a caption of their own (message
// boxes, the error box of an escaped exception): what THostApplication was
// given, else the Qt application's display name. Windows show their captions
// alone: the title is never added to them.
QString ApplicationTitle();
// Answers the title set before (empty: none was).
QString SetApplicationTitle(const QString& title);
// The standard error box of an escaped exception: error icon, the
// application's title, the text, OK.
void ShowExceptionBox(QWidget* parent, const QString& text);
// The widget that a new dialog of the host belongs to: the active modal
// window, else the active window (none when the program has no window).
QWidget* DialogParent();

// Byte offsets in UTF-8 text and positions in its UTF-16 form.
int Utf16Position(const std::string& text, int byteOffset);
int Utf8Offset(const QString& text, int position);
