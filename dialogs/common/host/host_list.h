// The delegate of a list view's items: it opens the in-place editor of an
// item's caption only where the presenter lets the user edit it, and hands the
// accepted text to the presenter instead of the item.
#pragma once

#include <QStyledItemDelegate>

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
