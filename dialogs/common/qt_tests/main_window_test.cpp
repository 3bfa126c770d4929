// A program's main window on the host: a normal top-level window with its
// start size, a page control of fixed height above a log that takes the
// room, and tool tips that stay up as long as the form says.
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>

#include <set>
#include <QTest>

#include <gtest/gtest.h>

#include "dialogs/common/host/host_pages.h"
#include "dialogs/common/host/host_window.h"
#include "dialogs/common/qt_test_main/widget_checks.h"
#include "sample_form.h"

namespace {

// Most checks here share this form. Its sizes are design pixels, so a test compares them with the
// widgets through DesignScaled and not directly.
class TMainForm : public TFormPresenter {
 public:
  TMainForm() : TFormPresenter("TMainForm") {
    TFormState& f = Form();
    f.Caption = "Main";
    f.MainWindow = true;
    f.Border = TBorderStyle::Sizeable;
    f.ClientWidth = 400;
    f.ClientHeight = 300;
    // The outer size becomes the window's start size, 420 by 330, while the client size above
    // becomes its minimum, 400 by 300.
    f.Width = 420;
    f.Height = 330;
    // Milliseconds: the host hands this value to the tool tip duration of both hinted controls.
    f.HintHidePause = 20000;
    auto& pages = f.Add<TPageControlState>("PG_Pages");
    pages.Bounds.Height = 150;
    pages.FixedHeight = true;
    f.Add<TTabSheetState>("TabSheet1", "PG_Pages").Caption = "First";
    f.Add<TEditState>("Ed_Name", "TabSheet1").Hint = "A name";
    f.Add<TMemoState>("Memo_Log").Hint = "The log";
  }
};

// A page control whose eight tabs (one hidden, one disabled) wrap into rows.
class TPagesForm : public TFormPresenter {
 public:
  TPagesForm() : TFormPresenter("TPagesForm") {
    TFormState& f = Form();
    f.Caption = "Pages";
    f.ClientWidth = 420;
    f.ClientHeight = 200;
    auto& rows = f.Add<TPageControlState>("PG_Rows");
    rows.MultiLine = true;
    // The order fixes the page numbers the tests use: Server is 0, Global options 4, DB viewer 5,
    // Hidden 6 and Disabled 7. Moving a caption breaks them.
    for (const char* caption : {"Server", "Video/DigIO", "Q-MakroPlayer", "Illuminators", "Global options",
                                "DB viewer", "Hidden", "Disabled"}) {
      // The caption becomes part of the control names, so the third page's label is found as
      // "Lab_Q-MakroPlayer".
      auto& sheet = f.Add<TTabSheetState>(std::string("Sheet_") + caption, "PG_Rows");
      sheet.Caption = caption;
      f.Add<TLabelState>(std::string("Lab_") + caption, sheet.Name).Caption = caption;
    }
    // A hidden sheet keeps its number, so Disabled stays page 7 and TabRect(6) can still be asked
    // for.
    f.Get<TTabSheetState>("Sheet_Hidden").Visible = false;
    f.Get<TTabSheetState>("Sheet_Disabled").Enabled = false;
    // The handler reads the page from the form's state, not from the event, so the host must have
    // stored the new page before it raises Change.
    On("PG_Rows", TEventKind::Change,
       [this](TFormEvent&) { Pages.push_back(Form().Get<TPageControlState>("PG_Rows").ActivePage); });
  }
  std::vector<int> Pages;
};

TEST(HostMainWindow, IsATopLevelWindowOfItsStartSizeWithMinimiseAndMaximise) {
  TMainForm form;
  THostWindow& window = HostWindowOf(form);
  const Qt::WindowFlags flags = window.windowFlags();
  // Qt::Dialog contains the bit of Qt::Window, so testing that bit alone would accept a dialog as
  // well; the whole type has to be compared.
  EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(window.isSizeGripEnabled());
  ShowActive(window);
  EXPECT_EQ(window.size(), DesignScaled(window, QSize(420, 330)));
  EXPECT_EQ(window.minimumSize(), DesignScaled(window, QSize(400, 300)));
  TSampleForm dialog;
  EXPECT_EQ(HostWindowOf(dialog).windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
  window.done(0);
}

TEST(HostMainWindow, APageControlOfFixedHeightLeavesTheRoomToTheLog) {
  TMainForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  QWidget* pages = window.ControlWidget("PG_Pages");
  QWidget* log = window.ControlWidget("Memo_Log");
  ASSERT_TRUE(pages && log);
  EXPECT_EQ(pages->height(), DesignScaled(window, 150));
  // Taken before the resize, as the log's growth is measured against it.
  const int logHeight = log->height();
  window.resize(window.width() + 180, window.height() + 200);
  QTest::qWait(0);
  // The layout follows the resize through events, so the test polls for up to five seconds. The
  // log has to gain at least the 200 pixels added, which leaves nothing for the page control.
  ASSERT_TRUE(QTest::qWaitFor([&] { return log->height() >= logHeight + 200; }, 5000)) << log->height();
  EXPECT_EQ(pages->height(), DesignScaled(window, 150));
  // At scale 1 the window is now 420 + 180 = 600 wide; the bound of 550 leaves room for margins
  // and still shows that the page control grew in width.
  EXPECT_GT(pages->width(), 550);
  window.done(0);
}

TEST(HostMainWindow, ALogMemoTakesTheFixedPitchFontBothScrollBarsAndNoWrap) {
  TMainForm form;
  auto& memo = form.Form().Get<TMemoState>("Memo_Log");
  memo.FixedPitch = true;
  memo.ScrollBars = TScrollBars::Both;
  memo.WordWrap = false;
  // A second memo with default settings serves as the counterpart: it shows that font, scroll bars
  // and wrapping come from the three settings above and not from the host's general look.
  form.Form().Add<TMemoState>("Memo_Plain");
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* log = qobject_cast<QPlainTextEdit*>(window.ControlWidget("Memo_Log"));
  auto* plain = qobject_cast<QPlainTextEdit*>(window.ControlWidget("Memo_Plain"));
  ASSERT_TRUE(log && plain);
  // Every character of the log one width, the plain memo's "i" narrower than its "W".
  EXPECT_TRUE(IsFixedPitch(log->font())) << QFontInfo(log->font()).family().toStdString();
  EXPECT_TRUE(IsProportional(plain->font())) << QFontInfo(plain->font()).family().toStdString();
  EXPECT_EQ(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  EXPECT_EQ(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  // The log is empty, so the bar is visible only because of its policy.
  EXPECT_TRUE(log->horizontalScrollBar()->isVisible());
  EXPECT_EQ(log->lineWrapMode(), QPlainTextEdit::NoWrap);
  EXPECT_EQ(plain->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(plain->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  memo.FixedPitch = false;
  // Changing the state alone does not touch the widget; Refresh carries it over, also for a window
  // already on screen.
  form.Refresh();
  EXPECT_TRUE(IsProportional(log->font()));
  window.done(0);
}

// The check above fires on a proportional face planted in the log (the
// project's machines have DejaVu Sans).
TEST(HostMainWindow, TheFixedPitchCheckFiresOnAPlantedProportionalFace) {
  // Without the family Qt would put another font in its place, and the result would say nothing
  // about the check.
  if (!QFontDatabase::hasFamily("DejaVu Sans")) GTEST_SKIP() << "DejaVu Sans is not in this font set";
  TMainForm form;
  form.Form().Get<TMemoState>("Memo_Log").FixedPitch = true;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* log = qobject_cast<QPlainTextEdit*>(window.ControlWidget("Memo_Log"));
  ASSERT_NE(log, nullptr);
  // Set on the widget behind the form's back: the state still says FixedPitch, so only the font
  // itself can make the check fire.
  log->setFont(QFont("DejaVu Sans"));
  EXPECT_FALSE(IsFixedPitch(log->font()));
  EXPECT_TRUE(IsProportional(log->font()));
  window.done(0);
}

TEST(HostMainWindow, ToolTipsStayTheFormsTimeAndEscapeDoesNotCloseIt) {
  TMainForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  EXPECT_EQ(window.ControlWidget("Ed_Name")->toolTipDuration(), 20000);
  EXPECT_EQ(window.ControlWidget("Memo_Log")->toolTipDuration(), 20000);
  EXPECT_EQ(window.ControlWidget("Ed_Name")->toolTip(), "A name");
  TSampleForm dialog;
  EXPECT_EQ(HostWindowOf(dialog).ControlWidget("E_Name")->toolTipDuration(), -1);  // the style's time
  QWidget* log = window.ControlWidget("Memo_Log");
  log->setFocus();
  // A Qt dialog rejects itself on Escape by default. The main window has to stay, both as a widget
  // and in the form's own account of being shown.
  QTest::keyClick(log, Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(form.IsShowing());
  window.done(0);
}

TEST(HostMainWindow, TabsOfAMultiLinePageControlWrapIntoRowsAndSelectTheirPages) {
  TPagesForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  // Two widgets stand for one control: the frame, which places the tab rows, and inside it the tab
  // widget with the pages, which carries the control's name.
  auto* frame = dynamic_cast<THostPages*>(window.ControlWidget("PG_Rows"));
  auto* tabs = window.findChild<QTabWidget*>("PG_Rows");
  ASSERT_TRUE(frame && tabs);
  ASSERT_EQ(frame->Tabs(), tabs);
  // The frame shows the rows itself, so the tab widget's own single-line bar must stay hidden or
  // the tabs would appear twice.
  EXPECT_FALSE(tabs->tabBar()->isVisible());
  SaveScreenshot(*frame, "multi_line_pages.png");

  // Seven visible tabs take two rows in a window of 420 pixels; they do not
  // overlap, lie above the pages and fill the width; the hidden one has none.
  auto places = [&] {
    // The rectangles are in the frame's coordinates, like the tab widget's geometry and the points
    // given to childAt below.
    std::vector<QRect> rects;
    for (int i = 0; i < 8; ++i) rects.push_back(frame->TabRect(i));
    return rects;
  };
  std::vector<QRect> rects = places();
  EXPECT_TRUE(rects[6].isNull());
  // The set drops equal values and sorts the rest, so its size is the number of rows and its last
  // element is the top of the lowest row.
  std::set<int> tops;
  for (int i = 0; i < 8; ++i) {
    if (i == 6) continue;
    SCOPED_TRACE(i);
    EXPECT_FALSE(rects[i].isEmpty());
    EXPECT_GE(rects[i].left(), 0);
    // QRect::right() is the last column inside the rectangle, so a tab that ends at the frame's
    // edge gives width - 1.
    EXPECT_LE(rects[i].right(), frame->width() - 1);
    EXPECT_LE(rects[i].bottom(), tabs->geometry().top());
    tops.insert(rects[i].top());
    // Comparing with the earlier tabs only is enough to test each pair once.
    for (int j = 0; j < i; ++j) {
      if (j == 6) continue;
      EXPECT_FALSE(rects[i].intersects(rects[j])) << j;
    }
  }
  EXPECT_EQ(tops.size(), 2u);
  // The current tab's row is the one next to the pages.
  EXPECT_EQ(rects[0].top(), *tops.rbegin());

  // A click on a tab shows its page and moves its row down; the disabled tab does nothing.
  for (int page : {5, 1, 4, 0, 7}) {
    SCOPED_TRACE(page);
    const int before = form.Form().Get<TPageControlState>("PG_Rows").ActivePage;
    // Asked for again in each round, since the click before may have moved the tabs to another
    // row.
    const QPoint at = frame->TabRect(page).center();
    QWidget* rows = frame->childAt(at);
    ASSERT_NE(rows, nullptr);
    // mouseClick takes a point in the coordinates of the widget it clicks, so the frame's point is
    // mapped to the rows.
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, rows->mapFrom(frame, at));
    // Page 7 comes last, after page 0, so there the expected page is 0 again.
    const int expected = page == 7 ? before : page;
    EXPECT_EQ(form.Form().Get<TPageControlState>("PG_Rows").ActivePage, expected);
    EXPECT_EQ(tabs->currentIndex(), expected);
    // The tops measured at the start still hold: the rows swap their tabs, but their places stay.
    EXPECT_EQ(frame->TabRect(expected).top(), *tops.rbegin());
  }
  EXPECT_EQ(form.Pages, (std::vector<int>{5, 1, 4, 0}));
  // The presenter's page and a page it shows again reach the rows.
  form.Form().Get<TPageControlState>("PG_Rows").ActivePage = 2;
  form.Form().Get<TTabSheetState>("Sheet_Hidden").Visible = true;
  form.Refresh();
  EXPECT_EQ(tabs->currentIndex(), 2);
  EXPECT_TRUE(window.ControlWidget("Lab_Q-MakroPlayer")->isVisible());
  EXPECT_FALSE(frame->TabRect(6).isNull());
  // A notebook: neither the rows nor the tab widget's own bar.
  QWidget* rows = frame->childAt(frame->TabRect(0).center());
  // Fetched while the tabs are shown, because childAt passes over hidden widgets; the pointer is
  // then used to watch the rows vanish and return.
  ASSERT_NE(rows, nullptr);
  form.Form().Get<TPageControlState>("PG_Rows").ShowTabs = false;
  form.Refresh();
  EXPECT_FALSE(rows->isVisible());
  EXPECT_FALSE(tabs->tabBar()->isVisible());
  form.Form().Get<TPageControlState>("PG_Rows").ShowTabs = true;
  form.Refresh();
  EXPECT_TRUE(rows->isVisible());
  EXPECT_FALSE(tabs->tabBar()->isVisible());
  window.done(0);
}

TEST(HostMainWindow, FlatButtonTabsWrapIntoRowsOverPagesWithoutAFrame) {
  TPagesForm form;
  // Set before the window is made, so this covers building in the flat style; the end of the test
  // covers the change at run time.
  form.Form().Get<TPageControlState>("PG_Rows").Style = TTabStyle::FlatButtons;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* frame = dynamic_cast<THostPages*>(window.ControlWidget("PG_Rows"));
  auto* tabs = window.findChild<QTabWidget*>("PG_Rows");
  ASSERT_TRUE(frame && tabs);
  // Document mode is how QTabWidget leaves out the frame round its pages.
  EXPECT_TRUE(tabs->documentMode());
  EXPECT_FALSE(tabs->tabBar()->isVisible());
  std::set<int> tops;
  for (int i = 0; i < 8; ++i)
    if (i != 6) tops.insert(frame->TabRect(i).top());
  EXPECT_EQ(tops.size(), 2u);
  SaveScreenshot(*frame, "flat_button_pages.png");
  const QPoint at = frame->TabRect(4).center();
  QWidget* rows = frame->childAt(at);
  ASSERT_NE(rows, nullptr);
  QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, rows->mapFrom(frame, at));
  EXPECT_EQ(form.Form().Get<TPageControlState>("PG_Rows").ActivePage, 4);
  // Back to the style's tabs: the pages take their frame again.
  form.Form().Get<TPageControlState>("PG_Rows").Style = TTabStyle::Tabs;
  form.Refresh();
  EXPECT_FALSE(tabs->documentMode());
  window.done(0);
}

}  // namespace
