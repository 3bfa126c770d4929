// The widget of a shape control: a rectangle or circle in a brush colour, as
// the tools' connection lamps.
#pragma once

#include <QColor>
#include <QWidget>

#include "dialogs/common/basic_controls.h"

class THostShape : public QWidget {
 public:
  explicit THostShape(QWidget* parent) : QWidget(parent) {}
  void Set(TShapeKind shape, const QColor& brush, const QColor& pen);
  TShapeKind Shape() const { return m_shape; }
  QColor Brush() const { return m_brush; }
  QSize sizeHint() const override { return {16, 16}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TShapeKind m_shape = TShapeKind::Rectangle;
  QColor m_brush = Qt::white;
  QColor m_pen = Qt::black;
};
