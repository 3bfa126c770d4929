#include "dialogs/common/host/host_list.h"

#include <QLineEdit>
#include <QTimer>
#include <QTreeWidget>

#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/host_window.h"

QWidget* THostListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  if (index.column() != 0 || !m_host.ListEditorOpening(m_list, index.row())) return nullptr;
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
  QTimer::singleShot(0, this, [this, list, accepted, text] {
    Input([&] {
      if (accepted)
        m_presenter.EndEditCaption(list, text);
      else
        m_presenter.CancelEditCaption(list);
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
