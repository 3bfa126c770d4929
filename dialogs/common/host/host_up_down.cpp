#include "dialogs/common/host/host_up_down.h"

#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* Arrow(QWidget* parent, Qt::ArrowType type, const char* name) {
  auto* arrow = new QToolButton(parent);
  arrow->setObjectName(name);
  arrow->setArrowType(type);
  arrow->setAutoRepeat(true);
  arrow->setFocusPolicy(Qt::NoFocus);
  arrow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  return arrow;
}

}  // namespace

THostUpDown::THostUpDown(QWidget* parent)
    : QWidget(parent), m_up(Arrow(this, Qt::UpArrow, "up")), m_down(Arrow(this, Qt::DownArrow, "down")) {
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(m_up);
  column->addWidget(m_down);
  connect(m_up, &QToolButton::clicked, this, [this] {
    if (OnStep) OnStep(true);
  });
  connect(m_down, &QToolButton::clicked, this, [this] {
    if (OnStep) OnStep(false);
  });
}

QSize THostUpDown::sizeHint() const {
  // The window's font, not the application's: an edit measured without a
  // parent is as tall as the machine's default face makes it.
  QLineEdit edit;
  edit.setFont(font());
  return {17, edit.sizeHint().height()};
}
