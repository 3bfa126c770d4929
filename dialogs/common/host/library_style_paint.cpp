#include "dialogs/common/host/library_style_paint.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>
#include <QWidget>

#include "dialogs/common/host/library_application.h"

bool DrawWithLibraryStyle(QPainter* painter, QStyle::PrimitiveElement element, const QRect& rect) {
  if (painter == nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return false;
  // A widget that carries the sheet gives the style that draws by it.
  QWidget styled;
  styled.setStyleSheet(QString::fromStdString(LibraryStyleSheet()));
  styled.ensurePolished();
  QStyleOption option;
  option.initFrom(&styled);
  option.rect = rect;
  painter->save();
  painter->setClipping(false);
  styled.style()->drawPrimitive(element, &option, painter, &styled);
  painter->restore();
  return true;
}
