#include "dialogs/common/host/host_paint_box.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <cmath>

#include "dialogs/common/host/host_support.h"

namespace {

Qt::Alignment AlignmentOf(TAlignment alignment) {
  switch (alignment) {
    case TAlignment::Right: return Qt::AlignRight | Qt::AlignVCenter;
    case TAlignment::Center: return Qt::AlignCenter;
    case TAlignment::Left: break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

THostPaintBox::THostPaintBox(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void THostPaintBox::Show(const TPaintBoxState& state, double scale) {
  if (state.Figures == m_shown.Figures && scale == m_scale) return;
  m_shown.Figures = state.Figures;
  m_scale = scale;
  update();
}

QRect THostPaintBox::RectOf(const TBounds& b) const {
  const auto at = [this](int v) { return static_cast<int>(std::lround(v * m_scale)); };
  return QRect(QPoint(at(b.Left), at(b.Top)), QPoint(at(b.Left + b.Width) - 1, at(b.Top + b.Height) - 1));
}

QPoint THostPaintBox::DesignPoint(const QPoint& point) const {
  return {static_cast<int>(std::floor(point.x() / m_scale)), static_cast<int>(std::floor(point.y() / m_scale))};
}

void THostPaintBox::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  for (const TFigure& figure : m_shown.Figures) {
    const QRect rect = RectOf(figure.Bounds);
    if (figure.Kind == TFigureKind::Text) {
      QFont font = painter.font();
      font.setBold(figure.Bold);
      painter.setFont(font);
      painter.setPen(ColourOf(figure.TextColour, this));
      painter.drawText(rect, AlignmentOf(figure.Alignment), ToQt(figure.Text));
      continue;
    }
    const QColor brush = ColourOf(figure.Brush, this);
    if (figure.BrushStyle == TBrushStyle::Solid)
      painter.setBrush(brush);
    else if (figure.BrushStyle == TBrushStyle::DiagCross)
      painter.setBrush(QBrush(brush, Qt::DiagCrossPattern));
    else
      painter.setBrush(Qt::NoBrush);
    // An outline lies inside the bounds, as the figure's own pixels.
    QRect inner = rect;
    if (figure.Pen == TColour::Default) {
      painter.setPen(Qt::NoPen);
    } else {
      painter.setPen(ColourOf(figure.Pen, this));
      inner.adjust(0, 0, -1, -1);
    }
    if (figure.Kind == TFigureKind::Ellipse)
      painter.drawEllipse(inner);
    else
      painter.drawRect(inner);
  }
}

bool THostPaintBox::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const QPoint point = DesignPoint(help->pos());
    const int at = m_shown.FigureAt(point.x(), point.y());
    if (at >= 0 && !m_shown.Figures[static_cast<size_t>(at)].Hint.empty()) {
      const TFigure& figure = m_shown.Figures[static_cast<size_t>(at)];
      QToolTip::showText(help->globalPos(), ToQt(figure.Hint), this, RectOf(figure.Bounds));
    } else {
      QToolTip::hideText();
      event->ignore();
    }
    return true;
  }
  return QWidget::event(event);
}

void THostPaintBox::Report(TEventKind kind, const QMouseEvent& event) {
  const QPoint point = DesignPoint(event.position().toPoint());
  if (m_mouse) m_mouse(kind, ButtonOf(event.button()), TCellPoint{-1, -1, point.x(), point.y()}, MouseShiftOf(event));
}

void THostPaintBox::mousePressEvent(QMouseEvent* event) { Report(TEventKind::MouseDown, *event); }

void THostPaintBox::mouseReleaseEvent(QMouseEvent* event) { Report(TEventKind::MouseUp, *event); }
