#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "dialogs/common/host/library_application.h"
#include "dialogs/common/host/library_style_paint.h"

namespace {

constexpr QRgb kWhite = 0xffffffff;

class LibraryStylePaint : public ::testing::Test {
 protected:
  void TearDown() override { SetLibraryStyleSheet(""); }
};

TEST_F(LibraryStylePaint, TheSheetPaintsTheRectangleOnlyPastTheClipAndThePainterIsRestored) {
  SetLibraryStyleSheet("QWidget { background: rgb(1, 2, 3); }");
  QImage image(40, 40, QImage::Format_ARGB32);
  image.fill(kWhite);
  QPainter painter(&image);
  painter.setClipRect(0, 0, 5, 5);
  painter.setPen(Qt::red);
  EXPECT_TRUE(DrawWithLibraryStyle(&painter, QStyle::PE_Widget, QRect(10, 10, 20, 20)));
  EXPECT_TRUE(painter.hasClipping());
  EXPECT_EQ(painter.clipBoundingRect().toRect(), QRect(0, 0, 5, 5));
  EXPECT_EQ(painter.pen().color(), QColor(Qt::red));
  painter.end();
  EXPECT_EQ(image.pixelColor(15, 15), QColor(1, 2, 3)) << "drawn where the clip would have kept it out";
  EXPECT_EQ(image.pixelColor(29, 29), QColor(1, 2, 3));
  EXPECT_EQ(image.pixel(9, 9), kWhite);
  EXPECT_EQ(image.pixel(30, 30), kWhite);
}

TEST_F(LibraryStylePaint, WithoutAPainterNothingIsDrawn) {
  EXPECT_FALSE(DrawWithLibraryStyle(nullptr, QStyle::PE_Widget, QRect(0, 0, 10, 10)));
}

}  // namespace
