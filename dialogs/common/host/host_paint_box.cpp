#include "dialogs/common/host/host_paint_box.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "dialogs/common/host/host_support.h"

namespace {

QRect RectOf(const TBounds& b) { return {b.Left, b.Top, b.Width, b.Height}; }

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

void THostPaintBox::Show(const TPaintBoxState& state) {
  if (state.Figures == m_shown.Figures) return;
  m_shown.Figures = state.Figures;
  update();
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
    const int at = m_shown.FigureAt(help->pos().x(), help->pos().y());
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
  const QPoint point = event.position().toPoint();
  if (m_mouse) m_mouse(kind, ButtonOf(event.button()), TCellPoint{-1, -1, point.x(), point.y()}, MouseShiftOf(event));
}

void THostPaintBox::mousePressEvent(QMouseEvent* event) { Report(TEventKind::MouseDown, *event); }

void THostPaintBox::mouseReleaseEvent(QMouseEvent* event) { Report(TEventKind::MouseUp, *event); }
