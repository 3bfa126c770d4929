// The delegate of a list view's or tree view's items: it opens the in-place
// editor of an item's caption only where the presenter lets the user edit it,
// and hands the accepted text to the presenter instead of the item. The tree
// widget of a tree view hands its internal drags and drops to the presenter.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <string>

class THostWindow;

class THostListDelegate : public QStyledItemDelegate {
 public:
  THostListDelegate(THostWindow& host, std::string list, QObject* parent)
      : QStyledItemDelegate(parent), m_host(host), m_list(std::move(list)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

 private:
  THostWindow& m_host;
  std::string m_list;
};

// A tree view's widget: a drag of a node and its drop on another go to the
// presenter (StartDrag, DropNode); the widget itself moves no item.
class THostTreeWidget : public QTreeWidget {
 public:
  THostTreeWidget(THostWindow& host, std::string tree, QWidget* parent)
      : QTreeWidget(parent), m_host(host), m_tree(std::move(tree)) {}
  // The dragged node is dropped at the position of the viewport with the keys held.
  void DropAt(const QPoint& position, Qt::KeyboardModifiers modifiers);

 protected:
  void startDrag(Qt::DropActions actions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  THostWindow& m_host;
  std::string m_tree;
};
