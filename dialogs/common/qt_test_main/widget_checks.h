// Helpers of the Qt checks: a widget's picture under <build>/screenshots
// (HALCYRA_SCREENSHOT_DIR, set by the check program), a child found by its
// object name (the control's name), the texts a window or a tree list shows,
// and a font's pitch as a reader sees it.
#pragma once

#include <QAbstractButton>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QString>
#include <QStringList>
#include <QTabWidget>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>

#include "dialogs/common/host/host_support.h"

// The form's design pixels as the window of the widget shows them: times the
// window's design scale, each coordinate rounded; a rectangle's edges are
// scaled, as the host places controls.
inline int DesignScaled(const QWidget& widget, int pixels) {
  const double scale = widget.window()->property(kDesignScaleProperty).toDouble();
  return static_cast<int>(std::lround(pixels * (scale > 0 ? scale : 1.0)));
}
inline QPoint DesignScaled(const QWidget& widget, const QPoint& point) {
  return {DesignScaled(widget, point.x()), DesignScaled(widget, point.y())};
}
inline QSize DesignScaled(const QWidget& widget, const QSize& size) {
  return {DesignScaled(widget, size.width()), DesignScaled(widget, size.height())};
}
inline QRect DesignScaled(const QWidget& widget, const QRect& rect) {
  const QPoint topLeft = DesignScaled(widget, rect.topLeft());
  const QPoint end = DesignScaled(widget, rect.topLeft() + QPoint(rect.width(), rect.height()));
  return {topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y())};
}

// Saves the widget's picture as <build>/screenshots/<name>; its path.
inline QString SaveScreenshot(QWidget& widget, const char* name) {
  QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
  const QString path = QString(HALCYRA_SCREENSHOT_DIR) + "/" + name;
  EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
  return path;
}

// The child of that class and object name; a failed check when there is none.
template <class W>
W* Child(const QObject& parent, const char* name) {
  auto* child = parent.findChild<W*>(name);
  EXPECT_NE(child, nullptr) << name;
  return child;
}

// Every caption the window shows: labels, buttons and boxes, group boxes, tabs.
inline QStringList Captions(const QWidget& window) {
  QStringList texts;
  for (const QLabel* label : window.findChildren<QLabel*>()) texts << label->text();
  for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) texts << button->text();
  for (const QGroupBox* group : window.findChildren<QGroupBox*>()) texts << group->title();
  for (const QTabWidget* pages : window.findChildren<QTabWidget*>())
    for (int i = 0; i < pages->count(); ++i) texts << pages->tabText(i);
  return texts;
}

// The column headers of a tree list (none for no list).
inline QStringList Headers(const QTreeWidget* list) {
  QStringList headers;
  for (int c = 0; list && c < list->columnCount(); ++c) headers << list->headerItem()->text(c);
  return headers;
}

// The first column of a tree list's top-level items.
inline QStringList ItemCaptions(const QTreeWidget* list) {
  QStringList captions;
  for (int i = 0; i < list->topLevelItemCount(); ++i) captions << list->topLevelItem(i)->text(0);
  return captions;
}

// Fixed pitch by the glyphs drawn, whatever the face says of itself: "i",
// "W", "m", "." and " " advance alike.
inline bool IsFixedPitch(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(QString("i"));
  for (const char* glyph : {"W", "m", ".", " "})
    if (metrics.horizontalAdvance(QString(glyph)) != width) return false;
  return width > 0;
}

// Proportional: an "i" narrower than a "W".
inline bool IsProportional(const QFont& font) {
  const QFontMetrics metrics(font);
  return metrics.horizontalAdvance(QString("i")) < metrics.horizontalAdvance(QString("W"));
}
