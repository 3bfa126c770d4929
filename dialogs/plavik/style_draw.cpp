/*
 * Exports the style unit's drawing call as a plain forward to the host's painting, keeping no
 * state.
 */
#include "dialogs/plavik/style_draw.h"

#include "dialogs/common/host/library_style_paint.h"

namespace Stylehelper {

bool DrawElementWorkaround(QPainter* painter, QStyle::PrimitiveElement element, const QRect& rect) {
  return DrawWithLibraryStyle(painter, element, rect);
}

}  // namespace Stylehelper
