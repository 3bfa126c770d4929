// Painting with the library's style sheet (library_application.h) on a
// painter that a program hands to a dialog library.
#pragma once

#include <QRect>
#include <QStyle>

class QPainter;

// Draws the element into the rectangle with the style of the library's
// windows (its style sheet over the application's style; the application's
// style without one), unclipped, and restores the painter's state; false
// without a painter or a widget application.
bool DrawWithLibraryStyle(QPainter* painter, QStyle::PrimitiveElement element, const QRect& rect);
