// A helper of the Qt checks: answers the next message box once it is up (with
// the button given when the box has it, else as OK answers it) and keeps its
// text.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <string>

class TBoxAnswer {
 public:
  explicit TBoxAnswer(QMessageBox::StandardButton answer = QMessageBox::Ok) {
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this, answer] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      Text = box->text().toStdString();
      m_timer.stop();
      if (QAbstractButton* button = box->button(answer)) {
        button->click();
      } else {
        box->accept();
      }
    });
    m_timer.start();
  }
  std::string Text;

 private:
  QTimer m_timer;
};
