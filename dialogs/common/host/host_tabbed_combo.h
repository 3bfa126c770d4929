// A drop-down list whose items hold "first part TAB second part": the box and
// its list draw the second part at one tab stop, the average character width
// plus the width of eleven capital F, measured once from the font.
#pragma once

#include <QComboBox>

class THostTabbedComboBox : public QComboBox {
 public:
  explicit THostTabbedComboBox(QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int m_indent;   // the text starts one average character width in
  int m_tabStop;  // the second part, from the text's start
};
