// THostToolBar: a form's tool bar. One flat tool button per action, in the
// order of its actions, separators as thin lines; the buttons wrap into as
// many rows as the bar's width needs, a separator that ends a row is left out.
// Actions added with QWidget::addAction get their buttons; a hidden action
// hides its button.
#pragma once

#include <QWidget>

#include <vector>

class QAction;
class QToolButton;

class THostToolBar : public QWidget {
 public:
  explicit THostToolBar(QWidget* parent = nullptr);

  QAction* addSeparator();
  Qt::ToolButtonStyle toolButtonStyle() const { return m_style; }
  void setToolButtonStyle(Qt::ToolButtonStyle style);
  // The size of the pictures on the buttons (that of a menu's pictures).
  QSize iconSize() const;
  // The button of an action; none for separators and unknown actions.
  QToolButton* ButtonOf(const QAction* action) const;
  // The widget that shows the action (its button, a separator's line), as a
  // QToolBar answers it.
  QWidget* widgetForAction(const QAction* action) const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void actionEvent(QActionEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct TItem {
    QAction* Action;
    QWidget* Widget;  // the button, or the separator's line
  };
  // Places the items in rows within the width (apply: moves the widgets);
  // answers the height the rows take.
  int Arrange(int width, bool apply) const;
  void Relayout();

  std::vector<TItem> m_items;
  Qt::ToolButtonStyle m_style = Qt::ToolButtonIconOnly;
};
