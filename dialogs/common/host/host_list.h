// The delegate of a list view's or tree view's items: it opens the in-place
// editor of an item's caption only where the presenter lets the user edit it,
// and hands the accepted text to the presenter instead of the item. The tree
// widget of a tree view hands its internal drags and drops to the presenter; a
// list view's widget hands over its presses and drags the same way.
#pragma once

#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <string>
#include <vector>

#include "dialogs/common/form_event.h"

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

// A list view's widget. The left button going up over it is the list's Click
// (after the press changed the selection; not the release of a double click).
// With a MouseDown handler its presses go to the
// presenter after the selection followed them (a double click's too, after its
// DoubleClick), and the presenter may let a drag begin: once the held pointer
// passes the drag threshold the drag is the list's own, each move over the
// list goes to DragOver and the release to DragDrop where DragOver took it
// (Escape or a release elsewhere drops nothing). The widget moves no item.
class THostListWidget : public QTreeWidget {
 public:
  THostListWidget(THostWindow& host, std::string list, QWidget* parent)
      : QTreeWidget(parent), m_host(host), m_list(std::move(list)) {}
  bool Dragging() const { return m_dragging; }
  // The columns with AutoSize: each takes the width the others leave, or more
  // where its widest text needs it (the list then scrolls sideways).
  void SetFillingColumns(std::vector<bool> filling);
  void FitFillingColumns();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool HearsPresses() const;
  void Press(const QMouseEvent& event);
  TDragPlace PlaceAt(const QPoint& position) const;
  void DragTo(const QPoint& position);
  // Ends the drag: dropped at the position, or cancelled (none).
  void EndDrag(const QPoint* position);

  THostWindow& m_host;
  std::string m_list;
  bool m_armed = false;     // the presenter lets a drag begin from the press
  bool m_dragging = false;
  bool m_taken = false;     // the last DragOver took the drop
  bool m_doubleClicked = false;  // the button went down for a double click
  QPoint m_pressedAt;
  std::vector<bool> m_filling;
};
