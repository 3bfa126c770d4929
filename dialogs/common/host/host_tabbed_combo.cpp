#include "dialogs/common/host/host_tabbed_combo.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace {

struct TTabStop {
  int Indent;  // the text starts one average character width in
  int Stop;    // the second part, from the text's start
};

TTabStop TabStopOf(const QFontMetrics& metrics) {
  return {metrics.averageCharWidth(), metrics.averageCharWidth() + metrics.horizontalAdvance(QStringLiteral("FFFFFFFFFFF"))};
}

void DrawTabbed(QPainter& painter, const QRect& rect, const QString& text, const TTabStop& tab) {
  const int split = text.indexOf(QLatin1Char('\t'));
  const QRect start = rect.adjusted(tab.Indent, 0, 0, 0);
  painter.drawText(start, Qt::AlignLeft | Qt::AlignVCenter, split < 0 ? text : text.left(split));
  if (split >= 0)
    painter.drawText(start.adjusted(tab.Stop, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, text.mid(split + 1));
}

class TTabbedItemDelegate : public QStyledItemDelegate {
 public:
  TTabbedItemDelegate(QObject* parent, TTabStop tab) : QStyledItemDelegate(parent), m_tab(tab) {}

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    painter->save();
    painter->fillRect(option.rect, option.palette.brush(selected ? QPalette::Highlight : QPalette::Base));
    painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    DrawTabbed(*painter, option.rect, index.data(Qt::DisplayRole).toString(), m_tab);
    painter->restore();
  }

 private:
  TTabStop m_tab;
};

}  // namespace

THostTabbedComboBox::THostTabbedComboBox(QWidget* parent) : QComboBox(parent) {
  const TTabStop tab = TabStopOf(fontMetrics());
  m_indent = tab.Indent;
  m_tabStop = tab.Stop;
  view()->setItemDelegate(new TTabbedItemDelegate(this, tab));
}

void THostTabbedComboBox::paintEvent(QPaintEvent* /*event*/) {
  QStylePainter painter(this);
  QStyleOptionComboBox option;
  initStyleOption(&option);
  const QString text = option.currentText;
  option.currentText.clear();
  painter.drawComplexControl(QStyle::CC_ComboBox, option);
  const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  painter.setPen(palette().color(QPalette::ButtonText));
  DrawTabbed(painter, field, text, {m_indent, m_tabStop});
}
