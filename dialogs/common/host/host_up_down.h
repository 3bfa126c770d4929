// The widget of an up-down control: an arrow pair as tall as an edit, each
// arrow repeating while held; it never takes the focus from its edit.
#pragma once

#include <QWidget>

#include <functional>

class QToolButton;

class THostUpDown : public QWidget {
 public:
  explicit THostUpDown(QWidget* parent);
  // Called with true for the up arrow, false for the down arrow.
  std::function<void(bool up)> OnStep;
  QToolButton* UpArrow() const { return m_up; }
  QToolButton* DownArrow() const { return m_down; }
  QSize sizeHint() const override { return m_size; }
  QSize minimumSizeHint() const override { return m_size; }

 private:
  QToolButton* m_up;
  QToolButton* m_down;
  QSize m_size;
};
