// The widget of a paint box: the figures of its state painted in their order,
// a tool tip per figure, and the mouse's presses and releases reported with
// the point. Figures and points are the form's design pixels, drawn times the
// window's design scale.
#pragma once

#include <QWidget>

#include <functional>
#include <vector>

#include "dialogs/common/form_event.h"
#include "dialogs/common/paint_box_state.h"

class THostPaintBox : public QWidget {
 public:
  using TMouseHandler = std::function<void(TEventKind kind, TMouseButton button, TCellPoint at, uint32_t shift)>;

  explicit THostPaintBox(QWidget* parent);
  void SetMouseHandler(TMouseHandler handler) { m_mouse = std::move(handler); }
  // Takes the figures; repaints when they or the scale changed.
  void Show(const TPaintBoxState& state, double scale);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void Report(TEventKind kind, const QMouseEvent& event);
  QRect RectOf(const TBounds& bounds) const;
  QPoint DesignPoint(const QPoint& point) const;

  TPaintBoxState m_shown{""};
  TMouseHandler m_mouse;
  double m_scale = 1.0;
};
