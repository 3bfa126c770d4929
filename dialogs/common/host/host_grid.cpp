#include "dialogs/common/host/host_grid.h"

#include <QComboBox>
#include <QLineEdit>

#include "dialogs/common/host/host_support.h"
#include "dialogs/common/host/host_window.h"

void THostGridSelection::setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
  if (m_host.IsPushing() || !index.isValid() || index == currentIndex()) {
    QItemSelectionModel::setCurrentIndex(index, command);
    return;
  }
  // The presenter moves the model's current cell when it allows the move; the
  // copy after its events moves the table's.
  m_host.GridMoving(m_grid, currentIndex(), index);
}

void THostGridSelection::select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) {
  if (!m_host.IsPushing() && index.isValid() && index != currentIndex()) return;
  QItemSelectionModel::select(index, command);
}

void THostGridSelection::select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) {
  // The selection follows the current cell and nothing else.
  if (!m_host.IsPushing() && !selection.isEmpty() && !selection.contains(currentIndex())) return;
  QItemSelectionModel::select(selection, command);
}

QWidget* THostGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
  const TFormState& form = m_host.Form();
  const auto& grid = form.Get<TStringGridState>(m_grid);
  QWidget* editor = nullptr;
  if (grid.RowEditor(index.row() + grid.FixedRows) == TGridEditor::PickList) {
    auto* combo = new QComboBox(parent);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItems(m_host.GridPickList(m_grid, index.column() + grid.FixedCols, index.row() + grid.FixedRows));
    editor = combo;
  } else {
    editor = QStyledItemDelegate::createEditor(parent, option, index);
  }
  m_host.GridEditorOpened(m_grid, editor);
  return editor;
}

void THostGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    combo->setEditText(index.data(Qt::EditRole).toString());
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void THostGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const {
  if (auto* combo = qobject_cast<QComboBox*>(editor)) {
    model->setData(index, combo->currentText(), Qt::EditRole);
    return;
  }
  QStyledItemDelegate::setModelData(editor, model, index);
}

void THostGridDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const {
  m_host.GridEditorClosed(m_grid, editor);
  QStyledItemDelegate::destroyEditor(editor, index);
}
