#include "dialogs/common/host/host_pages.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleOptionButton>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "dialogs/common/host/host_support.h"

namespace {

// The page a step from the current one shows (a visible, enabled tab), -1 for
// none; with wrap the steps go round.
int PageAfter(const QTabWidget& tabs, int step, bool wrap) {
  const int count = tabs.count();
  int index = tabs.currentIndex();
  for (int pass = 0; pass < count; ++pass) {
    index += step;
    if (index < 0 || index >= count) {
      if (!wrap) return -1;
      index = (index + count) % count;
    }
    if (index == tabs.currentIndex()) return -1;
    if (tabs.isTabVisible(index) && tabs.isTabEnabled(index)) return index;
  }
  return -1;
}

// Ctrl+Tab the next page, Ctrl+Shift+Tab the one before, round the pages;
// false for any other key.
bool StepPages(QTabWidget& tabs, const QKeyEvent& event) {
  const bool tab = event.key() == Qt::Key_Tab || event.key() == Qt::Key_Backtab;
  if (!tab || !(event.modifiers() & Qt::ControlModifier)) return false;
  const bool back = event.key() == Qt::Key_Backtab || (event.modifiers() & Qt::ShiftModifier);
  const int page = PageAfter(tabs, back ? -1 : 1, true);
  if (page >= 0) tabs.setCurrentIndex(page);
  return true;
}

}  // namespace

// The pages: their tabs take the focus, not the pages around them, so the
// pages are no stop of the Tab key (a focus given to them goes to a shown tab
// bar); Ctrl+Tab and Ctrl+Shift+Tab from a page's control pass over hidden
// and disabled pages.
class THostTabWidget : public QTabWidget {
 public:
  explicit THostTabWidget(QWidget* parent) : QTabWidget(parent) {
    setFocusProxy(nullptr);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!StepPages(*this, *event)) QTabWidget::keyPressEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    QTabWidget::focusInEvent(event);
    if (tabBar()->isVisible()) tabBar()->setFocus(event->reason());
  }
};

QTabWidget* NewTabWidget(QWidget* parent) { return new THostTabWidget(parent); }

// The rows of tabs: painted with the style's tabs, one row below the other.
class THostTabRows : public QWidget {
 public:
  explicit THostTabRows(QTabWidget* tabs, QWidget* parent) : QWidget(parent), m_tabs(tabs) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The focus as a tab bar takes it: by Tab, not by a click.
    setFocusPolicy(Qt::TabFocus);
    connect(tabs, &QTabWidget::currentChanged, this, [this] {
      update();
      TellFocus();
    });
    static const bool accessible = (QAccessible::installFactory(&THostTabRows::Accessible), true);
    (void)accessible;
  }

  QTabWidget* Tabs() const { return m_tabs; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override {
    const auto places = Places(width);
    int bottom = 0;
    for (const auto& [index, rect] : places) bottom = std::max(bottom, rect.bottom() + 1);
    return bottom;
  }
  QSize sizeHint() const override {
    int width = 0;
    for (int i = 0; i < m_tabs->count(); ++i)
      if (m_tabs->isTabVisible(i)) width += TabSize(i).width();
    return {width, heightForWidth(width)};
  }
  QRect TabRect(int index) const {
    for (const auto& [tab, rect] : Places(width()))
      if (tab == index) return rect;
    return {};
  }
  QSize minimumSizeHint() const override {
    int widest = 0;
    for (int i = 0; i < m_tabs->count(); ++i)
      if (m_tabs->isTabVisible(i)) widest = std::max(widest, TabSize(i).width());
    return {widest, heightForWidth(widest)};
  }

  void SetFlatButtons(bool flatButtons) {
    if (flatButtons == m_flat) return;
    m_flat = flatButtons;
    updateGeometry();
    update();
  }
  bool Flat() const { return m_flat; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    const auto places = Places(width());
    if (m_flat) {
      for (const auto& place : places) painter.drawControl(QStyle::CE_PushButton, ButtonOption(place));
      return;
    }
    // The current tab last: it overlaps its neighbours.
    for (bool current : {false, true})
      for (size_t i = 0; i < places.size(); ++i)
        if ((places[i].first == m_tabs->currentIndex()) == current) painter.drawControl(QStyle::CE_TabBarTab, Option(places, i));
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    for (const auto& [index, rect] : Places(width()))
      if (rect.contains(event->position().toPoint()) && m_tabs->isTabEnabled(index)) m_tabs->setCurrentIndex(index);
  }
  // Left and Right step to the neighbouring page, Ctrl+Tab and Ctrl+Shift+Tab
  // round the pages.
  void keyPressEvent(QKeyEvent* event) override {
    if (StepPages(*m_tabs, *event)) return;
    if ((event->key() != Qt::Key_Left && event->key() != Qt::Key_Right) || event->modifiers() != Qt::NoModifier) {
      event->ignore();
      return;
    }
    const int page = PageAfter(*m_tabs, event->key() == Qt::Key_Left ? -1 : 1, false);
    if (page >= 0) m_tabs->setCurrentIndex(page);
  }
  void focusInEvent(QFocusEvent* event) override {
    QWidget::focusInEvent(event);
    update();
    TellFocus();
  }
  void focusOutEvent(QFocusEvent* event) override {
    QWidget::focusOutEvent(event);
    update();
  }

 private:
  QSize TabSize(int index) const {
    QStyleOptionTab option;
    option.initFrom(this);
    option.text = m_tabs->tabText(index);
    option.shape = QTabBar::RoundedNorth;
    // As a tab bar sizes its tabs: the text and the style's spaces around it.
    const QSize text(fontMetrics().horizontalAdvance(option.text) + style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this),
                     fontMetrics().height() + style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this));
    return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, text, this)
        .expandedTo(QSize(0, m_tabs->tabBar()->sizeHint().height()));
  }

  // The visible tabs' indexes and places: rows filled from the left, then
  // widened to the whole width.
  std::vector<std::pair<int, QRect>> Places(int width) const {
    std::vector<std::vector<std::pair<int, QSize>>> rows(1);
    int x = 0;
    for (int i = 0; i < m_tabs->count(); ++i) {
      if (!m_tabs->isTabVisible(i)) continue;
      const QSize size = TabSize(i);
      if (x > 0 && x + size.width() > width) {
        rows.emplace_back();
        x = 0;
      }
      rows.back().emplace_back(i, size);
      x += size.width();
    }
    // The current tab's row lies next to the pages, as the last one.
    const auto current = std::find_if(rows.begin(), rows.end(), [this](const auto& row) {
      return std::any_of(row.begin(), row.end(), [this](const auto& tab) { return tab.first == m_tabs->currentIndex(); });
    });
    if (current != rows.end()) std::rotate(current, current + 1, rows.end());
    std::vector<std::pair<int, QRect>> places;
    int top = 0;
    for (const auto& row : rows) {
      int used = 0, height = 0;
      for (const auto& [index, size] : row) {
        used += size.width();
        height = std::max(height, size.height());
      }
      const int spare = std::max(0, width - used);
      int left = 0;
      for (size_t i = 0; i < row.size(); ++i) {
        const int extra = spare * static_cast<int>(i + 1) / static_cast<int>(row.size()) -
                          spare * static_cast<int>(i) / static_cast<int>(row.size());
        const int tabWidth = row[i].second.width() + extra;
        places.emplace_back(row[i].first, QRect(left, top, tabWidth, height));
        left += tabWidth;
      }
      top += height;
    }
    return places;
  }

  QStyleOptionTab Option(const std::vector<std::pair<int, QRect>>& places, size_t i) const {
    QStyleOptionTab option;
    option.initFrom(this);
    const int index = places[i].first;
    option.rect = places[i].second;
    option.text = m_tabs->tabText(index);
    option.shape = QTabBar::RoundedNorth;
    const bool first = i == 0 || places[i - 1].second.top() != option.rect.top();
    const bool last = i + 1 == places.size() || places[i + 1].second.top() != option.rect.top();
    option.position = first && last ? QStyleOptionTab::OnlyOneTab
                      : first       ? QStyleOptionTab::Beginning
                      : last        ? QStyleOptionTab::End
                                    : QStyleOptionTab::Middle;
    if (index == m_tabs->currentIndex()) option.state |= QStyle::State_Selected;
    if (!m_tabs->isTabEnabled(index)) option.state &= ~QStyle::State_Enabled;
    // The focus frame on the current tab only.
    if (index != m_tabs->currentIndex()) option.state &= ~QStyle::State_HasFocus;
    return option;
  }

  // A tab drawn as a flat button, pressed while its page is shown.
  QStyleOptionButton ButtonOption(const std::pair<int, QRect>& place) const {
    QStyleOptionButton option;
    option.initFrom(this);
    option.rect = place.second.adjusted(1, 1, -1, -1);
    option.text = m_tabs->tabText(place.first);
    option.features = QStyleOptionButton::Flat;
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    if (place.first == m_tabs->currentIndex()) option.state |= QStyle::State_Sunken | QStyle::State_On;
    if (place.first == m_tabs->currentIndex() && hasFocus()) option.state |= QStyle::State_HasFocus;
    if (!m_tabs->isTabEnabled(place.first)) option.state &= ~QStyle::State_Enabled;
    return option;
  }

  // An assistive technology hears that the focus is on the current tab.
  void TellFocus() {
    if (!hasFocus() || !QAccessible::isActive() || m_tabs->currentIndex() < 0) return;
    QAccessibleEvent event(this, QAccessible::Focus);
    event.setChild(m_tabs->currentIndex());
    QAccessible::updateAccessibility(&event);
  }
  static QAccessibleInterface* Accessible(const QString& className, QObject* object);

  QTabWidget* m_tabs;
  bool m_flat = false;
};

namespace {

// One tab of the rows to an assistive technology: a page tab with its
// caption, its place on the screen, selected while its page shows; its press
// shows the page.
class THostTabAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
 public:
  THostTabAccessible(THostTabRows* rows, int index) : m_rows(rows), m_index(index) {}

  bool isValid() const override { return m_rows && m_index < m_rows->Tabs()->count(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return m_rows ? m_rows->window()->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_rows.data()); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text kind) const override {
    if (!isValid()) return {};
    if (kind == QAccessible::Name) return WithoutMnemonic(FromQt(m_rows->Tabs()->tabText(m_index)));
    if (kind == QAccessible::Description) return m_rows->Tabs()->tabToolTip(m_index);
    return {};
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid() || !m_rows->isVisible()) return {};
    const QRect place = m_rows->TabRect(m_index);
    return place.isNull() ? place : QRect(m_rows->mapToGlobal(place.topLeft()), place.size());
  }
  QAccessible::Role role() const override { return QAccessible::PageTab; }
  QAccessible::State state() const override {
    QAccessible::State state;
    if (!isValid()) return state;
    const QTabWidget* tabs = m_rows->Tabs();
    const bool current = tabs->currentIndex() == m_index;
    state.selectable = true;
    state.focusable = true;
    state.selected = current;
    state.focused = current && m_rows->hasFocus();
    state.disabled = !tabs->isTabEnabled(m_index);
    state.invisible = !tabs->isTabVisible(m_index) || !m_rows->isVisible();
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
  }

  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& name) override {
    if (name != pressAction() || !isValid()) return;
    QTabWidget* tabs = m_rows->Tabs();
    if (tabs->isTabVisible(m_index) && tabs->isTabEnabled(m_index)) tabs->setCurrentIndex(m_index);
  }
  QStringList keyBindingsForAction(const QString&) const override { return {}; }

 private:
  QPointer<THostTabRows> m_rows;
  int m_index;
};

// The rows as a page tab list whose children are its tabs, one each page.
class THostTabRowsAccessible : public QAccessibleWidget {
 public:
  explicit THostTabRowsAccessible(THostTabRows* rows) : QAccessibleWidget(rows, QAccessible::PageTabList), m_rows(rows) {}
  ~THostTabRowsAccessible() override {
    for (const auto& [index, id] : m_tabs) QAccessible::deleteAccessibleInterface(id);
  }

  int childCount() const override { return m_rows ? m_rows->Tabs()->count() : 0; }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    if (auto it = m_tabs.find(index); it != m_tabs.end()) return QAccessible::accessibleInterface(it->second);
    auto* tab = new THostTabAccessible(m_rows, index);
    m_tabs[index] = QAccessible::registerAccessibleInterface(tab);
    return tab;
  }
  int indexOfChild(const QAccessibleInterface* tab) const override {
    for (const auto& [index, id] : m_tabs)
      if (QAccessible::accessibleInterface(id) == tab) return index;
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    for (int i = 0; i < childCount(); ++i)
      if (QAccessibleInterface* tab = child(i); tab->rect().contains(x, y)) return tab;
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    return m_rows && m_rows->hasFocus() ? child(m_rows->Tabs()->currentIndex()) : nullptr;
  }

 private:
  THostTabRows* m_rows;
  mutable std::map<int, QAccessible::Id> m_tabs;
};

}  // namespace

QAccessibleInterface* THostTabRows::Accessible(const QString&, QObject* object) {
  auto* rows = dynamic_cast<THostTabRows*>(object);
  return rows ? new THostTabRowsAccessible(rows) : nullptr;
}

THostPages::THostPages(QWidget* parent) : QWidget(parent), m_tabs(new THostTabWidget(this)) {
  m_rows = new THostTabRows(m_tabs, this);
  // The rows take the focus in place of the hidden tab bar.
  m_tabs->tabBar()->hide();
  m_tabs->tabBar()->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_rows);
  layout->addWidget(m_tabs, 1);
}

QWidget* THostPages::TabRows() const { return m_rows; }

void THostPages::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  if (m_rows->isVisible()) m_rows->setFocus(event->reason());
}

QRect THostPages::TabRect(int index) const {
  const QRect rect = m_rows->TabRect(index);
  return rect.isNull() ? rect : rect.translated(m_rows->pos());
}

void THostPages::TabsChanged() {
  m_rows->updateGeometry();
  m_rows->update();
}

void THostPages::ShowTabs(bool shown) {
  if (m_rows->isHidden() != shown) return;
  m_rows->setHidden(!shown);
  m_tabs->setDocumentMode(!shown || m_rows->Flat());
}

void THostPages::SetFlatButtons(bool flatButtons) {
  m_rows->SetFlatButtons(flatButtons);
  m_tabs->setDocumentMode(m_rows->isHidden() || flatButtons);
}

QWidget* TabsFocusWidget(QWidget* pageControl) {
  if (auto* pages = dynamic_cast<THostPages*>(pageControl)) return pages->TabRows();
  if (auto* tabs = qobject_cast<QTabWidget*>(pageControl)) return tabs->tabBar();
  return nullptr;
}

QTabWidget* TabsOf(QWidget* pageControl) {
  if (auto* pages = dynamic_cast<THostPages*>(pageControl)) return pages->Tabs();
  return static_cast<QTabWidget*>(pageControl);
}
