// The parts of a string grid's table that ask the presenter: the selection
// model, which lets the current cell move only where the presenter allows, and
// the delegate, which makes a row's editor (a line edit or an editable
// pick-list combo box filled on request).
#pragma once

#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include <string>

class THostWindow;

class THostGridSelection : public QItemSelectionModel {
 public:
  THostGridSelection(THostWindow& host, std::string grid, QAbstractItemModel* model, QObject* parent)
      : QItemSelectionModel(model, parent), m_host(host), m_grid(std::move(grid)) {}
  void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
  void select(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override;
  void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override;

 private:
  THostWindow& m_host;
  std::string m_grid;
};

class THostGridDelegate : public QStyledItemDelegate {
 public:
  THostGridDelegate(THostWindow& host, std::string grid, QObject* parent)
      : QStyledItemDelegate(parent), m_host(host), m_grid(std::move(grid)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

 private:
  THostWindow& m_host;
  std::string m_grid;
};
