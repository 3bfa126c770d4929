// The commands of a host window. Each action of the form is one Qt action,
// added to the window, that holds the action's short cut; the menu items,
// tool buttons and pop-up entries of the action show that same Qt action, so a
// short cut exists once in the window and works while its entry is hidden or
// the menu bar has the focus. An entry that looks otherwise than its action
// (its own caption, keys, check or state) or has a click of its own shows a Qt
// action of its own, whose keys the menu only names. A main-menu item without
// an action carries its own short cut.
#include <QApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolButton>

#include <cstdlib>
#include <map>
#include <string_view>

#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/host_tool_bar.h"
#include "dialogs/common/host/host_window.h"

namespace {

// What a command shows and whether it can be used.
struct TCommandLook {
  QString Text;
  QKeySequence Keys;
  QString Hint;
  TStandardIcon Icon = TStandardIcon::None;
  bool Enabled = true;
  bool Visible = true;
  bool Checked = false;
  bool Bold = false;
};

TCommandLook LookOf(const TActionState& action) {
  TCommandLook look;
  look.Text = ToQt(action.Caption);
  look.Keys = ShortCutOf(action.ShortCut);
  look.Hint = ToQt(action.Hint);
  look.Icon = action.Icon;
  look.Enabled = action.Enabled;
  look.Visible = action.Visible;
  look.Checked = action.Checked;
  return look;
}

// An entry's own properties, those it leaves empty taken from its action.
TCommandLook LookOf(const TControlState& entry, const TActionState* action) {
  TCommandLook look;
  std::string shortCut;
  if (entry.Kind == TControlKind::MenuItem) {
    const auto& item = static_cast<const TMenuItemState&>(entry);
    look.Text = ToQt(item.Caption);
    shortCut = item.ShortCut;
    look.Checked = item.Checked;
    look.Bold = item.Default;
  } else if (entry.Kind == TControlKind::ToolButton) {
    const auto& tool = static_cast<const TToolButtonState&>(entry);
    look.Text = ToQt(tool.Caption);
    look.Icon = tool.Icon;
  }
  look.Hint = ToQt(entry.Hint);
  look.Enabled = entry.Enabled;
  look.Visible = entry.Visible;
  if (action) {
    if (look.Text.isEmpty()) look.Text = ToQt(action->Caption);
    if (shortCut.empty()) shortCut = action->ShortCut;
    if (look.Hint.isEmpty()) look.Hint = ToQt(action->Hint);
    if (look.Icon == TStandardIcon::None) look.Icon = action->Icon;
    look.Checked = look.Checked || action->Checked;
    look.Enabled = look.Enabled && action->Enabled;
    look.Visible = look.Visible && action->Visible;
  }
  look.Keys = ShortCutOf(shortCut);
  return look;
}

// The action an entry names, when the form has it.
const TActionState* ActionOf(const TFormState& form, const TControlState& entry) {
  const TControlState* action = nullptr;
  if (entry.Kind == TControlKind::MenuItem)
    action = form.FindControl(static_cast<const TMenuItemState&>(entry).Action);
  else if (entry.Kind == TControlKind::ToolButton)
    action = form.FindControl(static_cast<const TToolButtonState&>(entry).Action);
  return action && action->Kind == TControlKind::Action ? static_cast<const TActionState*>(action) : nullptr;
}

// Copies the look to a Qt action. Keys that the action does not hold
// (registers false) are named after a tab, where a menu shows short cuts.
// The picture last set is remembered in cache.
void ApplyLook(QAction* a, const TCommandLook& look, bool registers, std::vector<std::string>& cache, QWidget* owner) {
  if (!a->isSeparator()) {
    QString text = look.Text;
    if (!registers && !look.Keys.isEmpty()) text += QLatin1Char('\t') + look.Keys.toString(QKeySequence::NativeText);
    Update(a, text, &QAction::text, &QAction::setText);
    Update(a, look.Hint, &QAction::toolTip, &QAction::setToolTip);
    Update(a, registers ? look.Keys : QKeySequence(), &QAction::shortcut, &QAction::setShortcut);
    if (look.Checked && !a->isCheckable()) a->setCheckable(true);
    Update(a, look.Checked, &QAction::isChecked, &QAction::setChecked);
    if (a->font().bold() != look.Bold) {
      QFont font = a->font();
      font.setBold(look.Bold);
      a->setFont(font);
    }
    const std::string code = std::to_string(static_cast<int>(look.Icon));
    if (cache.empty() || cache[0] != code) {
      a->setIcon(IconOf(look.Icon, owner));
      cache = {code};
    }
    // A menu's window carries its title, as window lists and X tools name it.
    if (QMenu* menu = a->menu()) Update(menu, WithoutMnemonic(FromQt(look.Text)), &QWidget::windowTitle, &QWidget::setWindowTitle);
  }
  Update(a, look.Enabled, &QAction::isEnabled, &QAction::setEnabled);
  Update(a, look.Visible, &QAction::isVisible, &QAction::setVisible);
}

QAction* NewSeparator(QObject* parent) {
  auto* separator = new QAction(parent);
  separator->setSeparator(true);
  return separator;
}

// The text a tool button shows for a caption: without its mnemonic and the
// dots of a command that asks more.
QString ToolText(const std::string& caption) {
  QString text = WithoutMnemonic(caption);
  if (text.endsWith(QLatin1String("..."))) text.chop(3);
  return text.trimmed();
}

}  // namespace

void THostWindow::CreateAction(TControlState& control) {
  auto* action = new QAction(this);
  action->setShortcutContext(Qt::WindowShortcut);
  addAction(action);
  const std::string name = control.Name;
  connect(action, &QAction::triggered, this, [this, name] { Input([&] { m_presenter.Execute(name); }); });
  Bind(control, nullptr, action);
}

THostWindow::TBinding& THostWindow::BindEntry(TControlState& entry, QAction* own, QWidget* container) {
  TBinding& b = Bind(entry, nullptr, own);
  b.Own = own;
  b.Container = container;
  if (const TActionState* action = ActionOf(Form(), entry))
    if (const TBinding* shared = Find(action->Name)) b.Shared = shared->Action;
  for (auto& [holder, entries] : m_entryLists)
    if (holder == container) {
      entries.push_back(&b);
      return b;
    }
  m_entryLists.push_back({container, {&b}});
  return b;
}

void THostWindow::BuildMainMenu(QLayout* layout) {
  for (auto& control : Form().Controls()) {
    if (control->Kind != TControlKind::MainMenu || !control->Parent.empty()) continue;
    auto* bar = new QMenuBar(this);
    Bind(*control, bar);
    for (TControlState* item : Form().Children(control->Name)) {
      if (item->Kind != TControlKind::MenuItem) continue;
      auto* menu = new QMenu(bar);
      BindEntry(*item, menu->menuAction(), bar);
      ClickWhenOpening(menu, item->Name);
      BuildMenuItems(menu, item->Name);
    }
    layout->setMenuBar(bar);
    return;
  }
}

void THostWindow::BuildMenuItems(QMenu* menu, const std::string& parent) {
  for (TControlState* child : Form().Children(parent)) {
    if (child->Kind != TControlKind::MenuItem) continue;
    auto& item = static_cast<TMenuItemState&>(*child);
    const std::string name = item.Name;
    if (item.Caption == "-") {
      BindEntry(item, NewSeparator(this), menu);
    } else if (!Form().Children(name).empty()) {
      auto* sub = new QMenu(menu);
      BindEntry(item, sub->menuAction(), menu);
      ClickWhenOpening(sub, name);
      BuildMenuItems(sub, name);
    } else {
      auto* own = new QAction(this);
      connect(own, &QAction::triggered, this, [this, name] { Input([&] { m_presenter.Click(name); }); });
      BindEntry(item, own, menu);
    }
  }
}

QWidget* THostWindow::CreateToolBar(TControlState& control, QWidget* parent) {
  auto* bar = new THostToolBar(parent);
  Bind(control, bar);
  for (TControlState* child : Form().Children(control.Name)) {
    if (child->Kind != TControlKind::ToolButton) continue;
    auto& tool = static_cast<TToolButtonState&>(*child);
    if (tool.Separator) {
      BindEntry(tool, NewSeparator(this), bar);
      continue;
    }
    auto* own = new QAction(this);
    const std::string name = tool.Name;
    connect(own, &QAction::triggered, this, [this, name] { Input([&] { m_presenter.Click(name); }); });
    BindEntry(tool, own, bar);
  }
  return bar;
}

void THostWindow::ClickWhenOpening(QMenu* menu, const std::string& item) {
  connect(menu, &QMenu::aboutToShow, this, [this, item] { Input([&] { m_presenter.Click(item); }); });
}

bool THostWindow::ShowsItsAction(const TControlState& entry, const TActionState& action) const {
  if (m_presenter.HasHandler(entry.Name, TEventKind::Click)) return false;
  // A tool button shows its own picture, hint and caption over the action's.
  if (entry.Kind == TControlKind::ToolButton) return true;
  const TCommandLook own = LookOf(entry, &action);
  const TCommandLook its = LookOf(action);
  return own.Text == its.Text && own.Keys == its.Keys && own.Checked == its.Checked && own.Enabled == its.Enabled &&
         !own.Bold;
}

void THostWindow::PushAction(TBinding& b) {
  const TControlState& c = *b.Control;
  if (c.Kind == TControlKind::Action) {
    ApplyLook(b.Action, LookOf(static_cast<const TActionState&>(c)), true, b.Items, this);
    return;
  }
  const TActionState* action = b.Shared ? ActionOf(Form(), c) : nullptr;
  if (action && ShowsItsAction(c, *action)) {
    b.Action = b.Shared;
    return;
  }
  b.Action = b.Own;
  // Only a main-menu item without an action holds keys of its own.
  const bool registers = !action && c.Kind == TControlKind::MenuItem;
  ApplyLook(b.Own, LookOf(c, action), registers, b.Items, this);
}

void THostWindow::PushEntries() {
  for (auto& [container, entries] : m_entryLists) {
    // A hidden entry's own Qt action stays, hidden; its action's goes.
    QList<QAction*> wanted;
    for (const TBinding* b : entries)
      if (b->Control->Visible || b->Action == b->Own) wanted.push_back(b->Action);
    if (container->actions() == wanted) continue;
    for (QAction* a : container->actions()) container->removeAction(a);
    container->addActions(wanted);
  }
  for (auto& [container, entries] : m_entryLists)
    for (TBinding* b : entries)
      if (b->Control->Kind == TControlKind::ToolButton && b->Action == b->Shared && b->Control->Visible) PushToolButton(*b);
}

void THostWindow::PushToolButton(TBinding& b) {
  auto* bar = static_cast<THostToolBar*>(b.Container);
  QToolButton* button = bar->ButtonOf(b.Action);
  if (!button) return;
  // The button takes its action's look whenever the action changes; what the
  // tool button gives itself goes over it again.
  const auto& tool = static_cast<const TToolButtonState&>(*b.Control);
  Update(button, tool.Caption.empty() ? b.Action->iconText() : ToolText(tool.Caption), &QToolButton::text,
         &QToolButton::setText);
  Update(button, tool.Hint.empty() ? b.Action->toolTip() : ToQt(tool.Hint), &QToolButton::toolTip,
         &QToolButton::setToolTip);
  const bool enabled = tool.Enabled && b.Action->isEnabled();
  if (button->testAttribute(Qt::WA_ForceDisabled) == enabled) button->setEnabled(enabled);
  const TActionState* action = ActionOf(Form(), tool);
  if (tool.Icon == TStandardIcon::None || (action && action->Icon == tool.Icon)) {
    b.ToolIcon = QIcon();
    if (button->icon().cacheKey() != b.Action->icon().cacheKey()) button->setIcon(b.Action->icon());
    return;
  }
  if (b.ToolIcon.isNull() || b.ToolIconKind != tool.Icon) {
    b.ToolIcon = IconOf(tool.Icon, this);
    b.ToolIconKind = tool.Icon;
  }
  if (button->icon().cacheKey() != b.ToolIcon.cacheKey()) button->setIcon(b.ToolIcon);
}

void THostWindow::FillPopup(QMenu* menu, const std::string& parent) {
  for (TControlState* child : Form().Children(parent)) {
    if (child->Kind != TControlKind::MenuItem || !child->Visible) continue;
    auto& item = static_cast<TMenuItemState&>(*child);
    const std::string name = item.Name;
    const TActionState* action = ActionOf(Form(), item);
    std::vector<std::string> cache;
    if (item.Caption == "-") {
      menu->addSeparator();
    } else if (!Form().Children(name).empty()) {
      QMenu* sub = menu->addMenu(QString());
      sub->setObjectName(ToQt(name));
      FillPopup(sub, name);
      ApplyLook(sub->menuAction(), LookOf(item, action), false, cache, this);
    } else if (const TBinding* shared = action ? Find(action->Name) : nullptr; shared && ShowsItsAction(item, *action)) {
      menu->addAction(shared->Action);
    } else {
      QAction* own = menu->addAction(QString());
      own->setObjectName(ToQt(name));
      connect(own, &QAction::triggered, this, [this, name] { Input([&] { m_presenter.Click(name); }); });
      ApplyLook(own, LookOf(item, action), false, cache, this);
    }
  }
}

void THostWindow::ShowPopup(const std::string& name, const QPoint& globalPosition) {
  QMenu menu(this);
  menu.setObjectName(ToQt(name));
  FillPopup(&menu, name);
  if (menu.isEmpty()) return;
  PushAll();
  menu.exec(globalPosition);
}

bool THostWindow::ChecksShortCuts() {
#ifndef NDEBUG
  return true;
#else
  const char* check = std::getenv("HALCYRA_CHECK_SHORTCUTS");
  return check && *check && std::string_view(check) != "0";
#endif
}

std::string THostWindow::AmbiguousShortCuts() const {
  // The keys of every command the window would answer now, with its name.
  std::vector<std::pair<QKeySequence, std::string>> commands;
  for (const auto& b : m_bindings) {
    const TControlState& c = *b->Control;
    const bool own = c.Kind == TControlKind::MenuItem && b->Action == b->Own;
    if ((c.Kind == TControlKind::Action || own) && b->Action && b->Action->isEnabled() && b->Action->isVisible() &&
        !b->Action->shortcut().isEmpty())
      commands.emplace_back(b->Action->shortcut(), c.Name);
    // The menu bar opens its menus by their mnemonics.
    if (c.Kind == TControlKind::MenuItem && b->Container && qobject_cast<QMenuBar*>(b->Container) && c.Visible &&
        b->Action->isEnabled()) {
      const QKeySequence mnemonic = QKeySequence::mnemonic(b->Action->text());
      if (!mnemonic.isEmpty()) commands.emplace_back(mnemonic, c.Name);
    }
  }
  std::string problems;
  std::map<QString, std::string> first;
  for (const auto& [keys, name] : commands) {
    const QString text = keys.toString(QKeySequence::PortableText);
    auto [it, added] = first.emplace(text, name);
    if (added) continue;
    if (!problems.empty()) problems += "; ";
    problems += it->second + " and " + name + " have the short cut " + FromQt(text);
  }
  return problems.empty() ? problems : Form().Name() + ": " + problems;
}
