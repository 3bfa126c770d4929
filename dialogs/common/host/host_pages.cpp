#include "dialogs/common/host/host_pages.h"

#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStyleOptionTab>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>
#include <vector>

// The rows of tabs: painted with the style's tabs, one row below the other.
class THostTabRows : public QWidget {
 public:
  explicit THostTabRows(QTabWidget* tabs, QWidget* parent) : QWidget(parent), m_tabs(tabs) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    connect(tabs, &QTabWidget::currentChanged, this, [this] { update(); });
  }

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
    if (!m_tabs->isTabEnabled(place.first)) option.state &= ~QStyle::State_Enabled;
    return option;
  }

  QTabWidget* m_tabs;
  bool m_flat = false;
};

THostPages::THostPages(QWidget* parent) : QWidget(parent), m_tabs(new QTabWidget(this)) {
  m_rows = new THostTabRows(m_tabs, this);
  m_tabs->tabBar()->hide();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(m_rows);
  layout->addWidget(m_tabs, 1);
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

QTabWidget* TabsOf(QWidget* pageControl) {
  if (auto* pages = dynamic_cast<THostPages*>(pageControl)) return pages->Tabs();
  return static_cast<QTabWidget*>(pageControl);
}
