// What the Qt checks of the dialogs share: screenshots of a window under
// <build>/screenshots, and answering the message box a step is about to show.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <string>

// The offscreen platform draws no title bars: the window's title is drawn in
// a strip above its client area, so the picture shows the caption as well.
inline QString SaveWindowGrab(QWidget& window, const char* name) {
  QDir().mkpath(HALCYRA_SCREENSHOT_DIR);
  const QString path = QString(HALCYRA_SCREENSHOT_DIR) + "/" + name;
  const QImage client = window.grab().toImage();
  constexpr int kTitleHeight = 26;
  QImage picture(client.width(), client.height() + kTitleHeight, QImage::Format_ARGB32);
  picture.fill(QColor(0x33, 0x4a, 0x66));
  QPainter painter(&picture);
  painter.setPen(Qt::white);
  painter.drawText(QRect(8, 0, client.width() - 16, kTitleHeight), Qt::AlignVCenter | Qt::AlignLeft, window.windowTitle());
  painter.drawImage(0, kTitleHeight, client);
  painter.end();
  EXPECT_TRUE(picture.save(path)) << path.toStdString();
  return path;
}

// Answers the next message box with the button, once it is the active modal
// window, and keeps its text in *text; gives up after 20 s.
inline void AnswerMessageBox(std::string* text, QMessageBox::StandardButton button) {
  auto* poll = new QTimer;
  int ticks = 0;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, text, button, ticks]() mutable {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr && ++ticks < 2000) return;
    poll->stop();
    poll->deleteLater();
    if (box == nullptr) return;
    *text = box->text().toStdString();
    if (QAbstractButton* answer = box->button(button)) answer->click();
  });
  poll->start();
}
