// The window's commands from the keyboard: an action's menu item, tool button
// and pop-up entry show its one Qt action, so its short cut answers once, also
// while the menu bar has the focus or its entry is hidden; the menu bar's
// mnemonics open their menus; a label's mnemonic focuses its control and a
// button's clicks it; a window whose commands share a short cut is refused.
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "dialogs/common/host/form_host.h"
#include "dialogs/common/host/host_tool_bar.h"
#include "sample_form.h"

namespace {

// Qt's warnings while it lives, so a check can ask for "Ambiguous shortcut".
class TQtMessages {
 public:
  TQtMessages() { m_former = qInstallMessageHandler(&TQtMessages::Take); }
  ~TQtMessages() {
    qInstallMessageHandler(m_former);
    Lines().clear();
  }
  static QStringList& Lines() {
    static QStringList lines;
    return lines;
  }
  bool Mention(const char* text) const {
    for (const QString& line : Lines())
      if (line.contains(QLatin1String(text))) return true;
    return false;
  }

 private:
  static void Take(QtMsgType, const QMessageLogContext&, const QString& text) { Lines() << text; }
  QtMessageHandler m_former = nullptr;
};

// A form laid out at positions (the main forms of the programs are): a main
// menu, a tool bar and a pop-up menu over two actions, with a hidden menu
// item whose action still answers its keys.
class TCommandForm : public TFormPresenter {
 public:
  TCommandForm() : TFormPresenter("TCommandForm") {
    TFormState& f = Form();
    f.Caption = "Commands";
    f.Layout = TLayout::Absolute;
    f.ClientWidth = 360;
    f.ClientHeight = 240;
    auto action = [&](const char* name, const char* caption, const char* keys) {
      auto& a = f.Add<TActionState>(name);
      a.Caption = caption;
      a.ShortCut = keys;
      a.Hint = caption;
      a.Icon = TStandardIcon::Save;
      On(name, TEventKind::Execute, [this, name](TFormEvent&) { Executed.push_back(name); });
    };
    action("ActSave", "&Save", "Ctrl+S");
    action("ActRemove", "&Remove", "");
    action("ActSecret", "Secret", "Ctrl+Alt+S");
    f.Add<TMainMenuState>("MainMenu");
    f.Add<TMenuItemState>("MenuFile", "MainMenu").Caption = "&File";
    f.Add<TMenuItemState>("ItemSave", "MenuFile").Action = "ActSave";
    // Del removes in the list (its key handler); the menu only names it.
    auto& remove = f.Add<TMenuItemState>("ItemRemove", "MenuFile");
    remove.Action = "ActRemove";
    remove.ShortCut = "Del";
    auto& rename = f.Add<TMenuItemState>("ItemRename", "MenuFile");
    rename.Caption = "Re&name";
    rename.ShortCut = "F2";
    auto& secret = f.Add<TMenuItemState>("ItemSecret", "MenuFile");
    secret.Action = "ActSecret";
    secret.Visible = false;
    f.Add<TMenuItemState>("MenuHelp", "MainMenu").Caption = "&Help";
    f.Add<TMenuItemState>("ItemAbout", "MenuHelp").Caption = "&About";
    auto& bar = f.Add<TToolBarState>("ToolBar");
    bar.Bounds = {0, 0, 360, 30};
    auto& tool = f.Add<TToolButtonState>("ToolSave", "ToolBar");
    tool.Action = "ActSave";
    tool.Hint = "Save the list";
    tool.Icon = TStandardIcon::Open;
    auto& list = f.Add<TListViewState>("List");
    list.Bounds = {8, 40, 340, 190};
    list.PopupMenu = "Popup";
    list.Columns = {{"Name", 150, TAlignment::Left}};
    list.Add().Caption = "One";
    f.Add<TPopupMenuState>("Popup");
    f.Add<TMenuItemState>("PopupSave", "Popup").Action = "ActSave";
    f.Add<TMenuItemState>("PopupRemove", "Popup").Action = "ActRemove";
    f.ActiveControl = "List";
    On("ItemRename", TEventKind::Click, [this](TFormEvent&) { Executed.push_back("ItemRename"); });
  }
  std::vector<std::string> Executed;
};

// The keys go where the user's would: to an open menu, else to the widget
// with the focus.
void Press(THostWindow& window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* target = QApplication::activePopupWidget();
  if (!target) target = QApplication::focusWidget();
  QTest::keyClick(target ? target : &window, key, modifiers);
}

QStringList Texts(const QList<QAction*>& actions) {
  QStringList texts;
  for (QAction* action : actions)
    if (action->isVisible()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

int ActionsWithKeys(const QWidget& window, const QKeySequence& keys) {
  int count = 0;
  for (const QAction* action : window.findChildren<QAction*>())
    if (action->shortcut() == keys) ++count;
  return count;
}

TEST(HostCommands, AnActionsMenuItemToolButtonAndPopUpEntryShowItsOneQtAction) {
  TCommandForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  QAction* save = window.ControlAction("ActSave");
  ASSERT_NE(save, nullptr);
  EXPECT_EQ(window.ControlAction("ItemSave"), save);
  EXPECT_EQ(window.ControlAction("ToolSave"), save);
  EXPECT_EQ(ActionsWithKeys(window, QKeySequence("Ctrl+S")), 1);
  auto* bar = window.findChild<THostToolBar*>("ToolBar");
  ASSERT_NE(bar, nullptr);
  ASSERT_TRUE(bar->actions().contains(save));
  // The tool button shows its own hint and picture over the action's.
  auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(save));
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip(), "Save the list");
  form.Form().Get<TActionState>("ActSave").Enabled = false;
  form.Refresh();
  EXPECT_FALSE(button->isEnabled());
  EXPECT_EQ(button->toolTip(), "Save the list");
  form.Form().Get<TActionState>("ActSave").Enabled = true;
  form.Refresh();
  EXPECT_TRUE(button->isEnabled());

  // The File menu: the hidden item is left out, the item with keys of its own
  // names them after a tab.
  QMenu* file = window.ControlAction("MenuFile")->menu();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Texts(file->actions()), (QStringList{"&Save", "&Remove\tDel", "Re&name"}));
  EXPECT_EQ(window.ControlAction("ItemRemove")->shortcut(), QKeySequence());
  EXPECT_EQ(window.ControlAction("ItemRename")->shortcut(), QKeySequence("F2"));

  // The pop-up menu holds the same Qt actions.
  QList<QAction*> popup;
  QTimer::singleShot(0, [&popup] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    popup = menu->actions();
    menu->close();
  });
  auto* list = window.findChild<QTreeWidget*>("List");
  QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(20, 10), list->viewport()->mapToGlobal(QPoint(20, 10)));
  QApplication::sendEvent(list->viewport(), &request);
  ASSERT_EQ(popup.size(), 2);
  EXPECT_EQ(popup[0], save);
  EXPECT_EQ(popup[1], window.ControlAction("ActRemove"));
  window.done(0);
}

// Alt+F and Alt+H open their menus and Escape closes each; then the short
// cuts answer once each. On an X server the menu bar keeps the keyboard after
// Escape, where a short cut held twice was ambiguous.
void WalkTheMenusByKey(bool menuBarKeepsTheKeyboard) {
  TCommandForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  TQtMessages messages;
  auto* bar = window.findChild<QMenuBar*>("MainMenu");
  ASSERT_NE(bar, nullptr);
  // The menu bar spans the window, also after the form's state was copied.
  form.Refresh();
  EXPECT_EQ(bar->x(), 0);
  EXPECT_EQ(bar->width(), window.width());
  for (auto [key, menu] : {std::pair{Qt::Key_F, "MenuFile"}, std::pair{Qt::Key_H, "MenuHelp"}}) {
    Press(window, key, Qt::AltModifier);
    QMenu* open = window.ControlAction(menu)->menu();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == open; }, 5000)) << menu;
    Press(window, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000)) << menu;
  }
  if (menuBarKeepsTheKeyboard) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bar; }, 5000));
  }
  Press(window, Qt::Key_S, Qt::ControlModifier);
  Press(window, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
  Press(window, Qt::Key_F2);
  EXPECT_EQ(form.Executed, (std::vector<std::string>{"ActSave", "ActSecret", "ItemRename"}));
  // Del is the list's: the menu item only names it.
  Press(window, Qt::Key_Delete);
  EXPECT_EQ(form.Executed.size(), 3u);
  EXPECT_FALSE(messages.Mention("Ambiguous")) << messages.Lines().join("\n").toStdString();
  window.done(0);
}

TEST(HostCommands, MnemonicsOpenTheMenusAndEachShortCutAnswersOnce) { WalkTheMenusByKey(false); }

// Run on an X server (the CTest entry halcyra_dialog_host.x11_host_window).
TEST(HostCommandsX11, MnemonicsOpenTheMenusAndEachShortCutAnswersOnceWhileTheMenuBarHasTheKeyboard) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
  WalkTheMenusByKey(true);
}

// On an X server the menu bar keeps the keyboard after a menu's Escape; the
// next Escape is the bar's (it gives the keyboard back to the control that
// had it), not the form's cancel; the one after that cancels the form.
TEST(HostCommandsX11, TheEscapeThatLeavesTheMenuBarClosesNoDialog) {
  if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
  TCommandForm form;
  auto& close = form.Form().Add<TButtonState>("BT_Close");
  close.Caption = "Close";
  close.ModalResult = ModalResult::Cancel;
  close.Bounds = {270, 200, 75, 25};
  form.Form().CancelButton = "BT_Close";
  THostWindow& window = HostWindowOf(form);
  TModalDeadline deadline(window);
  bool barHadTheKeyboard = false, listHasItBack = false, showing = false;
  QTimer::singleShot(0, &window, [&] {
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto* list = window.findChild<QTreeWidget*>("List");
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 5000));
    Press(window, Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 5000));
    Press(window, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 5000));
    barHadTheKeyboard = QTest::qWaitFor([&] { return qobject_cast<QMenuBar*>(QApplication::focusWidget()); }, 5000);
    Press(window, Qt::Key_Escape);
    listHasItBack = QTest::qWaitFor([&] { return list->hasFocus(); }, 5000);
    showing = window.isVisible() && form.IsShowing();
    Press(window, Qt::Key_Escape);
  });
  EXPECT_EQ(ShowFormModal(form), ModalResult::Cancel);
  EXPECT_TRUE(barHadTheKeyboard);
  EXPECT_TRUE(listHasItBack);
  EXPECT_TRUE(showing) << "the Escape that left the menu bar closed the form";
}

// A label and a button with mnemonics, beside the sample form's "&Name:".
class TMnemonicForm : public TSampleForm {
 public:
  TMnemonicForm() {
    Form().Add<TButtonState>("BT_Apply").Caption = "&Apply";
    Form().Add<TLabelState>("LB_Plain").Caption = "&Plain text";
    On("BT_Apply", TEventKind::Click, [this](TFormEvent&) { Events.push_back("BT_Apply Click"); });
  }
};

TEST(HostCommands, ALabelsMnemonicFocusesItsControlAndAButtonsClicksIt) {
  TMnemonicForm form;
  THostWindow& window = HostWindowOf(form);
  ShowActive(window);
  auto* list = window.findChild<QTreeWidget*>("LV_Items");
  list->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->hasFocus(); }, 5000));
  Press(window, Qt::Key_N, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChild<QLineEdit*>("E_Name")->hasFocus(); }, 5000));
  EXPECT_EQ(form.Form().ActiveControl, "E_Name");
  form.Events.clear();
  Press(window, Qt::Key_A, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return std::count(form.Events.begin(), form.Events.end(), "BT_Apply Click") == 1; }, 5000));
  // A label that stands for no control shows its caption without the mnemonic.
  EXPECT_EQ(window.findChild<QLabel*>("LB_Plain")->text(), "Plain text");
  window.done(0);
}

// Two actions and a menu item, with keys and menu titles as the case gives them.
class TPlantedForm : public TFormPresenter {
 public:
  TPlantedForm(const char* second, bool secondEnabled, const char* help) : TFormPresenter("TPlantedForm") {
    TFormState& f = Form();
    auto& save = f.Add<TActionState>("ActSave");
    save.Caption = "Save";
    save.ShortCut = "Ctrl+S";
    auto& other = f.Add<TActionState>("ActSend");
    other.Caption = "Send";
    other.ShortCut = second;
    other.Enabled = secondEnabled;
    f.Add<TMainMenuState>("MainMenu");
    f.Add<TMenuItemState>("MenuFile", "MainMenu").Caption = "&File";
    auto& item = f.Add<TMenuItemState>("ItemSave", "MenuFile");
    item.Action = "ActSave";
    f.Add<TMenuItemState>("MenuHelp", "MainMenu").Caption = help;
    f.Add<TMenuItemState>("ItemAbout", "MenuHelp").Caption = "About";
  }
};

struct TPlantedCase {
  const char* Name;
  const char* Second;
  bool SecondEnabled;
  const char* Help;
  const char* Problem;  // empty: the window is made
};

void PrintTo(const TPlantedCase& c, std::ostream* out) { *out << c.Name; }

class HostShortCutCheck : public ::testing::TestWithParam<TPlantedCase> {};

TEST_P(HostShortCutCheck, RefusesAWindowWhoseCommandsShareAShortCutNamingBoth) {
  const TPlantedCase& c = GetParam();
  ASSERT_TRUE(THostWindow::ChecksShortCuts());  // the Qt checks turn it on
  TPlantedForm form(c.Second, c.SecondEnabled, c.Help);
  if (*c.Problem == '\0') {
    EXPECT_NO_THROW(HostWindowOf(form));
    return;
  }
  try {
    HostWindowOf(form);
    ADD_FAILURE() << "the window was made";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string(e.what()), c.Problem);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostShortCutCheck,
    ::testing::Values(
        TPlantedCase{"TwoActionsOnCtrlS", "Ctrl+S", true, "&Help",
                     "TPlantedForm: ActSave and ActSend have the short cut Ctrl+S"},
        TPlantedCase{"TheSecondDisabled", "Ctrl+S", false, "&Help", ""},
        TPlantedCase{"OtherKeys", "F9", true, "&Help", ""},
        TPlantedCase{"TwoMenusOnAltF", "F9", true, "&Format",
                     "TPlantedForm: MenuFile and MenuHelp have the short cut Alt+F"}),
    [](const ::testing::TestParamInfo<TPlantedCase>& info) { return std::string(info.param.Name); });

}  // namespace
