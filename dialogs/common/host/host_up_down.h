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
  // As tall as an edit in this widget's font.
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 private:
  QToolButton* m_up;
  QToolButton* m_down;
};
