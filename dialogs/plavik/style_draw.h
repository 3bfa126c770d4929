// The style unit's drawing entry; the host paints (library_style_paint.h).
#pragma once

#include <QRect>
#include <QStyle>

#include "dialogs/plavik/style_helper.h"

class QPainter;

namespace Stylehelper {

// Draws the element into the rectangle with the library's style sheet (the
// application's style without one), unclipped; false without a painter or a
// widget application.
STYLEHELPER_API bool DrawElementWorkaround(QPainter* painter, QStyle::PrimitiveElement element, const QRect& rect);

}  // namespace Stylehelper
