#include "dialogs/common/host/host_shape.h"

#include <QPainter>

#include <algorithm>

void THostShape::Set(TShapeKind shape, const QColor& brush, const QColor& pen) {
  if (shape == m_shape && brush == m_brush && pen == m_pen) return;
  m_shape = shape;
  m_brush = brush;
  m_pen = pen;
  update();
}

void THostShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (m_shape == TShapeKind::TopLine) {
    // Etched: a dark line with a light one below it.
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawLine(0, 0, width() - 1, 0);
    painter.setPen(palette().color(QPalette::Light));
    painter.drawLine(0, 1, width() - 1, 1);
    return;
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(m_pen.isValid() ? m_pen : palette().color(QPalette::WindowText));
  painter.setBrush(m_brush.isValid() ? m_brush : palette().color(QPalette::Window));
  const QRect area = rect().adjusted(0, 0, -1, -1);
  if (m_shape == TShapeKind::Circle) {
    const int side = std::min(area.width(), area.height());
    painter.drawEllipse(QRect(area.left() + (area.width() - side) / 2, area.top() + (area.height() - side) / 2, side, side));
  } else {
    painter.drawRect(area);
  }
}
