// A helper of TaviText's Qt checks: answers the next message box with OK once
// it is up and keeps its text.
#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>

class TBoxAnswer {
 public:
  TBoxAnswer() {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      Text = box->text().toStdString();
      m_timer.stop();
      box->accept();
    });
    m_timer.start();
  }
  std::string Text;

 private:
  QTimer m_timer;
};
