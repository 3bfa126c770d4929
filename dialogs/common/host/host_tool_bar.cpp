#include "dialogs/common/host/host_tool_bar.h"

#include <QAction>
#include <QActionEvent>
#include <QFrame>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <set>

namespace {
constexpr int kMargin = 2;   // around the rows
constexpr int kSpacing = 1;  // between two items of a row, and between rows
}  // namespace

THostToolBar::THostToolBar(QWidget* parent) : QWidget(parent) {
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

QAction* THostToolBar::addSeparator() {
  auto* separator = new QAction(this);
  separator->setSeparator(true);
  addAction(separator);
  return separator;
}

void THostToolBar::setToolButtonStyle(Qt::ToolButtonStyle style) {
  if (style == m_style) return;
  m_style = style;
  for (const TItem& item : m_items)
    if (auto* button = qobject_cast<QToolButton*>(item.Widget)) button->setToolButtonStyle(style);
  Relayout();
}

QSize THostToolBar::iconSize() const {
  const int extent = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
  return {extent, extent};
}

QToolButton* THostToolBar::ButtonOf(const QAction* action) const {
  for (const TItem& item : m_items)
    if (item.Action == action) return qobject_cast<QToolButton*>(item.Widget);
  return nullptr;
}

QWidget* THostToolBar::widgetForAction(const QAction* action) const {
  for (const TItem& item : m_items)
    if (item.Action == action) return item.Widget;
  return nullptr;
}

void THostToolBar::actionEvent(QActionEvent* event) {
  QAction* action = event->action();
  switch (event->type()) {
    case QEvent::ActionAdded: {
      QWidget* widget = nullptr;
      if (action->isSeparator()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        widget = line;
      } else {
        auto* button = new QToolButton(this);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setIconSize(iconSize());
        button->setToolButtonStyle(m_style);
        button->setDefaultAction(action);
        widget = button;
      }
      const auto before = std::find_if(m_items.begin(), m_items.end(),
                                       [&](const TItem& item) { return item.Action == event->before(); });
      m_items.insert(before, TItem{action, widget});
      Relayout();
      break;
    }
    case QEvent::ActionRemoved: {
      const auto at =
          std::find_if(m_items.begin(), m_items.end(), [&](const TItem& item) { return item.Action == action; });
      if (at != m_items.end()) {
        delete at->Widget;
        m_items.erase(at);
      }
      Relayout();
      break;
    }
    case QEvent::ActionChanged: Relayout(); break;
    default: break;
  }
  QWidget::actionEvent(event);
}

void THostToolBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Arrange(width(), true);
}

int THostToolBar::Arrange(int width, bool apply) const {
  const int separatorWidth = style()->pixelMetric(QStyle::PM_ToolBarSeparatorExtent, nullptr, this);
  const int right = std::max(width - kMargin, kMargin + 1);
  // The rows of the shown items: the visible buttons, and each separator
  // that stands between two buttons of one row.
  std::vector<std::vector<const TItem*>> rows(1);
  int x = kMargin;
  const TItem* separator = nullptr;
  for (const TItem& item : m_items) {
    if (!item.Action->isVisible()) continue;
    if (item.Action->isSeparator()) {
      if (!rows.back().empty()) separator = &item;
      continue;
    }
    const int buttonWidth = item.Widget->sizeHint().width();
    const int before = separator ? separatorWidth + kSpacing : 0;
    if (!rows.back().empty() && x + before + buttonWidth > right) {
      rows.emplace_back();
      x = kMargin;
      separator = nullptr;
    }
    if (separator) {
      rows.back().push_back(separator);
      x += separatorWidth + kSpacing;
      separator = nullptr;
    }
    rows.back().push_back(&item);
    x += buttonWidth + kSpacing;
  }
  std::set<const QWidget*> shown;
  int y = kMargin;
  for (const auto& row : rows) {
    if (row.empty()) continue;
    int height = 0;
    for (const TItem* item : row)
      if (!item->Action->isSeparator()) height = std::max(height, item->Widget->sizeHint().height());
    if (apply) {
      int left = kMargin;
      for (const TItem* item : row) {
        const int itemWidth = item->Action->isSeparator() ? separatorWidth : item->Widget->sizeHint().width();
        item->Widget->setGeometry(left, y, itemWidth, height);
        shown.insert(item->Widget);
        left += itemWidth + kSpacing;
      }
    }
    y += height + kSpacing;
  }
  if (apply)
    for (const TItem& item : m_items) item.Widget->setVisible(shown.count(item.Widget) != 0);
  return y - kSpacing + kMargin;
}

void THostToolBar::Relayout() {
  Arrange(width(), true);
  updateGeometry();
}

QSize THostToolBar::sizeHint() const {
  // One row as wide as its buttons need.
  int width = 2 * kMargin;
  for (const TItem& item : m_items)
    if (item.Action->isVisible()) width += item.Widget->sizeHint().width() + kSpacing;
  return {width, Arrange(width, false)};
}

QSize THostToolBar::minimumSizeHint() const {
  int widest = 0;
  for (const TItem& item : m_items)
    if (item.Action->isVisible() && !item.Action->isSeparator()) widest = std::max(widest, item.Widget->sizeHint().width());
  return {widest + 2 * kMargin, Arrange(widest + 2 * kMargin, false)};
}

int THostToolBar::heightForWidth(int width) const { return Arrange(width, false); }
