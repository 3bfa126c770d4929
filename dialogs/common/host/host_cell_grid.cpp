#include "dialogs/common/host/host_cell_grid.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

#include "dialogs/common/host/host_support.h"

THostCellGrid::THostCellGrid(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void THostCellGrid::Show(const TCellGridState& state) {
  TShown shown;
  shown.Cols = state.ColCount();
  shown.Rows = state.RowCount();
  shown.CellWidth = std::max(1, state.CellWidth);
  shown.CellHeight = std::max(1, state.CellHeight);
  shown.GridLines = state.GridLines;
  shown.Col = state.Col;
  shown.Row = state.Row;
  shown.Colours.reserve(static_cast<size_t>(shown.Cols) * static_cast<size_t>(shown.Rows));
  shown.Hints.reserve(shown.Colours.capacity());
  for (int r = 0; r < shown.Rows; ++r)
    for (int c = 0; c < shown.Cols; ++c) {
      shown.Colours.push_back(state.CellColour(c, r));
      shown.Hints.push_back(state.CellHint(c, r));
    }
  shown.Marks = state.ColumnMarks;
  if (shown == m_shown) return;
  const bool resized = shown.Cols != m_shown.Cols || shown.Rows != m_shown.Rows ||
                       shown.CellWidth != m_shown.CellWidth || shown.CellHeight != m_shown.CellHeight ||
                       shown.Marks != m_shown.Marks;
  m_shown = std::move(shown);
  if (resized) updateGeometry();
  update();
}

int THostCellGrid::MarkHeight() const { return m_shown.Marks.empty() ? 0 : fontMetrics().height() + 2; }

QPoint THostCellGrid::Origin() const {
  int half = 0;
  for (const TCellGridMark& mark : m_shown.Marks)
    half = std::max(half, (fontMetrics().horizontalAdvance(ToQt(mark.Text)) + 1) / 2);
  return {half, MarkHeight()};
}

QSize THostCellGrid::sizeHint() const {
  const QPoint origin = Origin();
  return {2 * origin.x() + m_shown.Cols * m_shown.CellWidth + 1, origin.y() + m_shown.Rows * m_shown.CellHeight + 1};
}

TCellPoint THostCellGrid::CellAt(const QPoint& point) const {
  const QPoint origin = Origin();
  TCellPoint at;
  at.X = point.x() - origin.x();
  at.Y = point.y() - origin.y();
  if (at.X >= 0 && at.X < m_shown.Cols * m_shown.CellWidth) at.Col = at.X / m_shown.CellWidth;
  if (at.Y >= 0 && at.Y < m_shown.Rows * m_shown.CellHeight) at.Row = at.Y / m_shown.CellHeight;
  return at;
}

QRect THostCellGrid::CellRect(int col, int row) const {
  const QPoint origin = Origin();
  const int line = m_shown.GridLines ? 1 : 0;
  return {origin.x() + col * m_shown.CellWidth + line, origin.y() + row * m_shown.CellHeight + line,
          m_shown.CellWidth - line, m_shown.CellHeight - line};
}

QColor THostCellGrid::CellColour(int col, int row) const {
  if (col < 0 || col >= m_shown.Cols || row < 0 || row >= m_shown.Rows) return {};
  const QColor colour = ColourOf(m_shown.Colours[static_cast<size_t>(row * m_shown.Cols + col)], this);
  return colour.isValid() ? colour : palette().color(QPalette::Base);
}

void THostCellGrid::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPoint origin = Origin();
  painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
  for (const TCellGridMark& mark : m_shown.Marks) {
    const int x = origin.x() + mark.Col * m_shown.CellWidth;
    const QString text = ToQt(mark.Text);
    const int width = fontMetrics().horizontalAdvance(text);
    painter.drawText(QRect(x - width / 2, 0, width + 1, origin.y()), Qt::AlignHCenter | Qt::AlignBottom, text);
  }
  for (int r = 0; r < m_shown.Rows; ++r)
    for (int c = 0; c < m_shown.Cols; ++c) painter.fillRect(CellRect(c, r), CellColour(c, r));
  if (m_shown.GridLines) {
    painter.setPen(palette().color(QPalette::Dark));
    const int right = origin.x() + m_shown.Cols * m_shown.CellWidth;
    const int bottom = origin.y() + m_shown.Rows * m_shown.CellHeight;
    for (int c = 0; c <= m_shown.Cols; ++c)
      painter.drawLine(origin.x() + c * m_shown.CellWidth, origin.y(), origin.x() + c * m_shown.CellWidth, bottom);
    for (int r = 0; r <= m_shown.Rows; ++r)
      painter.drawLine(origin.x(), origin.y() + r * m_shown.CellHeight, right, origin.y() + r * m_shown.CellHeight);
  }
  if (hasFocus() && m_shown.Col >= 0 && m_shown.Col < m_shown.Cols && m_shown.Row >= 0 && m_shown.Row < m_shown.Rows) {
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(CellRect(m_shown.Col, m_shown.Row).adjusted(0, 0, -1, -1));
  }
}

bool THostCellGrid::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const TCellPoint at = CellAt(help->pos());
    if (at.Col >= 0 && at.Row >= 0) {
      const std::string& hint = m_shown.Hints[static_cast<size_t>(at.Row * m_shown.Cols + at.Col)];
      if (!hint.empty()) {
        QToolTip::showText(help->globalPos(), ToQt(hint), this, CellRect(at.Col, at.Row));
        return true;
      }
    }
  }
  return QWidget::event(event);
}

void THostCellGrid::Report(TEventKind kind, const QMouseEvent& event) {
  if (m_mouse) m_mouse(kind, ButtonOf(event.button()), CellAt(event.position().toPoint()), MouseShiftOf(event));
}

void THostCellGrid::mousePressEvent(QMouseEvent* event) { Report(TEventKind::MouseDown, *event); }

void THostCellGrid::mouseMoveEvent(QMouseEvent* event) { Report(TEventKind::MouseMove, *event); }

void THostCellGrid::mouseReleaseEvent(QMouseEvent* event) { Report(TEventKind::MouseUp, *event); }

void THostCellGrid::focusInEvent(QFocusEvent* event) {
  update();
  QWidget::focusInEvent(event);
}

void THostCellGrid::focusOutEvent(QFocusEvent* event) {
  update();
  QWidget::focusOutEvent(event);
}

void THostCellGrid::hideEvent(QHideEvent* event) {
  if (QWidget::mouseGrabber() == this) releaseMouse();
  QWidget::hideEvent(event);
}

void THostCellGrid::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange && !isEnabled() && QWidget::mouseGrabber() == this) releaseMouse();
  QWidget::changeEvent(event);
}
