#include "dialogs/common/host/host_list.h"

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QTimer>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <utility>

#include "dialogs/common/tree_view_state.h"

#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/host_window.h"

namespace {

TTreeNode* NodeOfItem(const QTreeWidgetItem* item) {
  return item ? reinterpret_cast<TTreeNode*>(item->data(0, kNodeRole).value<quintptr>()) : nullptr;
}

QTreeWidgetItem* ItemOfNode(QTreeWidgetItem* parent, const TTreeNode* node) {
  for (int i = 0; i < parent->childCount(); ++i) {
    QTreeWidgetItem* item = parent->child(i);
    if (NodeOfItem(item) == node) return item;
    if (QTreeWidgetItem* found = ItemOfNode(item, node)) return found;
  }
  return nullptr;
}

}  // namespace

QWidget* THostListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  if (index.column() != 0) return nullptr;
  const bool allowed = m_host.Form().FindControl(m_list)->Kind == TControlKind::TreeView
                           ? m_host.TreeEditorOpening(m_list, reinterpret_cast<TTreeNode*>(
                                                                  index.data(kNodeRole).value<quintptr>()))
                           : m_host.ListEditorOpening(m_list, index.row());
  if (!allowed) return nullptr;
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  m_host.ListEditorOpened(m_list, editor);
  return editor;
}

void THostListDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
  // The presenter decides what the caption becomes.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) m_host.ListEditorAccepted(m_list, editor, line->text());
}

void THostListDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  m_host.ListEditorClosed(m_list, editor);
  QStyledItemDelegate::destroyEditor(editor, index);
}

bool THostWindow::ListEditorOpening(const std::string& list, int index) {
  const auto& state = Form().Get<TListViewState>(list);
  if (state.ReadOnly) return false;
  // The presenter started the editing itself.
  if (state.Editing() && state.IndexOf(state.Editing()) == index) return true;
  if (m_pushing) return false;
  bool allowed = false;
  Input([&] { allowed = m_presenter.EditCaption(list, index); });
  return allowed;
}

void THostWindow::ListEditorOpened(const std::string& list, QWidget* editor) { m_listEditors[list] = {editor, false, {}}; }

void THostWindow::ListEditorAccepted(const std::string& list, QWidget* editor, const QString& text) {
  auto it = m_listEditors.find(list);
  if (it == m_listEditors.end() || it->second.Editor != editor) return;
  it->second.Accepted = true;
  it->second.Text = text;
}

void THostWindow::ListEditorClosed(const std::string& list, QWidget* editor) {
  auto it = m_listEditors.find(list);
  if (it == m_listEditors.end() || it->second.Editor != editor) return;
  const bool accepted = it->second.Accepted;
  const std::string text = FromQt(it->second.Text);
  m_listEditors.erase(it);
  // After the view has let the editor go: the presenter may show a box.
  const bool tree = Form().FindControl(list)->Kind == TControlKind::TreeView;
  QTimer::singleShot(0, this, [this, list, accepted, text, tree] {
    Input([&] {
      if (tree && accepted)
        m_presenter.EndEditNode(list, text);
      else if (tree)
        m_presenter.CancelEditNode(list);
      else if (accepted)
        m_presenter.EndEditCaption(list, text);
      else
        m_presenter.CancelEditCaption(list);
    });
  });
}

bool THostWindow::TreeEditorOpening(const std::string& tree, TTreeNode* node) {
  const auto& state = Form().Get<TTreeViewState>(tree);
  if (state.ReadOnly || !node) return false;
  // The presenter started the editing itself.
  if (state.Editing() == node) return true;
  if (m_pushing) return false;
  bool allowed = false;
  Input([&] { allowed = m_presenter.EditNode(tree, *node); });
  return allowed;
}

void THostWindow::OpenTreeEditor(TBinding& b) {
  auto& state = static_cast<TTreeViewState&>(*b.Control);
  const TTreeNode* request = state.EditRequest();
  if (!request) return;
  state.ClearEditRequest();
  auto* tree = static_cast<QTreeWidget*>(b.Widget);
  if (QTreeWidgetItem* item = ItemOfNode(tree->invisibleRootItem(), request)) {
    tree->scrollToItem(item);
    tree->editItem(item, 0);
  }
  auto it = m_listEditors.find(state.Name);
  if (it != m_listEditors.end() && it->second.Editor) return;
  const std::string name = state.Name;
  QTimer::singleShot(0, this, [this, name] { Input([&] { m_presenter.CancelEditNode(name); }); });
}

void THostTreeWidget::startDrag(Qt::DropActions actions) {
  bool started = false;
  m_host.Input([&] { started = m_host.Presenter().StartDrag(m_tree); });
  if (started) QTreeWidget::startDrag(actions);
}

void THostTreeWidget::dragEnterEvent(QDragEnterEvent* event) {
  if (event->source() != this) return event->ignore();
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void THostTreeWidget::dragMoveEvent(QDragMoveEvent* event) {
  if (event->source() != this) return event->ignore();
  // Every place takes the drop; the presenter decides what it does.
  event->setDropAction(Qt::CopyAction);
  event->accept();
}

void THostTreeWidget::dropEvent(QDropEvent* event) {
  if (event->source() != this) return event->ignore();
  // A copy to Qt: the drag then removes no item of its own.
  event->setDropAction(Qt::CopyAction);
  event->accept();
  DropAt(event->position().toPoint(), event->modifiers());
}

void THostTreeWidget::DropAt(const QPoint& position, Qt::KeyboardModifiers modifiers) {
  TTreeNode* target = NodeOfItem(itemAt(position));
  const uint32_t shift = ShiftOf(modifiers);
  const std::string tree = m_tree;
  THostWindow& host = m_host;
  // After the drag has ended: the presenter may show a box.
  QTimer::singleShot(0, &host, [&host, tree, target, shift] {
    host.Input([&] {
      const auto& state = host.Form().Get<TTreeViewState>(tree);
      host.Presenter().DropNode(tree, state.Contains(target) ? target : nullptr, shift);
    });
  });
}

void THostWindow::OpenListEditor(TBinding& b) {
  auto& list = static_cast<TListViewState&>(*b.Control);
  const TListItem* request = list.EditRequest();
  if (!request) return;
  list.ClearEditRequest();
  auto* tree = static_cast<QTreeWidget*>(b.Widget);
  const int index = list.IndexOf(request);
  if (index >= 0 && index < tree->topLevelItemCount()) tree->editItem(tree->topLevelItem(index), 0);
  auto it = m_listEditors.find(list.Name);
  if (it != m_listEditors.end() && it->second.Editor) return;
  // No editor could open (the list is hidden or read-only): the editing ends.
  const std::string name = list.Name;
  QTimer::singleShot(0, this, [this, name] { Input([&] { m_presenter.CancelEditCaption(name); }); });
}

void THostListWidget::SetFillingColumns(std::vector<bool> filling) { m_filling = std::move(filling); }

void THostListWidget::FitFillingColumns() {
  int fills = 0;
  int others = 0;
  for (int i = 0; i < columnCount(); ++i) {
    if (static_cast<size_t>(i) < m_filling.size() && m_filling[static_cast<size_t>(i)])
      ++fills;
    else if (!isColumnHidden(i))
      others += columnWidth(i);
  }
  if (fills == 0) return;
  const int room = std::max(0, viewport()->width() - others) / fills;
  for (int i = 0; i < columnCount(); ++i) {
    if (static_cast<size_t>(i) >= m_filling.size() || !m_filling[static_cast<size_t>(i)]) continue;
    const int needed = std::max(sizeHintForColumn(i), header()->sectionSizeHint(i));
    const int width = std::max(room, needed);
    if (columnWidth(i) != width) setColumnWidth(i, width);
  }
}

void THostListWidget::resizeEvent(QResizeEvent* event) {
  QTreeWidget::resizeEvent(event);
  FitFillingColumns();
}

bool THostListWidget::HearsPresses() const { return m_host.Presenter().HasHandler(m_list, TEventKind::MouseDown); }

void THostListWidget::Press(const QMouseEvent& event) {
  const QPoint at = event.position().toPoint();
  QTreeWidgetItem* item = itemAt(at);
  const int index = item ? indexOfTopLevelItem(item) : -1;
  bool drag = false;
  m_host.Input([&] {
    drag = m_host.Presenter().ListMouseDown(m_list, ButtonOf(event.button()), index, MouseShiftOf(event));
  });
  m_armed = drag && (event.buttons() & Qt::LeftButton);
  m_pressedAt = at;
}

void THostListWidget::mousePressEvent(QMouseEvent* event) {
  m_doubleClicked = false;
  QTreeWidget::mousePressEvent(event);
  if (!m_dragging && HearsPresses()) Press(*event);
}

void THostListWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  m_doubleClicked = true;
  if (!HearsPresses()) return QTreeWidget::mouseDoubleClickEvent(event);
  // The window's filter gave the presenter the DoubleClick; the press it holds follows.
  if (!m_dragging) Press(*event);
}

void THostListWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (m_dragging) return DragTo(at);
  if (m_armed && !(event->buttons() & Qt::LeftButton)) m_armed = false;
  if (!m_armed) return QTreeWidget::mouseMoveEvent(event);
  // Held on the item: no drag selection, the drag begins past the threshold.
  if ((at - m_pressedAt).manhattanLength() < QApplication::startDragDistance()) return;
  m_armed = false;
  m_dragging = true;
  qApp->installEventFilter(this);
  DragTo(at);
}

void THostListWidget::mouseReleaseEvent(QMouseEvent* event) {
  m_armed = false;
  if (!m_dragging) {
    QTreeWidget::mouseReleaseEvent(event);
    // The list's click: the left button goes up over it, on a row or on
    // empty space, after the press changed the selection; the release that
    // ends a double click is none.
    const bool ofDoubleClick = std::exchange(m_doubleClicked, false);
    if (event->button() == Qt::LeftButton && !ofDoubleClick && viewport()->rect().contains(event->position().toPoint()))
      m_host.Input([&] { m_host.Presenter().Click(m_list); });
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  DragTo(at);
  EndDrag(&at);
}

bool THostListWidget::eventFilter(QObject* watched, QEvent* event) {
  // A list hidden during its drag (its window closed) drops nothing.
  if (m_dragging && !isVisible()) EndDrag(nullptr);
  if (m_dragging && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
    // Keys go to the drag, not to the form: Escape ends it without a drop.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) EndDrag(nullptr);
    return true;
  }
  return QTreeWidget::eventFilter(watched, event);
}

TDragPlace THostListWidget::PlaceAt(const QPoint& position) const {
  TDragPlace place;
  place.ClientHeight = viewport()->height();
  QTreeWidgetItem* item = itemAt(position);
  if (item) {
    const QRect rect = visualItemRect(item);
    place.Index = indexOfTopLevelItem(item);
    place.ItemTop = rect.top();
    place.RowHeight = rect.height();
  } else if (topLevelItemCount() > 0) {
    place.RowHeight = visualItemRect(topLevelItem(0)).height();
  }
  return place;
}

void THostListWidget::DragTo(const QPoint& position) {
  bool taken = false;
  if (viewport()->rect().contains(position)) {
    const TDragPlace place = PlaceAt(position);
    m_host.Input([&] { taken = m_host.Presenter().DragOver(m_list, m_list, place); });
  }
  m_taken = taken;
  viewport()->setCursor(taken ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
}

void THostListWidget::EndDrag(const QPoint* position) {
  m_dragging = false;
  qApp->removeEventFilter(this);
  viewport()->unsetCursor();
  setState(NoState);
  const bool drop = position && m_taken;
  m_taken = false;
  if (!drop) return;
  const int index = PlaceAt(*position).Index;
  m_host.Input([&] { m_host.Presenter().DragDrop(m_list, m_list, index); });
}
