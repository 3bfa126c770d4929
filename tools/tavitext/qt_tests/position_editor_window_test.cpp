// The position editor on the generic host: a marker taken with the mouse
// follows it over the monitor picture and stays where the button goes up; a
// tool button's click starts the drag that the next click on the monitor ends.
#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "compat/tests/temp_dir.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "tools/tavitext/edit_position_form.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/tavitext_forms.h"

using namespace tavitext;

namespace {

// A point of the monitor picture in the window: the form's design pixels
// times the window's scale.
QPoint OnMonitor(const QWidget& window, int x, int y) {
  return DesignScaled(window, QPoint(TEditPositionForm::kMonitor.Left + x, TEditPositionForm::kMonitor.Top + y));
}

}  // namespace

TEST(PositionEditorWindow, MarkersFollowTheMouseOverTheMonitorAndStayWhereTheDragEnds) {
  compat::testing::TempDir dir;
  compat::testing::ScopedEnv registry("HALCYRA_REGISTRY", dir / "registry");
  TTaviTextProgram program;
  TEditPositionForm& editor = *program.Context.PositionEditor;
  program.Context.Document.SetDefaultPositions();
  for (int kind = 0; kind < kPositionKinds; ++kind)
    editor.WorkEntries[static_cast<size_t>(kind)].Assign(program.Context.Document.Positions()[static_cast<size_t>(kind)].Entry);
  THostWindow& window = HostWindowOf(editor);
  window.Open();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  SaveScreenshot(window, "tavitext_position_editor.png");
  EXPECT_EQ(window.windowTitle().toStdString(), "Edit position");
  for (const char* label : {"LeftLabel", "CenterLabel", "RightLabel"})
    EXPECT_TRUE(window.findChild<QLabel*>(label)->isVisible()) << label;
  EXPECT_EQ(window.findChild<QRadioButton*>("OutputGroupB")->text().toStdString(), "Output group &B OB)");
  for (const char* button : TEditPositionForm::kButtons)
    EXPECT_TRUE(window.findChild<QToolButton*>(button)->isVisible()) << button;

  // The alarm marker (top line 2) is taken and moved to top line 1, beside the input marker.
  auto* alarm = window.findChild<QLabel*>("AlarmImg");
  ASSERT_NE(alarm, nullptr);
  EXPECT_EQ(alarm->geometry().topLeft(), OnMonitor(window, 24, 34));
  QTest::mousePress(alarm, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
  EXPECT_EQ(QWidget::mouseGrabber(), &window);
  QTest::mouseMove(&window, OnMonitor(window, 100, 50));
  EXPECT_EQ(alarm->geometry().topLeft(), OnMonitor(window, 89, 51));
  EXPECT_EQ(window.findChild<QLabel*>("PositionLabel")->text().toStdString(), "Top3rd; Centered");
  // Beside the input marker: a marker is no place to drop another one.
  QTest::mouseMove(&window, OnMonitor(window, 45, 30));
  QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, OnMonitor(window, 45, 30));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(alarm->geometry().topLeft(), OnMonitor(window, 24 + 19, 17));
  EXPECT_TRUE(editor.MarkerPosition(1).Equals(TEditPositionForm::PositionAt(45, 30)));
  // Moves after the release move nothing.
  QTest::mouseMove(&window, OnMonitor(window, 200, 170));
  EXPECT_EQ(alarm->geometry().topLeft(), OnMonitor(window, 24 + 19, 17));

  // The free text's button: its click shows the marker and starts the drag,
  // the next click on the monitor ends it.
  auto* free = window.findChild<QLabel*>("FreeImg");
  EXPECT_FALSE(free->isVisible());
  const int width = window.width();  // the hidden marker lies inside the form
  EXPECT_NEAR(width, DesignScaled(window, 456), 8);
  QTest::mouseClick(window.findChild<QToolButton*>("FreeButton"), Qt::LeftButton);
  EXPECT_EQ(window.width(), width);
  EXPECT_EQ(QWidget::mouseGrabber(), &window);
  EXPECT_TRUE(free->isVisible());
  EXPECT_LT(free->x(), DesignScaled(window, TEditPositionForm::kMonitor.Left + TEditPositionForm::kMonitor.Width));
  QTest::mouseMove(&window, OnMonitor(window, 200, 50));
  QTest::mouseClick(&window, Qt::LeftButton, Qt::NoModifier, OnMonitor(window, 200, 50));
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(free->geometry().topLeft(), OnMonitor(window, 154, 51));
  EXPECT_TRUE(window.findChild<QToolButton*>("FreeButton")->isChecked());
  SaveScreenshot(window, "tavitext_position_editor_moved.png");
  window.hide();
  editor.EndShow();
}
